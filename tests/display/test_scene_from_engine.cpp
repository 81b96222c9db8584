// The station's scene fed the way a device feeds it: report lines go into the
// location engine, and the engine's signals draw the tags. Covers each tag's
// own range circles, the labels kept in the tag configuration file, tags
// that have gone quiet, and tags forgotten after the time the panel sets or
// at the user's request.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>
#include <cmath>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"
#include "display/tag_table_model.h"
#include <QAction>
#include <QSpinBox>
#include "location/input_report_lines.h"
#include "location/location_engine.h"
#include "scene_table_input.h"
#include "support/station_test_main.h"

namespace {
using testlines::report;

constexpr int kLabelColumn = 0;
constexpr int kRangeCircleColumn = 4;
constexpr int kFirstRangeColumn = 6;

// Four anchors on a 10 m square, 2 m above the tags.
const QPointF kAnchors[4] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
constexpr double kAnchorHeight = 2.0;

GraphicsWidget *scene()
{
    return RTLSDisplayApplication::instance()->graphicsWidget();
}

template<typename Widget>
Widget *panelChild(const char *name)
{
    return RTLSDisplayApplication::instance()->mainWindow()->findChild<Widget *>(
        QLatin1String(name));
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

// Range in millimetres, as the device reports it, from a tag at `at` to
// anchor i.
quint32 rangeMm(QPointF at, int anchor)
{
    const double planar = QLineF(at, kAnchors[anchor]).length();
    return quint32(std::lround(1000 * std::hypot(planar, kAnchorHeight)));
}

// One report of the tag standing at `at`. The mask says which of the four
// ranges the device measured; a missing one is sent as 0.
void feed(int tagId, QPointF at, int sequence, int mask = 0x0f)
{
    QVector<quint32> ranges(8, 0);
    for (int anchor = 0; anchor < 4; ++anchor)
        ranges[anchor] = (mask & (1 << anchor)) ? rangeMm(at, anchor) : 0;
    testlines::Report lineReport = report().tag(tagId).seq(sequence);
    lineReport.ranges = ranges;
    const QByteArray line = lineReport.line();
    RTLSDisplayApplication::instance()->client()->feedBytes(line.constData(), line.size());
}

// The same report, read at `time` on the input's clock.
void feedAt(int tagId, QPointF at, int sequence, qint64 unixMs)
{
    testlines::Report lineReport = report().tag(tagId).seq(sequence);
    QVector<quint32> ranges(8, 0);
    for (int anchor = 0; anchor < 4; ++anchor)
        ranges[anchor] = rangeMm(at, anchor);
    lineReport.ranges = ranges;
    const QByteArray line = lineReport.line();
    InputTime time;
    time.unixUs = unixMs * 1000;
    RTLSDisplayApplication::instance()->client()->feedBytes(line.constData(), line.size(), time);
}

// Whether the tag is gone from the scene, the tag table and the engine.
bool forgotten(quint64 tagId)
{
    return !scene()->tagRecord(tagId) && scene()->tagTableModel()->rowOf(tagId) < 0
        && !RTLSDisplayApplication::instance()->client()->tagById(tagId);
}

// The tag's range circle to anchor i is centred on the anchor with radius
// 0.95 x the range from `at`.
void verifyCircle(quint64 tagId, int anchor, QPointF at)
{
    const TagRecord *tag = scene()->tagRecord(tagId);
    QVERIFY(tag);
    const QGraphicsEllipseItem *circle = tag->rangeCircles[anchor];
    QVERIFY2(circle && circle->scene(),
             qPrintable(QString("tag %1 has no circle to anchor %2").arg(tagId).arg(anchor)));
    const QRectF drawn = circle->mapRectToScene(circle->rect());
    const double radius = 0.95 * rangeMm(at, anchor) / 1000.0;
    QVERIFY2(QLineF(drawn.center(), kAnchors[anchor]).length() < 1e-9,
             qPrintable(QString("tag %1, anchor %2: centre %3, %4")
                            .arg(tagId)
                            .arg(anchor)
                            .arg(drawn.center().x())
                            .arg(drawn.center().y())));
    QVERIFY2(std::abs(drawn.width() / 2 - radius) < 1e-9,
             qPrintable(QString("tag %1, anchor %2: radius %3, expected %4")
                            .arg(tagId)
                            .arg(anchor)
                            .arg(drawn.width() / 2)
                            .arg(radius)));
}

QString labelCell(quint64 tagId)
{
    const TagRecord *tag = scene()->tagRecord(tagId);
    if (!tag || tag->row < 0)
        return QStringLiteral("<no row>");
    return cellText(scene()->tagTable(), tag->row, kLabelColumn);
}

QString labelInScene(quint64 tagId)
{
    const TagRecord *tag = scene()->tagRecord(tagId);
    return tag && tag->labelItem ? tag->labelItem->text() : QStringLiteral("<no label>");
}

// Whether the tag is drawn faded: each of its trail discs shows fainter
// than its own opacity says.
bool drawnFaded(quint64 tagId)
{
    const TagRecord *tag = scene()->tagRecord(tagId);
    bool anyDisc = false;
    for (const QGraphicsEllipseItem *disc : tag->history) {
        if (!disc)
            continue;
        anyDisc = true;
        if (!(disc->effectiveOpacity() < 0.5 * disc->opacity()))
            return false;
    }
    return anyDisc;
}

bool drawnAtFullStrength(quint64 tagId)
{
    const TagRecord *tag = scene()->tagRecord(tagId);
    for (const QGraphicsEllipseItem *disc : tag->history)
        if (disc && !qFuzzyCompare(disc->effectiveOpacity(), disc->opacity()))
            return false;
    return true;
}
} // namespace

class TestSceneFromEngine : public QObject
{
    Q_OBJECT
private slots:
    // The user places the anchors in the anchor table, which tells the
    // engine, and ticks them to show them.
    void initTestCase()
    {
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTableView *anchors = scene()->anchorTable();
        QVERIFY(anchors->isVisible() && scene()->tagTable()->isVisible());
        for (int anchor = 0; anchor < 4; ++anchor) {
            typeIntoCell(anchors, anchor, 1, QString::number(kAnchors[anchor].x()));
            typeIntoCell(anchors, anchor, 2, QString::number(kAnchors[anchor].y()));
            typeIntoCell(anchors, anchor, 3, QString::number(kAnchorHeight));
        }
        const LocationEngine *engine = RTLSDisplayApplication::instance()->client();
        for (int anchor = 0; anchor < 4; ++anchor) {
            QCOMPARE(engine->anchor(anchor).x, kAnchors[anchor].x());
            QCOMPARE(engine->anchor(anchor).y, kAnchors[anchor].y());
            QCOMPARE(engine->anchor(anchor).z, kAnchorHeight);
        }
        for (int anchor = 0; anchor < 4; ++anchor) {
            if (cellCheck(anchors, anchor, 0) != Qt::Checked)
                clickCheckBox(anchors, anchor, 0);
            QCOMPARE(cellCheck(anchors, anchor, 0), Qt::Checked);
        }
    }

