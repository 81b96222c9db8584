/*
 * Drives the connection manager through a real serial port whose other end the test holds as the
 * device. Each test opens the port with openPty(), which consumes the configuration request, then
 * plays device traffic with deliver() and checks signals, stored parameters and whether reply
 * capture is on. Capture starts with the connection and ends at the dump's "END" or at a range
 * report; outside it bytes pass on to whoever listens. Pseudo-terminal, manager and alert list are
 * new for each test, while the alert handler stays installed for the whole run.
 */
#include <QtTest>

#include <memory>

#include "engine/engine_assembly.h"
#include "support/debug_output.h"
#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "link/serial_link.h"
#include "link/user_alert.h"
#include "location/location_engine.h"
#include "support/pty_pair.h"

// The connection manager against a pseudo-terminal: the test plays the
// device on the master side; the slave side is an extra port named by path.
class TestLinkManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openSendsReportCommandAndAnnouncesConnected();
    void deviceAnswerIsWatched_data();
    void deviceAnswerIsWatched();
    void configurationExchangeEndsCaptureAtEnd();
    void bytesPassOnWholeOutsideCapture();
    void reportLineEndsCaptureEvenWithMarker();
    void engineGetsEveryReport();
    void capturedChunks_data();
    void capturedChunks();
    void acknowledgementRestartsTheDump();
    void readsAreJoinedWhereverThePortCutsThem();
    void commandWhileOpenReachesDevice();
    void lateAcknowledgementAfterReportsIsRecognised();
    void lateConfigurationReplyIsStillCollected();
    void reopenOfOpenPortSendsNothing();
    void closeConnectionOnClosedPortStillReports();
    void closeConnectionClosesOpenPort();
    void writeOnClosedPortEmitsNothing();
    void cancelOnlyAnnouncesFailure();
    void openFailureWarnsUser_data();
    void openFailureWarnsUser();
    void indexOutsideEnumeration_data();
    void indexOutsideEnumeration();
    void vanishedDeviceClosesPortSilently();
    void onlyResourceErrorIsHandled();

private:
    // A location engine wired to the connection manager under test as the
    // station's assembly wires its own, so that report bytes the connection
    // manager reads reach it.
    struct Engine
    {
        // Passing the address of the member is fine here because members are built before the
        // constructor body runs. An Engine is a local of its test, so it is gone before cleanup()
        // destroys the manager.
        explicit Engine(LinkManager *link) { EngineAssembly::connectEngine(link, &client); }
        LocationEngine client;
    };

    int ptyIndex();
    bool openPty();
    bool deliver(const QByteArray &chunk);
    bool masterReceives(const QByteArray &expected);

    // Declared before the manager, so it is destroyed after it, the same order cleanup() uses.
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<LinkManager> m_link;
    QList<UserAlert> m_alerts;
    UserAlertHandler m_previousHandler;
    QByteArray m_fromStation;
};

namespace {
// Serves the tests that look only at capture and at passing bytes on. Tests that count parsed
// reports use kEngineReport instead.
const QByteArray
    kRangeReport("mc 0f 00000663 000005a3 00000512 000004cb 095f c1 00024bed a0:0\r\n");
// An eight-range report of tag 12 in the layout the engine parses.
const QByteArray
    kEngineReport("mc 0f 000003e8 000007d0 00000bb8 00000fa0 00001388 00001770 00001b58"
                  " 00001f40 0958 00 40424042 l12:0\r\n");

using Spy = QSignalSpy;

// Turns the recorded arguments into a list that one comparison can check for number, order and
// value of the announcements.
QList<LinkManager::ConnectionState> states(const QSignalSpy &spy)
{
    QList<LinkManager::ConnectionState> result;
    for (const QList<QVariant> &arguments : spy)
        result.append(arguments.at(0).value<LinkManager::ConnectionState>());
    return result;
}

// Every byte array a spy saw, in order, as one.
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray result;
    for (const QList<QVariant> &arguments : spy)
        result += arguments.at(0).toByteArray();
    return result;
}

QStringList texts(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &arguments : spy)
        result.append(arguments.at(0).toString());
    return result;
}
} // namespace

// Registers the two enums so that a signal spy can store them, and puts a collecting handler in
// place of the user alerts, so a warning becomes an entry in m_alerts that a test can inspect.
void TestLinkManager::initTestCase()
{
    qRegisterMetaType<LinkManager::ConnectionState>();
    qRegisterMetaType<QSerialPort::SerialPortError>();
    enableStationDebugOutput();
    qunsetenv(kExtraSerialPortsVariable);
    m_previousHandler
        = setUserAlertHandler([this](const UserAlert &alert) { m_alerts.append(alert); });
}

// The handler installed above refers to this object, so the earlier one is put back before the
// object goes away.
void TestLinkManager::cleanupTestCase()
{
    setUserAlertHandler(m_previousHandler);
    setExtraSerialPorts({});
}

// The path must be set before a port list is refreshed, as the list is built only then. No port is
// opened here: some tests need the closed state.
void TestLinkManager::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isOpen());
    setExtraSerialPorts({m_pty->slavePath()});
    m_link = std::make_unique<LinkManager>();
    m_alerts.clear();
    m_fromStation.clear();
}

