// Record through the station's real serial path (the connection manager and
// the engine on a pseudo-terminal, with the simulated device behind it),
// then play the recording back: into a fresh engine, through vela-locate,
// and through vela-sim --replay into vela-locate's TCP input. Every
// playback gives the live run's positions, bit for bit.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/engine_assembly.h"
#include "link/device_parameters.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "recording/engine_recording.h"
#include "recording/recording_file.h"
#include "recording/recording_player.h"
#include "recording/replay_link.h"
#include "support/tool_processes.h"

namespace {

constexpr int kTimeoutMs = 60000;

struct Fix
{
    quint64 tag = 0;
    double x = 0, y = 0, z = 0;
    bool operator==(const Fix &o) const { return tag == o.tag && x == o.x && y == o.y && z == o.z; }
};

char *toString(const Fix &fix)
{
    return QTest::toString(QStringLiteral("tag %1 (%2, %3, %4)")
                               .arg(fix.tag)
                               .arg(fix.x, 0, 'g', 17)
                               .arg(fix.y, 0, 'g', 17)
                               .arg(fix.z, 0, 'g', 17));
}

void collectFixes(LocationEngine *client, QList<Fix> *fixes)
{
    QObject::connect(client, &LocationEngine::tagPos, client,
                     [fixes](quint64 id, double x, double y, double z) {
                         fixes->append({id, x, y, z});
                     });
}

// The pos events of vela-locate's output.
QList<Fix> posEvents(const QByteArray &output)
{
    QList<Fix> fixes;
    for (const QByteArray &line : output.split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")).toString() != QLatin1String("pos"))
            continue;
        fixes.append({quint64(event.value(QStringLiteral("tag")).toDouble()),
                      event.value(QStringLiteral("x")).toDouble(),
                      event.value(QStringLiteral("y")).toDouble(),
                      event.value(QStringLiteral("z")).toDouble()});
    }
    return fixes;
}

void writeDefaultAnchors(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<config>\n</config>\n");
}

} // namespace

class TestRecordReplay : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_recording;
    QList<Fix> m_live;

private slots:
    void initTestCase();
    void replayInEngineGivesLivePositions();
    void vela_locateGivesLivePositions_data();
    void vela_locateGivesLivePositions();
    void simulatorReplayIntoTcpGivesLivePositions();
    void simulatorReplayAnswersWithTheRecordedDump();
    void simulatorLoopsTheRecording();
    void vela_locateRecordsItsTcpInput();
    void vela_locateRefusesWhatItCannotPlay();
    void vela_locateSkipsADamagedRecord_data();
    void vela_locateSkipsADamagedRecord();
};

// The live run: the simulated device on a pseudo-terminal, opened by the
// connection manager as the station opens it, with the recorder on from
// before the port opens, so it holds every byte the engine received.
void TestRecordReplay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString port = startSimulatedDevice(
        sim, {"--seed", "5", "--tags", "2", "--rate", "40", "--count", "400", "--format", "8p"});
    QVERIFY2(!port.isEmpty(), "the simulator did not start");

    EngineAssembly engine;
    LinkManager &connection = *engine.connection();
    LocationEngine &client = *engine.client();
    client.setStatsEnabled(true);
    const QString anchors = m_dir.filePath(QStringLiteral("anchors.xml"));
    writeDefaultAnchors(anchors);
    client.loadAnchorConfig(anchors);
    collectFixes(&client, &m_live);

    EngineRecorder recorder;
    attachRecording(&client, &recorder, nullptr);
    m_recording = m_dir.filePath(QStringLiteral("live.velarec"));
    QVERIFY(recorder.start(m_recording, recordingHeaderFor(client, port, QString())));

    setExtraSerialPorts({port});
    connection.refreshPortList();
    const int index = connection.portNames().indexOf(port);
    QVERIFY(index >= 0);
    QCOMPARE(connection.openConnection(index), 0);
    // The simulator ends once the station has read all its reports.
    QTRY_VERIFY_WITH_TIMEOUT(sim.state() == QProcess::NotRunning, kTimeoutMs);
    QCOMPARE(sim.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(client.reportsParsed() == 400, kTimeoutMs);
    recorder.stop();
    connection.closeConnection();
    QVERIFY2(m_live.size() > 300, qPrintable(QString::number(m_live.size())));
}