    // Two tags far apart report in turn: each tag's circles are centred on
    // the anchors with 0.95 x that tag's own ranges, never the other's.
    void eachTagsCirclesUseItsOwnRanges()
    {
        const int tagA = 21;
        const int tagB = 22;
        const QPointF placeA(2, 3);
        const QPointF placeB(8, 7.5);
        int sequence = 0;
        feed(tagA, placeA, sequence);
        feed(tagB, placeB, sequence++);
        feed(tagA, placeA, sequence);
        feed(tagB, placeB, sequence++);
        clickCheckBox(scene()->tagTable(), scene()->tagRecord(tagA)->row, kRangeCircleColumn);
        clickCheckBox(scene()->tagTable(), scene()->tagRecord(tagB)->row, kRangeCircleColumn);
        QVERIFY(scene()->tagRecord(tagA)->rangeCirclesShown
                && scene()->tagRecord(tagB)->rangeCirclesShown);

        for (int round = 0; round < 3; ++round) {
            feed(tagA, placeA, sequence);
            for (int anchor = 0; anchor < 4; ++anchor)
                verifyCircle(tagA, anchor, placeA);
            feed(tagB, placeB, sequence++);
            for (int anchor = 0; anchor < 4; ++anchor) {
                verifyCircle(tagB, anchor, placeB);
                verifyCircle(tagA, anchor, placeA);
            }
        }

        // Tag A moves, but its report has no valid range to anchor 1: that
        // circle keeps the last valid range, the others follow the move.
        const QPointF movedA(5, 5.5);
        feed(tagA, movedA, sequence, 0x0d);
        verifyCircle(tagA, 0, movedA);
        verifyCircle(tagA, 1, placeA);
        verifyCircle(tagA, 2, movedA);
        verifyCircle(tagA, 3, movedA);
        QCOMPARE(
            cellText(scene()->tagTable(), scene()->tagRecord(tagA)->row, kFirstRangeColumn + 1),
            QStringLiteral(" - "));
        feed(tagB, placeB, sequence++, 0x0e);
        for (int anchor = 0; anchor < 4; ++anchor)
            verifyCircle(tagB, anchor, placeB);
        verifyCircle(tagA, 1, placeA);

        // Unticking an anchor removes its circle at the tag's next range.
        clickCheckBox(scene()->anchorTable(), 2, 0);
        feed(tagA, movedA, sequence++);
        QVERIFY(!scene()->tagRecord(tagA)->rangeCircles[2]);
        verifyCircle(tagA, 1, movedA);
        clickCheckBox(scene()->anchorTable(), 2, 0);
    }