// The manager goes first. Dropping the pseudo-terminal under an open port would be a hang-up, the
// case vanishedDeviceClosesPortSilently() brings about on purpose.
void TestLinkManager::cleanup()
{
    m_link.reset();
    m_pty.reset();
}

// Refreshes first because an index is valid only for the list of the last refresh. Gives -1 when
// the path is not listed.
int TestLinkManager::ptyIndex()
{
    m_link->refreshPortList();
    return m_link->portNames().indexOf(m_pty->slavePath());
}

// Collects what the station writes until the expected bytes appear or five seconds pass. The bytes
// stay in m_fromStation, so a test that compares it exactly, or waits for the same command twice,
// has to clear it before.
bool TestLinkManager::masterReceives(const QByteArray &expected)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_fromStation.contains(expected) && timer.elapsed() < 5000) {
        m_fromStation += m_pty->read(0);
        // Runs the event loop while waiting; the port sends its queued bytes from there, so a
        // plain sleep would keep them from ever leaving.
        QTest::qWait(10);
    }
    return m_fromStation.contains(expected);
}

bool TestLinkManager::openPty()
{
    const int index = ptyIndex();
    if (index < 0 || m_link->openConnection(index) != 0)
        return false;
    // Waiting for the request proves that the line works, and takes it out of the way of later
    // reads. It stays in m_fromStation until a test clears it.
    return masterReceives(DeviceCommands::reportConfiguration());
}

// Writes one chunk as the device and waits until the station has read it.
bool TestLinkManager::deliver(const QByteArray &chunk)
{
    // The spy is created before the write so that the signal cannot slip by unseen. One readyRead
    // means that some bytes came, not necessarily the whole chunk, so totals over several chunks
    // are better compared with a QTRY macro.
    Spy readyRead(m_link->serialPort(), &QSerialPort::readyRead);
    if (!m_pty->write(chunk))
        return false;
    return readyRead.wait(5000);
}

// A streaming device still has reports in flight when a command goes out:
// the report chunk ends the capture before the acknowledgement arrives. The
// acknowledgement must still count, and the engine must still get every byte.
void TestLinkManager::lateAcknowledgementAfterReportsIsRecognised()
{
    Engine engine(m_link.get());
    QVERIFY(openPty());
    QVERIFY(deliver(kEngineReport)); // the device streams: capture ends
    QVERIFY(!m_link->replyCaptureOn());

    // The three steps a command needs: capture on, old reply forgotten, then the write. With the
    // old reply still stored, an answer could not be told from the one before.
    m_link->startReplyCapture();
    m_link->deviceParameters().lastReply.clear();
    m_link->writeData(DeviceCommands::setAddress(QStringLiteral("7")));
    QVERIFY(masterReceives("$saddr,7\r\n"));
    // The acknowledgement is announced once it is stored, and only then.
    QString replyWhenAnnounced;
    Spy acknowledged(m_link.get(), &LinkManager::acknowledged);
    connect(m_link.get(), &LinkManager::acknowledged, this, [this, &replyWhenAnnounced] {
        replyWhenAnnounced = m_link->deviceParameters().lastReply;
    });

    // The second report the engine gets. It ends the capture again but must not count as the
    // answer, so the reply stays empty and nothing is announced.
    QVERIFY(deliver(kEngineReport)); // in flight before the device answered
    QVERIFY(!m_link->replyCaptureOn());
    QCOMPARE(m_link->deviceParameters().lastReply, QString());
    QCOMPARE(acknowledged.count(), 0);

    // Acknowledgement and report arrive in one read and have to be separated: the first is stored
    // and announced, the rest goes to the engine as the third report.
    const QByteArray answer = "$setok\r\n" + kEngineReport;
    QVERIFY(deliver(answer));
    QCOMPARE(m_link->deviceParameters().lastReply, QStringLiteral("$setok"));
    QCOMPARE(acknowledged.count(), 1);
    // The slot saw the reply already stored. Announcing first and storing afterwards would hand it
    // an empty string.
    QCOMPARE(replyWhenAnnounced, QStringLiteral("$setok"));
    QVERIFY(!m_link->replyCaptureOn());
    // Every report reached the engine, the one sharing the read with the
    // acknowledgement too.
    QTRY_COMPARE_WITH_TIMEOUT(engine.client.reportsParsed(), quint64(3), 20000);

    // Acknowledged once: a later "$setok" without a command changes nothing,
    // and the bytes stay in the port for the engine's own reader.
    m_link->deviceParameters().lastReply.clear();
    // No command is open now, so the text is not taken as a reply. The report behind it is still
    // parsed, as the fourth.
    QVERIFY(deliver("$setok\r\n" + kEngineReport));
    QCOMPARE(m_link->deviceParameters().lastReply, QString());
    QTRY_COMPARE_WITH_TIMEOUT(engine.client.reportsParsed(), quint64(4), 20000);
    QCOMPARE(acknowledged.count(), 1);
    m_link->closeConnection();
}

