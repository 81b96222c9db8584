// The player: what it feeds, in which order and how a seek, a stop and a
// loop restart the receiver; and, with the location engine as receiver,
// that a seek forward or back ends on the positions plain playback shows at
// that moment.
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "location/location_engine.h"
#include "recording/engine_recording.h"
#include "recording/recording_file.h"
#include "recording/recording_player.h"
#include "recording/replay_link.h"
#include "sim/report_stream.h"

namespace {

// A recording of `reports` reports of two tags from the simulator's report
// generator, one read per report, 50 ms apart (some reads hold a report cut
// in two, as a serial port delivers them).
QString makeReportRecording(const QTemporaryDir &dir, int reports, QList<RecordedRead> *readsOut)
{
    velasim::ReportStreamConfig config;
    config.tagIds = {3, 7};
    config.seed = 11;
    velasim::ReportStream stream(config);
    const QString path = dir.filePath(QStringLiteral("walk.velarec"));
    RecordingHeader header;
    header.startUtc = QDateTime::currentDateTimeUtc();
    header.source = QStringLiteral("test");
    RecordingWriter writer;
    if (!writer.create(path, header))
        qFatal("%s", qPrintable(writer.errorString()));
    qint64 time = 0;
    QByteArray carry;
    for (int i = 0; i < reports; ++i) {
        QByteArray line = carry + stream.next().line;
        carry.clear();
        if (i % 5 == 4) { // keep a tail for the next read
            carry = line.right(17);
            line.chop(17);
        }
        readsOut->append({time, line});
        writer.append(time, line);
        time += 50000;
    }
    return path;
}

struct Receiver
{
    QByteArray fed;
    int restarts = 0;
};

void connectReceiver(RecordingPlayer &player, Receiver &receiver)
{
    player.setFeed([&receiver](const QByteArray &bytes) { receiver.fed += bytes; });
    player.setRestart([&receiver] {
        receiver.fed.clear();
        ++receiver.restarts;
    });
}

QByteArray bytesUpTo(const QList<RecordedRead> &reads, qint64 limitUs)
{
    QByteArray out;
    for (const RecordedRead &read : reads) {
        if (read.timeUs <= limitUs)
            out += read.bytes;
    }
    return out;
}

struct Shown
{
    double x = 0, y = 0, z = 0;
};
using ShownPositions = QHash<quint64, Shown>;

// Last position per tag, as a display shows it, cleared on each restart.
void watchPositions(LocationEngine &client, RecordingPlayer *player, ShownPositions *shown)
{
    QObject::connect(&client, &LocationEngine::tagPos, &client,
                     [shown](quint64 id, double x, double y, double z) {
                         (*shown)[id] = {x, y, z};
                     });
    if (player)
        QObject::connect(player, &RecordingPlayer::restarted, &client, [shown] { shown->clear(); });
}

// The engine's default anchor positions, which the report generator's
// anchors stand at by default.
void loadDefaultAnchors(LocationEngine &client)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anchors.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("<config>\n</config>\n") <= 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    client.loadAnchorConfig(path);
}

// What plain playback shows at `timeUs`: a fresh engine fed every read up
// to then.
ShownPositions plainPlayback(const QList<RecordedRead> &reads, qint64 timeUs)
{
    LocationEngine client;
    client.setStatsEnabled(true);
    loadDefaultAnchors(client);
    // As a fresh program: no automatic filter choice made yet.
    client.restartTracking({LocationFilter::None, false});
    ShownPositions shown;
    watchPositions(client, nullptr, &shown);
    for (const RecordedRead &read : reads) {
        if (read.timeUs <= timeUs)
            client.feedBytes(read.bytes.constData(), read.bytes.size());
    }
    return shown;
}

void compareShown(const ShownPositions &actual, const ShownPositions &expected)
{
    QCOMPARE(actual.keys().size(), expected.keys().size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY(actual.contains(it.key()));
        // Bit for bit: the same reads through the same engine.
        QCOMPARE(actual.value(it.key()).x, it.value().x);
        QCOMPARE(actual.value(it.key()).y, it.value().y);
        QCOMPARE(actual.value(it.key()).z, it.value().z);
    }
}

} // namespace

class TestRecordingPlayer : public QObject
{
    Q_OBJECT

private slots:
    void asFastAsPossiblePlaysAllInOrder();
    void seekFeedsUpToTarget_data();
    void seekFeedsUpToTarget();
    void loopStartsOver();
    void stopGoesBackToStart();
    void damageIsReported();
    void refusesNonRecording();
    void engineSeekMatchesPlainPlayback();
    void recordedTimingIsKept();
    void replayLinkHandsOnEachReadWithItsTime();
};

