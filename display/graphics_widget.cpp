/*
 * Keeps one record per anchor id and turns anchor reports into a disc, a label and, for the low
 * ids, a table row. anchorChanged() decides whether an anchor is shown and passes it to anchPos(),
 * which makes the items on the first report and moves them on later ones. The centring methods
 * read disc positions back from the scene and emit centerRect, which the constructor connects to
 * the view. Disc size, trail length, forget time and labels pass between the members and the
 * configuration file through a TagConfigValues. The choice of shown anchors has to be set before
 * the first report of an anchor.
 */
#include "display/graphics_widget.h"

#include <cmath>
#include <QBrush>
#include <QDebug>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMetaMethod>
#include <QTableView>

#include "display/anchor_table_model.h"
#include "display/graphics_view.h"
#include "display/scene_values.h"
#include "display/tag_table_model.h"
#include "config/tag_config_file.h"
#include "location/location_engine.h"

namespace {
// Anchors 0 to 7 have a table row and can be in the saved choice. An anchor with a higher id is
// still drawn in the scene.
constexpr int kAnchorTableRows = 8;

// Anchor labels ignore the view's transformation, so these are 20 points on screen at each zoom. A
// weight of 50 is QFont::Normal on the Qt 5 scale.
QFont labelFont()
{
    QFont font;
    font.setPointSize(20);
    font.setWeight(50);
    return font;
}

} // namespace

GraphicsWidget::GraphicsWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("graphicsWidget"));
    // Creates the view and the tables, so it has to run before m_ui.graphicsView is used below.
    m_ui.setupUi(this);

    m_scene = new QGraphicsScene(this);
    // Nearly every item moves with each report; keeping a spatial index up to
    // date costs more than it saves when painting.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_ui.graphicsView->setScene(m_scene);
    m_ui.graphicsView->scale(1, -1);

    m_tagModel = new TagTableModel(this);
    m_anchorModel = new AnchorTableModel(this);
    setUpTables();

    m_historyLength = 20;
    m_showHistory = true;
    m_savedShowHistory = true;
    m_geoFencing = false;
    m_alarmOut = false;

    connect(m_tagModel, &TagTableModel::labelEdited, this, &GraphicsWidget::tagLabelEdited);
    connect(m_tagModel, &TagTableModel::boxToggled, this, &GraphicsWidget::tagBoxToggled);
    connect(m_anchorModel, &AnchorTableModel::edited, this, &GraphicsWidget::anchorEdited);
    connect(m_anchorModel, &AnchorTableModel::shownToggled, this,
            &GraphicsWidget::anchorShownToggled);
    // The centring methods only emit the signal; this connection is what moves the view.
    connect(this, &GraphicsWidget::centerRect, m_ui.graphicsView, &GraphicsView::centerRect);
}

// An anchor first reported while no engine is set gets a null correction list for its table row.
void GraphicsWidget::setEngine(const LocationEngine *engine)
{
    m_engine = engine;
}

// Items still in the scene are deleted by it, and the scene is a child of this widget.
GraphicsWidget::~GraphicsWidget() = default;

// The pointer leads into a std::map, so adding other tags leaves it valid; it dangles once this
// tag's own entry is erased. The same holds for anchorRecord().
const TagRecord *GraphicsWidget::tagRecord(quint64 tagId) const
{
    const auto it = m_tags.find(tagId);
    return it == m_tags.end() ? nullptr : &it->second;
}

const AnchorRecord *GraphicsWidget::anchorRecord(quint64 anchorId) const
{
    const auto it = m_anchors.find(anchorId);
    return it == m_anchors.end() ? nullptr : &it->second;
}

// removeItem() hands ownership back to the caller, hence the delete. The caller's own pointer
// dangles afterwards; drop() also sets it to null.
void GraphicsWidget::dropItem(QGraphicsItem *item)
{
    if (!item)
        return;
    item->setOpacity(0);
    m_scene->removeItem(item);
    delete item;
}

// --- anchors -----------------------------------------------------------------