// The late answer to a configuration request needs more than the one to an address command: after
// "$setok" a dump follows, so capture has to come on again although a report had ended it.
void TestLinkManager::lateConfigurationReplyIsStillCollected()
{
    QVERIFY(openPty());
    QVERIFY(deliver(kRangeReport));
    Spy opened(m_link.get(), &LinkManager::serialOpened);

    m_link->startReplyCapture();
    m_link->writeData(DeviceCommands::reportConfiguration());
    QVERIFY(deliver(kRangeReport)); // ends the capture, as before
    // The report that ends the capture announces the port as opened, even without a dump. The
    // second announcement comes with the "END" below.
    QCOMPARE(opened.count(), 1);

    QVERIFY(deliver("$setok\r\n"));
    QVERIFY(m_link->replyCaptureOn()); // capturing again for the dump
    QVERIFY(deliver("****\r\nrole : TAG\r\n"));
    QVERIFY(deliver("addr : 12\r\nEND\r\n"));
    QCOMPARE(opened.count(), 2);
    QCOMPARE(m_link->deviceParameters().role, QStringLiteral("TAG"));
    QCOMPARE(m_link->deviceParameters().addr, QStringLiteral("12"));
    QVERIFY(!m_link->replyCaptureOn());
}

// Opening does several things at once: it clears old parameters, stores the port name, sends the
// request, announces the connection and turns capture on. The two values set first are leftovers
// that must be gone afterwards.
void TestLinkManager::openSendsReportCommandAndAnnouncesConnected()
{
    m_link->deviceParameters().role = QStringLiteral("TAG");
    m_link->deviceParameters().anchorCoordinates[2][1] = QStringLiteral("4.5");
    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    Spy dataupdate(m_link.get(), &LinkManager::dataupdate);
    Spy serialError(m_link.get(), &LinkManager::serialError);

    // The pty comes after every port the system enumerates.
    const int index = ptyIndex();
    QCOMPARE(index, QSerialPortInfo::availablePorts().size());
    QCOMPARE(m_link->openConnection(index), 0);

    QVERIFY(masterReceives("$rboot\r\n"));
    // An exact comparison, so opening sends the request once and nothing besides.
    QCOMPARE(m_fromStation, QByteArray("$rboot\r\n"));
    QCOMPARE(texts(status),
             QStringList{"Port " + m_pty->slavePath() + " open, waiting for the device…"});
    // Exactly one announcement, although the request is itself a write and writing a command
    // announces the state too.
    QCOMPARE(states(state), QList<LinkManager::ConnectionState>{LinkManager::Connected});
    QCOMPARE(dataupdate.count(), 1);
    QCOMPARE(serialError.count(), 0);
    QCOMPARE(m_link->deviceParameters().connectedPortName, m_pty->slavePath());
    QCOMPARE(m_link->deviceParameters().role, QString());
    QCOMPARE(m_link->deviceParameters().anchorCoordinates[2][1], QString());
    QVERIFY(m_link->replyCaptureOn());

    QSerialPort *port = m_link->serialPort();
    QVERIFY(port->isOpen());
    QCOMPARE(port->openMode(), QIODevice::ReadWrite);
    QCOMPARE(port->baudRate(QSerialPort::Input), qint32(115200));
    QCOMPARE(port->baudRate(QSerialPort::Output), qint32(115200));
    QCOMPARE(port->dataBits(), QSerialPort::Data8);
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QCOMPARE(port->stopBits(), QSerialPort::OneStop);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
}

void TestLinkManager::deviceAnswerIsWatched_data()
{
    QTest::addColumn<QByteArray>("sent"); // by the device after the request
    QTest::addColumn<bool>("answered");
    QTest::newRow("nothing") << QByteArray() << false;
    // Bytes with line ends are not enough to count as a device; neither an acknowledgement nor a
    // report is among them.
    QTest::newRow("line noise") << QByteArray("\xff\xfe#\x01\r\n~~\r\n") << false;
    // Sent without its line end, so the answer is recognised as soon as the word itself is
    // complete.
    QTest::newRow("acknowledgement") << QByteArray("$setok") << true;
    QTest::newRow("report") << kRangeReport << true;
}

// An open port is not a device: the manager says it waits, then whether a
// device answered (its acknowledgement, a report) or none did within the
// wait; the port stays open, and a device that starts later is said too.
void TestLinkManager::deviceAnswerIsWatched()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, answered);
    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    QVERIFY(openPty());
    const QString port = m_pty->slavePath();
    QCOMPARE(m_link->deviceAnswer()->state(), DeviceAnswerWatch::State::Waiting);
    QCOMPARE(m_link->deviceAnswerText(), "Port " + port + " open, waiting for the device…");
    // With nothing to send, deliver() would wait for a readyRead that never comes and fail the
    // row.
    if (!sent.isEmpty())
        QVERIFY(deliver(sent));

    const QString heard = "Device answered on " + port + ".";
    const QString silent = "No device answered on " + port + "; still listening.";
    // The timeout is generous because the silent rows have to sit out the manager's own waiting
    // time first. Only the last message is compared, as the waiting message precedes it.
    QTRY_COMPARE_WITH_TIMEOUT(texts(status).last(), answered ? heard : silent, 20000);
    QCOMPARE(m_link->deviceAnswerText(), answered ? heard : silent);
    QVERIFY(m_link->serialPort()->isOpen());
    QCOMPARE(m_link->connectionState(), LinkManager::Connected);

    // Having given up is not final: the port is still read, and the first report changes the
    // verdict to answered.
    if (!answered) {
        QVERIFY(deliver(kRangeReport));
        QTRY_COMPARE_WITH_TIMEOUT(texts(status).last(), heard, 20000);
        QCOMPARE(m_link->deviceAnswer()->state(), DeviceAnswerWatch::State::Answered);
    }
    m_link->closeConnection();
    QCOMPARE(m_link->deviceAnswer()->state(), DeviceAnswerWatch::State::Idle);
}

