#include "settings/logging_controls.h"
#include "ui_system_tab.h"

#include <QMessageBox>

#include "location/location_engine.h"
#include "settings/settings_logging.h"
#include "settings/view_settings_widget.h"

LoggingControls::LoggingControls(Ui::SystemTab *ui, QAbstractButton *saveSettingsBox,
                                 QWidget *panel, LocationEngine *engine)
    : PanelPart(panel)
    , ui(ui)
    , m_saveSettingsBox(saveSettingsBox)
    , m_engine(engine)
{
    // Logging can end without the panel asking (the link went away).
    if (m_engine)
        connect(m_engine, &LocationEngine::loggingStopped, this,
                &LoggingControls::engineStoppedLogging);
    connect(ui->logging_pb, &QAbstractButton::clicked, this, &LoggingControls::loggingClicked);
    showLoggingDisabled();
}

void LoggingControls::showLoggingDisabled()
{
    ui->logging_pb->setText(ViewSettingsWidget::tr("Start"));
    ui->label_logingstatus->setText(ViewSettingsWidget::tr("Logging disabled."));
    ui->label_logfile->setFullText(QString());
}

void LoggingControls::loggingClicked()
{
    if (!m_engine)
        return;
    if (!m_loggingActive) {
        // A log file that cannot be opened leaves logging off, and the panel
        // says so instead of claiming it is on.
        if (!m_engine->startLogging(QString())) {
            qCDebug(lcSettings) << "Logging could not be started";
            showLoggingDisabled();
            showLogFileError();
            return;
        }
        m_loggingActive = true;
        ui->logging_pb->setText(ViewSettingsWidget::tr("Stop"));
        ui->label_logingstatus->setText(ViewSettingsWidget::tr("Logging enabled."));
        ui->label_logfile->setFullText(m_engine->logFileName());
        return;
    }
    m_engine->stopLogging();
    engineStoppedLogging();
}

void LoggingControls::showLogFileError()
{
    // Not modal: the station goes on reading the device while it is shown.
    auto *box = new QMessageBox(QMessageBox::Critical, ViewSettingsWidget::tr("Logfile Error"),
                                ViewSettingsWidget::tr("Cannot create file %1 %2\n"
                                                       "Please make sure ./Logs/ folder exists.")
                                    .arg(m_engine->logFileName(), m_engine->logFileError()),
                                QMessageBox::Ok, m_panel);
    box->setObjectName(QStringLiteral("logFileError_box"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void LoggingControls::engineStoppedLogging()
{
    if (!m_loggingActive)
        return;
    showLoggingDisabled();
    // Only the tick: the stored flag still decides the next save.
    if (m_saveSettingsBox)
        m_saveSettingsBox->setChecked(false);
    m_loggingActive = false;
}