void TestRecordReplay::replayInEngineGivesLivePositions()
{
    LocationEngine client;
    client.setStatsEnabled(true);
    // The live engine was the first of this process: no automatic filter
    // choice had been made.
    client.restartTracking({LocationFilter::None, false});
    QList<Fix> replayed;
    collectFixes(&client, &replayed);
    ReplayLink replay;
    RecordingPlayer &player = *replay.player();
    attachRecording(&client, nullptr, &replay);
    QVERIFY2(replay.open(m_recording), qPrintable(player.errorString()));
    QVERIFY(applyRecordedAnchors(client, player.header()));
    QSignalSpy finished(&player, &RecordingPlayer::finished);
    player.setSpeed(RecordingPlayer::kAsFastAsPossible);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kTimeoutMs);
    QVERIFY(player.stopReason().isEmpty());
    QCOMPARE(replayed, m_live);
}

void TestRecordReplay::vela_locateGivesLivePositions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("recording as INPUT") << QStringList{m_recording};
    QTest::newRow("--replay at 50x") << QStringList{"--replay", m_recording, "--speed", "50"};
}

void TestRecordReplay::vela_locateGivesLivePositions()
{
    QFETCH(QStringList, arguments);
    QProcess locate;
    locate.start(QStringLiteral(VELA_LOCATE_PATH), arguments);
    QVERIFY(locate.waitForFinished(kTimeoutMs));
    QCOMPARE(locate.exitCode(), 0);
    QCOMPARE(posEvents(locate.readAllStandardOutput()), m_live);
}