// Plays the complete exchange in pieces: acknowledgement, dump chunks, "END". Nothing is parsed
// until the end marker is there, because a field cut off by a read would otherwise be stored
// incomplete.
void TestLinkManager::configurationExchangeEndsCaptureAtEnd()
{
    QVERIFY(openPty());
    Spy opened(m_link.get(), &LinkManager::serialOpened);
    Spy dataupdate(m_link.get(), &LinkManager::dataupdate);

    // Has to be set before the bytes are delivered. Qt Test also fails the test if the announced
    // message never appears, so this line checks the debug output as well.
    QTest::ignoreMessage(QtDebugMsg, "LinkManager::Rev_$setok::$setok");
    QVERIFY(deliver("$setok\r\n"));
    QCOMPARE(m_link->deviceParameters().lastReply, QString("$setok"));
    // The dump starts after the acknowledgement: only its line end so far.
    QCOMPARE(m_link->replyBuffer().trimmed(), QString());

    // The A1 group comes before A0 here and has spaces after its commas. Neither matters, since
    // every group is looked up by its key and its parts are trimmed.
    const QList<QByteArray> dump = {
        "*****************\r\nDEVICE CONFIG\r\n",
        "model : XPN40\r\nfirmware : 2.1\r\nrole : TAG\r\n",
        "max_anc_num : 4\r\nmax_tag_num : 10\r\n",
        "channel : 5\r\nant_dly : 16436\r\ntx_power : 1F1F1F1F\r\n",
        "A1(5.25, 0.00, 2.50)\r\nA0(0,0,2.5)\r\n",
        "A2(5.25,8.10,2.40)\r\nA3(-0.5,8.1,2.45)\r\n",
    };
    for (const QByteArray &chunk : dump)
        QVERIFY(deliver(chunk));
    // Everything so far is collected, nothing parsed yet.
    QCOMPARE(opened.count(), 0);
    QCOMPARE(dataupdate.count(), 0);
    QVERIFY(m_link->replyCaptureOn());
    QVERIFY(m_link->replyBuffer().contains("A3(-0.5,8.1,2.45)"));
    QCOMPARE(m_link->deviceParameters().model, QString());

    QVERIFY(deliver("******\r\nEND\r\n"));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QString());
    QCOMPARE(opened.at(0).at(1).toString(), QString());
    // The parameters are announced once, after the whole dump has been parsed, not once per chunk.
    QCOMPARE(dataupdate.count(), 1);
    QVERIFY(!m_link->replyCaptureOn());
    QCOMPARE(m_link->replyBuffer(), QString());

    const DeviceParameters &parameters = m_link->deviceParameters();
    QCOMPARE(parameters.model, QString("XPN40"));
    QCOMPARE(parameters.role, QString("TAG"));
    QCOMPARE(parameters.max_tag_num, QString("10"));
    QCOMPARE(parameters.tx_power, QString("1F1F1F1F"));
    QCOMPARE(parameters.anchorCoordinates[1][1], QString("0.00"));
    QCOMPARE(parameters.anchorCoordinates[3][2], QString("2.45"));
    QCOMPARE(parameters.use_imu, QString()); // not in this dump
    QCOMPARE(parameters.lastReply, QString("$setok"));
}

