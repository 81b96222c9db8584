// The publisher against a real mosquitto that each test starts on a free
// loopback port.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstring>

#include "location/location_engine.h"
#include "publish/attach_publisher.h"
#include "publish/mqtt_publisher.h"
#include "support/mosquitto_broker.h"

#include <mutex>

namespace {
// An upper bound for a wait, in milliseconds. The QTRY macros go on as soon as their condition
// holds, so a generous value costs time only when a test fails.
constexpr int kWaitMs = 20000;
// The filters' names in the payload, by LocationFilter's values: subscribers
// match these exact words.
const char *const kPublishedFilterNames[] = {"None", "Moving Average", "Moving Avg. Ex", "Kalman"};

// Debug output of the publisher's category, kept for the tests that check
// what it says (and what it must never say). The publisher also logs from
// its network thread, so the list is only touched under its lock.
std::mutex capturedMutex;
// The list grows over all tests of the run. A test that judges its content has to clear it first.
QStringList capturedDebug;
// Filled in by initTestCase. Messages are passed on to it so that they still show up in the test
// log.
QtMessageHandler previousHandler = nullptr;

// Runs on whichever thread logs. The lock covers only the append: it is released before the
// message goes to the previous handler, so that handler never runs with the mutex held.
void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The category is a C string, so its text is compared and not its pointer. Messages of other
    // categories are not captured, only passed on.
    if (context.category && qstrcmp(context.category, "vela.publish") == 0) {
        std::lock_guard<std::mutex> lock(capturedMutex);
        capturedDebug.append(text);
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

// Switches on the debug level of one logging category and leaves the others as they were. Without
// it the debug messages might be filtered out before captureHandler sees them.
void enablePublishDebugOutput()
{
    // Static because the lambda below must convert to a plain function pointer and so cannot
    // capture anything.
    static QLoggingCategory::CategoryFilter previous = nullptr;
    // Qt runs a new filter over the categories already registered before installFilter returns.
    // During that first pass the static is still null, which is why the lambda tests it before
    // calling.
    previous = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (previous)
            previous(category);
        // Comes after the earlier filter, so that its decision for this category is overridden and
        // not the other way round.
        if (qstrcmp(category->categoryName(), "vela.publish") == 0)
            category->setEnabled(QtDebugMsg, true);
    });
}

// The settings that most tests start from. The station id turns up in the status topic,
// "vela/test-station/status", and the zone in each position's "source", so the expectations below
// depend on these two strings.
PublisherSettings settingsFor(const MosquittoBroker &broker)
{
    PublisherSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port();
    settings.stationId = QStringLiteral("test-station");
    settings.zone = QStringLiteral("test-zone");
    return settings;
}

// Gives an empty object when the bytes are not valid JSON or hold something other than an object.
// A caller sees that as an empty object or as missing keys, not as an error.
QJsonObject parseObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Stricter than ==: 0.0 and -0.0 differ here, and a NaN equals itself when its bits agree. Two
// numbers that went through JSON pass only if enough digits were written to restore the very same
// double.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs a helper program to its end and returns true only for a normal exit with code 0. A program
// that cannot start, crashes, or takes longer than 60 seconds counts as a failure. Only then is
// the problem text written, with the command line and whatever the program printed.
bool runProgram(const QString &program, const QStringList &arguments, QString *problem,
                const QString &workDir = QString())
{
    QProcess process;
    // Puts standard error into the same stream, so the readAll below also picks up the error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *problem = program + ' ' + arguments.join(' ') + ": "
            + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// The simulator's reports written into a file.
bool writeSimulatorFile(const QString &path, const QStringList &arguments, QString *problem)
{
    // The caller's options follow the fixed ones. The tests pass a fixed seed here.
    return runProgram(QStringLiteral(VELA_SIM_PATH),
                      QStringList{"--fast", "--output", path} + arguments, problem);
}

// The engine's own account of one report's position (its tagUpdate).
struct EnginePosition
{
    // One entry is recorded for each report with a position, in the order of the reports, and
    // later matched with the message that the broker delivered for it.
    quint64 id = 0;
    double x = 0, y = 0, z = 0;
    int sequence = -1;
    double accuracy = std::nan(""); // the 95 % radius of this position
    double r95 = std::nan("");      // the tag's R95 when its statistics exist
    QString filter;
    // In microseconds, while the payload has milliseconds. The comparison divides by 1000 and cuts
    // off the rest: 1234567 becomes 1234 ms.
    qint64 timeUs = 0; // when the report came in
};
} // namespace

// Qt Test calls each private slot as a test, after initTestCase, and runs a slot once per row when
// a slot of the same name with "_data" exists. The tests share only the captured debug output:
// brokers, subscribers and publishers are local to each test and end with it.
class TestMqttPublisher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void enginePositionsArriveFieldByField_data();
    void enginePositionsArriveFieldByField();
    void statusOnlineThenOfflineOnStop();
    void lastWillWhenThePublisherIsKilled();
    void refusedLoginIsReportedAndNotRetried_data();
    void refusedLoginIsReportedAndNotRetried();
    void tlsWithATestCertificate();
    void brokerRestartDropsThenPublishesAgain();
    void unreachableBrokerDropsAndCounts();
    void stalledBrokerBoundsWhatIsQueued();
    void badSettingsAreRefusedAtStart_data();
    void badSettingsAreRefusedAtStart();
    void locateEventsAndMessagesCarryTheSameBits();
    void locateRefusedLoginEndsTheRun();
    void locateRejectsBadPublishOptions_data();
    void locateRejectsBadPublishOptions();
};

// Runs once before the tests. When a check fails here, Qt Test skips all of them, so a missing
// mosquitto gives one clear message and not a failure per test.
void TestMqttPublisher::initTestCase()
{
    QVERIFY2(!MosquittoBroker::program().isEmpty(),
             "mosquitto is not installed (scripts/deps.sh installs it)");
    enablePublishDebugOutput();
    // Stays installed for the rest of the run. The returned handler must be kept, as
    // captureHandler forwards to it.
    previousHandler = qInstallMessageHandler(captureHandler);
}

