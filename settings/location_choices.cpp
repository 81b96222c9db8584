#include "settings/location_choices.h"
#include "ui_view_settings_widget.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QSettings>

#include <algorithm>

#include "location/rtls_client.h"
#include "settings/view_settings_widget.h"

namespace {
// The per-user settings key of the position solver (a SolverKind index).
const char kSolverSettingsKey[] = "Location/solver";
// Whether the tags are above anchors that share one plane (a bool).
const char kTagsAboveSettingsKey[] = "Location/tagsAbove";
} // namespace

LocationChoices::LocationChoices(Ui::ViewSettingsWidget *ui, QWidget *panel, RTLSClient *engine)
    : PanelPart(ui, panel)
    , m_engine(engine)
{
    if (m_engine)
        connect(m_engine, &RTLSClient::enableFiltering, this, &LocationChoices::enableFiltering);
}

void LocationChoices::start()
{
    // The engine keeps its own start filter: the selection below is only
    // shown, and the slot is connected after it.
    ui->filtering->setEnabled(false);
    if (m_engine)
        ui->filtering->addItems(m_engine->filterNames());
    ui->filtering->setCurrentIndex(2);
    connect(ui->filtering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LocationChoices::updateLocationFilter);
    addSolverChoice();
}

void LocationChoices::updateLocationFilter(int index)
{
    if (m_engine)
        m_engine->setLocationFilter(index);
}

void LocationChoices::enableFiltering()
{
    ui->filtering->setEnabled(true);
}

// The position solver, on the "System" tab with the filter choice: the
// panel's fixed width leaves no room beside the filter, and the solvers'
// names are longer than the filters', so the caption and the choice take a
// row each below the tab's last one. The choice is kept in the per-user
// settings and given to the engine at once.
void LocationChoices::addSolverChoice()
{
    if (!m_engine)
        return;
    QWidget *tab = ui->filtering->parentWidget();
    int lowest = 0;
    for (const QWidget *child :
         tab->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != ui->publishGroup) // placed below the solver afterwards
            lowest = std::max(lowest, child->geometry().bottom());
    }
    const QRect filterGeometry = ui->filtering->geometry();
    const int top = lowest + 9;
    auto *label = new QLabel(ViewSettingsWidget::tr("Solver:"), tab);
    label->setObjectName(QStringLiteral("solver_lb"));
    // Wide enough for the longer name, and inside the page at the panel's
    // narrowest.
    const int left = 10;
    const int width = 190;
    label->setGeometry(left, top, width, filterGeometry.height());
    auto *choice = new QComboBox(tab);
    choice->setObjectName(QStringLiteral("solver_cb"));
    choice->addItems(RTLSClient::solverNames());
    choice->setToolTip(
        ViewSettingsWidget::tr("Sphere: three or four anchors, the shortest ranges.\n"
                               "Least squares: every anchor, blocked ranges dropped, "
                               "with an accuracy radius per position."));
    choice->setGeometry(left, top + filterGeometry.height() + 2, width, filterGeometry.height());
    // The open list shows the names in full.
    choice->view()->setMinimumWidth(choice->view()->sizeHintForColumn(0) + 8);
    const int saved = QSettings().value(QLatin1String(kSolverSettingsKey), 0).toInt();
    choice->setCurrentIndex(saved >= 0 && saved < choice->count() ? saved : 0);
    m_engine->setSolver(SolverKind(choice->currentIndex()));
    RTLSClient *engine = m_engine;
    connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [engine](int index) {
        engine->setSolver(SolverKind(index));
        QSettings().setValue(QLatin1String(kSolverSettingsKey), index);
    });
    label->show();
    choice->show();
    addTagSideChoice(left, choice->geometry().bottom() + 4, width, filterGeometry.height());
}

// Anchors that share one plane cannot tell which side of it a tag is on:
// the tags are taken below them unless the user says they are above (the
// anchors on the floor). Kept in the per-user settings.
void LocationChoices::addTagSideChoice(int left, int top, int width, int height)
{
    QWidget *tab = ui->filtering->parentWidget();
    auto *above = new QCheckBox(ViewSettingsWidget::tr("Tags above the anchors"), tab);
    above->setObjectName(QStringLiteral("tagsAbove_cb"));
    above->setToolTip(
        ViewSettingsWidget::tr("Anchors in one plane cannot tell which side of it a tag is on.\n"
                               "Tags are taken below them unless this is ticked."));
    above->setGeometry(left, top, width, height);
    above->setChecked(QSettings().value(QLatin1String(kTagsAboveSettingsKey), false).toBool());
    m_engine->setTagSide(above->isChecked() ? TagSide::Above : TagSide::Below);
    RTLSClient *engine = m_engine;
    connect(above, &QCheckBox::toggled, this, [engine](bool checked) {
        engine->setTagSide(checked ? TagSide::Above : TagSide::Below);
        QSettings().setValue(QLatin1String(kTagsAboveSettingsKey), checked);
    });
    above->show();
}