// Outside capture the manager only forwards. The first delivery is a complete dump in one read,
// which ends the capture that opening began.
void TestLinkManager::bytesPassOnWholeOutsideCapture()
{
    QVERIFY(openPty());
    QVERIFY(deliver("DEVICE CONFIG\r\nrole : TAG\r\nEND\r\n"));
    QVERIFY(!m_link->replyCaptureOn());

    Spy passed(m_link.get(), &LinkManager::bytesReceived);
    QVERIFY(deliver(kRangeReport));
    // Even a chunk full of dump markers is passed on untouched now.
    QVERIFY(deliver("$setok DEVICE END\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(joined(passed), kRangeReport + "$setok DEVICE END\r\n", 20000);
    // No command was waiting, so the "$setok" in the stream was not stored as a reply.
    QCOMPARE(m_link->deviceParameters().lastReply, QString());

    // A command switches capture on again: its acknowledgement is taken off
    // the stream, the reports around it still pass on, and after it every
    // byte passes on again.
    passed.clear();
    m_link->startReplyCapture();
    m_link->writeData(DeviceCommands::setAddress("7"));
    // This report ends the capture, yet the manager still waits for the acknowledgement, which
    // arrives behind another report in the next read.
    QVERIFY(deliver(kRangeReport));
    QVERIFY(!m_link->replyCaptureOn());
    QVERIFY(deliver(kRangeReport + "$setok\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(m_link->deviceParameters().lastReply, QString("$setok"), 20000);
    QVERIFY(deliver(kRangeReport + "$setok\r\n"));
    // Just the word "$setok" is taken out, so its line end is still found between the second and
    // third report. The last "$setok" comes after the command was answered and passes whole.
    QTRY_COMPARE_WITH_TIMEOUT(
        joined(passed), kRangeReport + kRangeReport + "\r\n" + kRangeReport + "$setok\r\n", 20000);
    QCOMPARE(m_link->serialPort()->bytesAvailable(), qint64(0));
}

// A range report is a report even when it happens to hold one of the dump's
// marker strings; it ends capture and collects nothing.
void TestLinkManager::reportLineEndsCaptureEvenWithMarker()
{
    QVERIFY(openPty());
    Spy opened(m_link.get(), &LinkManager::serialOpened);
    Spy dataupdate(m_link.get(), &LinkManager::dataupdate);

    // The asterisk is a dump marker, but the line starts like a range report, and that decides.
    const QByteArray reportWithMarker("mc 01 00000400 * \r\n");
    QVERIFY(deliver(reportWithMarker));
    QVERIFY(!m_link->replyCaptureOn());
    // The port counts as opened, but there is no parameter update, because no dump was collected
    // or parsed.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(dataupdate.count(), 0);
    QCOMPARE(m_link->replyBuffer(), QString());
    QCOMPARE(m_link->serialPort()->bytesAvailable(), qint64(0));
    QCOMPARE(m_link->deviceParameters().model, QString());
}

// The report that ends capture, and reports that share a read with the
// device's answer, reach the engine like every other report.
void TestLinkManager::engineGetsEveryReport()
{
    Engine engine(m_link.get());
    QVERIFY(openPty());
    QVERIFY(deliver(kEngineReport));
    QVERIFY(!m_link->replyCaptureOn());
    QTRY_COMPARE_WITH_TIMEOUT(engine.client.reportsParsed(), quint64(1), 20000);
    QVERIFY(deliver(kEngineReport));
    QTRY_COMPARE_WITH_TIMEOUT(engine.client.reportsParsed(), quint64(2), 20000);

    // A command's reply is the connection manager's again; the report in
    // the same read as its "END" is the engine's.
    m_link->startReplyCapture();
    // The read has to be split right behind "END": the dump is the manager's, the report after it
    // the engine's third.
    QVERIFY(deliver("DEVICE CONFIG\r\nrole : TAG\r\nEND\r\n" + kEngineReport));
    QCOMPARE(m_link->deviceParameters().role, QString("TAG"));
    QVERIFY(!m_link->replyCaptureOn());
    QTRY_COMPARE_WITH_TIMEOUT(engine.client.reportsParsed(), quint64(3), 20000);
    QVERIFY(deliver(kEngineReport));
    QTRY_COMPARE_WITH_TIMEOUT(engine.client.reportsParsed(), quint64(4), 20000);
    QCOMPARE(m_link->serialPort()->bytesAvailable(), qint64(0));
    m_link->closeConnection();
}

// Every row is the first chunk after opening, when nothing has been collected yet. Only then does
// a chunk need a marker of its own to be kept.
void TestLinkManager::capturedChunks_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("buffer");

    QTest::newRow("header collected") << QByteArray("DEVICE CONFIG\r\n") << "DEVICE CONFIG\r\n";
    QTest::newRow("asterisks collected") << QByteArray("**********\r\n") << "**********\r\n";
    // The length is given because the literal would otherwise end at its first NUL. It counts 12
    // characters of text and line end, 1 NUL, 7 of "garbage" and the literal's own closing NUL, 21
    // together; both NULs are missing from the buffer.
    QTest::newRow("NUL left out") << QByteArray("role : TAG\r\n\0garbage", 21)
                                  << "role : TAG\r\ngarbage";
    // The two three-byte sequences become one character each, so the buffer holds decoded text and
    // not one character per byte.
    QTest::newRow("decoded as UTF-8")
        << QByteArray("ONFIG \xe9\x85\x8d\xe7\xbd\xae\r\n") << QString::fromUtf8("ONFIG 配置\r\n");
    // Dropped only because no dump has begun. In readsAreJoinedWhereverThePortCutsThem() an
    // address line that follows a header is kept.
    QTest::newRow("no marker, dropped") << QByteArray("blink : 1\r\naddr : 3\r\n") << "";
    QTest::newRow("plain noise, dropped") << QByteArray("hello\r\n") << "";
}

void TestLinkManager::capturedChunks()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QString, buffer);
    QVERIFY(openPty());
    Spy opened(m_link.get(), &LinkManager::serialOpened);
    QVERIFY(deliver(chunk));
    QCOMPARE(m_link->replyBuffer(), buffer);
    // A dropped chunk does not end the capture, and it is still taken from the port, so it cannot
    // turn up again in front of the next read.
    QVERIFY(m_link->replyCaptureOn());
    QCOMPARE(opened.count(), 0);
    QCOMPARE(m_link->serialPort()->bytesAvailable(), qint64(0));
}

// Text collected before the acknowledgement of the configuration request is
// not its dump: the dump starts over after the acknowledgement, and what
// shares the acknowledgement's read is kept.
void TestLinkManager::acknowledgementRestartsTheDump()
{
    QVERIFY(openPty());
    Spy opened(m_link.get(), &LinkManager::serialOpened);
    QVERIFY(deliver("DEVICE CONFIG\r\nmodel : XPN40\r\n"));
    QVERIFY(!m_link->replyBuffer().isEmpty());

    // One read holds noise, the acknowledgement and a whole dump. The word is found in the middle,
    // the text before it is thrown away and the part behind it is parsed at once.
    QVERIFY(deliver("xx$setok\r\nrole : TAG\r\nEND\r\n"));
    QCOMPARE(m_link->deviceParameters().lastReply, QString("$setok"));
    QCOMPARE(m_link->replyBuffer(), QString());
    QVERIFY(!m_link->replyCaptureOn());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(m_link->deviceParameters().role, QString("TAG"));
    // The model came before the acknowledgement. A value here would mean that the older text had
    // been kept and parsed too.
    QCOMPARE(m_link->deviceParameters().model, QString());
}

// The port cuts the answer anywhere: an acknowledgement split over two
// reads counts, a dump line without a marker of its own is kept, and the
// dump ends where its "END" completes.
void TestLinkManager::readsAreJoinedWhereverThePortCutsThem()
{
    QVERIFY(openPty());
    // Half of the word must be remembered, not dropped as noise, but it must not count as a reply
    // either.
    QVERIFY(deliver("$set"));
    QCOMPARE(m_link->deviceParameters().lastReply, QString());
    QVERIFY(deliver("ok\r\n"));
    QCOMPARE(m_link->deviceParameters().lastReply, QString("$setok"));

    Spy opened(m_link.get(), &LinkManager::serialOpened);
    QVERIFY(deliver("DEVICE CONFIG\r\nmodel : XPN40\r\n"));
    // Holds no marker, but a dump is being collected, so the line belongs to it.
    QVERIFY(deliver("addr : 12\r\n"));
    QVERIFY(deliver("channel : 5\r\nEN")); // "END" split over two reads
    QCOMPARE(opened.count(), 0);
    // The end is recognised in the joined text: neither "EN" nor "D" would be found by looking at
    // single reads.
    QVERIFY(deliver("D\r\n"));
    QCOMPARE(opened.count(), 1);
    QVERIFY(!m_link->replyCaptureOn());
    QCOMPARE(m_link->deviceParameters().model, QString("XPN40"));
    QCOMPARE(m_link->deviceParameters().addr, QString("12"));
    QCOMPARE(m_link->deviceParameters().channel, QString("5"));
}

void TestLinkManager::commandWhileOpenReachesDevice()
{
    QVERIFY(openPty());
    // Removes the request sent on opening, so that the exact comparison below sees the command
    // alone.
    m_fromStation.clear();
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    const QByteArray command = DeviceCommands::setAnchorCoordinates(
        {"0", "0", "2.5", "5.25", "0", "2.5", "5.25", "8.1", "2.4", "-0.5", "8.1", "2.45"});
    m_link->writeData(command);
    QVERIFY(masterReceives(command));
    QCOMPARE(m_fromStation, command);
    // A write on an open port announces the connected state again, so listeners may get it
    // repeatedly without any change.
    QCOMPARE(states(state), QList<LinkManager::ConnectionState>{LinkManager::Connected});
}

// Opening the port that is already open succeeds but does not start over: no request, no clearing
// of parameters, no state change. The role set here would be empty if it did.
void TestLinkManager::reopenOfOpenPortSendsNothing()
{
    QVERIFY(openPty());
    m_link->deviceParameters().role = QStringLiteral("TAG");
    m_fromStation.clear();
    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    Spy dataupdate(m_link.get(), &LinkManager::dataupdate);
    Spy serialError(m_link.get(), &LinkManager::serialError);

    QTest::ignoreMessage(QtDebugMsg, "port already open!");
    QCOMPARE(m_link->openConnection(ptyIndex()), 0);
    QVERIFY(m_link->serialPort()->isOpen());
    // The attempt still raises the error signal once, although the call returns 0. The signal
    // alone is therefore no proof that the connection failed.
    QCOMPARE(serialError.count(), 1);
    QCOMPARE(texts(status), QStringList{"Connected to " + m_pty->slavePath()});
    QCOMPARE(state.count(), 0);
    QCOMPARE(dataupdate.count(), 0);
    QCOMPARE(m_link->deviceParameters().role, QString("TAG"));
    QCOMPARE(m_link->serialPort()->baudRate(), qint32(115200));

    // The re-opened port still carries data both ways, without a new "$rboot".
    QVERIFY(deliver("$setok\r\n"));
    QCOMPARE(m_link->deviceParameters().lastReply, QString("$setok"));
    m_link->writeData(DeviceCommands::restoreFactorySettings());
    QVERIFY(masterReceives("$reset\r\n"));
    QCOMPARE(m_fromStation, QByteArray("$reset\r\n"));
}

// Closing does its full clean-up even if no port was open: message, state, cleared parameters and
// capture turned on. Reply and port name are kept, as clearDeviceParameters() does not touch them.
void TestLinkManager::closeConnectionOnClosedPortStillReports()
{
    DeviceParameters &parameters = m_link->deviceParameters();
    parameters.model = QStringLiteral("XPN40");
    parameters.anchorCoordinates[3][2] = QStringLiteral("2.45");
    parameters.lastReply = QStringLiteral("$setok");
    parameters.connectedPortName = QStringLiteral("ttyUSB0");
    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    Spy dataupdate(m_link.get(), &LinkManager::dataupdate);

    QTest::ignoreMessage(QtDebugMsg, "COM port Disconnected");
    m_link->closeConnection();
    QCOMPARE(texts(status), QStringList{"COM port Disconnected"});
    QCOMPARE(states(state), QList<LinkManager::ConnectionState>{LinkManager::Disconnected});
    QCOMPARE(dataupdate.count(), 1);
    QCOMPARE(parameters.model, QString());
    QCOMPARE(parameters.anchorCoordinates[3][2], QString());
    QCOMPARE(parameters.lastReply, QString("$setok"));
    QCOMPARE(parameters.connectedPortName, QString("ttyUSB0"));
    QVERIFY(m_link->replyCaptureOn());
}

// The dump has turned capture off, and closing must turn it on again. Otherwise the next
// connection would forward its configuration reply as ordinary bytes.
void TestLinkManager::closeConnectionClosesOpenPort()
{
    QVERIFY(openPty());
    QVERIFY(deliver("DEVICE CONFIG\r\nrole : ANCHOR\r\nEND\r\n"));
    QCOMPARE(m_link->deviceParameters().role, QString("ANCHOR"));
    QVERIFY(!m_link->replyCaptureOn());
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);

    m_link->closeConnection();
    QVERIFY(!m_link->serialPort()->isOpen());
    QVERIFY(m_link->replyCaptureOn());
    QCOMPARE(m_link->deviceParameters().role, QString());
    QCOMPARE(states(state), QList<LinkManager::ConnectionState>{LinkManager::Disconnected});

    // The port can be opened again afterwards.
    m_fromStation.clear();
    // Works only because the collected bytes were cleared above; with the first request still in
    // them, the wait would succeed without a new one.
    QVERIFY(openPty());
}

