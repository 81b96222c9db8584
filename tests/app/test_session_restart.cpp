// What the operator set and had running comes back after a restart. Each
// run is a separate station process over the same working folder and the
// same per-user settings (support/station_phases.h), and resumes the last
// session as the program's main() does.
//
// Run 1, a first start: every anchor is shown and framed. The user unticks
// two anchors, sets the geo-fencing zones to 6 m / 10 m with the alarm
// outside, picks the Kalman filter, listens for a networked device and
// publishes to a broker that is gone once the run ends.
// Run 2 finds those choices, listens again and resumes publishing (saying
// that the broker cannot be reached); then connects a serial device that is
// gone once the run ends. Run 3 says that the port is not there and runs on,
// then listens and publishes again. Run 4, started with --no-resume, does
// neither, but shows the last listening port, and listens again. Run 5
// finds that port taken by another program and says so.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QtTest>

#include <cmath>

#include "app/main_window.h"
#include "app/panel_connection.h"
#include "app/rtls_display_application.h"
#include "app/session_resume.h"
#include "app/station_command_line.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/scene_records.h"
#include "display/scene_table_input.h"
#include "link/link_manager.h"
#include "location/input_report_lines.h"
#include "location/location_engine.h"
#include "publish/mqtt_publisher.h"
#include "settings/view_settings_widget.h"
#include "support/mosquitto_broker.h"
#include "support/pty_pair.h"
#include "support/station_phases.h"

namespace {

constexpr int kWait = 20000;
const char kListenPortNote[] = "listen-port";
const char kBrokerPortNote[] = "broker-port";
const char kSerialPathNote[] = "serial-path";
// Anchors the user unticks in run 1.
const QSet<int> kHiddenAnchors{3, 6};

RTLSDisplayApplication *app()
{
    return RTLSDisplayApplication::instance();
}

template<typename Widget>
Widget *child(const char *name)
{
    Widget *widget = app()->mainWindow()->findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qWarning("the station has no %s", name);
    return widget;
}

QSettings testNotes()
{
    return QSettings(QDir(StationPhases::folder()).filePath(QStringLiteral("test-notes.ini")),
                     QSettings::IniFormat);
}

QString statusText()
{
    return app()->mainWindow()->statusBar()->currentMessage();
}

// Starts the station's session as main() does, with these options.
void resumeAsStarted(const QStringList &options = {})
{
    StationCommandLine commandLine;
    QString message;
    QCOMPARE(readBeforeStart(QStringList(QStringLiteral("veladisplay")) + options, &commandLine,
                             &message),
             StationCommandLine::Outcome::Run);
    resumeAsCommandLineAsks(app()->mainWindow(), commandLine, false);
}

// Lets every call already queued on the event loop run (the resume is one).
void runQueuedCalls()
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ran, kWait);
}

bool waitForStation()
{
    return QTest::qWaitForWindowExposed(app()->mainWindow(), 5000);
}

// Reports of tag 12 standing still, with the ranges the engine's anchors
// give, enough to fill its history (50 positions): the engine then offers
// its filters.
void feedStandingTag(int reports)
{
    LocationEngine *engine = app()->client();
    const double x = 4.0, y = 2.0, z = engine->anchor(0).z - 1.0;
    QVector<quint32> ranges;
    for (int slot = 0; slot < 8; ++slot) {
        const AnchorSlot &anchor = engine->anchor(slot);
        ranges << quint32(
            std::lround(1000.0
                        * std::sqrt(std::pow(anchor.x - x, 2) + std::pow(anchor.y - y, 2)
                                    + std::pow(anchor.z - z, 2))));
    }
    for (int sequence = 0; sequence < reports; ++sequence) {
        testlines::Report line = testlines::report().tag(12).seq(sequence % 256);
        line.ranges = ranges;
        const QByteArray bytes = line.line();
        engine->feedBytes(bytes.constData(), bytes.size());
    }
}