void TestRecordingPlayer::asFastAsPossiblePlaysAllInOrder()
{
    QTemporaryDir dir;
    QList<RecordedRead> reads;
    const QString path = makeReportRecording(dir, 300, &reads);
    RecordingPlayer player;
    Receiver receiver;
    connectReceiver(player, receiver);
    QVERIFY2(player.open(path), qPrintable(player.errorString()));
    QCOMPARE(player.totalUs(), reads.last().timeUs);
    QCOMPARE(player.state(), RecordingPlayer::State::Paused);
    QCOMPARE(receiver.restarts, 1); // opening starts the receiver afresh

    QSignalSpy finished(&player, &RecordingPlayer::finished);
    player.setSpeed(RecordingPlayer::kAsFastAsPossible);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(player.state(), RecordingPlayer::State::Finished);
    QCOMPARE(receiver.fed, bytesUpTo(reads, reads.last().timeUs));
    QCOMPARE(player.positionUs(), player.totalUs());
    QVERIFY(!player.stoppedEarly());
    QCOMPARE(player.readsFed(), qint64(reads.size()));
    QVERIFY(player.stopReason().isEmpty());

    // Play after the end starts over.
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    QCOMPARE(receiver.restarts, 2);
    QCOMPARE(receiver.fed, bytesUpTo(reads, reads.last().timeUs));
}

void TestRecordingPlayer::seekFeedsUpToTarget_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("expectedPosition");
    QTest::newRow("start") << qint64(0) << qint64(0);
    QTest::newRow("between reads") << qint64(1234567) << qint64(1234567);
    QTest::newRow("on a read") << qint64(2500000) << qint64(2500000);
    QTest::newRow("end") << qint64(4950000) << qint64(4950000);
    QTest::newRow("beyond the end") << qint64(99000000) << qint64(4950000);
    QTest::newRow("before the start") << qint64(-5) << qint64(0);
}

void TestRecordingPlayer::seekFeedsUpToTarget()
{
    QFETCH(qint64, target);
    QFETCH(qint64, expectedPosition);
    QTemporaryDir dir;
    QList<RecordedRead> reads;
    const QString path = makeReportRecording(dir, 100, &reads);
    RecordingPlayer player;
    Receiver receiver;
    connectReceiver(player, receiver);
    QVERIFY(player.open(path));
    // Forward from the start, then back again from further on.
    player.seek(3000000);
    player.seek(target);
    QCOMPARE(receiver.fed, bytesUpTo(reads, expectedPosition));
    QCOMPARE(player.positionUs(), expectedPosition);
    QCOMPARE(receiver.restarts, 3);
    QCOMPARE(player.state(), RecordingPlayer::State::Paused);
}

void TestRecordingPlayer::loopStartsOver()
{
    QTemporaryDir dir;
    QList<RecordedRead> reads;
    const QString path = makeReportRecording(dir, 40, &reads);
    RecordingPlayer player;
    Receiver receiver;
    int passes = 0;
    player.setFeed([&](const QByteArray &bytes) {
        receiver.fed += bytes;
        if (receiver.fed == bytesUpTo(reads, reads.last().timeUs))
            ++passes;
    });
    player.setRestart([&] { receiver.fed.clear(); });
    QVERIFY(player.open(path));
    QSignalSpy finished(&player, &RecordingPlayer::finished);
    player.setLoop(true);
    player.setSpeed(RecordingPlayer::kAsFastAsPossible);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(passes >= 3, 20000);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(player.state(), RecordingPlayer::State::Playing);
    player.setLoop(false);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
}

void TestRecordingPlayer::stopGoesBackToStart()
{
    QTemporaryDir dir;
    QList<RecordedRead> reads;
    const QString path = makeReportRecording(dir, 40, &reads);
    RecordingPlayer player;
    Receiver receiver;
    connectReceiver(player, receiver);
    QVERIFY(player.open(path));
    player.seek(1000000);
    QVERIFY(!receiver.fed.isEmpty());
    player.stop();
    QCOMPARE(player.state(), RecordingPlayer::State::Stopped);
    QCOMPARE(player.positionUs(), qint64(0));
    QVERIFY(receiver.fed.isEmpty());
}

void TestRecordingPlayer::damageIsReported()
{
    QTemporaryDir dir;
    QList<RecordedRead> reads;
    const QString path = makeReportRecording(dir, 40, &reads);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() - 10)); // the last read is cut
    file.close();

    RecordingPlayer player;
    Receiver receiver;
    connectReceiver(player, receiver);
    QVERIFY(player.open(path));
    QCOMPARE(player.totalUs(), reads.at(reads.size() - 2).timeUs);
    QSignalSpy damaged(&player, &RecordingPlayer::damaged);
    QSignalSpy finished(&player, &RecordingPlayer::finished);
    QSignalSpy speed(&player, &RecordingPlayer::speedChanged);
    player.setSpeed(RecordingPlayer::kAsFastAsPossible);
    QCOMPARE(speed.count(), 1);
    QCOMPARE(speed.first().first().toDouble(), RecordingPlayer::kAsFastAsPossible);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(damaged.count(), 1);
    // It stopped at the cut, where its last whole read was.
    QVERIFY(player.stoppedEarly());
    QCOMPARE(player.positionUs(), reads.at(reads.size() - 2).timeUs);
    QVERIFY(damaged.at(0).at(0).toString().contains(QStringLiteral("record 40")));
    QCOMPARE(receiver.fed, bytesUpTo(reads, reads.at(reads.size() - 2).timeUs));
    // A seek starts a play-through that has not met the cut yet.
    player.seek(0);
    QVERIFY(!player.stoppedEarly());
}

