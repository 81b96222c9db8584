#include "settings/floor_plan_controls.h"
#include "ui_floor_plan_tab.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPixmap>
#include <QStatusBar>

#include "config/view_settings.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/origin_tool.h"
#include "display/scale_tool.h"
#include "settings/panel_message.h"
#include "settings/qproperty_data_widget_mapper.h"
#include "settings/settings_logging.h"
#include "settings/view_settings_widget.h"

namespace {
// Image pixels per metre of a plan opened without a usable placement.
constexpr double kDefaultFloorplanScale = 100.0;
} // namespace

FloorPlanControls::FloorPlanControls(Ui::FloorPlanTab *ui, QWidget *panel, ViewSettings *view)
    : PanelPart(panel)
    , ui(ui)
    , m_view(view)
{
    connect(ui->floorplanOpen_pb, &QAbstractButton::clicked, this,
            &FloorPlanControls::floorplanOpenClicked);
    connect(ui->scaleX_pb, &QAbstractButton::clicked, this, &FloorPlanControls::scaleClicked);
    connect(ui->scaleY_pb, &QAbstractButton::clicked, this, &FloorPlanControls::scaleClicked);
    connect(ui->origin_pb, &QAbstractButton::clicked, this, &FloorPlanControls::originClicked);
    connect(ui->saveFP, &QAbstractButton::clicked, this, &FloorPlanControls::saveFPClicked);
    connect(ui->gridShow, &QAbstractButton::clicked, this, &FloorPlanControls::gridShowClicked);
    connect(ui->showOrigin, &QAbstractButton::clicked, this, &FloorPlanControls::originShowClicked);
    if (m_view) {
        connect(m_view, &ViewSettings::showSave, this, &FloorPlanControls::showSave);
        connect(m_view, &ViewSettings::showGO, this, &FloorPlanControls::showOriginGrid);
        connect(m_view, &ViewSettings::setFloorPlanPic, this, &FloorPlanControls::getFloorPlanPic);
    }
}

void FloorPlanControls::start()
{
    if (!m_view)
        return;
    m_propertyMapper = new QPropertyDataWidgetMapper(m_view, m_panel);
    m_propertyMapper->addMapping(ui->gridWidth_sb, QStringLiteral("gridWidth"));
    m_propertyMapper->addMapping(ui->gridHeight_sb, QStringLiteral("gridHeight"));
    m_propertyMapper->addMapping(ui->floorplanFlipX_cb, QStringLiteral("floorplanFlipX"),
                                 "checked");
    m_propertyMapper->addMapping(ui->floorplanFlipY_cb, QStringLiteral("floorplanFlipY"),
                                 "checked");
    m_propertyMapper->addMapping(ui->gridShow, QStringLiteral("showGrid"), "checked");
    m_propertyMapper->addMapping(ui->showOrigin, QStringLiteral("showOrigin"), "checked");
    m_propertyMapper->addMapping(ui->floorplanXOff_sb, QStringLiteral("floorplanXOffset"));
    m_propertyMapper->addMapping(ui->floorplanYOff_sb, QStringLiteral("floorplanYOffset"));
    m_propertyMapper->addMapping(ui->floorplanXScale_sb, QStringLiteral("floorplanXScale"));
    m_propertyMapper->addMapping(ui->floorplanYScale_sb, QStringLiteral("floorplanYScale"));
    m_propertyMapper->toFirst();

    // Ticks go to the view settings at once; spin boxes when editing ends.
    for (QAbstractButton *tick : {static_cast<QAbstractButton *>(ui->floorplanFlipX_cb),
                                  static_cast<QAbstractButton *>(ui->floorplanFlipY_cb),
                                  static_cast<QAbstractButton *>(ui->gridShow),
                                  static_cast<QAbstractButton *>(ui->showOrigin)})
        connect(tick, &QAbstractButton::clicked, m_propertyMapper,
                &QPropertyDataWidgetMapper::submit);
}

