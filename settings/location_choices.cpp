#include "settings/location_choices.h"
#include "ui_system_tab.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QSettings>

#include <iterator>

#include "location/location_engine.h"
#include "settings/view_settings_widget.h"

namespace {
// The filters by name, in the order of LocationFilter's values.
QStringList filterDisplayNames()
{
    return {ViewSettingsWidget::tr("None"), ViewSettingsWidget::tr("Moving Average"),
            ViewSettingsWidget::tr("Moving Avg. Ex"), ViewSettingsWidget::tr("Kalman")};
}

// The solvers by name, in the order of SolverKind's values.
QStringList solverDisplayNames()
{
    return {ViewSettingsWidget::tr("Sphere (3-4 anchors)"),
            ViewSettingsWidget::tr("Least squares (all anchors)")};
}

// The filters' keys in the view configuration file, in the order of
// LocationFilter's values.
const char *const kFilterKeys[] = {"none", "moving-average", "moving-average-ex", "kalman"};
static_assert(int(std::size(kFilterKeys)) == kLocationFilterKinds, "one key per filter");

// The per-user settings key of the position solver (a SolverKind index).
const char kSolverSettingsKey[] = "Location/solver";
// Whether the tags are above anchors that share one plane (a bool).
const char kTagsAboveSettingsKey[] = "Location/tagsAbove";
} // namespace

LocationChoices::LocationChoices(Ui::SystemTab *ui, QWidget *panel, LocationEngine *engine)
    : PanelPart(panel)
    , ui(ui)
    , m_engine(engine)
{
    if (m_engine)
        connect(m_engine, &LocationEngine::enableFiltering, this,
                &LocationChoices::enableFiltering);
}

void LocationChoices::start()
{
    // The engine keeps its own start filter: the selection below is only
    // shown, and the slot is connected after it.
    ui->filtering->setEnabled(false);
    if (m_engine)
        ui->filtering->addItems(filterDisplayNames());
    ui->filtering->setCurrentIndex(int(LocationFilter::MovingAverageEx));
    connect(ui->filtering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LocationChoices::updateLocationFilter);
    fillSolverChoice();
    fillTagSideChoice();
}

void LocationChoices::updateLocationFilter(int index)
{
    // The list holds the filters in the order of their values; -1 (an
    // emptied list) chooses none.
    if (m_engine && index >= 0 && index < kLocationFilterKinds) {
        m_engine->setLocationFilter(LocationFilter(index));
        // Chosen now: the engine's automatic switch must not undo it.
        m_engine->setAutomaticFilterSwitch(false);
        m_filterChosen = true;
    }
}

QString LocationChoices::chosenFilterKey() const
{
    if (!m_engine || !m_filterChosen)
        return QString();
    return QLatin1String(kFilterKeys[int(m_engine->locationFilter())]);
}

bool LocationChoices::applyFilterKey(const QString &key)
{
    if (!m_engine)
        return false;
    for (int index = 0; index < kLocationFilterKinds; ++index) {
        if (key != QLatin1String(kFilterKeys[index]))
            continue;
        if (ui->filtering->currentIndex() == index)
            updateLocationFilter(index);
        else
            ui->filtering->setCurrentIndex(index); // updateLocationFilter follows
        return true;
    }
    return false;
}

void LocationChoices::enableFiltering()
{
    ui->filtering->setEnabled(true);
}

// The position solver, on the "System" tab below the filter choice. The
// choice is kept in the per-user settings and given to the engine at once.
void LocationChoices::fillSolverChoice()
{
    if (!m_engine)
        return;
    QComboBox *choice = ui->solver_cb;
    choice->addItems(solverDisplayNames());
    choice->setToolTip(
        ViewSettingsWidget::tr("Sphere: three or four anchors, the shortest ranges.\n"
                               "Least squares: every anchor, blocked ranges dropped, "
                               "with an accuracy radius per position."));
    // The open list shows the names in full.
    choice->view()->setMinimumWidth(choice->view()->sizeHintForColumn(0) + 8);
    const int saved = QSettings().value(QLatin1String(kSolverSettingsKey), 0).toInt();
    choice->setCurrentIndex(saved >= 0 && saved < choice->count() ? saved : 0);
    m_engine->setSolver(SolverKind(choice->currentIndex()));
    LocationEngine *engine = m_engine;
    connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [engine](int index) {
        engine->setSolver(SolverKind(index));
        QSettings().setValue(QLatin1String(kSolverSettingsKey), index);
    });
}

// Anchors that share one plane cannot tell which side of it a tag is on:
// the tags are taken below them unless the user says they are above (the
// anchors on the floor). Kept in the per-user settings.
void LocationChoices::fillTagSideChoice()
{
    if (!m_engine)
        return;
    QCheckBox *above = ui->tagsAbove_cb;
    above->setChecked(QSettings().value(QLatin1String(kTagsAboveSettingsKey), false).toBool());
    m_engine->setTagSide(above->isChecked() ? TagSide::Above : TagSide::Below);
    LocationEngine *engine = m_engine;
    connect(above, &QCheckBox::toggled, this, [engine](bool checked) {
        engine->setTagSide(checked ? TagSide::Above : TagSide::Below);
        QSettings().setValue(QLatin1String(kTagsAboveSettingsKey), checked);
    });
}