void typeInto(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void click(QAbstractButton *button)
{
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

void startPublishingTo(quint16 port)
{
    auto *host = child<QLineEdit>("publishHost");
    host->setText(QStringLiteral("127.0.0.1"));
    child<QSpinBox>("publishPort")->setValue(port);
    click(child<QPushButton>("publishButton"));
    QVERIFY(app()->publisher()->isStarted());
}

bool isListening()
{
    const QTcpServer *server = app()->linkManager()->tcpServer();
    return server && server->isListening();
}

QString brokerGoneText(quint16 port)
{
    return QStringLiteral(
               "Publishing resumed, but the broker 127.0.0.1:%1 cannot be reached; retrying.")
        .arg(port);
}

} // namespace

// ---------------------------------------------------------------------------

class FirstStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(waitForStation());
        resumeAsStarted();
        runQueuedCalls();
        QVERIFY(!isListening());
        QVERIFY(!app()->publisher()->isStarted());
    }

    // No view saved yet: every anchor is shown, and the view frames them
    // all, so that tags do not float on an empty grid.
    void everyAnchorShownAndFramed()
    {
        GraphicsWidget *scene = app()->graphicsWidget();
        const QRectF view = scene->graphicsView()->visibleRect();
        QRectF anchors;
        for (quint64 slot = 0; slot < 8; ++slot) {
            const AnchorRecord *anchor = scene->anchorRecord(slot);
            QVERIFY(anchor && anchor->disc);
            QVERIFY2(anchor->show, qPrintable(QString::number(slot)));
            QCOMPARE(anchor->disc->opacity(), 1.0);
            const QPointF at = anchor->disc->pos();
            QVERIFY2(
                view.contains(at),
                qPrintable(
                    QStringLiteral("anchor %1 at (%2, %3)").arg(slot).arg(at.x()).arg(at.y())));
            anchors = anchors.isNull() ? QRectF(at, QSizeF(1e-9, 1e-9))
                                       : anchors.united(QRectF(at, QSizeF(1e-9, 1e-9)));
        }
        // Framed with a margin, not merely somewhere inside a huge view.
        QVERIFY2(view.width() < 2.0 * anchors.width(), qPrintable(QString::number(view.width())));
    }

    void untickTwoAnchors()
    {
        QTableView *table = app()->graphicsWidget()->anchorTable();
        for (int slot : kHiddenAnchors)
            clickCheckBox(table, slot, 0);
        for (int slot = 0; slot < 8; ++slot)
            QCOMPARE(app()->graphicsWidget()->anchorRecord(quint64(slot))->show,
                     !kHiddenAnchors.contains(slot));
    }

    void setZonesAndAlarm()
    {
        click(child<QCheckBox>("showGeoFencingMode"));
        typeInto(child<QDoubleSpinBox>("zone2"), QStringLiteral("10"));
        typeInto(child<QDoubleSpinBox>("zone1"), QStringLiteral("6"));
        click(child<QRadioButton>("outAlarm"));
        click(child<QCheckBox>("showNavigationMode"));
        GraphicsWidget *scene = app()->graphicsWidget();
        QCOMPARE(scene->zoneRadius(0), 6.0);
        QCOMPARE(scene->zoneRadius(1), 10.0);
        QVERIFY(scene->alarmOut());
    }

    void chooseKalmanFilter()
    {
        auto *filter = child<QComboBox>("filtering");
        QVERIFY(!filter->isEnabled());
        feedStandingTag(55);
        // The history filled: the engine picked its own filter and offers
        // the choice.
        QTRY_VERIFY_WITH_TIMEOUT(filter->isEnabled(), kWait);
        QCOMPARE(app()->client()->locationFilter(), LocationFilter::MovingAverageEx);
        filter->setFocus();
        QTest::keyClick(filter, Qt::Key_End);
        QCOMPARE(filter->currentText(), QStringLiteral("Kalman"));
        QCOMPARE(app()->client()->locationFilter(), LocationFilter::Kalman);
    }

    void listenForDevice()
    {
        const quint16 port = MosquittoBroker::freePort();
        QVERIFY(port != 0);
        QVERIFY(app()->mainWindow()->settingsPanel()->listenOnTcpPort(port));
        QVERIFY(isListening());
        testNotes().setValue(QLatin1String(kListenPortNote), port);
    }

    // The broker stops with this run, so the publisher is still started,
    // retrying, when the station closes.
    void publish()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        startPublishingTo(broker.port());
        QTRY_COMPARE_WITH_TIMEOUT(app()->publisher()->state(), MqttPublisher::State::Publishing,
                                  kWait);
        testNotes().setValue(QLatin1String(kBrokerPortNote), broker.port());
    }
};