// The filter column holds LocationFilter's numeric value, which is also the index into
// kPublishedFilterNames: 0 gives "None", 3 gives "Kalman". Any negative value leaves the engine's
// automatic choice on.
void TestMqttPublisher::enginePositionsArriveFieldByField_data()
{
    QTest::addColumn<int>("qos");
    QTest::addColumn<int>("filter"); // -1: the engine chooses by itself
    QTest::addColumn<int>("solver");
    QTest::newRow("qos 0, automatic filter") << 0 << -1 << int(SolverKind::Sphere);
    QTest::newRow("qos 1, no filter") << 1 << 0 << int(SolverKind::Sphere);
    QTest::newRow("qos 1, kalman, least squares") << 1 << 3 << int(SolverKind::LeastSquares);
}

// Compares two accounts of the same run: what the engine announced through tagUpdate, and what a
// subscriber received from the broker. The reports come from the simulator, go through the engine
// in one call, and are then matched message by message.
void TestMqttPublisher::enginePositionsArriveFieldByField()
{
    QFETCH(int, qos);
    QFETCH(int, filter);
    QFETCH(int, solver);

    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttSubscriber subscriber;
    // The subscription has to exist before the first position is published. A broker hands a
    // message that is not retained only to those subscribed at that moment, so a later
    // subscription would miss some and the count would never match.
    QVERIFY(subscriber.startSubscribed(broker.port(), "/omlox/json/location_updates/pub/#"));

    const QString reports = broker.filePath("reports.bin");
    QString problem;
    QVERIFY2(
        writeSimulatorFile(reports, {"--seed", "5", "--count", "240", "--tags", "3"}, &problem),
        qPrintable(problem));
    QFile anchors(broker.filePath("anchors.xml"));
    QVERIFY(anchors.open(QIODevice::WriteOnly));
    // A well-formed configuration that lists no anchors.
    anchors.write("<config>\n</config>\n");
    // Closing writes out the buffered bytes. The engine opens the file by its name, so they must
    // be on disk by then.
    anchors.close();

    LocationEngine engine;
    engine.loadAnchorConfig(anchors.fileName());
    engine.setStatsEnabled(true);
    engine.setSolver(SolverKind(solver));
    // For a fixed filter the automatic switch goes off first, so that the engine does not replace
    // the row's filter during the run.
    if (filter >= 0) {
        engine.setAutomaticFilterSwitch(false);
        engine.setLocationFilter(LocationFilter(filter));
    }

    MqttPublisher publisher;
    PublisherSettings settings = settingsFor(broker);
    settings.qos = qos;
    QString error;
    QVERIFY2(publisher.start(settings, &error), qPrintable(error));
    // Positions published without a connection are dropped, and this test asks for zero drops, so
    // no report may be fed before the connection stands.
    QVERIFY(publisher.waitForConnection(kWaitMs));

    // The engine's own account of each report's position, taken before the
    // publisher sees it (connected first).
    QVector<EnginePosition> expected;
    int updates = 0;
    connect(&engine, &LocationEngine::tagUpdate, this, [&](const TagUpdate &update) {
        // Counted before the early return: updates and expected both reach 240 only if each report
        // gave exactly one update and each update had a position.
        ++updates;
        if (!update.hasPosition)
            return;
        EnginePosition position;
        position.id = update.tagId;
        position.x = update.position.x;
        position.y = update.position.y;
        position.z = update.position.z;
        position.sequence = update.sequence;
        position.accuracy = update.accuracy;
        // Without statistics r95 keeps its NaN, which later means that the payload must not have
        // the key at all.
        if (update.hasStats)
            position.r95 = update.r95;
        // Turns the engine's enum into the published word by indexing, so the table must keep the
        // order of the enum and needs an entry for each value that can occur here.
        position.filter = QString::fromLatin1(kPublishedFilterNames[int(update.filter)]);
        position.timeUs = update.time.unixUs;
        expected.append(position);
    });
    attachPublisher(engine, publisher);

    QFile input(reports);
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QByteArray bytes = input.readAll();
    // The updates are emitted while this call runs, so both counts can be compared right after it
    // without waiting.
    engine.feedBytes(bytes.constData(), bytes.size());
    // One position for every report: none lost, none doubled (not even when
    // the engine switches its filter by itself).
    QCOMPARE(updates, 240);
    QCOMPARE(expected.size(), 240);

    // Waiting here also runs the event loop. Equal counts mean that nothing was lost or doubled on
    // the way through the broker.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.count(), expected.size(), kWaitMs);
    QCOMPARE(publisher.dropped(), quint64(0));
    // Polled on its own, because the sender's count need not be up to date at the moment when the
    // last message reaches the subscriber.
    QTRY_COMPARE_WITH_TIMEOUT(publisher.sent(), quint64(expected.size()), kWaitMs);

    // Messages of one tag keep their order; compare tag by tag.
    QHash<QByteArray, QList<QByteArray>> byTopic;
    for (const MqttMessage &message : subscriber.messages()) {
        // The broker sets this flag on stored messages that it replays to a new subscription. Set
        // here, it would mean an old position and not one from this run.
        QVERIFY(!message.retained);
        byTopic[message.topic].append(message.payload);
    }
    QHash<QByteArray, int> next;
    bool sawR95 = false;
    for (const EnginePosition &position : expected) {
        const QByteArray topic
            = "/omlox/json/location_updates/pub/" + eui64(position.id).toLatin1();
        // Counts the positions seen per topic; a new key starts at 0, so a tag's first position is
        // compared with message 0, its second with message 1. A topic without messages gives an
        // empty list, and the check below fails before at() could run out of range.
        const int index = next[topic]++;
        QVERIFY2(index < byTopic.value(topic).size(), topic.constData());
        const QByteArray payload = byTopic.value(topic).at(index);
        const QJsonObject object = parseObject(payload);
        QVERIFY2(!object.isEmpty(), payload.constData());
        QCOMPARE(object.value("provider_id").toString(), eui64(position.id));
        QCOMPARE(object.value("provider_type").toString(), QStringLiteral("uwb"));
        QCOMPARE(object.value("source").toString(), QStringLiteral("test-zone"));
        QCOMPARE(object.value("crs").toString(), QStringLiteral("local"));
        const QJsonArray coordinates
            = object.value("position").toObject().value("coordinates").toArray();
        // The engine's double is compared with the one parsed back from the JSON text, bit by bit,
        // so even a loss in the last digit fails.
        QVERIFY2(sameBits(coordinates.at(0).toDouble(), position.x), payload.constData());
        QVERIFY2(sameBits(coordinates.at(1).toDouble(), position.y), payload.constData());
        QVERIFY2(sameBits(coordinates.at(2).toDouble(), position.z), payload.constData());
        const QJsonObject vela = object.value("properties").toObject().value("vela").toObject();
        // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53. The
        // provider_id checked above carries the id as text and has no such limit.
        QCOMPARE(quint64(vela.value("tag").toDouble()), position.id);
        QCOMPARE(vela.value("seq").toInt(), position.sequence);
        QCOMPARE(vela.value("filter").toString(), position.filter);
        // The instant the report was read, to the millisecond.
        QCOMPARE(object.value("timestamp_generated").toString(),
                 QDateTime::fromMSecsSinceEpoch(position.timeUs / 1000, Qt::UTC)
                     .toString(Qt::ISODateWithMs));
        QVERIFY(!vela.contains("replay"));
        // The accuracy is the radius of the position published, whatever the
        // filter; the R95 (a spread of the track) is a property of its own.
        QVERIFY2(std::isfinite(position.accuracy), payload.constData());
        QVERIFY2(sameBits(object.value("accuracy").toDouble(), position.accuracy),
                 payload.constData());
        if (std::isfinite(position.r95)) {
            QVERIFY(sameBits(vela.value("r95").toDouble(), position.r95));
            sawR95 = true;
        } else {
            // JSON has no NaN, so a missing value is shown by leaving out the key. A null or a
            // made-up number would fail here.
            QVERIFY2(!vela.contains("r95"), payload.constData());
        }
    }
    // 240 reports of 3 tags: the statistics (50 positions) come within the run.
    QVERIFY(sawR95);
    publisher.stop();
}