// Writing without a port leaves a debug message and nothing else, so callers get no signal to
// react to. The check is made on a port never opened and on one closed again.
void TestLinkManager::writeOnClosedPortEmitsNothing()
{
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    QTest::ignoreMessage(QtDebugMsg, "not open - can't write?");
    m_link->writeData(DeviceCommands::setAddress("7"));
    QCOMPARE(state.count(), 0);
    QCOMPARE(status.count(), 0);

    // After a close as well.
    QVERIFY(openPty());
    m_link->closeConnection();
    state.clear();
    QTest::ignoreMessage(QtDebugMsg, "not open - can't write?");
    m_link->writeData(DeviceCommands::reportConfiguration());
    QCOMPARE(state.count(), 0);
    // The request of the earlier opening was already read by openPty(), so anything found here
    // would come from the refused write.
    QCOMPARE(m_pty->read(100), QByteArray());
}

// Cancelling reports a failed connection but leaves the port as it is; a caller that wants it
// closed has to call closeConnection() as well.
void TestLinkManager::cancelOnlyAnnouncesFailure()
{
    QVERIFY(openPty());
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    m_link->cancelConnection();
    QCOMPARE(states(state), QList<LinkManager::ConnectionState>{LinkManager::ConnectionFailed});
    QCOMPARE(status.count(), 0);
    QVERIFY(m_link->serialPort()->isOpen());
}