    // Labels the user gave tags, read from the tag configuration file, come
    // back with every new record of the tag: at the first report and after
    // geo-fencing and back. A blank label gives "Tag N".
    void savedLabelsComeBack()
    {
        QVERIFY(writeFile(QStringLiteral("VELAtag_config.xml"),
                          "<config>\n"
                          " <tag_cfg size=\"0.3\" history=\"20\"/>\n"
                          " <tag ID=\"1f\" label=\"Forklift\"/>\n"
                          " <tag ID=\"20\" label=\"  \"/>\n"
                          "</config>\n"));
        scene()->loadConfigFile(QStringLiteral("./VELAtag_config.xml"));

        const int forklift = 0x1f;
        const int plain = 0x20;
        const int renamed = 0x21;
        int sequence = 0;
        for (int round = 0; round < 2; ++round) {
            for (int tagId : {forklift, plain, renamed})
                feed(tagId, QPointF(1 + tagId % 4, 2), sequence);
            ++sequence;
        }
        QCOMPARE(labelCell(forklift), QStringLiteral("Forklift"));
        QCOMPARE(labelInScene(forklift), QStringLiteral("Forklift"));
        QCOMPARE(labelCell(plain), QStringLiteral("Tag 32"));
        QCOMPARE(labelInScene(plain), QStringLiteral("Tag 32"));
        QCOMPARE(labelCell(renamed), QStringLiteral("Tag 33"));

        typeIntoCell(scene()->tagTable(), scene()->tagRecord(renamed)->row, kLabelColumn,
                     QStringLiteral("Cart"));
        QCOMPARE(labelInScene(renamed), QStringLiteral("Cart"));

        auto *geoFencing = panelChild<QCheckBox>("showGeoFencingMode");
        auto *navigation = panelChild<QCheckBox>("showNavigationMode");
        QVERIFY(geoFencing && navigation);
        QTest::mouseClick(geoFencing, Qt::LeftButton);
        QVERIFY(scene()->geoFencing());
        // The tags stay through the switch, with their labels.
        QVERIFY(scene()->tagRecord(forklift));
        for (int tagId : {forklift, plain, renamed})
            feed(tagId, QPointF(1 + tagId % 4, 2), sequence);
        ++sequence;
        QCOMPARE(labelCell(forklift), QStringLiteral("Forklift"));
        QCOMPARE(labelCell(plain), QStringLiteral("Tag 32"));
        QCOMPARE(labelCell(renamed), QStringLiteral("Cart"));
        QCOMPARE(labelInScene(renamed), QStringLiteral("Cart"));

        QTest::mouseClick(navigation, Qt::LeftButton);
        QVERIFY(!scene()->geoFencing());
        for (int round = 0; round < 2; ++round) {
            for (int tagId : {forklift, plain, renamed})
                feed(tagId, QPointF(1 + tagId % 4, 2), sequence);
            ++sequence;
        }
        QCOMPARE(labelCell(forklift), QStringLiteral("Forklift"));
        QCOMPARE(labelInScene(forklift), QStringLiteral("Forklift"));
        QCOMPARE(labelCell(plain), QStringLiteral("Tag 32"));
        QCOMPARE(labelCell(renamed), QStringLiteral("Cart"));
        QCOMPARE(labelInScene(renamed), QStringLiteral("Cart"));
    }