void TestRecordReplay::simulatorReplayIntoTcpGivesLivePositions()
{
    QProcess locate;
    locate.setProcessChannelMode(QProcess::SeparateChannels);
    const quint16 port = startListeningLocate(locate, {});
    QVERIFY2(port != 0, "vela-locate named no listening port");

    QProcess sim;
    sim.start(QStringLiteral(VELA_SIM_PATH),
              {"--replay", m_recording, "--speed", "max", "--tcp",
               QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(sim.waitForFinished(kTimeoutMs));
    QCOMPARE(sim.exitCode(), 0);
    // Everything the simulator wrote reaches vela-locate before the run is
    // ended.
    QByteArray out;
    QTRY_COMPARE_WITH_TIMEOUT(posEvents(out += locate.readAllStandardOutput()).size(),
                              m_live.size(), kTimeoutMs);
    locate.terminate();
    QVERIFY(locate.waitForFinished(kTimeoutMs));
    out += locate.readAllStandardOutput();
    // The TCP input starts the statistics only when a device connects, as
    // the station does; the positions are the live run's.
    QCOMPARE(posEvents(out), m_live);
}

void TestRecordReplay::simulatorReplayAnswersWithTheRecordedDump()
{
    // A recording made by the simulator carries its configuration dump.
    const QString path = m_dir.filePath(QStringLiteral("sim.velarec"));
    QProcess record;
    record.start(QStringLiteral(VELA_SIM_PATH),
                 {"--record", path, "--fast", "--count", "60", "--anchor-id", "23", "--role", "t"});
    QVERIFY(record.waitForFinished(kTimeoutMs));
    QCOMPARE(record.exitCode(), 0);
    RecordingReader reader;
    QVERIFY(reader.open(path));
    QVERIFY(reader.header().configurationDump.contains("END"));

    // Played onto a pseudo-terminal, the recording answers "$rboot" with it.
    QProcess sim;
    const QString port = startSimulatedDevice(sim, {"--replay", path, "--speed", "max"});
    QVERIFY2(!port.isEmpty(), "the simulator did not start");

    EngineAssembly engine;
    LinkManager &connection = *engine.connection();
    LocationEngine &client = *engine.client();
    QSignalSpy ranges(&client, &LocationEngine::tagRange);
    setExtraSerialPorts({port});
    connection.refreshPortList();
    const int index = connection.portNames().indexOf(port);
    QVERIFY(index >= 0);
    QCOMPARE(connection.openConnection(index), 0);
    QTRY_COMPARE_WITH_TIMEOUT(connection.deviceParameters().addr, QStringLiteral("23"), kTimeoutMs);
    QCOMPARE(connection.deviceParameters().role, QStringLiteral("TAG"));
    QCOMPARE(connection.deviceParameters().lastReply, QStringLiteral("$setok"));
    // Then the recorded reports: 60 reports of eight ranges.
    QTRY_COMPARE_WITH_TIMEOUT(client.reportsParsed(), quint64(60), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(sim.state() == QProcess::NotRunning, kTimeoutMs);
    QCOMPARE(sim.exitCode(), 0);
    connection.closeConnection();
}

void TestRecordReplay::simulatorLoopsTheRecording()
{
    // With --loop the recording starts over at its end, until stopped: the
    // positions repeat the live run's, pass after pass.
    QProcess locate;
    const quint16 port = startListeningLocate(locate, {});
    QVERIFY2(port != 0, "vela-locate named no listening port");
    QProcess sim;
    sim.start(QStringLiteral(VELA_SIM_PATH),
              {"--replay", m_recording, "--speed", "max", "--loop", "--tcp",
               QStringLiteral("127.0.0.1:%1").arg(port)});
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT(
        posEvents(out += locate.readAllStandardOutput()).size() > 2 * m_live.size(), kTimeoutMs);
    sim.terminate();
    QVERIFY(sim.waitForFinished(kTimeoutMs));
    QCOMPARE(sim.exitCode(), 143);
    locate.terminate();
    QVERIFY(locate.waitForFinished(kTimeoutMs));
    // The engine keeps its tags across passes, so only the first pass is
    // the live run exactly; later passes go on from the first one's state.
    const QList<Fix> fixes = posEvents(out);
    QCOMPARE(fixes.mid(0, m_live.size()), m_live);
}

void TestRecordReplay::vela_locateRecordsItsTcpInput()
{
    // vela-locate --record on its TCP input, fed by vela-sim --replay: its
    // own recording plays back to the same positions once more.
    const QString path = m_dir.filePath(QStringLiteral("tcp.velarec"));
    QProcess locate;
    const quint16 port = startListeningLocate(locate, {"--quiet", "--record", path});
    QVERIFY2(port != 0, "vela-locate named no listening port");
    QProcess sim;
    sim.start(QStringLiteral(VELA_SIM_PATH),
              {"--replay", m_recording, "--speed", "max", "--tcp",
               QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(sim.waitForFinished(kTimeoutMs));
    QCOMPARE(sim.exitCode(), 0);
    // Every report the simulator sent is in the new recording before the
    // run is ended.
    const auto bytesOf = [](const QString &name) {
        RecordingReader reader;
        QByteArray bytes;
        if (!reader.open(name))
            return bytes;
        RecordedRead read;
        while (reader.nextRead(&read) == RecordingReader::Step::Read)
            bytes += read.bytes;
        return bytes;
    };
    const QByteArray sent = bytesOf(m_recording);
    QTRY_COMPARE_WITH_TIMEOUT(bytesOf(path).size(), sent.size(), kTimeoutMs);
    QCOMPARE(bytesOf(path), sent);
    locate.terminate();
    QVERIFY(locate.waitForFinished(kTimeoutMs));

    RecordingReader reader;
    QVERIFY(reader.open(path));
    QVERIFY2(reader.header().source.startsWith(QLatin1String("127.0.0.1:")),
             qPrintable(reader.header().source));
    QProcess replayed;
    replayed.start(QStringLiteral(VELA_LOCATE_PATH), {path});
    QVERIFY(replayed.waitForFinished(kTimeoutMs));
    QCOMPARE(replayed.exitCode(), 0);
    QCOMPARE(posEvents(replayed.readAllStandardOutput()), m_live);

    // An existing file is never replaced by a recording.
    QProcess again;
    again.start(QStringLiteral(VELA_LOCATE_PATH), {"tcp-listen:0", "--record", path});
    QVERIFY(again.waitForFinished(kTimeoutMs));
    QCOMPARE(again.exitCode(), 1);
    QVERIFY(again.readAllStandardError().contains("will not replace"));
}

void TestRecordReplay::vela_locateRefusesWhatItCannotPlay()
{
    // A cut recording plays up to the cut and says where; a raw file is not
    // paced; --replay of a raw file is refused.
    const QString cut = m_dir.filePath(QStringLiteral("cut.velarec"));
    QFile::remove(cut);
    QVERIFY(QFile::copy(m_recording, cut));
    QFile file(cut);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() - 30));
    file.close();
    QProcess locate;
    locate.start(QStringLiteral(VELA_LOCATE_PATH), {cut});
    QVERIFY(locate.waitForFinished(kTimeoutMs));
    // A cut input is no clean end: its own exit status.
    QCOMPARE(locate.exitCode(), 3);
    const QByteArray err = locate.readAllStandardError();
    QVERIFY2(err.contains("stopped at record") && err.contains("ends in the middle"),
             err.constData());
    const QList<Fix> played = posEvents(locate.readAllStandardOutput());
    QVERIFY(!played.isEmpty() && played.size() < m_live.size());
    QCOMPARE(played, m_live.mid(0, played.size()));
    // --lenient takes it as it is: the same events, status 0.
    QProcess lenient;
    lenient.start(QStringLiteral(VELA_LOCATE_PATH), {"--lenient", cut});
    QVERIFY(lenient.waitForFinished(kTimeoutMs));
    QCOMPARE(lenient.exitCode(), 0);
    QCOMPARE(posEvents(lenient.readAllStandardOutput()), played);

    const QString raw = m_dir.filePath(QStringLiteral("raw.bin"));
    QFile rawFile(raw);
    QVERIFY(rawFile.open(QIODevice::WriteOnly));
    rawFile.write("mc 0f 000004d2\r\n");
    rawFile.close();
    QProcess paced;
    paced.start(QStringLiteral(VELA_LOCATE_PATH), {raw, "--speed", "2"});
    QVERIFY(paced.waitForFinished(kTimeoutMs));
    QCOMPARE(paced.exitCode(), 1);
    QVERIFY(paced.readAllStandardError().contains("applies to a recording only"));
    QProcess refused;
    refused.start(QStringLiteral(VELA_LOCATE_PATH), {"--replay", raw});
    QVERIFY(refused.waitForFinished(kTimeoutMs));
    QCOMPARE(refused.exitCode(), 1);
    QVERIFY(refused.readAllStandardError().contains("not a recording"));
}

// One flipped byte in the middle of the recording: that record is skipped
// and named, everything after it is played, the summary counts the damage,
// and the run ends with the status of a damaged input (0 with --lenient).
void TestRecordReplay::vela_locateSkipsADamagedRecord_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("as fast as possible") << QStringList{} << 3;
    QTest::newRow("paced") << QStringList{"--speed", "50"} << 3;
    QTest::newRow("lenient") << QStringList{"--lenient"} << 0;
}

void TestRecordReplay::vela_locateSkipsADamagedRecord()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    // Where the middle record starts, and how long it is.
    RecordingReader reader;
    QVERIFY(reader.open(m_recording));
    RecordedRead read;
    QList<qint64> starts;
    QList<int> sizes;
    for (qint64 at = reader.offset(); reader.next(&read) == RecordingReader::Step::Read;
         at = reader.offset()) {
        starts << at;
        sizes << int(reader.offset() - at);
    }
    int middle = int(starts.size() / 2);
    while (sizes.at(middle) < recording::kRecordHeadSize + 2 + recording::kRecordTailSize)
        ++middle;
    const QString damaged = m_dir.filePath(QStringLiteral("flipped.velarec"));
    QFile::remove(damaged);
    QVERIFY(QFile::copy(m_recording, damaged));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(starts.at(middle) + recording::kRecordHeadSize + 1));
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    QVERIFY(file.seek(starts.at(middle) + recording::kRecordHeadSize + 1));
    QVERIFY(file.putChar(char(byte ^ 0x04)));
    file.close();

    QProcess locate;
    locate.start(QStringLiteral(VELA_LOCATE_PATH), QStringList{damaged} + arguments);
    QVERIFY(locate.waitForFinished(kTimeoutMs));
    QCOMPARE(locate.exitCode(), exitCode);
    const QByteArray err = locate.readAllStandardError();
    QVERIFY2(err.contains(QStringLiteral("skipped damaged record %1 (byte offset %2")
                              .arg(middle + 1)
                              .arg(starts.at(middle))
                              .toUtf8()),
             err.constData());
    QVERIFY2(!err.contains("stopped at"), err.constData());
    // The reading went on past the damage: all but the few positions of
    // the skipped read, the same as live up to it.
    const QList<Fix> played = posEvents(locate.readAllStandardOutput());
    QVERIFY2(played.size() > m_live.size() * 9 / 10 && played.size() < m_live.size(),
             qPrintable(QStringLiteral("%1 of %2").arg(played.size()).arg(m_live.size())));
    QCOMPARE(played.mid(0, 20), m_live.mid(0, 20));

    QProcess quiet;
    quiet.start(QStringLiteral(VELA_LOCATE_PATH), QStringList{"--quiet", damaged} + arguments);
    QVERIFY(quiet.waitForFinished(kTimeoutMs));
    QCOMPARE(quiet.exitCode(), exitCode);
    const QJsonObject summary = QJsonDocument::fromJson(quiet.readAllStandardOutput()).object();
    QCOMPARE(summary.value("event").toString(), QStringLiteral("summary"));
    QCOMPARE(summary.value("damaged_records").toInt(), 1);
    QCOMPARE(summary.value("skipped_bytes").toInt(), sizes.at(middle));
}

QTEST_GUILESS_MAIN(TestRecordReplay)
#include "test_record_replay.moc"