// Follows the status topic through a normal life: "online" once connected, "offline" on stop, and
// the last word kept by the broker for those who subscribe later.
void TestMqttPublisher::statusOnlineThenOfflineOnStop()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttSubscriber subscriber;
    // The "+" stands for exactly one topic level, here the station id.
    QVERIFY(subscriber.startSubscribed(broker.port(), "vela/+/status"));

    MqttPublisher publisher;
    QSignalSpy states(&publisher, &MqttPublisher::stateChanged);
    QString error;
    QVERIFY2(publisher.start(settingsFor(broker), &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), MqttPublisher::State::Publishing, kWaitMs);
    // The whole list is compared, so a second "online" or an early "offline" fails just as a
    // missing one does.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("vela/test-station/status"),
                              QList<QByteArray>{"online"}, kWaitMs);
    // The signal is checked apart from the state: the state may already have changed when the spy
    // has not yet received the signal. Only the last recorded signal counts, since other states
    // may come before it.
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty()
                                 && states.last().at(0).value<MqttPublisher::State>()
                                     == MqttPublisher::State::Publishing,
                             kWaitMs);
    // The status is no position.
    QCOMPARE(publisher.sent(), quint64(0));

    publisher.stop();
    // No waiting here: the state has to be Off by the time stop returns.
    QCOMPARE(publisher.state(), MqttPublisher::State::Off);
    // The extra parentheses are needed because the preprocessor does not group by braces: the
    // comma in the list would otherwise split the macro's argument in two.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("vela/test-station/status"),
                              (QList<QByteArray>{"online", "offline"}), kWaitMs);

    // A consumer that comes later still learns the station is off: the
    // status is retained.
    MqttSubscriber late;
    QVERIFY(late.start(broker.port(), "vela/test-station/status"));
    // A broker keeps one retained message per topic, the latest. So exactly one message is
    // expected, and it must be "offline" and not the earlier "online".
    QTRY_COMPARE_WITH_TIMEOUT(late.count(), 1, kWaitMs);
    QCOMPARE(late.messages().at(0).payload, QByteArray("offline"));
    QVERIFY(late.messages().at(0).retained);
}

// An MQTT client leaves a last will with the broker when it connects, and the broker publishes it
// when the connection breaks without a proper goodbye. A separate process is used because it can
// be killed without ending the test itself.
void TestMqttPublisher::lastWillWhenThePublisherIsKilled()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttSubscriber subscriber;
    QVERIFY(subscriber.startSubscribed(broker.port(), "vela/killed-station/status"));

    // vela-locate reading standard input, which stays open: it publishes
    // until it is killed.
    QProcess locate;
    locate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The station id must match the topic subscribed above. The "-" makes the program read
    // standard input, and since nothing is written to it and it is not closed, the program does
    // not come to an end by itself.
    locate.start(QStringLiteral(VELA_LOCATE_PATH),
                 {"-", "--quiet", "--mqtt", broker.url(), "--station-id", "killed-station"});
    QVERIFY(locate.waitForStarted(kWaitMs));
    // The kill has to wait for "online": before that the broker may not have the will yet.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("vela/killed-station/status"),
                              QList<QByteArray>{"online"}, kWaitMs);
    // On Unix this is SIGKILL, which a process cannot catch. None of its own code can send
    // "offline" any more, so that message must come from the broker.
    locate.kill();
    QVERIFY(locate.waitForFinished(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("vela/killed-station/status"),
                              (QList<QByteArray>{"online", "offline"}), kWaitMs);
    QVERIFY(subscriber.messages().last().topic == "vela/killed-station/status");
}

