#include "settings/icon_size_control.h"
#include "ui_system_tab.h"

#include <QFile>

#include "config/tag_config_file.h"
#include "display/graphics_widget.h"
#include "settings/panel_message.h"
#include "settings/settings_logging.h"
#include "settings/view_settings_widget.h"

namespace {
// The working folder's tag configuration file: one per process, relative to
// the current directory (the station's working folder).
const char kTagConfigPath[] = "./VELAtag_config.xml";
} // namespace

IconSizeControl::IconSizeControl(Ui::SystemTab *ui, QWidget *panel)
    : PanelPart(panel)
    , ui(ui)
{
    connect(ui->pushButton, &QAbstractButton::clicked, this,
            &IconSizeControl::on_pushButton_clicked);
}

void IconSizeControl::setLinetext(QString s)
{
    ui->tag_size->setText(s);
}

void IconSizeControl::on_pushButton_clicked()
{
    // The rule the tag configuration reader applies: letters, zero or a disc
    // that would cover the view are refused before anything changes.
    float size = 0.0f;
    if (!parseTagSize(ui->tag_size->text(), &size)) {
        showPanelWarning(m_panel,
                         ViewSettingsWidget::tr(
                             "The disc size must be a number of metres above 0 and at most %1.")
                             .arg(double(kMaxTagSize)));
        return;
    }

    // Drawn at once: the discs on the scene and every one made later.
    if (scene())
        scene()->setTagSize(size);
    setLinetext(tagSizeText(size));

    // Kept for the next start. On a first start the file does not exist yet
    // (it is written at exit): the station's whole tag configuration is
    // written now. A file that is there keeps all but its size; one that
    // cannot be read is left alone (the exit path deals with it).
    const QString path = QLatin1String(kTagConfigPath);
    if (!QFile::exists(path)) {
        if (scene())
            scene()->saveConfigFile(path);
    } else if (!rewriteTagConfigSize(path, size)) {
        qCDebug(lcSettings).noquote()
            << "Disc size not written into" << path << "(unreadable or foreign file)";
    }
}