void TestLinkManager::openFailureWarnsUser_data()
{
    QTest::addColumn<bool>("directory");
    QTest::newRow("regular file") << false;
    QTest::newRow("directory") << true;
}

// Both paths exist, so they are offered in the list, and only opening shows that they are no
// serial ports. The user gets one warning and the connection state does not move.
void TestLinkManager::openFailureWarnsUser()
{
    QFETCH(bool, directory);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("not-a-tty");
    if (directory) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain file\n");
    }
    // Replaces the path set in init(), so the pseudo-terminal is not offered in this test.
    setExtraSerialPorts({path});
    m_link->refreshPortList();
    const int index = m_link->portNames().indexOf(path);
    QVERIFY(index >= 0);

    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    Spy dataupdate(m_link.get(), &LinkManager::dataupdate);
    Spy serialError(m_link.get(), &LinkManager::serialError);

    // The return values tell the cases apart: 0 for an open port, 1 when opening failed, -1 for an
    // index that names no port.
    QCOMPARE(m_link->openConnection(index), 1);
    QCOMPARE(texts(status), QStringList{"Open error"});
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.at(0).kind, AlertKind::Warning);
    QCOMPARE(m_alerts.at(0).title, QStringLiteral("Notice"));
    QCOMPARE(m_alerts.at(0).text,
             QStringLiteral("The serial port could not be opened. Is another program using it?"));
    QCOMPARE(m_alerts.at(0).button, QStringLiteral("Close"));
    QCOMPARE(serialError.count(), 1);
    QCOMPARE(state.count(), 0);
    QCOMPARE(dataupdate.count(), 0);
    QVERIFY(!m_link->serialPort()->isOpen());
    // The name is stored only after a successful open.
    QCOMPARE(m_link->deviceParameters().connectedPortName, QString());
}

