/*
 * Restarts the device link and the publishing recorded for the last session. The command line
 * first narrows what may be resumed; the last ports are then shown at once, and the rest waits for
 * a zero-delay timer. In that callback the device comes first and publishing second, both writing
 * to one shared report, so that a device failure still holds the status bar when publishing
 * succeeds. The device result is known when its call returns, while the publishing result may
 * arrive later through the publisher's state signal.
 */
#include "app/session_resume.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <memory>

#include "app/main_window.h"
#include "app/panel_connection.h"
#include "app/station_command_line.h"
#include "link/user_alert.h"
#include "publish/mqtt_publisher.h"
#include "settings/link_controls.h"
#include "settings/publish_panel.h"
#include "settings/view_settings_widget.h"

namespace {

Q_LOGGING_CATEGORY(lcResume, "vela.app.resume")

struct ResumeText
{
    Q_DECLARE_TR_FUNCTIONS(SessionResume)
};

// What the resume says. A failure stays in the status bar: a later
// success of the other part does not replace it.
class ResumeReport
{
public:
    explicit ResumeReport(MainWindow *window)
        : m_window(window)
    {}
    void success(const QString &text)
    {
        qCInfo(lcResume).noquote() << text;
        // After a failure, successes go to the log only. A later failure does replace an earlier
        // one in the status bar.
        if (!m_failed && m_window)
            m_window->statusBar()->showMessage(text);
    }
    void failure(const QString &text)
    {
        qCWarning(lcResume).noquote() << text;
        m_failed = true;
        if (m_window)
            m_window->statusBar()->showMessage(text);
    }

private:
    // The report can outlive the callback that made it, because the publishing watch holds on to
    // it. This pointer turns null if the window is destroyed meanwhile, and messages are then only
    // logged.
    QPointer<MainWindow> m_window;
    // Set by the first failure and not cleared again. For example, a missing serial port sets it,
    // so "Publishing resumed to ..." is logged but not shown.
    bool m_failed = false;
};

void resumeSerial(MainWindow *window, ResumeReport &report, const QString &port)
{
    // A port that will not open is told in the status bar, not in a box
    // that waits for a click.
    QString alertText;
    // The temporary handler refers to the local alertText, so it must be in place before the
    // connect and gone before this function returns. If several alerts are raised, the last text
    // is kept.
    const UserAlertHandler previous
        = setUserAlertHandler([&alertText](const UserAlert &alert) { alertText = alert.text; });
    // Pseudo-terminals and other unlisted ports are named by path.
    const bool offered = port.startsWith(QLatin1Char('/'))
        ? connectSerialFromPanel(window, port)
        : window->settingsPanel()->connectToPort(port);
    // Puts back the handler that was active before; leaving the temporary one would let a later
    // alert write into a dead local.
    setUserAlertHandler(previous);
    // Three outcomes: the port was not offered, it was offered but raised an alert while
    // connecting, or it connected without one. The alert's text becomes the reason in the second
    // case.
    if (!offered)
        report.failure(
            ResumeText::tr("Could not reconnect to serial port %1: it is not there.").arg(port));
    else if (!alertText.isEmpty())
        report.failure(
            ResumeText::tr("Could not reconnect to serial port %1: %2").arg(port, alertText));
    else
        report.success(ResumeText::tr("Reconnected to serial port %1.").arg(port));
}

void resumeListener(MainWindow *window, ResumeReport &report, quint16 port)
{
    QString error;
    if (window->settingsPanel()->listenOnTcpPort(port, &error))
        report.success(ResumeText::tr("Listening again on TCP port %1.").arg(port));
    else
        report.failure(ResumeText::tr("Could not resume the TCP listener: %1").arg(error));
}

// The first state the publisher settles in after the resumed start is said
// once; later changes are the Publish group's to show.
void resumePublishing(MainWindow *window, std::shared_ptr<ResumeReport> report,
                      MqttPublisher *publisher)
{
    PublishPanel *panel = window->settingsPanel()->publishPanel();
    if (!panel || !publisher)
        return;
    // A publisher that is already running is left as it is; its present state is still reported
    // below.
    if (!publisher->isStarted())
        panel->startOrStop();
    if (!publisher->isStarted()) {
        report->failure(ResumeText::tr("Could not resume publishing: %1").arg(panel->startError()));
        return;
    }
    // Context object for the state connection, so deleting it ends the watching. The window is its
    // parent and removes it if no settled state ever comes.
    auto *watch = new QObject(window);
    auto settled = [report, publisher, watch](MqttPublisher::State state) {
        switch (state) {
        // Neither state is an outcome yet, so the watch stays connected and waits for the next
        // change.
        case MqttPublisher::State::Off:
        case MqttPublisher::State::Connecting:
            return;
        case MqttPublisher::State::Publishing:
            report->success(
                ResumeText::tr("Publishing resumed to %1.").arg(publisher->brokerText()));
            break;
        case MqttPublisher::State::Unreachable:
            report->failure(ResumeText::tr("Publishing resumed, but the broker %1 cannot be "
                                           "reached; retrying.")
                                .arg(publisher->brokerText()));
            break;
        case MqttPublisher::State::LoginRefused:
            report->failure(
                ResumeText::tr("Could not resume publishing: the broker %1 refused the login.")
                    .arg(publisher->brokerText()));
            break;
        case MqttPublisher::State::TlsFailed:
            report->failure(
                ResumeText::tr("Could not resume publishing: TLS with the broker %1 failed.")
                    .arg(publisher->brokerText()));
            break;
        }
        // Deferred because this code may be running from the very connection that the watch owns.
        watch->deleteLater();
    };
    // Connected first, then called once by hand: the publisher may already have settled during the
    // start, and no further signal would tell of it.
    QObject::connect(publisher, &MqttPublisher::stateChanged, watch, settled);
    settled(publisher->state());
}

} // namespace

void resumeLastSession(MainWindow *window, const LastSession &session, bool resumeDevice)
{
    ViewSettingsWidget *panel = window->settingsPanel();
    if (panel && panel->linkControls())
        panel->linkControls()->showLastDevice(session.serialPort, session.listenPort);

    QPointer<MainWindow> guarded(window);
    QTimer::singleShot(0, window, [guarded, session, resumeDevice] {
        if (!guarded)
            return;
        // Shared ownership, since the publishing watch may still need the report after this
        // callback has ended.
        auto report = std::make_shared<ResumeReport>(guarded);
        if (resumeDevice && session.openAtClose == LastSession::Device::Serial)
            resumeSerial(guarded, *report, session.serialPort);
        else if (resumeDevice && session.openAtClose == LastSession::Device::TcpListen)
            resumeListener(guarded, *report, session.listenPort);
        // Does not depend on resumeDevice: publishing comes back even when the link is left to
        // something else.
        if (session.publishingAtClose)
            resumePublishing(guarded, report, guarded->publisher());
    });
}

void resumeAsCommandLineAsks(MainWindow *window, const StationCommandLine &commandLine, bool demo)
{
    LastSession session = readLastSession();
    if (commandLine.noResume) {
        // Just the two "was running" marks are cleared. The ports in the session stay, so the
        // panel can still show them.
        session.openAtClose = LastSession::Device::None;
        session.publishingAtClose = false;
    }
    const bool deviceFree = commandLine.connection == StationCommandLine::Connection::None
        && commandLine.replayPath.isEmpty() && !demo;
    resumeLastSession(window, session, deviceFree);
}