void TestRecordingPlayer::refusesNonRecording()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("mc 0f 000004d2 000008ae\r\n");
    file.close();
    RecordingPlayer player;
    QVERIFY(!player.open(path));
    QVERIFY2(player.errorString().contains(QStringLiteral("not a recording")),
             qPrintable(player.errorString()));
    QVERIFY(!player.isOpen());
    player.play();
    QCOMPARE(player.state(), RecordingPlayer::State::Stopped);
}

void TestRecordingPlayer::engineSeekMatchesPlainPlayback()
{
    QTemporaryDir dir;
    QList<RecordedRead> reads;
    // Long enough for the histories to fill and the filter to switch.
    const QString path = makeReportRecording(dir, 400, &reads);

    const qint64 late = 17000000;
    const qint64 early = 4000000;
    const ShownPositions plainLate = plainPlayback(reads, late);
    const ShownPositions plainEarly = plainPlayback(reads, early);
    QCOMPARE(plainLate.size(), 2);
    QCOMPARE(plainEarly.size(), 2);

    LocationEngine client;
    client.setStatsEnabled(true);
    loadDefaultAnchors(client);
    client.restartTracking({LocationFilter::None, false});
    ReplayLink replay;
    RecordingPlayer &player = *replay.player();
    attachRecording(&client, nullptr, &replay);
    ShownPositions shown;
    watchPositions(client, &player, &shown);
    QVERIFY(replay.open(path));
    const LocationFilter filterAtOpen = client.locationFilter();

    // Play through to the end first, so the engine holds a later state (and
    // has made its filter choice) before the seeks.
    QSignalSpy finished(&player, &RecordingPlayer::finished);
    player.setSpeed(RecordingPlayer::kAsFastAsPossible);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY(client.locationFilter() != filterAtOpen); // the automatic choice was made

    player.seek(early);
    compareShown(shown, plainEarly);
    QCOMPARE(client.tagCount(), 2);

    player.seek(late);
    compareShown(shown, plainLate);

    player.seek(early);
    compareShown(shown, plainEarly);
}

void TestRecordingPlayer::recordedTimingIsKept()
{
    // At 20x, 2.5 s of recording play in about 125 ms; the bound only
    // catches a player that ignores the timing altogether (all at once) or
    // the speed (1x would take 2.5 s): timing accuracy is a benchmark's job.
    QTemporaryDir dir;
    QList<RecordedRead> reads;
    const QString path = makeReportRecording(dir, 51, &reads);
    RecordingPlayer player;
    Receiver receiver;
    connectReceiver(player, receiver);
    QVERIFY(player.open(path));
    QSignalSpy finished(&player, &RecordingPlayer::finished);
    player.setSpeed(20.0);
    QElapsedTimer wall;
    wall.start();
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY2(wall.elapsed() >= 2500 / 20 - 5, qPrintable(QString::number(wall.elapsed())));
    QCOMPARE(receiver.fed, bytesUpTo(reads, reads.last().timeUs));
}

QTEST_GUILESS_MAIN(TestRecordingPlayer)

// The replay as a link: open while a recording is, every read handed on
// once, in order, whole, with its recorded time readable while it is handed
// on; no commands taken; closed again when the replay ends.
void TestRecordingPlayer::replayLinkHandsOnEachReadWithItsTime()
{
    QTemporaryDir dir;
    QList<RecordedRead> reads;
    const QString path = makeReportRecording(dir, 60, &reads);

    ReplayLink link;
    QList<RecordedRead> handedOn;
    connect(&link, &Link::bytesReceived, this, [&](const QByteArray &bytes) {
        handedOn.append({link.lastReadUs(), bytes});
    });
    QSignalSpy states(&link, &Link::stateChanged);
    QVERIFY(!link.open(dir.filePath(QStringLiteral("missing.velarec"))));
    QCOMPARE(link.state(), Link::State::Closed);
    QVERIFY(!link.player()->errorString().isEmpty());

    QVERIFY(link.open(path));
    QCOMPARE(link.state(), Link::State::Open);
    QVERIFY(!link.write("$rboot\r\n"));
    QSignalSpy finished(link.player(), &RecordingPlayer::finished);
    link.player()->setSpeed(RecordingPlayer::kAsFastAsPossible);
    link.player()->play();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);

    QCOMPARE(handedOn.size(), reads.size());
    for (int i = 0; i < reads.size(); ++i) {
        QCOMPARE(handedOn.at(i).timeUs, reads.at(i).timeUs);
        QCOMPARE(handedOn.at(i).bytes, reads.at(i).bytes);
    }
    link.close();
    QCOMPARE(link.state(), Link::State::Closed);
    QCOMPARE(states.count(), 2); // open, then closed
}

#include "test_recording_player.moc"
