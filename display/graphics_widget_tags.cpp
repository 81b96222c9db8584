// The tag side of the scene: records, trails, labels, R95 and range circles.

#include <QAction>
#include <QBrush>
#include <QDebug>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QLoggingCategory>
#include <QTableView>
#include <climits>

#include "display/dashed_circle_item.h"
#include "display/anchor_table_model.h"
#include "display/graphics_widget.h"
#include "display/tag_table_model.h"

#include <cmath>
#include "location/location_engine.h"
#include "display/display_logging.h"

Q_LOGGING_CATEGORY(lcDisplayTags, "vela.display.tags")

namespace {
constexpr double kHueStep = 0.568034;
constexpr qreal kLabelOffset = 0.15;

QColor baseColour(const TagRecord &tag)
{
    return QColor::fromHsvF(tag.hue, tag.saturation, tag.value, 1.0);
}

// Holds a tag's items without drawing anything itself; its opacity fades
// them all together. At the scene origin without a transform, so each
// child's position is its scene position.
class TagItems : public QGraphicsItem
{
public:
    TagItems() { setFlag(QGraphicsItem::ItemHasNoContents); }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};
} // namespace

TagRecord &GraphicsWidget::addNewTag(quint64 tagId)
{
    // The label the user gave this tag (kept in the tag configuration file)
    // comes back with every new record; without one, or with a blank one,
    // the tag is "Tag N".
    QString label = m_tagLabels.value(tagId);
    if (label.trimmed().isEmpty())
        label = tr("Tag %1").arg(qint32(quint32(tagId)));
    qCDebug(lcDisplay).noquote()
        << QStringLiteral("Add new Tag: 0x%1 %2").arg(QString::number(tagId, 16)).arg(tagId);

    TagRecord &tag = m_tags[tagId];
    tag.items = new TagItems();
    m_scene->addItem(tag.items);
    tag.lastHeardMs = m_nowMs;
    tag.label = label;
    tag.history = QVector<QGraphicsEllipseItem *>(m_historyLength, nullptr);

    m_tagHue += kHueStep;
    if (m_tagHue >= 1)
        m_tagHue -= 1;
    tag.hue = m_tagHue;
    tag.saturation = 0.55;
    tag.value = 0.98;
    tag.showR95 = false;
    tag.labelShown = !label.isEmpty();

    QFont font;
    font.setPointSize(20);
    font.setWeight(50);
    tag.labelItem = new QGraphicsSimpleTextItem(label);
    tag.labelItem->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    tag.labelItem->setZValue(1);
    tag.labelItem->setOpacity(0);
    tag.labelItem->setFont(font);
    tag.labelItem->setPen(QPen(QBrush(QColor(0, 0, 255)), 0.04, Qt::SolidLine));
    tag.labelItem->setParentItem(tag.items);
    return tag;
}

// Every report of a tag passes here: it finds the record and notes that the
// tag has been heard.
TagRecord &GraphicsWidget::findOrAddTag(quint64 tagId, bool *isNew)
{
    const auto it = m_tags.find(tagId);
    if (isNew)
        *isNew = (it == m_tags.end());
    TagRecord &tag = it == m_tags.end() ? addNewTag(tagId) : it->second;
    tag.lastHeardMs = m_nowMs;
    if (tag.stale)
        setTagStale(tagId, tag, false, 0);
    return tag;
}

// --- tags not heard for a while ---------------------------------------------

QString GraphicsWidget::lastHeardText(qint64 ageMs)
{
    const qint64 seconds = ageMs / 1000;
    if (seconds < 60)
        return tr("Not heard for %1 s").arg(seconds);
    if (seconds < 3600)
        return tr("Not heard for %1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return tr("Not heard for %1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60);
}

void GraphicsWidget::followInputClock(const InputTime &now)
{
    m_nowMs = now.unixUs / 1000;
    checkStaleTags();
}

void GraphicsWidget::checkStaleTags()
{
    for (auto &entry : m_tags) {
        TagRecord &tag = entry.second;
        const qint64 age = m_nowMs - tag.lastHeardMs;
        if (age > kStaleAfterMs)
            setTagStale(entry.first, tag, true, age);
    }
}

QList<quint64> GraphicsWidget::staleTags() const
{
    QList<quint64> stale;
    for (const auto &entry : m_tags) {
        if (entry.second.stale)
            stale << entry.first;
    }
    return stale;
}

