// A replay in the station while it publishes: the recorded positions are
// old, so they stay off the broker unless the user ticks "Publish the
// replay"; then they go out marked as replayed and stamped with the times
// they were recorded, not with the time of the replay.
#include <QCheckBox>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/station_replay.h"
#include "location/location_engine.h"
#include "publish/mqtt_publisher.h"
#include "recording/recording_file.h"
#include "recording/recording_player.h"
#include "support/mosquitto_broker.h"
#include "support/station_panel.h"
#include "support/station_test_main.h"

namespace {
constexpr int kWait = 30000;
const QByteArray kRoot = "/omlox/json/location_updates/pub";

QString scopeText()
{
    return panelPart<QLabel>("publishScope")->text();
}

// Plays a recording to its end; returns the positions the engine showed
// for it.
int replayToTheEnd(const QString &path)
{
    StationReplay *replay = RTLSDisplayApplication::instance()->stationReplay();
    int shown = 0;
    QObject context;
    QObject::connect(RTLSDisplayApplication::instance()->client(), &LocationEngine::tagUpdate,
                     &context, [&shown](const TagUpdate &update) { shown += update.hasPosition; });
    QSignalSpy finished(replay->player(), &RecordingPlayer::finished);
    if (!replay->openReplay(path, StationReplay::AnchorChoice::Apply))
        return -1;
    replay->player()->setSpeed(RecordingPlayer::kAsFastAsPossible);
    if (!QTest::qWaitFor([&] { return finished.count() > 0; }, kWait))
        return -1;
    replay->endReplay();
    return shown;
}
} // namespace

class TestStationReplayPublish : public QObject
{
    Q_OBJECT
private slots:
    void replayIsPublishedOnlyWhenTicked();
};

void TestStationReplayPublish::replayIsPublishedOnlyWhenTicked()
{
    // Six seconds of two walking tags, recorded by the simulator.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString recording = scratch.filePath("walk.velarec");
    QProcess simulator;
    simulator.start(
        QStringLiteral(VELA_SIM_PATH),
        {"--fast", "--count", "120", "--tags", "2", "--seed", "7", "--record", recording});
    QVERIFY(simulator.waitForFinished(kWait));
    QCOMPARE(simulator.exitCode(), 0);

    RTLSDisplayApplication::instance()->mainWindow()->show();
    auto *tick = panelPart<QCheckBox>("publishReplay");
    QVERIFY(!tick->isChecked());
    QCOMPARE(scopeText(), QStringLiteral("Live positions only; a replay is not published"));

    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttSubscriber subscriber;
    QVERIFY(subscriber.startSubscribed(broker.port(), kRoot + "/#"));
    MqttPublisher *publisher = RTLSDisplayApplication::instance()->publisher();

    panelPart<QLineEdit>("publishHost")->setText(QStringLiteral("127.0.0.1"));
    panelPart<QSpinBox>("publishPort")->setValue(broker.port());
    auto *button = panelPart<QPushButton>("publishButton");
    clickWithMouse(button);
    QTRY_COMPARE_WITH_TIMEOUT(publisher->state(), MqttPublisher::State::Publishing, kWait);
    QVERIFY(!tick->isEnabled()); // chosen while publishing is off

    // Unticked: the replay is drawn, and nothing of it is published.
    QVERIFY(replayToTheEnd(recording) > 100);
    QVERIFY(publisher->flush(kWait));
    QCOMPARE(publisher->sent(), quint64(0));
    QCOMPARE(publisher->dropped(), quint64(0));
    QCOMPARE(subscriber.count(), 0);

    // Ticked: every position shown goes out, marked, with its recorded time.
    clickWithMouse(button);
    QTRY_COMPARE_WITH_TIMEOUT(publisher->state(), MqttPublisher::State::Off, kWait);
    clickWithMouse(tick);
    QVERIFY(tick->isChecked());
    QCOMPARE(scopeText(), QStringLiteral("Live positions and replayed ones, marked as replayed"));
    clickWithMouse(button);
    QTRY_COMPARE_WITH_TIMEOUT(publisher->state(), MqttPublisher::State::Publishing, kWait);
    const int positions = replayToTheEnd(recording);
    QVERIFY(positions > 100);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.count(), positions, kWait);

    RecordingReader reader;
    QVERIFY(reader.open(recording));
    const QDateTime start = reader.header().startUtc;
    QHash<QByteArray, QDateTime> lastOfTag;
    QDateTime latest = start;
    for (const MqttMessage &message : subscriber.messages()) {
        const QJsonObject object = QJsonDocument::fromJson(message.payload).object();
        QCOMPARE(object.value("properties").toObject().value("vela").toObject().value("replay"),
                 QJsonValue(true));
        const QDateTime stamp = QDateTime::fromString(
            object.value("timestamp_generated").toString(), Qt::ISODateWithMs);
        // Within the recording's own six seconds, each tag's in order.
        QVERIFY2(stamp >= start && stamp <= start.addSecs(7), message.payload.constData());
        QVERIFY(stamp >= lastOfTag.value(message.topic, start));
        lastOfTag[message.topic] = stamp;
        latest = std::max(latest, stamp);
    }
    QVERIFY(start.msecsTo(latest) > 5000); // spread over the recording, not one instant
    clickWithMouse(button);
    QTRY_COMPARE_WITH_TIMEOUT(publisher->state(), MqttPublisher::State::Off, kWait);
}

VELA_STATION_TEST_MAIN(TestStationReplayPublish)
#include "test_station_replay_publish.moc"