// Only the first row matches the single login that the test writes into the broker's password
// file. The others cover a wrong password, an unknown user and no login at all.
void TestMqttPublisher::refusedLoginIsReportedAndNotRetried_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << "station"
                                    << "Secr3t-pass" << true;
    QTest::newRow("wrong password") << "station"
                                    << "Wrong-pass-77" << false;
    QTest::newRow("unknown user") << "nobody"
                                  << "Secr3t-pass" << false;
    QTest::newRow("no login") << ""
                              << "" << false;
}

// The broker takes no anonymous clients and knows one user. Each row connects with its own login
// and checks the final state, that a refusal is final, and that the password stays out of the
// debug output.
void TestMqttPublisher::refusedLoginIsReportedAndNotRetried()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);

    MosquittoBroker broker;
    const QString passwords = broker.filePath("passwords");
    QString problem;
    // Has to run before the broker starts, since the broker is given this file in its
    // configuration. The -c option creates the file, and -b takes the password from the command
    // line, so no prompt blocks the test.
    QVERIFY2(runProgram(QStringLiteral("mosquitto_passwd"),
                        {"-c", "-b", passwords, "station", "Secr3t-pass"}, &problem),
             qPrintable(problem));
    QVERIFY2(
        broker.start("allow_anonymous false\npassword_file " + QFile::encodeName(passwords) + '\n'),
        broker.error().constData());

    {
        // Drops the lines of earlier tests and rows, so that the checks at the end see only this
        // publisher's output. The inner block releases the lock before the publisher starts:
        // captureHandler takes the same mutex, and a message logged on this thread while it is
        // held would deadlock.
        std::lock_guard<std::mutex> lock(capturedMutex);
        capturedDebug.clear();
    }
    MqttPublisher publisher;
    QSignalSpy states(&publisher, &MqttPublisher::stateChanged);
    PublisherSettings settings = settingsFor(broker);
    settings.user = user;
    settings.password = password;
    QString error;
    // Start succeeds for a wrong password too. Only the broker can judge the login, and its answer
    // arrives later as a state.
    QVERIFY2(publisher.start(settings, &error), qPrintable(error));
    // The publisher does not keep the password.
    QVERIFY(publisher.settings().password.isEmpty());
    const MqttPublisher::State expected
        = accepted ? MqttPublisher::State::Publishing : MqttPublisher::State::LoginRefused;
    QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), expected, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty()
                                 && states.last().at(0).value<MqttPublisher::State>() == expected,
                             kWaitMs);
    if (!accepted) {
        // Refused stays refused: the network thread has stopped, nothing is
        // sent and every position is counted as dropped.
        QVERIFY(!publisher.waitForConnection(0));
        PublishedLocation location;
        location.tagId = 7;
        // A refused publisher turns the position away at once, with false as the result and one
        // more in the dropped count, instead of keeping it for a later connection.
        QVERIFY(!publisher.publish(location));
        QCOMPARE(publisher.dropped(), quint64(1));
        QCOMPARE(publisher.state(), MqttPublisher::State::LoginRefused);
    }
    publisher.stop();
    // The debug output tells what happened, never the password.
    QStringList lines;
    {
        std::lock_guard<std::mutex> lock(capturedMutex);
        // Copied under the lock, so the checks below can go through the lines without holding it
        // while other threads log.
        lines = capturedDebug;
    }
    // Guards the check below: with no captured lines at all, the search for the password would
    // pass without having looked at anything.
    QVERIFY(!lines.isEmpty());
    // Every string contains the empty string, so a row with an empty password would fail on its
    // first line.
    if (!password.isEmpty()) {
        for (const QString &line : qAsConst(lines))
            QVERIFY2(!line.contains(password), qPrintable(line));
    }
}