    // A tag not heard for more than two seconds is drawn faded and its row
    // greyed, with its last-seen age in the row's tooltip; its next report
    // makes it live again. Greying is not a label edit.
    void quietTagFadesAndComesBack()
    {
        const int quiet = 41;
        const int talking = 42;
        int sequence = 0;
        for (; sequence < 3; ++sequence) {
            feed(quiet, QPointF(3, 3), sequence);
            feed(talking, QPointF(6, 6), sequence);
        }
        QElapsedTimer sinceLastReport;
        sinceLastReport.start();
        QTableView *table = scene()->tagTable();
        const int row = scene()->tagRecord(quiet)->row;
        QVERIFY(row >= 0);
        QVERIFY(drawnAtFullStrength(quiet));
        QCOMPARE(cellIndex(table, row, kLabelColumn).data(Qt::ToolTipRole).toString(), QString());
        const QVariant liveForeground = cellIndex(table, row, 1).data(Qt::ForegroundRole);

        QTRY_VERIFY_WITH_TIMEOUT(drawnFaded(quiet), 20000);
        QVERIFY2(sinceLastReport.elapsed() > GraphicsWidget::kStaleAfterMs,
                 qPrintable(QString("faded after %1 ms").arg(sinceLastReport.elapsed())));
        const QColor grey = table->palette().color(QPalette::Disabled, QPalette::Text);
        // The tooltip names the whole seconds since the last report: at
        // least 2, at most what has passed.
        const auto ageShown = [table, row] {
            const QRegularExpressionMatch match
                = QRegularExpression(QStringLiteral("^Not heard for (\\d+) s$"))
                      .match(cellIndex(table, row, 0).data(Qt::ToolTipRole).toString());
            return match.hasMatch() ? match.captured(1).toLongLong() : -1;
        };
        const qint64 firstAge = ageShown();
        QVERIFY2(firstAge >= 2 && firstAge <= (sinceLastReport.elapsed() + 50) / 1000,
                 qPrintable(cellIndex(table, row, 0).data(Qt::ToolTipRole).toString()));
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            const QModelIndex cell = cellIndex(table, row, column);
            QCOMPARE(cell.data(Qt::ForegroundRole).value<QBrush>().color(), grey);
            QCOMPARE(cell.data(Qt::ToolTipRole).toString(),
                     cellIndex(table, row, 0).data(Qt::ToolTipRole).toString());
        }
        // The quiet tag's label was not edited by the greying.
        QVERIFY(!scene()->tagLabels().contains(quiet));
        QCOMPARE(cellText(table, row, kLabelColumn), QStringLiteral("Tag 41"));

        // The tooltip's age grows while the tag stays quiet.
        QTRY_VERIFY_WITH_TIMEOUT(ageShown() > firstAge, 20000);
        QVERIFY(ageShown() <= (sinceLastReport.elapsed() + 50) / 1000);
        QCOMPARE(cellIndex(table, row, kRangeCircleColumn).data(Qt::ToolTipRole).toString(),
                 cellIndex(table, row, 0).data(Qt::ToolTipRole).toString());

        // A report of the other tag wakes only that tag.
        feed(talking, QPointF(6, 6), sequence);
        QVERIFY(drawnAtFullStrength(talking));
        QVERIFY(drawnFaded(quiet));
        QVERIFY(
            cellIndex(table, scene()->tagRecord(talking)->row, 0).data(Qt::ToolTipRole).isNull());