void GraphicsWidget::setForgetAfterMinutes(int minutes)
{
    minutes = qMax(0, minutes);
    if (minutes == m_forgetAfterMinutes)
        return;
    m_forgetAfterMinutes = minutes;
    emit forgetAfterChanged(minutes);
}

void GraphicsWidget::removeTag(quint64 tagId)
{
    const auto it = m_tags.find(tagId);
    if (it != m_tags.end()) {
        dropTagItems(it->second);
        m_tags.erase(it);
    }
    m_tagModel->removeTag(tagId);
    // The rows below the removed one moved up.
    for (auto &entry : m_tags)
        entry.second.row = m_tagModel->rowOf(entry.first);
    m_removeStaleTags->setEnabled(!staleTags().isEmpty());
}

// A stale tag is drawn faded and its row greyed, with the time since its
// last report in the row's tooltip; a report makes it live again.
void GraphicsWidget::setTagStale(quint64 tagId, TagRecord &tag, bool stale, qint64 ageMs)
{
    const int seconds = stale ? int(qMin<qint64>(ageMs / 1000, INT_MAX)) : -1;
    if (tag.stale == stale && tag.staleSecondsShown == seconds)
        return;
    if (tag.stale != stale) {
        tag.stale = stale;
        tag.items->setOpacity(stale ? kStaleOpacity : 1.0);
        qCDebug(lcDisplayTags).noquote() << (stale ? "Tag faded, not heard for" : "Tag heard again")
                                         << (stale ? QString::number(ageMs) + " ms" : QString());
        m_removeStaleTags->setEnabled(stale || !staleTags().isEmpty());
    }
    tag.staleSecondsShown = seconds;

    if (m_tagModel->rowOf(tagId) < 0)
        return;
    m_tagModel->setQuiet(tagId, stale, staleRowColour(), stale ? lastHeardText(ageMs) : QString());
}

QColor GraphicsWidget::staleRowColour() const
{
    return m_ui.tagTable->palette().color(QPalette::Disabled, QPalette::Text);
}

// Creates the trail disc of the slot the tag writes next. Every disc of a
// trail shares the fill of slot 0, which is the tag's colour darkened.
void GraphicsWidget::createTrailDisc(quint64 tagId, TagRecord &tag)
{
    const qreal size = m_tagSize;
    auto *disc = new QGraphicsEllipseItem(-size / 2, -size / 2, size, size);
    disc->setPen(Qt::NoPen);
    disc->setToolTip(tagIdString(tagId));
    // A disc only moves and fades: kept as a pixmap in device pixels, it is
    // drawn by copying that pixmap instead of filling its outline anew in
    // every repaint (moving and fading keep the pixmap; zooming renews it).
    disc->setCacheMode(QGraphicsItem::DeviceCoordinateCache);

    if (tag.historyIndex > 0 && tag.history.at(0)) {
        disc->setBrush(tag.history.at(0)->brush());
    } else {
        const QColor dark = baseColour(tag).darker(200);
        disc->setBrush(dark);
        tag.labelItem->setBrush(dark);
        tag.labelItem->setPen(QPen(QBrush(dark), 0.04, Qt::SolidLine));
    }
    disc->setParentItem(tag.items);
    tag.history[tag.historyIndex] = disc;
}

// The engine's story of one report, told to the scene in the order its
// parts are made: the range step's eight slots (a slot without a range
// keeps the tag's last one), the solver's fix, the statistics of the history
// before this position, and the position shown.
void GraphicsWidget::applyTagUpdate(const TagUpdate &update)
{
    // The input's clock moves on with each report as with each tick.
    m_nowMs = update.time.unixUs / 1000;
    // A report without a received power shows none (800 dBm stands for that
    // in the table's writer).
    const double power = std::isnan(update.power) ? 800.0 : update.power;
    for (int slot = 0; slot < TagUpdate::kSlots; ++slot) {
        const double range = update.ranges[slot];
        if (range >= 0)
            showRange(update.tagId, quint64(slot), range, power);
        else
            showRange(update.tagId, quint64(slot), -1.0, -1.0);
    }
    if (update.fix.valid)
        showFix(update.tagId, update.fix);
    if (update.hasStats)
        showStats(update.tagId, update.statsCentre.x, update.statsCentre.y, update.r95);
    if (update.hasPosition)
        showPosition(update.tagId, update.position.x, update.position.y, update.position.z);
}