void GraphicsWidget::anchPos(quint64 anchId, double x, double y, double z, bool show,
                             bool updatetable)
{
    // A call made from within a running one is dropped. The flag is cleared only on the last line,
    // so an early return added in between would block each later call.
    if (m_busy)
        return;
    m_busy = true;

    auto it = m_anchors.find(anchId);
    if (it == m_anchors.end()) {
        it = m_anchors.emplace(anchId, AnchorRecord()).first;
        AnchorRecord &anchor = it->second;
        anchor.show = show;
        anchor.labelItem = new QGraphicsSimpleTextItem(QString::number(anchId));
        anchor.labelItem->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        anchor.labelItem->setZValue(1);
        anchor.labelItem->setFont(labelFont());
        m_scene->addItem(anchor.labelItem);
        // Fills the whole row once, when the anchor is new. Later calls touch the x and y cells,
        // and only if updatetable is set.
        if (anchId < kAnchorTableRows) {
            m_anchorModel->setAnchor(int(anchId), x, y, z,
                                     m_engine ? m_engine->tagCorrections(int(anchId)) : nullptr,
                                     show);
        }
    }
    AnchorRecord &anchor = it->second;

    if (!anchor.disc) {
        const qreal size = m_tagSize;
        // The rectangle is centred on the item's own origin, so setPos() puts the middle of the
        // disc on the anchor: size 0.2 spans -0.1 to 0.1.
        anchor.disc = new QGraphicsEllipseItem(-size / 2, -size / 2, size, size);
        anchor.disc->setPen(Qt::NoPen);
        anchor.disc->setBrush(QColor(246, 134, 86, 255));
        anchor.disc->setToolTip(tagIdString(anchId));
        m_scene->addItem(anchor.disc);
    }

    // The show flag is fixed when the anchor is first announced; geo-fencing
    // keeps every anchor but anchor 0 hidden. An anchor without a place
    // keeps its items where they were, hidden.
    anchor.placed = std::isfinite(x) && std::isfinite(y);
    showAnchorItems(anchId, anchor);
    if (anchor.placed) {
        // The label stands 0.15 m to the right of the anchor and 0.15 m above it, as scene y grows
        // upwards.
        anchor.labelItem->setPos(x + 0.15, y + 0.15);
        anchor.disc->setPos(x, y);
    }

    if (updatetable && anchId < kAnchorTableRows) {
        m_anchorModel->setText(int(anchId), AnchorTableModel::XColumn, decimalText(x, 2));
        m_anchorModel->setText(int(anchId), AnchorTableModel::YColumn, decimalText(y, 2));
    }

    m_busy = false;
}

// The place test here also needs a finite z, while anchPos() looks at x and y alone. An anchor at
// (1, 2) with a NaN z is therefore announced as not shown, yet its items are moved to (1, 2).
void GraphicsWidget::anchorChanged(quint64 anchId, double x, double y, double z, bool configured)
{
    // An anchor without a place is never shown. Otherwise the site's saved
    // choice decides; a first start shows every anchor; without either,
    // anchors 0 to 2 the file named are shown and the others stay hidden
    // until ticked.
    const bool placed = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    bool show = false;
    switch (m_anchorShowing) {
    case AnchorShowing::FileNamedFirstThree:
        show = configured && anchId <= 2;
        break;
    case AnchorShowing::Saved:
        // The range is tested before the cast because an id cut down to int could match a saved
        // one: 4294967297 would become 1.
        show = anchId < quint64(kAnchorTableRows) && m_savedShownAnchors.contains(int(anchId));
        break;
    case AnchorShowing::Every:
        show = true;
        break;
    }
    anchPos(anchId, x, y, z, show && placed, false);
}

// An empty set is a choice too: it hides every anchor announced later. Of this call and
// showEveryAnchor(), the later one decides.
void GraphicsWidget::setShownAnchorSlots(const QSet<int> &shown)
{
    m_anchorShowing = AnchorShowing::Saved;
    m_savedShownAnchors = shown;
}

void GraphicsWidget::showEveryAnchor()
{
    m_anchorShowing = AnchorShowing::Every;
}

// Reads the show flags and not the opacity, so an anchor hidden only by geo-fencing still counts
// as chosen.
QSet<int> GraphicsWidget::shownAnchorSlots() const
{
    QSet<int> shown;
    for (const auto &entry : m_anchors) {
        if (entry.first < quint64(kAnchorTableRows) && entry.second.show)
            shown.insert(int(entry.first));
    }
    return shown;
}