// ---------------------------------------------------------------------------

class SecondStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(waitForStation());
        resumeAsStarted();
    }

    // The listener is back on its port; the publishing resumed, and the
    // status bar says that its broker is gone.
    void sessionResumed()
    {
        const quint16 listenPort = quint16(testNotes().value(kListenPortNote).toUInt());
        const quint16 brokerPort = quint16(testNotes().value(kBrokerPortNote).toUInt());
        QTRY_VERIFY_WITH_TIMEOUT(isListening(), kWait);
        QCOMPARE(app()->linkManager()->tcpServer()->serverPort(), listenPort);
        QCOMPARE(child<QLineEdit>("tcp_port")->text(), QString::number(listenPort));
        QCOMPARE(child<QPushButton>("socket_pb")->text(), QStringLiteral("Disconnect"));
        QVERIFY(app()->publisher()->isStarted());
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), brokerGoneText(brokerPort), kWait);
        QCOMPARE(child<QPushButton>("publishButton")->text(), QStringLiteral("Stop"));
    }

    void anchorsAsLeft()
    {
        GraphicsWidget *scene = app()->graphicsWidget();
        for (int slot = 0; slot < 8; ++slot) {
            const AnchorRecord *anchor = scene->anchorRecord(quint64(slot));
            QVERIFY(anchor && anchor->disc);
            const bool shown = !kHiddenAnchors.contains(slot);
            QCOMPARE(anchor->show, shown);
            QCOMPARE(anchor->disc->opacity(), shown ? 1.0 : 0.0);
            QCOMPARE(cellCheck(scene->anchorTable(), slot, 0), shown ? Qt::Checked : Qt::Unchecked);
        }
    }

    void zonesAndAlarmAsLeft()
    {
        QCOMPARE(child<QDoubleSpinBox>("zone1")->value(), 6.0);
        QCOMPARE(child<QDoubleSpinBox>("zone2")->value(), 10.0);
        QVERIFY(child<QRadioButton>("outAlarm")->isChecked());
        QVERIFY(!child<QRadioButton>("inAlarm")->isChecked());
        GraphicsWidget *scene = app()->graphicsWidget();
        QCOMPARE(scene->zoneRadius(0), 6.0);
        QCOMPARE(scene->zoneRadius(1), 10.0);
        QVERIFY(scene->alarmOut());
        // Outside: the outer zone is the red one.
        QVERIFY(!scene->zoneRed(0) && scene->zoneRed(1));
    }

    // The filter is in force from the start and stays when the history
    // fills (the engine no longer picks one itself).
    void kalmanFilterAsLeft()
    {
        QCOMPARE(child<QComboBox>("filtering")->currentText(), QStringLiteral("Kalman"));
        QCOMPARE(app()->client()->locationFilter(), LocationFilter::Kalman);
        feedStandingTag(55);
        QTRY_VERIFY_WITH_TIMEOUT(child<QComboBox>("filtering")->isEnabled(), kWait);
        QCOMPARE(app()->client()->locationFilter(), LocationFilter::Kalman);
        QCOMPARE(child<QComboBox>("filtering")->currentText(), QStringLiteral("Kalman"));
    }

    // Listening and publishing stop; a serial device, reached through a
    // link in the station folder that goes with this run, is connected.
    void switchToSerialDevice()
    {
        click(child<QPushButton>("socket_pb"));
        QVERIFY(!isListening());
        click(child<QPushButton>("publishButton"));
        QVERIFY(!app()->publisher()->isStarted());

        static PtyPair device; // lives until the station closes
        QVERIFY(device.isOpen());
        const QString path = QDir(StationPhases::folder()).filePath(QStringLiteral("device"));
        QVERIFY(QFile::link(device.slavePath(), path));
        QVERIFY(connectSerialFromPanel(app()->mainWindow(), path));
        QTRY_COMPARE_WITH_TIMEOUT(app()->linkManager()->connectionState(), LinkManager::Connected,
                                  kWait);
        testNotes().setValue(QLatin1String(kSerialPathNote), path);
    }
};