// Builds a small certificate authority with openssl and runs one broker with three ports: the
// plain one, one with TLS, and one with TLS that demands a client certificate. Both failures and
// successes are tried against it, first through vela-locate and then with the publisher itself.
void TestMqttPublisher::tlsWithATestCertificate()
{
    MosquittoBroker broker;
    const QString dir = broker.dir();
    QString problem;
    const QString openssl = QStringLiteral("openssl");
    // A CA, and a server certificate for 127.0.0.1 signed by it.
    QVERIFY2(runProgram(openssl,
                        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                         "/CN=vela test CA", "-keyout", "ca.key", "-out", "ca.crt"},
                        &problem, dir),
             qPrintable(problem));
    // Makes only a key and a signing request. The certificate comes from the x509 step below, once
    // the extension file has been written.
    QVERIFY2(runProgram(openssl,
                        {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                         "-keyout", "server.key", "-out", "server.csr"},
                        &problem, dir),
             qPrintable(problem));
    QFile extensions(broker.filePath("server.ext"));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    // The client connects to an IP address, and TLS host checks look for that address among the
    // certificate's alternative names. The file must be closed before openssl reads it in the next
    // step.
    extensions.write("subjectAltName=IP:127.0.0.1\n");
    extensions.close();
    QVERIFY2(runProgram(openssl,
                        {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                         "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out",
                         "server.crt"},
                        &problem, dir),
             qPrintable(problem));
    // Another CA that did not sign the server's certificate.
    QVERIFY2(runProgram(openssl,
                        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                         "/CN=other CA", "-keyout", "other.key", "-out", "other.crt"},
                        &problem, dir),
             qPrintable(problem));

    // A client certificate signed by the CA, for the listener that asks for one.
    QVERIFY2(runProgram(openssl,
                        {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=station", "-keyout",
                         "client.key", "-out", "client.csr"},
                        &problem, dir),
             qPrintable(problem));
    // Signed by the same CA that the broker gets as its cafile, which is what lets the broker
    // accept it. It needs no alternative name, as the client's address is not checked against it.
    QVERIFY2(runProgram(openssl,
                        {"x509", "-req", "-in", "client.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                         "-CAcreateserial", "-days", "2", "-out", "client.crt"},
                        &problem, dir),
             qPrintable(problem));

    const quint16 tlsPort = MosquittoBroker::freePort();
    const quint16 clientCertPort = MosquittoBroker::freePort();
    // The ports are picked one after the other while neither is in use yet, so they could come out
    // equal. Two listeners cannot share an address and port, so that is ruled out before the
    // broker starts.
    QVERIFY(tlsPort != 0 && clientCertPort != 0 && tlsPort != clientCertPort);
    const QByteArray files = "cafile " + QFile::encodeName(broker.filePath("ca.crt")) + '\n'
        + "certfile " + QFile::encodeName(broker.filePath("server.crt")) + '\n' + "keyfile "
        + QFile::encodeName(broker.filePath("server.key")) + '\n';
    // In mosquitto's configuration these options belong to the listener line above them. So the
    // files are repeated for both listeners, and require_certificate at the end holds for the
    // second one only.
    const QByteArray config = "listener " + QByteArray::number(tlsPort) + " 127.0.0.1\n" + files
        + "listener " + QByteArray::number(clientCertPort) + " 127.0.0.1\n" + files
        + "require_certificate true\n";
    QVERIFY2(broker.start(config), broker.error().constData());
    // Each additional listener is waited for on its own, so that the first connection does not
    // come before its port is open.
    QVERIFY2(broker.waitForPort(tlsPort), broker.error().constData());
    QVERIFY2(broker.waitForPort(clientCertPort), broker.error().constData());

    MqttSubscriber subscriber;
    // Listens on the plain port. All listeners belong to one broker, so messages published over
    // TLS arrive here too.
    QVERIFY(subscriber.startSubscribed(broker.port(), "#"));

    // vela-locate names what to look at: the CA for a broker it cannot
    // trust, the client certificate for a broker that asks for one.
    const auto locateHint = [&](quint16 port, const QString &ca) {
        QProcess locate;
        locate.start(QStringLiteral(VELA_LOCATE_PATH),
                     {"/dev/null", "--mqtt", QStringLiteral("mqtts://127.0.0.1:%1").arg(port),
                      "--mqtt-ca", ca});
        // An unexpected outcome returns a text without the hints searched for below, so the check
        // fails there and prints this sentence as its reason.
        if (!locate.waitForFinished(60000) || locate.exitCode() != 1)
            return QByteArray("vela-locate did not fail as expected");
        return locate.readAllStandardError();
    };
    const QByteArray untrusted = locateHint(tlsPort, broker.filePath("other.crt"));
    QVERIFY2(untrusted.contains("not signed by the CA in --mqtt-ca"), untrusted.constData());
    // This time the CA is the right one and only the client certificate is missing, so the message
    // must name that and not send the user to the CA option.
    const QByteArray withoutCertificate = locateHint(clientCertPort, broker.filePath("ca.crt"));
    QVERIFY2(withoutCertificate.contains("asks for a client certificate (--mqtt-cert and "
                                         "--mqtt-key)"),
             withoutCertificate.constData());
    QVERIFY2(!withoutCertificate.contains("--mqtt-ca"), withoutCertificate.constData());

    // A CA that does not vouch for the broker: the handshake fails, and the
    // publisher says so and stops. The library runs the handshake at once
    // when the connection is made at once, otherwise in its network thread.
    {
        MqttPublisher refused;
        PublisherSettings settings = settingsFor(broker);
        settings.port = tlsPort;
        settings.tls = true;
        settings.caFile = broker.filePath("other.crt");
        settings.stationId = QStringLiteral("untrusted");
        QString error;
        // Both outcomes are accepted. If start returns true, the handshake fails later and leaves
        // the state TlsFailed. If it fails within start, the reason is in the error text and the
        // state stays Off.
        if (refused.start(settings, &error)) {
            QVERIFY(!refused.waitForConnection(kWaitMs));
            QCOMPARE(refused.state(), MqttPublisher::State::TlsFailed);
        } else {
            QVERIFY2(error.contains("TLS"), qPrintable(error));
            QCOMPARE(refused.state(), MqttPublisher::State::Off);
        }
        QCOMPARE(refused.sent(), quint64(0));
    }

    MqttPublisher publisher;
    PublisherSettings settings = settingsFor(broker);
    settings.port = tlsPort;
    settings.tls = true;
    settings.caFile = broker.filePath("ca.crt");
    QString error;
    QVERIFY2(publisher.start(settings, &error), qPrintable(error));
    QVERIFY(publisher.waitForConnection(kWaitMs));
    PublishedLocation location;
    location.tagId = 419;
    location.x = 1.5;
    location.generated = QDateTime::currentDateTimeUtc();
    QVERIFY(publisher.publish(location));
    // The topic ends in the tag id as eight bytes in hex: 419 = 1 * 256 + 10 * 16 + 3, so the last
    // two bytes are 01 and A3. The next tag, 420, ends in A4.
    const QByteArray topic = "/omlox/json/location_updates/pub/00:00:00:00:00:00:01:A3";
    // The wait for exactly one message also makes sure that at(0) in the next line has something
    // to read.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads(topic).size(), 1, kWaitMs);
    QCOMPARE(parseObject(subscriber.payloads(topic).at(0)).value("provider_id").toString(),
             QStringLiteral("00:00:00:00:00:00:01:A3"));
    publisher.stop();

    // The listener that asks for a client certificate takes the station's.
    MqttPublisher withCertificate;
    // Everything else is kept from the run above, TLS and the CA included. Only the port, the
    // client's certificate with its key, and the station id change.
    settings.port = clientCertPort;
    settings.certFile = broker.filePath("client.crt");
    settings.keyFile = broker.filePath("client.key");
    settings.stationId = QStringLiteral("with-certificate");
    QVERIFY2(withCertificate.start(settings, &error), qPrintable(error));
    QVERIFY(withCertificate.waitForConnection(kWaitMs));
    location.tagId = 420;
    QVERIFY(withCertificate.publish(location));
    QTRY_COMPARE_WITH_TIMEOUT(
        subscriber.payloads("/omlox/json/location_updates/pub/00:00:00:00:00:00:01:A4").size(), 1,
        kWaitMs);
    withCertificate.stop();
}