void TestLinkManager::indexOutsideEnumeration_data()
{
    QTest::addColumn<int>("offset"); // relative to the number of ports
    QTest::newRow("minus one") << -1;
    QTest::newRow("count") << 0;
    QTest::newRow("count plus one") << 1;
}

void TestLinkManager::indexOutsideEnumeration()
{
    QFETCH(int, offset);
    m_link->refreshPortList();
    const int count = m_link->portNames().size();
    QVERIFY(count >= 1); // at least the pty
    // A negative offset is the index itself, others count from the end of the list. With the
    // pseudo-terminal as the only port the rows try -1, 1 and 2.
    const int index = offset < 0 ? offset : count + offset;

    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    Spy dataupdate(m_link.get(), &LinkManager::dataupdate);
    Spy serialError(m_link.get(), &LinkManager::serialError);
    QCOMPARE(m_link->openConnection(index), -1);
    // Counts cannot be negative, so a sum of zero means that each signal stayed silent. A bad
    // index is turned down before anything is attempted, without a warning to the user.
    QCOMPARE(status.count() + state.count() + dataupdate.count() + serialError.count(), 0);
    QVERIFY(m_alerts.isEmpty());
    QVERIFY(!m_link->serialPort()->isOpen());
    QCOMPARE(m_pty->read(100), QByteArray());
}

void TestLinkManager::vanishedDeviceClosesPortSilently()
{
    QVERIFY(openPty());
    // Turns capture off first, so that finding it on again after the hang-up shows the reset took
    // place.
    QVERIFY(deliver(kRangeReport));
    QVERIFY(!m_link->replyCaptureOn());
    Spy status(m_link.get(), &LinkManager::statusBarMessage);
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);
    Spy serialError(m_link.get(), &LinkManager::serialError);
    Spy dataupdate(m_link.get(), &LinkManager::dataupdate);
    Spy portError(m_link->serialPort(), &QSerialPort::errorOccurred);

    // The device goes away: the pseudo-terminal hangs up, which the library
    // reports as a lost resource or as a read error on the hung-up port.
    m_pty->closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!m_link->serialPort()->isOpen(), 20000);
    QVERIFY(!portError.isEmpty());
    // Looks at the first error only, since further ones may follow while the port goes down.
    const auto error = portError.first().at(0).value<QSerialPort::SerialPortError>();
    QVERIFY2(error == QSerialPort::ResourceError || error == QSerialPort::ReadError,
             qPrintable(QString::number(error)));
    QVERIFY(m_link->replyCaptureOn());
    // Nothing is announced when the device disappears. Whoever needs to know has to look at the
    // port itself, as no state change arrives.
    QCOMPARE(status.count() + state.count() + serialError.count() + dataupdate.count(), 0);
}

// Hands the error codes directly to the handler while the real port is healthy, so each code's
// effect is seen alone. Ten of them must change nothing; a lost resource closes the port and turns
// capture on.
void TestLinkManager::onlyResourceErrorIsHandled()
{
    QVERIFY(openPty());
    QVERIFY(deliver(kRangeReport));
    QVERIFY(!m_link->replyCaptureOn());
    Spy state(m_link.get(), &LinkManager::connectionStateChanged);

    const QSerialPort::SerialPortError ignored[] = {
        QSerialPort::NoError,
        QSerialPort::DeviceNotFoundError,
        QSerialPort::PermissionError,
        QSerialPort::OpenError,
        QSerialPort::WriteError,
        QSerialPort::ReadError,
        QSerialPort::UnsupportedOperationError,
        QSerialPort::UnknownError,
        QSerialPort::TimeoutError,
        QSerialPort::NotOpenError,
    };
    for (QSerialPort::SerialPortError error : ignored) {
        m_link->serialLink()->handleError(error);
        QVERIFY2(m_link->serialPort()->isOpen(), qPrintable(QString::number(error)));
        QVERIFY(!m_link->replyCaptureOn());
    }
    // Comes last because it closes the port, which the loop needs open to show that the other
    // codes leave it alone.
    m_link->serialLink()->handleError(QSerialPort::ResourceError);
    QVERIFY(!m_link->serialPort()->isOpen());
    QVERIFY(m_link->replyCaptureOn());
    QCOMPARE(state.count(), 0);
}

// Starts a core application without a display. Its event loop is needed, as the port's signals and
// the waiting helpers depend on it.
QTEST_GUILESS_MAIN(TestLinkManager)
#include "test_link_manager.moc"