        feed(quiet, QPointF(3, 3.5), sequence);
        QVERIFY(drawnAtFullStrength(quiet));
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            QCOMPARE(cellIndex(table, row, column).data(Qt::ForegroundRole), liveForeground);
            QCOMPARE(cellIndex(table, row, column).data(Qt::ToolTipRole).toString(), QString());
        }
    }

    // A tag not heard for the time set on the panel (on the input's clock)
    // is forgotten: gone from the engine, the scene and the tag table; the
    // rows below its row move up and stay the rows of their tags. "Never"
    // keeps every tag.
    void silentTagsAreForgotten_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<qint64>("silentMs");
        QTest::addColumn<bool>("forgets");
        QTest::newRow("10 min, silent just longer") << 10 << qint64(600000 + 1500) << true;
        QTest::newRow("10 min, silent not as long") << 10 << qint64(600000 - 1500) << false;
        QTest::newRow("3 min") << 3 << qint64(180000 + 1500) << true;
        QTest::newRow("never") << 0 << qint64(24 * 3600000) << false;
    }

    void silentTagsAreForgotten()
    {
        QFETCH(int, minutes);
        QFETCH(qint64, silentMs);
        QFETCH(bool, forgets);
        auto *setting = panelChild<QSpinBox>("forgetAfter_sb");
        QVERIFY(setting);
        QCOMPARE(setting->minimum(), 0);
        setting->setValue(minutes == 10 ? 11 : 10);
        setting->setValue(minutes);
        QCOMPARE(scene()->forgetAfterMinutes(), minutes);
        QCOMPARE(RTLSDisplayApplication::instance()->client()->forgetAfter(),
                 qint64(minutes) * 60000);

        const int gone = 71;
        const int talking = 72;
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        feedAt(gone, QPointF(2, 3), 0, start);
        feedAt(talking, QPointF(7, 7), 0, start);
        QVERIFY(scene()->tagRecord(gone) && scene()->tagRecord(talking));
        QVERIFY(scene()->tagTableModel()->rowOf(gone) < scene()->tagTableModel()->rowOf(talking));

        feedAt(talking, QPointF(7, 8), 1, start + silentMs);
        QCOMPARE(forgotten(gone), forgets);
        QVERIFY(!forgotten(talking));
        const int row = scene()->tagTableModel()->rowOf(talking);
        QCOMPARE(scene()->tagRecord(talking)->row, row);
        QCOMPARE(scene()->tagTableModel()->text(row, TagTableModel::IdColumn),
                 tagIdString(talking));
        // A forgotten tag heard again comes back as a new tag.
        feedAt(gone, QPointF(2, 3), 2, start + silentMs);
        QVERIFY(!forgotten(gone));
        scene()->clearTags();
        RTLSDisplayApplication::instance()->client()->restartTracking(
            RTLSDisplayApplication::instance()->client()->trackingStart());
    }

    // "Remove stale tags" in the tag table's context menu forgets the tags
    // drawn as not heard, and only those.
    void removeStaleTagsFromTheTable()
    {
        QAction *remove = scene()->removeStaleTagsAction();
        QVERIFY(scene()->tagTable()->actions().contains(remove));
        QCOMPARE(scene()->tagTable()->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(!remove->isEnabled());

        const int quiet = 81;
        const int talking = 82;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        feedAt(quiet, QPointF(2, 3), 0, now - 5000);
        feedAt(talking, QPointF(7, 7), 0, now);
        QTRY_COMPARE_WITH_TIMEOUT(scene()->staleTags(), QList<quint64>{quiet}, 20000);
        QVERIFY(remove->isEnabled());
        remove->trigger();
        QVERIFY(forgotten(quiet));
        QVERIFY(!forgotten(talking));
        QCOMPARE(scene()->tagRecord(talking)->row, scene()->tagTableModel()->rowOf(talking));
        QVERIFY(!remove->isEnabled());
    }

    void lastHeardText_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("just over two seconds") << qint64(2001) << "Not heard for 2 s";
        QTest::newRow("59.9 s") << qint64(59999) << "Not heard for 59 s";
        QTest::newRow("one minute") << qint64(60000) << "Not heard for 1 min 0 s";
        QTest::newRow("an hour and two minutes") << qint64(3725000) << "Not heard for 1 h 2 min";
    }

    void lastHeardText()
    {
        QFETCH(qint64, ageMs);
        QFETCH(QString, text);
        QCOMPARE(GraphicsWidget::lastHeardText(ageMs), text);
    }
};

VELA_STATION_TEST_MAIN(TestSceneFromEngine)
#include "test_scene_from_engine.moc"