void GraphicsWidget::showPosition(quint64 tagId, double x, double y, double z)
{
    if (m_busy || m_geoFencing)
        return;
    m_busy = true;

    bool isNew = false;
    TagRecord &tag = findOrAddTag(tagId, &isNew);

    if (!tag.history.at(tag.historyIndex))
        createTrailDisc(tagId, tag);
    if (isNew) {
        const int row = m_tagModel->rowOf(tagId);
        tag.row = row >= 0 ? row : addTagRow(tagId, tag, tag.labelShown, tag.showR95);
    }

    if (tag.row >= 0)
        m_tagModel->setPosition(tagId, x, y, z);

    QGraphicsEllipseItem *disc = tag.history.at(tag.historyIndex);
    disc->setPos(x, y);
    if (m_showHistory) {
        fadeHistory(tag, tag.historyIndex);
        tag.historyIndex = (tag.historyIndex + 1) % tag.history.size();
    } else {
        // A single disc follows the tag.
        disc->setOpacity(1);
    }
    tag.labelItem->setPos(x + kLabelOffset, y + kLabelOffset);
    placeAccuracyCircle(tag, x, y);

    m_busy = false;
}

void GraphicsWidget::showFix(quint64 tagId, const PositionFix &fix)
{
    if (!fix.valid)
        return;
    const auto it = m_tags.find(tagId);
    if (it == m_tags.end())
        return; // the record comes with the tag's first position
    TagRecord &tag = it->second;
    tag.accuracy = fix.accuracy;
    if (tag.row >= 0)
        m_tagModel->setAccuracy(tagId, fix.accuracy);
}

void GraphicsWidget::placeAccuracyCircle(TagRecord &tag, double x, double y)
{
    if (!std::isfinite(tag.accuracy) || tag.accuracy <= 0.0) {
        if (tag.accuracyCircle)
            tag.accuracyCircle->setVisible(false);
        return;
    }
    if (!tag.accuracyCircle) {
        tag.accuracyCircle = new QGraphicsEllipseItem();
        tag.accuracyCircle->setBrush(Qt::NoBrush);
        QPen pen(QColor::fromHsvF(tag.hue, 0.9, 0.6));
        pen.setCosmetic(true); // one device pixel at every zoom: a thin circle
        pen.setWidth(1);
        tag.accuracyCircle->setPen(pen);
        // Under the tag's item group, so it fades with the rest of the tag.
        tag.accuracyCircle->setParentItem(tag.items);
    }
    const double r = tag.accuracy;
    tag.accuracyCircle->setRect(-r, -r, 2 * r, 2 * r);
    tag.accuracyCircle->setPos(x, y);
    tag.accuracyCircle->setVisible(tag.showAccuracy);
}

// Newest disc opaque, each older one 1/N more transparent; the first unused
// slot ends a trail that has not wrapped yet.
void GraphicsWidget::fadeHistory(TagRecord &tag, int newestSlot)
{
    const int length = tag.history.size();
    for (int i = 0; i < length; ++i) {
        QGraphicsEllipseItem *disc = tag.history.at(i);
        if (!disc)
            break;
        int age = newestSlot - i;
        if (age < 0)
            age += length;
        disc->setOpacity(1.0 - double(age) / length);
    }
}

void GraphicsWidget::showStats(quint64 tagId, double x, double y, double r95)
{
    if (m_busy)
        return;
    m_busy = true;
    TagRecord &tag = findOrAddTag(tagId);

    // One circle per tag, reshaped by every report.
    if (!tag.r95Circle) {
        tag.r95Circle = new DashedCircleItem();
        tag.r95Circle->setBrush(Qt::NoBrush);
        tag.r95Circle->setParentItem(tag.items);
    }
    tag.r95Circle->setRect(-r95, -r95, 2 * r95, 2 * r95);
    // Geo-fencing draws rings only.
    tag.r95Circle->setVisible(!m_geoFencing);
    if (tag.showR95) {
        const QColor colour = 2 * r95 <= 1 ? QColor(0, 128, 0) : QColor(128, 0, 0);
        tag.r95Circle->setPen(QPen(QBrush(colour), 0.04, Qt::DashDotDotLine));
        tag.r95Circle->setOpacity(0.5);
    } else {
        tag.r95Circle->setPen(Qt::NoPen);
        tag.r95Circle->setOpacity(1);
    }

    if (tag.row >= 0)
        m_tagModel->setR95(tagId, r95);

    tag.r95Circle->setPos(x, y);
    m_busy = false;
}