// Publishes without a pause while the broker goes away and comes back. It checks that positions
// are dropped meanwhile, that the publisher reconnects by itself, and that at the end each
// position is accounted for.
void TestMqttPublisher::brokerRestartDropsThenPublishesAgain()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttSubscriber subscriber;
    QVERIFY(subscriber.startSubscribed(broker.port(), "/omlox/json/location_updates/pub/#"));

    MqttPublisher publisher;
    QString error;
    QVERIFY2(publisher.start(settingsFor(broker), &error), qPrintable(error));
    QVERIFY(publisher.waitForConnection(kWaitMs));

    // A steady stream of positions, as the engine sends them.
    PublishedLocation location;
    location.tagId = 12;
    int sequence = 0;
    // The timer fires only while the event loop runs, which here happens inside the QTRY waits.
    // The stream therefore goes on during each of them.
    QTimer stream;
    connect(&stream, &QTimer::timeout, this, [&] {
        // The position carries the number cut to one byte, so 256 goes out as 0. The variable
        // itself is not cut: it counts the calls to publish, and the sum at the end relies on
        // that.
        location.sequence = sequence++ & 0xFF;
        location.generated = QDateTime::currentDateTimeUtc();
        publisher.publish(location);
    });
    stream.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(subscriber.count() >= 10, kWaitMs);
    QCOMPARE(publisher.dropped(), quint64(0));

    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), MqttPublisher::State::Unreachable, kWaitMs);
    // Read only once the publisher has noticed the loss. At one position every 5 ms, more than ten
    // further drops take a little over 50 ms.
    const quint64 droppedBefore = publisher.dropped();
    QTRY_VERIFY_WITH_TIMEOUT(publisher.dropped() > droppedBefore + 10, kWaitMs);
    // Nothing piles up while the broker is away.
    QVERIFY(publisher.outstanding() <= 1);

    // Taken while the broker is down, so the ten messages waited for below must have come through
    // the restarted broker. Neither the publisher nor the subscriber is started again here.
    const int before = subscriber.count();
    QVERIFY2(broker.start(), broker.error().constData());
    QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), MqttPublisher::State::Publishing, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(subscriber.count() >= before + 10, kWaitMs);
    // Has to stop before the sum is checked, as each further tick would raise the count of
    // published positions.
    stream.stop();

    // Every position is either sent or counted as dropped.
    QVERIFY(publisher.flush(kWaitMs));
    // Holds only after the flush, when nothing is outstanding any more. With 600 calls, for
    // example, 450 sent would need exactly 150 dropped.
    QCOMPARE(publisher.sent() + publisher.dropped(), quint64(sequence));
    publisher.stop();
}

// An unreachable broker is no error at start, since it may come up later. The publisher starts,
// reports the state, and turns away and counts what it gets in the meantime.
void TestMqttPublisher::unreachableBrokerDropsAndCounts()
{
    // Nobody listens on this port yet.
    const quint16 port = MosquittoBroker::freePort();
    MqttPublisher publisher;
    PublisherSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.stationId = QStringLiteral("early");
    QString error;
    QVERIFY2(publisher.start(settings, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), MqttPublisher::State::Unreachable, kWaitMs);
    PublishedLocation location;
    for (int i = 0; i < 5; ++i)
        QVERIFY(!publisher.publish(location));
    QCOMPARE(publisher.dropped(), quint64(5));
    QCOMPARE(publisher.sent(), quint64(0));
    publisher.stop(0);
    // Off replaces Unreachable, so a stopped publisher does not keep showing its last connection
    // trouble.
    QCOMPARE(publisher.state(), MqttPublisher::State::Off);
}

void TestMqttPublisher::stalledBrokerBoundsWhatIsQueued()
{
    // A broker that keeps the connection but answers nothing: at QoS 1 the
    // positions wait for their acknowledgement, and beyond the bound new
    // ones are dropped instead of piling up.
    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttPublisher publisher;
    PublisherSettings settings = settingsFor(broker);
    settings.qos = 1;
    // The bound on positions accepted but not yet done with. It is far below the 50 published
    // below, so the loop is certain to reach it.
    settings.maxOutstanding = 20;
    QString error;
    QVERIFY2(publisher.start(settings, &error), qPrintable(error));
    QVERIFY(publisher.waitForConnection(kWaitMs));
    // Must follow the connection: without one, every position would be dropped and the bound would
    // never come into play.
    QVERIFY(broker.pause());

    PublishedLocation location;
    location.tagId = 5;
    int accepted = 0;
    for (int i = 0; i < 50; ++i)
        accepted += publisher.publish(location) ? 1 : 0;
    // While the broker is frozen no acknowledgement can free a place, so the numbers are exact: of
    // 50 calls the first 20 fill the bound and the other 30 are dropped.
    QCOMPARE(accepted, 20);
    QCOMPARE(publisher.dropped(), quint64(30));
    QCOMPARE(publisher.outstanding(), 20);
    // Has to fail, as the twenty still lack their acknowledgement. The wait is short because it
    // always runs to its end.
    QVERIFY(!publisher.flush(200));

    // Thawed, the broker takes the twenty that were accepted, and there is
    // room again.
    QVERIFY(broker.resume());
    QVERIFY(publisher.flush(kWaitMs));
    // The positions count as sent only now. The thirty dropped ones are not sent later.
    QCOMPARE(publisher.sent(), quint64(20));
    QCOMPARE(publisher.outstanding(), 0);
    QVERIFY(publisher.publish(location));
    publisher.stop();
}

// Each row names one setting and a bad value for it as text, which the test converts where the
// setting is not a string.
void TestMqttPublisher::badSettingsAreRefusedAtStart_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("wildcard root") << "root"
                                   << "/a/#";
    QTest::newRow("plus in station id") << "station"
                                        << "a+b";
    QTest::newRow("slash in station id") << "station"
                                         << "a/b";
    QTest::newRow("qos 2") << "qos"
                           << "2";
    QTest::newRow("missing CA file") << "ca"
                                     << "/nonexistent/ca.crt";
    // Names a file that normally exists on Linux, so the refusal is about the missing key and not
    // about a missing file.
    QTest::newRow("certificate without key") << "cert"
                                             << "/etc/hostname";
    // The top-level domain "invalid" is reserved and never resolves, so the row does not depend on
    // the network it runs in.
    QTest::newRow("host that does not resolve") << "host"
                                                << "no-such-host.invalid";
}

