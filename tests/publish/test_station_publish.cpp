// The whole station publishing: `vela-sim` feeds it over TCP, the user
// fills the Publish group of the System tab and presses Start, and the
// positions arrive at a real mosquitto; the broker goes away and comes back
// while the station keeps drawing.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>

#include "location/location_engine.h"
#include "publish/mqtt_publisher.h"
#include "support/mosquitto_broker.h"
#include "support/station_panel.h"
#include "support/station_test_main.h"

namespace {
constexpr int kWait = 20000;
const QByteArray kRoot = "/omlox/json/location_updates/pub";

QString stateText()
{
    return panelPart<QLabel>("publishState")->text();
}

// "Sent N, dropped M" read back from the panel.
bool shownCounts(quint64 *sent, quint64 *dropped)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^Sent (\\d+), dropped (\\d+)$"))
              .match(panelPart<QLabel>("publishCounts")->text());
    if (!match.hasMatch())
        return false;
    *sent = match.captured(1).toULongLong();
    *dropped = match.captured(2).toULongLong();
    return true;
}
} // namespace

class TestStationPublish : public QObject
{
    Q_OBJECT
private slots:
    void publishingThroughThePanel();
};

void TestStationPublish::publishingThroughThePanel()
{
    RTLSDisplayApplication::instance()->mainWindow()->show();
    QCOMPARE(stateText(), QStringLiteral("Publishing off"));
    QCOMPARE(panelPart<QSpinBox>("publishPort")->value(), 1883);
    QCOMPARE(panelPart<QLineEdit>("publishRoot")->text(), QString::fromLatin1(kRoot));

    MosquittoBroker broker;
    QVERIFY2(broker.start(), broker.error().constData());
    MqttSubscriber subscriber;
    QVERIFY(subscriber.startSubscribed(broker.port(), "#"));

    // The device over TCP.
    const quint16 devicePort = MosquittoBroker::freePort();
    panelPart<QLineEdit>("tcp_port")->setText(QString::number(devicePort));
    clickWithMouse(panelPart<QPushButton>("socket_pb"));
    QProcess device;
    device.start(QStringLiteral(VELA_SIM_PATH),
                 {"--tcp", QStringLiteral("127.0.0.1:%1").arg(devicePort), "--seed", "4", "--tags",
                  "2", "--rate", "50"});
    QVERIFY(device.waitForStarted(kWait));
    QSignalSpy positions(RTLSDisplayApplication::instance()->client(), &LocationEngine::tagPos);
    QTRY_VERIFY_WITH_TIMEOUT(positions.count() > 5, kWait);

    // Publishing on, as the user does it.
    panelPart<QLineEdit>("publishHost")->setText(QStringLiteral("127.0.0.1"));
    panelPart<QSpinBox>("publishPort")->setValue(broker.port());
    panelPart<QLineEdit>("publishZone")->setText(QStringLiteral("station-zone"));
    panelPart<QLineEdit>("publishStationId")->setText(QStringLiteral("station-under-test"));
    panelPart<QLineEdit>("publishUser")->setText(QStringLiteral("station"));
    panelPart<QLineEdit>("publishPassword")->setText(QStringLiteral("Never-Stored-42"));
    auto *button = panelPart<QPushButton>("publishButton");
    QCOMPARE(button->text(), QStringLiteral("Start"));
    clickWithMouse(button);
    const QString publishing = QStringLiteral("Publishing to 127.0.0.1:%1").arg(broker.port());
    QTRY_COMPARE_WITH_TIMEOUT(stateText(), publishing, kWait);
    // Positions drawn before the broker accepted the connection were
    // dropped; once connected, none is.
    const quint64 droppedWhileConnecting
        = RTLSDisplayApplication::instance()->publisher()->dropped();
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    QVERIFY(!panelPart<QLineEdit>("publishHost")->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(subscriber.count() > 20, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("vela/station-under-test/status").value(0),
                              QByteArray("online"), kWait);
    for (const MqttMessage &message : subscriber.messages()) {
        if (!message.topic.startsWith(kRoot))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(message.payload).object();
        QCOMPARE(object.value("source").toString(), QStringLiteral("station-zone"));
        QCOMPARE(message.topic, kRoot + '/' + object.value("provider_id").toString().toLatin1());
    }
    quint64 sent = 0;
    quint64 dropped = 0;
    QTRY_VERIFY_WITH_TIMEOUT(shownCounts(&sent, &dropped) && sent > 20, kWait);
    QCOMPARE(dropped, droppedWhileConnecting);

    // The broker goes away: the station keeps drawing and counts what it
    // could not send.
    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(stateText(), QStringLiteral("Broker unreachable, retrying"), kWait);
    const int drawnBefore = positions.count();
    QTRY_VERIFY_WITH_TIMEOUT(shownCounts(&sent, &dropped) && dropped > 10, kWait);
    QVERIFY(positions.count() > drawnBefore + 10);

    // It comes back and the station publishes again by itself.
    const int received = subscriber.count();
    QVERIFY2(broker.start(), broker.error().constData());
    QTRY_COMPARE_WITH_TIMEOUT(stateText(), publishing, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(subscriber.count() > received + 20, kWait);

    clickWithMouse(button);
    QTRY_COMPARE_WITH_TIMEOUT(stateText(), QStringLiteral("Publishing off"), kWait);
    QCOMPARE(button->text(), QStringLiteral("Start"));
    QTRY_COMPARE_WITH_TIMEOUT(
        subscriber.payloads("vela/station-under-test/status").size() > 0
            ? subscriber.payloads("vela/station-under-test/status").constLast()
            : QByteArray(),
        QByteArray("offline"), kWait);

    // The fields are kept for the next start, the password is not.
    QSettings settings;
    settings.sync();
    QCOMPARE(settings.value("publish/port").toInt(), int(broker.port()));
    QCOMPARE(settings.value("publish/zone").toString(), QStringLiteral("station-zone"));
    QCOMPARE(settings.value("publish/user").toString(), QStringLiteral("station"));
    QFile stored(settings.fileName());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(!stored.readAll().contains("Never-Stored-42"));

    device.terminate();
    device.waitForFinished(kWait);
}

VELA_STATION_TEST_MAIN(TestStationPublish)
#include "test_station_publish.moc"
