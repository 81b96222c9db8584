// The tag side of the scene: records, trails, labels, R95 and range circles.

#include <QBrush>
#include <QDebug>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QTableWidget>

#include "display/dashed_circle_item.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"
#include "location/rtls_client.h"

namespace {
constexpr double kHueStep = 0.568034;
constexpr qreal kLabelOffset = 0.15;

QColor baseColour(const TagRecord &tag)
{
    return QColor::fromHsvF(tag.hue, tag.saturation, tag.value, 1.0);
}
}

TagRecord &GraphicsWidget::addNewTag(quint64 tagId)
{
    const QString label = QStringLiteral("Tag %1").arg(qint32(quint32(tagId)));
    qDebug().noquote() << QStringLiteral("Add new Tag: 0x%1 %2").arg(QString::number(tagId, 16)).arg(tagId);

    TagRecord &tag = m_tags[tagId];
    tag.label = label;
    tag.history = QVector<QGraphicsEllipseItem *>(m_historyLength, nullptr);

    double hue = tagHue() + kHueStep;
    if (hue >= 1)
        hue -= 1;
    setTagHue(hue);
    tag.hue = hue;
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
    m_scene->addItem(tag.labelItem);
    return tag;
}

TagRecord &GraphicsWidget::findOrAddTag(quint64 tagId, bool *isNew)
{
    const auto it = m_tags.find(tagId);
    if (isNew)
        *isNew = (it == m_tags.end());
    return it == m_tags.end() ? addNewTag(tagId) : it->second;
}

// Creates the trail disc of the slot the tag writes next. Every disc of a
// trail shares the fill of slot 0, which is the tag's colour darkened.
void GraphicsWidget::createTrailDisc(quint64 tagId, TagRecord &tag)
{
    const qreal size = tagSize();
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
        qDebug() << "12345:::" << tag.hue << tag.saturation << tag.value << dark;
    }
    m_scene->addItem(disc);
    tag.history[tag.historyIndex] = disc;
}

void GraphicsWidget::tagPos(quint64 tagId, double x, double y, double z)
{
    if (m_busy || m_geoFencing)
        return;
    m_busy = true;

    bool isNew = false;
    TagRecord &tag = findOrAddTag(tagId, &isNew);

    if (!tag.history.at(tag.historyIndex))
        createTrailDisc(tagId, tag);
    if (isNew) {
        const QString idText = tagIdString(tagId);
        int row = findTagRow(idText);
        if (row < 0) {
            row = m_ui.tagTable->rowCount();
            insertTag(row, idText, tag.showR95, tag.labelShown, tag.label);
        }
        tag.row = row;
    }

    if (tag.row >= 0) {
        m_tableUpdating = true;
        writeTagPosition(tag.row, x, y, z);
    }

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

    m_tableUpdating = false;
    m_busy = false;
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

void GraphicsWidget::tagStats(quint64 tagId, double x, double y, double z, double r95)
{
    Q_UNUSED(z)
    if (m_busy)
        return;
    m_busy = true;
    TagRecord &tag = findOrAddTag(tagId);

    // One circle per tag, reshaped by every report.
    if (!tag.r95Circle) {
        tag.r95Circle = new DashedCircleItem();
        tag.r95Circle->setBrush(Qt::NoBrush);
        m_scene->addItem(tag.r95Circle);
    }
    tag.r95Circle->setRect(-r95, -r95, 2 * r95, 2 * r95);
    if (tag.showR95) {
        const QColor colour = 2 * r95 <= 1 ? QColor(0, 128, 0) : QColor(128, 0, 0);
        tag.r95Circle->setPen(QPen(QBrush(colour), 0.04, Qt::DashDotDotLine));
        tag.r95Circle->setOpacity(0.5);
    } else {
        tag.r95Circle->setPen(Qt::NoPen);
        tag.r95Circle->setOpacity(1);
    }

    if (tag.row >= 0)
        writeTagR95(tag.row, r95);

    tag.r95Circle->setPos(x, y);
    m_busy = false;
}

void GraphicsWidget::tagRange(quint64 tagId, quint64 aId, double range, double rx_power)
{
    if (m_busy)
        return;
    m_busy = true;
    TagRecord &tag = findOrAddTag(tagId);

    if (!m_geoFencing) {
        if (tag.rangeCirclesShown) {
            // Redrawn once per report, when its anchor-0 range arrives.
            if (aId == 0)
                updateRangeCircles(tag);
        } else {
            for (QGraphicsEllipseItem *&circle : tag.rangeCircles)
                drop(circle);
        }
    } else if (aId == 0 && range >= 0) {
        // Ranges to other anchors and missing ranges leave the ring alone.
        drawGeoFenceRing(tagId, tag, range);
    }

    if (tag.row < 0) {
        const int row = m_ui.tagTable->rowCount();
        insertTag(row, tagIdString(tagId), false, false, tag.label);
        tag.row = row;
    } else if (aId < kRangeCircles) {
        writeTagRange(tag.row, aId, range, rx_power);
    }
    m_busy = false;
}

// Circle i: centred on anchor i as its table row places it, radius 0.95 of
// the latest range to anchor i, for every anchor whose row is ticked.
void GraphicsWidget::updateRangeCircles(TagRecord &tag)
{
    const QColor colour = baseColour(tag);
    for (int i = 0; i < kRangeCircles; ++i) {
        QGraphicsEllipseItem *&circle = tag.rangeCircles[i];
        if (!anchorRowShown(i) || !(latestRanges[i] >= 0)) {
            drop(circle);
            continue;
        }
        const double centreX = m_ui.anchorTable->item(i, 1)->text().toDouble();
        const double centreY = m_ui.anchorTable->item(i, 2)->text().toDouble();
        const double radius = 0.95 * latestRanges[i];
        if (!circle) {
            circle = new DashedCircleItem();
            circle->setBrush(Qt::NoBrush);
            circle->setOpacity(0.7);
            m_scene->addItem(circle);
        }
        circle->setRect(centreX - radius, centreY - radius, 2 * radius, 2 * radius);
        circle->setPen(QPen(QBrush(colour), 0.03, Qt::DashDotDotLine));
        circle->setPos(0, 0);
    }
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
    drop(tag.geoFenceRing);
    for (QGraphicsEllipseItem *&circle : tag.rangeCircles)
        drop(circle);
    drop(tag.labelItem);
    dropTrail(tag);
}

void GraphicsWidget::clearTags()
{
    QTableWidget *table = m_ui.tagTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *idCell = table->item(row, 15);
        bool ok = false;
        const quint64 id = idCell ? idCell->text().toULongLong(&ok, 16) : 0;
        const auto it = ok ? m_tags.find(id) : m_tags.end();
        if (it == m_tags.end())
            continue;
        dropTagItems(it->second);
        m_tags.erase(it);
    }
    table->setRowCount(0);
    table->clearContents();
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
        qWarning() << "Tag history length" << value << "ignored: a trail needs at least one disc";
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