// Spoils a single setting and expects start to fail right away, with a reason and with the
// publisher left as if never started.
void TestMqttPublisher::badSettingsAreRefusedAtStart()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    PublisherSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    // Nobody listens on this port, but that alone does not make start fail: an unreachable broker
    // only shows in the state. So a failure here comes from the setting under test.
    settings.port = MosquittoBroker::freePort();
    // Maps the row's field name to the setting. The "ca" branch uses a comma to set two values in
    // one statement, because the CA file goes together with TLS.
    if (field == "root")
        settings.topicRoot = value;
    else if (field == "station")
        settings.stationId = value;
    else if (field == "qos")
        settings.qos = value.toInt();
    else if (field == "ca")
        settings.tls = true, settings.caFile = value;
    else if (field == "cert")
        settings.certFile = value;
    else if (field == "host")
        settings.host = value;
    MqttPublisher publisher;
    QString error;
    QVERIFY(!publisher.start(settings, &error));
    QVERIFY(!error.isEmpty());
    // One sentence: the library's own text ends in a period too, which
    // must not double.
    QVERIFY2(!error.endsWith(QLatin1String("..")), qPrintable(error));
    QVERIFY(!publisher.isStarted());
    QCOMPARE(publisher.state(), MqttPublisher::State::Off);
}

// Runs vela-locate over simulated reports and compares its two outputs, the events on standard
// output and the messages on the broker. A second, quiet run over the same file must publish the
// same number of positions.
void TestMqttPublisher::locateEventsAndMessagesCarryTheSameBits()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttSubscriber subscriber;
    QVERIFY(subscriber.startSubscribed(broker.port(), "#"));

    const QString reports = broker.filePath("reports.bin");
    QString problem;
    QVERIFY2(
        writeSimulatorFile(reports, {"--seed", "9", "--count", "400", "--tags", "2"}, &problem),
        qPrintable(problem));

    QProcess locate;
    locate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    locate.start(QStringLiteral(VELA_LOCATE_PATH),
                 {reports, "--mqtt", broker.url(), "--mqtt-root", "site-a", "--zone", "site-a",
                  "--mqtt-qos", "1", "--station-id", "locate-a"});
    QVERIFY(locate.waitForFinished(60000));
    QCOMPARE(locate.exitStatus(), QProcess::NormalExit);
    QCOMPARE(locate.exitCode(), 0);

    QVector<QJsonObject> events;
    // One JSON object per line. The empty piece after the last newline parses to an empty object
    // and is skipped, as are events of other kinds.
    for (const QByteArray &line : locate.readAllStandardOutput().split('\n')) {
        const QJsonObject event = parseObject(line);
        if (event.value("event").toString() == QLatin1String("pos"))
            events.append(event);
    }
    // Keeps the comparisons below from passing on an empty or tiny run.
    QVERIFY(events.size() > 100);
    // It waited for its messages before it ended: all have arrived, and the
    // summary counts them. Besides the positions (under the root "site-a")
    // come its status and its site.
    const auto positionCount = [&subscriber] {
        int count = 0;
        for (const MqttMessage &message : subscriber.messages())
            count += message.topic.startsWith("site-a/") ? 1 : 0;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(positionCount(), events.size(), kWaitMs);
    // Both words are expected because the program has ended by itself: it came online, published,
    // and signed off.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("vela/locate-a/status"),
                              (QList<QByteArray>{"online", "offline"}), kWaitMs);

    QHash<QByteArray, int> next;
    QHash<QByteArray, QList<QByteArray>> byTopic;
    for (const MqttMessage &message : subscriber.messages())
        byTopic[message.topic].append(message.payload);
    for (const QJsonObject &event : qAsConst(events)) {
        const quint64 id = quint64(event.value("tag").toDouble());
        const QByteArray topic = "site-a/" + eui64(id).toLatin1();
        // Events and messages are matched as in the engine test: the n-th event of a tag belongs
        // to the n-th message on its topic.
        const int index = next[topic]++;
        QVERIFY(index < byTopic.value(topic).size());
        const QJsonObject message = parseObject(byTopic.value(topic).at(index));
        const QJsonArray coordinates
            = message.value("position").toObject().value("coordinates").toArray();
        QVERIFY(sameBits(coordinates.at(0).toDouble(), event.value("x").toDouble()));
        QVERIFY(sameBits(coordinates.at(1).toDouble(), event.value("y").toDouble()));
        QVERIFY(sameBits(coordinates.at(2).toDouble(), event.value("z").toDouble()));
        QCOMPARE(message.value("source").toString(), QStringLiteral("site-a"));
        // The same radius, and the same instant as the event's "t".
        QVERIFY(sameBits(message.value("accuracy").toDouble(), event.value("accuracy").toDouble()));
        // The event gives seconds as a double. Rounding to whole microseconds comes first, because
        // the product may land just below the true value and cutting it off could then lose a
        // millisecond. For example, 1700000000.123 gives 1700000000123000 µs and then
        // 1700000000123 ms.
        const qint64 eventUs = qint64(std::llround(event.value("t").toDouble() * 1e6));
        QCOMPARE(
            message.value("timestamp_generated").toString(),
            QDateTime::fromMSecsSinceEpoch(eventUs / 1000, Qt::UTC).toString(Qt::ISODateWithMs));
    }

    // Quiet, it prints only its summary, which counts what was published.
    QProcess quiet;
    quiet.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Uses a root and a station id of its own, so its messages do not mix with those of the first
    // run.
    quiet.start(QStringLiteral(VELA_LOCATE_PATH),
                {reports, "--quiet", "--mqtt", broker.url(), "--mqtt-root", "site-b",
                 "--station-id", "locate-b"});
    QVERIFY(quiet.waitForFinished(60000));
    QCOMPARE(quiet.exitCode(), 0);
    // Trimming removes the final newline, which would otherwise count as a second, empty line.
    const QList<QByteArray> lines = quiet.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const QJsonObject summary = parseObject(lines.first());
    QCOMPARE(summary.value("event").toString(), QStringLiteral("summary"));
    // The same reports must give the same number of positions, so the events of the first run
    // serve as the expected count.
    QCOMPARE(summary.value("mqtt_sent").toInt(), events.size());
    QCOMPARE(summary.value("mqtt_dropped").toInt(), 0);
}