// Needs the discs of anchors 0, 1 and 2; if one is missing the view stays where it is. Anchors at
// (0, 0), (6, 0) and (3, 4) give a rectangle from (0, 0) to (6, 4). The smallest y is called top,
// as in QRectF, though it is the lower edge on screen.
void GraphicsWidget::centerOnAnchors()
{
    QPointF corners[3];
    for (quint64 id = 0; id < 3; ++id) {
        const AnchorRecord *anchor = anchorRecord(id);
        if (!anchor || !anchor->disc)
            return;
        corners[id] = anchor->disc->pos();
    }
    const qreal left = std::min({corners[0].x(), corners[1].x(), corners[2].x()});
    const qreal right = std::max({corners[0].x(), corners[1].x(), corners[2].x()});
    const qreal top = std::min({corners[0].y(), corners[1].y(), corners[2].y()});
    const qreal bottom = std::max({corners[0].y(), corners[1].y(), corners[2].y()});
    emit centerRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

void GraphicsWidget::centreOnShownAnchors()
{
    // Corner by corner: a QRectF of one point is "null" and united()
    // would drop it.
    qreal left = 0, right = 0, top = 0, bottom = 0;
    // False until the first shown anchor has set all four edges. Starting from the zeros would
    // pull the scene origin in: anchors at (5, 3) and (9, 1) have to give x 5 to 9 and y 1 to 3.
    bool any = false;
    for (const auto &entry : m_anchors) {
        const AnchorRecord &anchor = entry.second;
        // What the scene shows: the anchor's tick and the mode decide that,
        // through the disc's opacity.
        if (!anchor.disc || anchor.disc->opacity() <= 0.0)
            continue;
        const QPointF at = anchor.disc->pos();
        left = any ? std::min(left, at.x()) : at.x();
        right = any ? std::max(right, at.x()) : at.x();
        top = any ? std::min(top, at.y()) : at.y();
        bottom = any ? std::max(bottom, at.y()) : at.y();
        any = true;
    }
    if (any)
        emit centerRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

// --- tag configuration file ----------------------------------------------------

void GraphicsWidget::setTagSize(float size)
{
    m_tagSize = size;
    const qreal diameter = size;
    const QRectF rect(-diameter / 2, -diameter / 2, diameter, diameter);
    for (auto &entry : m_anchors) {
        if (entry.second.disc)
            entry.second.disc->setRect(rect);
    }
    for (auto &entry : m_tags) {
        for (QGraphicsEllipseItem *disc : entry.second.history) {
            if (disc)
                disc->setRect(rect);
        }
    }
}

ConfigFileProblem GraphicsWidget::loadConfigFile(const QString &path, QString *sizeNote)
{
    // Starts as a copy of the values in force, so a field the reader leaves alone comes back
    // unchanged.
    TagConfigValues values;
    values.size = m_tagSize;
    values.historyLength = m_historyLength;
    values.forgetAfterMinutes = m_forgetAfterMinutes;
    values.labels = m_tagLabels;
    bool sizeFound = false;
    ConfigFileProblem problem;
    QString refusedSize;
    const TagConfigReadResult result
        = readTagConfigFile(path, values, &sizeFound, &problem, &refusedSize);

    // Without a usable size from the file (first start, unreadable or
    // foreign file, a size such as "abc" or 0) the discs would be invisible:
    // they get the default size instead, which is also what is saved.
    setTagSize(sizeFound ? values.size : kDefaultTagSize);
    if (sizeNote) {
        sizeNote->clear();
        // Tests for null and not for empty, so a refused size that is an empty but non-null text
        // still gets its note.
        if (!refusedSize.isNull())
            *sizeNote = tr("The tag configuration file %1 gives the disc size \"%2\", which is "
                           "not a number of metres above 0 and at most %3; the default size %4 "
                           "is used.")
                            .arg(path, refusedSize)
                            .arg(double(kMaxTagSize))
                            .arg(tagSizeText(kDefaultTagSize));
    }

    // The trail length, forget time and labels stay as they were, but the disc size has already
    // been set above, so its text is still sent.
    if (result == TagConfigReadResult::CannotOpen) {
        emit tagSizeTextChanged(tagSizeText(m_tagSize));
        emit forgetAfterChanged(m_forgetAfterMinutes);
        return problem;
    }
    if (result == TagConfigReadResult::NotWellFormed)
        emit setTagHistory(m_historyLength);

    // The members are set before the signals go out, so a slot that asks this widget for a value
    // gets the new one.
    m_historyLength = values.historyLength;
    m_forgetAfterMinutes = values.forgetAfterMinutes;
    m_tagLabels = values.labels;
    emit tagSizeTextChanged(tagSizeText(m_tagSize));
    emit setTagHistory(m_historyLength);
    emit forgetAfterChanged(m_forgetAfterMinutes);
    return problem;
}

// Copies the same four fields that loadConfigFile() takes over; a field added to one has to be
// added to the other, or it is lost between runs.
void GraphicsWidget::saveConfigFile(const QString &path)
{
    TagConfigValues values;
    values.size = m_tagSize;
    values.historyLength = m_historyLength;
    values.forgetAfterMinutes = m_forgetAfterMinutes;
    values.labels = m_tagLabels;
    writeTagConfigFile(path, values);
}