// ---------------------------------------------------------------------------

class ThirdStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The device went with the last run.
        QVERIFY(QFile::remove(testNotes().value(kSerialPathNote).toString()));
        QVERIFY(waitForStation());
        resumeAsStarted();
    }

    void vanishedPortIsSaid()
    {
        const QString path = testNotes().value(kSerialPathNote).toString();
        QTRY_COMPARE_WITH_TIMEOUT(
            statusText(),
            QStringLiteral("Could not reconnect to serial port %1: it is not there.").arg(path),
            kWait);
        QVERIFY(app()->linkManager()->connectionState() != LinkManager::Connected);
        QVERIFY(!app()->publisher()->isStarted());
        QVERIFY(!isListening());
        // The station runs on: the panel can listen at once.
        const quint16 listenPort = quint16(testNotes().value(kListenPortNote).toUInt());
        QVERIFY(app()->mainWindow()->settingsPanel()->listenOnTcpPort(listenPort));
        startPublishingTo(quint16(testNotes().value(kBrokerPortNote).toUInt()));
    }
};

// ---------------------------------------------------------------------------

class NoResumeStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(waitForStation()); }

    void declinesResume()
    {
        resumeAsStarted({QStringLiteral("--no-resume")});
        runQueuedCalls();
        QVERIFY(!isListening());
        QVERIFY(!app()->publisher()->isStarted());
        // The last listening port is still offered.
        QCOMPARE(child<QLineEdit>("tcp_port")->text(),
                 testNotes().value(kListenPortNote).toString());
        // The site's choices do not depend on the resume.
        QCOMPARE(app()->client()->locationFilter(), LocationFilter::Kalman);
        QCOMPARE(app()->graphicsWidget()->zoneRadius(1), 10.0);
    }

    // Listening once more, for the next run.
    void listenAgain()
    {
        const quint16 listenPort = quint16(testNotes().value(kListenPortNote).toUInt());
        QVERIFY(app()->mainWindow()->settingsPanel()->listenOnTcpPort(listenPort));
    }

    void helpNamesTheOption()
    {
        StationCommandLine commandLine;
        QString message;
        QCOMPARE(readBeforeStart({QStringLiteral("veladisplay"), QStringLiteral("--help")},
                                 &commandLine, &message),
                 StationCommandLine::Outcome::Print);
        QVERIFY(message.contains(QStringLiteral("--no-resume")));
    }
};

// ---------------------------------------------------------------------------

class TakenPortStart : public QObject
{
    Q_OBJECT
private slots:
    // Another program holds the listening port: the status bar says so, no
    // box waits for a click, and the station runs on.
    void takenPortIsSaid()
    {
        QVERIFY(waitForStation());
        const quint16 listenPort = quint16(testNotes().value(kListenPortNote).toUInt());
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::Any, listenPort));
        resumeAsStarted();
        QTRY_VERIFY_WITH_TIMEOUT(
            statusText().startsWith(
                QStringLiteral("Could not resume the TCP listener: Cannot listen on TCP "
                               "port %1: ")
                    .arg(listenPort)),
            kWait);
        QVERIFY(!isListening());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(child<QPushButton>("socket_pb")->text(), QStringLiteral("Connect"));
    }
};

VELA_STATION_PHASES_MAIN(FirstStart, SecondStart, ThirdStart, NoResumeStart, TakenPortStart)

#include "test_session_restart.moc"