// Runs vela-locate twice against a broker that demands a login, first with a wrong password and
// then with the right one. In both runs the password must not appear in the error output.
void TestMqttPublisher::locateRefusedLoginEndsTheRun()
{
    MosquittoBroker broker;
    const QString passwords = broker.filePath("passwords");
    QString problem;
    QVERIFY2(runProgram(QStringLiteral("mosquitto_passwd"),
                        {"-c", "-b", passwords, "station", "Secr3t-pass"}, &problem),
             qPrintable(problem));
    QVERIFY2(
        broker.start("allow_anonymous false\npassword_file " + QFile::encodeName(passwords) + '\n'),
        broker.error().constData());
    const QString reports = broker.filePath("reports.bin");
    QVERIFY2(writeSimulatorFile(reports, {"--seed", "3", "--count", "50"}, &problem),
             qPrintable(problem));

    // The password comes from the environment; the wrong one is refused
    // before any input is read, the right one publishes.
    for (const QString &password :
         {QStringLiteral("Wrong-pass-77"), QStringLiteral("Secr3t-pass")}) {
        QProcess locate;
        // Starts from the test's own environment and adds one variable. Setting an environment
        // replaces the inherited one, so an empty start would take PATH and the like away from the
        // program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELA_MQTT_PASSWORD", password);
        locate.setProcessEnvironment(environment);
        locate.start(QStringLiteral(VELA_LOCATE_PATH),
                     {reports, "--quiet", "--mqtt", broker.url(), "--mqtt-user", "station"});
        QVERIFY(locate.waitForFinished(60000));
        const QByteArray errors = locate.readAllStandardError();
        QVERIFY2(!errors.contains(password.toUtf8()), errors.constData());
        if (password.startsWith("Wrong")) {
            QCOMPARE(locate.exitCode(), 1);
            QVERIFY2(errors.contains("refused the login"), errors.constData());
            // Not even a summary is printed, which shows that the run ended before its normal
            // finish.
            QVERIFY(locate.readAllStandardOutput().isEmpty());
        } else {
            QCOMPARE(locate.exitCode(), 0);
            const QJsonObject summary = parseObject(locate.readAllStandardOutput().trimmed());
            QVERIFY(summary.value("mqtt_sent").toInt() > 0);
            // Each position was published, so none was lost to a connection that came up too late.
            QCOMPARE(summary.value("mqtt_sent").toInt(), summary.value("positions").toInt());
        }
    }
}

// Each row pairs options with a part of the message they must produce. The host "h" need not
// exist, since the options are to be turned down before anything connects.
void TestMqttPublisher::locateRejectsBadPublishOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a broker address")
        << QStringList{"--mqtt", "http://h"} << "not a broker address";
    QTest::newRow("password in the address") << QStringList{"--mqtt", "mqtt://u:Pw-in-url-9@h"}
                                             << "must not hold a user name or password";
    QTest::newRow("qos 2") << QStringList{"--mqtt", "mqtt://h", "--mqtt-qos", "2"}
                           << "is not 0 or 1";
    QTest::newRow("tls without CA") << QStringList{"--mqtt", "mqtts://h"} << "needs --mqtt-ca";
    QTest::newRow("CA without tls")
        << QStringList{"--mqtt", "mqtt://h", "--mqtt-ca", "ca.crt"} << "need an mqtts:// address";
    QTest::newRow("certificate without key")
        << QStringList{"--mqtt", "mqtts://h", "--mqtt-ca", "ca.crt", "--mqtt-cert", "c.crt"}
        << "go together";
    QTest::newRow("wildcard root")
        << QStringList{"--mqtt", "mqtt://h", "--mqtt-root", "a/#"} << "wildcard";
    QTest::newRow("slash in station id")
        << QStringList{"--mqtt", "mqtt://h", "--station-id", "a/b"} << "slash";
    QTest::newRow("zone without mqtt") << QStringList{"--zone", "x"} << "--zone needs --mqtt";
    // The URL parser refuses the whole address; the port is what is wrong.
    QTest::newRow("port above 65535")
        << QStringList{"--mqtt", "mqtt://127.0.0.1:99999"}
        << "the broker port 99999 in \"mqtt://127.0.0.1:99999\" is not between 1 and 65535";
    // Beyond the port, this row checks that an address holding a password is not repeated in full
    // in the message, so only the start of the sentence is compared.
    QTest::newRow("port above 65535 with a password")
        << QStringList{"--mqtt", "mqtt://u:Pw-in-url-9@h:70000"} << "the broker port 70000";
}

// Runs vela-locate with each row's options and expects a refusal on standard error and nothing on
// standard output.
void TestMqttPublisher::locateRejectsBadPublishOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess locate;
    locate.start(QStringLiteral(VELA_LOCATE_PATH), QStringList{"/dev/null"} + arguments);
    QVERIFY(locate.waitForFinished(60000));
    // Bad options end with 2, while a login or TLS failure against a running broker ends with 1,
    // so scripts can tell the two apart.
    QCOMPARE(locate.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(locate.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    // Checked for every row, though it matters for those whose address holds this password.
    QVERIFY2(!errors.contains("Pw-in-url-9"), qPrintable(errors));
    QVERIFY(locate.readAllStandardOutput().isEmpty());
}

// Provides main with an event loop but no GUI, so the tests need no display. The moc include after
// it is needed because a class with Q_OBJECT is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestMqttPublisher)
#include "test_mqtt_publisher.moc"
