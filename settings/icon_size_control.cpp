#include "settings/icon_size_control.h"
#include "ui_system_tab.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTextStream>

#include "config/tag_config_file.h"
#include "display/graphics_widget.h"
#include "settings/panel_message.h"
#include "settings/settings_logging.h"
#include "settings/view_settings_widget.h"

namespace {
// The working folder's tag configuration file: one per process, relative to
// the current directory (the station's working folder).
const char kTagConfigPath[] = "./VELAtag_config.xml";
// The largest anchor icon (disc diameter) in metres.
constexpr float kMaxAnchorIconSize = 10.0f;

void reportFileError(const QString &path, const QString &error)
{
    qCDebug(lcSettings) << QStringLiteral("Error: Cannot read file %1 %2").arg(path, error);
}
} // namespace

IconSizeControl::IconSizeControl(Ui::SystemTab *ui, QWidget *panel)
    : PanelPart(panel)
    , ui(ui)
    , m_restartProgram(QCoreApplication::applicationFilePath())
    , m_restartArguments(QCoreApplication::arguments().mid(1))
{
    connect(ui->pushButton, &QAbstractButton::clicked, this,
            &IconSizeControl::on_pushButton_clicked);
}

void IconSizeControl::setLinetext(QString s)
{
    ui->tag_size->setText(s);
}

void IconSizeControl::setRestartCommand(const QString &program, const QStringList &arguments)
{
    m_restartProgram = program;
    m_restartArguments = arguments;
}

void IconSizeControl::on_pushButton_clicked()
{
    // A disc from a millimetre to ten metres; anything else (letters, zero,
    // a disc that would cover the view) is refused before a file is touched.
    bool isNumber = false;
    const float size = ui->tag_size->text().toFloat(&isNumber);
    if (!isNumber || !(size > 0.0f) || size > kMaxAnchorIconSize) {
        showPanelWarning(
            m_panel,
            ViewSettingsWidget::tr(
                "The anchor icon size must be a number of metres above 0 and at most %1.")
                .arg(double(kMaxAnchorIconSize)));
        return;
    }
    const QString path = QLatin1String(kTagConfigPath);

    // On a first start the tag configuration file does not exist yet (it is
    // written at exit), and the size would have nowhere to go: the button
    // would silently do nothing. The station's current tag configuration is
    // written first, so the size is set at once. An empty file is never made.
    if (!QFile::exists(path) && scene())
        scene()->saveConfigFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        reportFileError(path, file.errorString());
        return;
    }
    QDomDocument document;
    if (!document.setContent(&file)) {
        file.close();
        return;
    }
    file.close();

    bool sizeSet = false;
    const QDomElement root = document.documentElement();
    if (root.tagName() == QLatin1String("config")) {
        QDomElement tagConfig = root.firstChildElement(QStringLiteral("tag_cfg"));
        if (!tagConfig.isNull()) {
            tagConfig.setAttribute(QStringLiteral("size"), tagSizeText(size));
            sizeSet = true;
        }
    }

    // Written whole or not at all, so an interrupted write keeps the old file.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream stream(&out);
        document.save(stream, 1);
        stream.flush();
        if (!out.commit())
            reportFileError(path, out.errorString());
    } else {
        reportFileError(path, out.errorString());
    }

    if (sizeSet) {
        if (scene())
            scene()->setTagSize(size);
        setLinetext(tagSizeText(size));
    }

    QMessageBox box(QMessageBox::NoIcon, ViewSettingsWidget::tr("Information"),
                    ViewSettingsWidget::tr("Click YES button to restart and take effect"),
                    QMessageBox::Yes | QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        restartStation();
}

void IconSizeControl::restartStation()
{
    // The new instance reads the configuration files as it starts. Were they
    // written by the exit path, that write could overlap its reading. So the
    // exit-time save is done here, to completion (files closed), before the
    // new instance is started, and the exit path then writes nothing more.
    emit restartPending(true);
    if (!QProcess::startDetached(m_restartProgram, m_restartArguments, QDir::currentPath())) {
        // Nothing replaces this instance: it keeps running and saves at exit.
        qCDebug(lcSettings) << "Restart failed: cannot start" << m_restartProgram;
        emit restartPending(false);
        return;
    }
    QCoreApplication::exit(0);
}