void GraphicsWidget::showRange(quint64 tagId, quint64 aId, double range, double rx_power)
{
    if (m_busy)
        return;
    m_busy = true;
    TagRecord &tag = findOrAddTag(tagId);

    // Each tag keeps its own ranges: a missing range (negative) keeps the
    // last valid one.
    if (aId < kRangeCircles && range >= 0)
        tag.latestRanges[aId] = range;

    if (!m_geoFencing) {
        if (tag.rangeCirclesShown) {
            // Circle i follows the range to anchor i as it arrives.
            if (aId < kRangeCircles)
                updateRangeCircle(tag, int(aId));
        } else {
            for (QGraphicsEllipseItem *&circle : tag.rangeCircles)
                drop(circle);
        }
    } else if (aId == 0 && range >= 0) {
        // Ranges to other anchors and missing ranges leave the ring alone.
        drawGeoFenceRing(tagId, tag, range);
    }

    if (tag.row < 0)
        addTagRow(tagId, tag, false, false);
    else if (aId < kRangeCircles)
        m_tagModel->setRange(tagId, int(aId), range, rx_power);
    m_busy = false;
}

// Circle i: centred on anchor i as its table row places it, radius 0.95 of
// this tag's latest valid range to anchor i, while anchor i's row is ticked.
// Before the tag's first valid range to the anchor there is no circle.
void GraphicsWidget::updateRangeCircle(TagRecord &tag, int i)
{
    QGraphicsEllipseItem *&circle = tag.rangeCircles[i];
    if (!anchorRowShown(i)) {
        drop(circle);
        return;
    }
    const double range = tag.latestRanges[i];
    if (!(range >= 0))
        return;
    const double centreX = m_anchorModel->text(i, AnchorTableModel::XColumn).toDouble();
    const double centreY = m_anchorModel->text(i, AnchorTableModel::YColumn).toDouble();
    const double radius = 0.95 * range;
    if (!circle) {
        circle = new DashedCircleItem();
        circle->setBrush(Qt::NoBrush);
        circle->setOpacity(0.7);
        circle->setParentItem(tag.items);
    }
    circle->setRect(centreX - radius, centreY - radius, 2 * radius, 2 * radius);
    circle->setPen(QPen(QBrush(baseColour(tag)), 0.03, Qt::DashDotDotLine));
    circle->setPos(0, 0);
}

void GraphicsWidget::dropTrail(TagRecord &tag)
{
    for (QGraphicsEllipseItem *&disc : tag.history)
        drop(disc);
    tag.historyIndex = 0;
}

void GraphicsWidget::dropTagItems(TagRecord &tag)
{
    drop(tag.r95Circle);
    drop(tag.accuracyCircle);
    drop(tag.geoFenceRing);
    for (QGraphicsEllipseItem *&circle : tag.rangeCircles)
        drop(circle);
    drop(tag.labelItem);
    dropTrail(tag);
    drop(tag.items);
}

void GraphicsWidget::clearTags()
{
    // The tags with a row in the table: every tag the reports made.
    for (int row = 0; row < m_tagModel->rowCount(); ++row) {
        quint64 id = 0;
        m_tagModel->tagAt(row, &id);
        const auto it = m_tags.find(id);
        if (it == m_tags.end())
            continue;
        dropTagItems(it->second);
        m_tags.erase(it);
    }
    m_tagModel->clear();
    m_removeStaleTags->setEnabled(false);
}

void GraphicsWidget::setShowTagHistory(bool on)
{
    m_busy = true;
    if (on != m_showHistory) {
        if (!on) {
            for (auto &entry : m_tags)
                dropTrail(entry.second);
        }
        m_showHistory = on;
        m_savedShowHistory = on;
    }
    m_busy = false;
}

void GraphicsWidget::tagHistoryNumber(int value)
{
    if (value < 1) {
        qCWarning(lcDisplay) << "Tag history length" << value
                             << "ignored: a trail needs at least one disc";
        return;
    }
    const bool wasShowingHistory = m_showHistory;
    m_busy = true;
    setShowTagHistory(false);
    for (auto &entry : m_tags) {
        // With trails off a single disc may still follow the tag.
        dropTrail(entry.second);
        entry.second.history = QVector<QGraphicsEllipseItem *>(value, nullptr);
    }
    m_historyLength = value;
    m_showHistory = wasShowingHistory;
    m_busy = false;
}