void FloorPlanControls::floorplanOpenClicked()
{
    if (!m_view)
        return;
    if (m_floorplanLoaded) {
        // The plan goes for good, so only with a yes.
        if (!askPanelQuestion(m_panel, ViewSettingsWidget::tr("Floor plan"),
                              ViewSettingsWidget::tr("Remove the floor plan?")))
            return;
        // No image and no path, so nothing is loaded at the next start
        // either. Its placement stays in the boxes for the plan opened next.
        m_view->setShowFloorplan(false);
        m_view->setFloorplanPath(QStringLiteral(""));
        m_view->setFloorplanPixmap(QPixmap());
        m_floorplanLoaded = false;
        ui->floorplanOpen_pb->setText(ViewSettingsWidget::tr("Open"));
        ui->floorplanPath_lb->setText(QString());
        return;
    }

    const QString path
        = QFileDialog::getOpenFileName(m_panel, ViewSettingsWidget::tr("Open Bitmap"), QString(),
                                       ViewSettingsWidget::tr("Image (*.png *.jpg *.jpeg *.bmp)"));
    if (path.isEmpty())
        return;
    if (loadFloorplanPicture(path) == 0) {
        // A placement that cannot show an image (a zero scale, left by an
        // older version's "Clear" or by a forgotten placement, which the
        // scale boxes show at their smallest value) starts over at 100
        // pixels per metre with the origin at the image's corner.
        if (m_view->floorplanXScale() <= ui->floorplanXScale_sb->minimum()
            || m_view->floorplanYScale() <= ui->floorplanYScale_sb->minimum()) {
            m_view->setFloorplanXScale(kDefaultFloorplanScale);
            m_view->setFloorplanYScale(kDefaultFloorplanScale);
            m_view->setFloorplanXOffset(0.0);
            m_view->setFloorplanYOffset(0.0);
            ui->floorplanXScale_sb->setValue(kDefaultFloorplanScale);
            ui->floorplanYScale_sb->setValue(kDefaultFloorplanScale);
            ui->floorplanXOff_sb->setValue(0);
            ui->floorplanYOff_sb->setValue(0);
        }
        m_view->setShowFloorplan(true);
        m_view->setFloorplanPath(path);
        ui->floorplanOpen_pb->setText(ViewSettingsWidget::tr("Clear"));
        return;
    }
    // Nothing was loaded: the plan shown before (if any) stays, and so does
    // the button.
    showPanelMessage(m_panel, QMessageBox::Warning, ViewSettingsWidget::tr("Floor plan"),
                     floorplanProblem(path));
}

QString FloorPlanControls::floorplanProblem(const QString &path)
{
    if (!QFileInfo::exists(path))
        return ViewSettingsWidget::tr("The floor plan %1 does not exist.")
            .arg(QDir::toNativeSeparators(path));
    return ViewSettingsWidget::tr("The floor plan %1 is not an image that can be shown.")
        .arg(QDir::toNativeSeparators(path));
}

int FloorPlanControls::loadFloorplanPicture(const QString &path)
{
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        qCDebug(lcSettings) << "Floor plan image could not be loaded:" << path;
        return -1;
    }
    ui->floorplanPath_lb->setText(QFileInfo(path).fileName());
    if (m_view)
        m_view->setFloorplanPixmap(pixmap);
    m_floorplanLoaded = true;
    ui->floorplanOpen_pb->setText(ViewSettingsWidget::tr("Clear"));
    return 0;
}

void FloorPlanControls::getFloorPlanPic()
{
    const QString path = m_view->floorplanPath();
    if (loadFloorplanPicture(path) == 0 || path.isEmpty())
        return;
    // The saved plan is gone or damaged: said in the status bar (a box
    // would hold up the start), and the panel offers "Open" again. The
    // scene's window is the station's main window.
    if (auto *window = scene() ? qobject_cast<QMainWindow *>(scene()->window()) : nullptr)
        window->statusBar()->showMessage(floorplanProblem(path));
    m_view->setShowFloorplan(false);
}

// --- view tools --------------------------------------------------------------

void FloorPlanControls::originClicked()
{
    GraphicsView *view = scene() ? scene()->graphicsView() : nullptr;
    if (!view)
        return;
    auto *tool = new OriginTool(m_view, m_panel);
    connect(tool, &AbstractTool::done, tool, &QObject::deleteLater);
    view->setTool(tool);
}

void FloorPlanControls::scaleClicked()
{
    GraphicsView *view = scene() ? scene()->graphicsView() : nullptr;
    if (!view)
        return;
    AbstractTool *tool = nullptr;
    if (sender() == ui->scaleX_pb)
        tool = new ScaleTool(ScaleTool::XAxis, m_view, m_panel);
    else if (sender() == ui->scaleY_pb)
        tool = new ScaleTool(ScaleTool::YAxis, m_view, m_panel);
    if (tool)
        connect(tool, &AbstractTool::done, tool, &QObject::deleteLater);
    // From anywhere else no tool is made, which ends the view's current one.
    view->setTool(tool);
}

// --- grid, origin and saving -----------------------------------------------

void FloorPlanControls::gridShowClicked()
{
    if (m_view)
        m_view->setShowGrid(ui->gridShow->isChecked());
}

void FloorPlanControls::originShowClicked()
{
    if (m_view)
        m_view->setShowOrigin(ui->showOrigin->isChecked());
}

void FloorPlanControls::showOriginGrid(bool orig, bool grid)
{
    ui->gridShow->setChecked(grid);
    ui->showOrigin->setChecked(orig);
}

void FloorPlanControls::saveFPClicked()
{
    if (m_view)
        m_view->setSaveFP(ui->saveFP->isChecked());
    if (ui->saveFP->isChecked())
        emit saveViewSettings();
}

void FloorPlanControls::showSave(bool b)
{
    ui->saveFP->setChecked(b);
}
