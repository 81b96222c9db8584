/*
 * Pins down the behaviour of ViewSettings: its start values, its property list, which signals a
 * setter emits and in what order, and the transform that places a floor plan image in the scene.
 * Setter tests apply an operation by name to a fresh object while a log turns the signals into
 * text, so the whole sequence is compared at once. Transform tests set image, scale, offset and
 * flips, then map sample pixels and compare the resulting points. The remaining tests cover
 * clearing the placement and asking for the floor plan picture, where silence matters as much as
 * the signals that are sent.
 */
#include <QMetaProperty>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QtTest>

#include <cmath>
#include <limits>

#include "config/view_settings.h"

namespace {

QString number(double value)
{
    // Gives NaN a fixed spelling, as the NaN test compares text; the values themselves would never
    // compare equal.
    return std::isnan(value) ? QStringLiteral("nan") : QString::number(value);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Writes every signal of a ViewSettings object, with its arguments, into
// one list in the order of emission.
class SignalLog
{
public:
    // The lambdas hold this log's address and the connections have no receiver object, so they
    // last as long as the settings do. Do not copy or move a log and expect the copy to record,
    // and let the settings emit nothing once the log is gone.
    explicit SignalLog(ViewSettings *s)
    {
        QObject::connect(s, &ViewSettings::gridWidthChanged,
                         [this](double v) { add("gridWidthChanged", number(v)); });
        QObject::connect(s, &ViewSettings::gridHeightChanged,
                         [this](double v) { add("gridHeightChanged", number(v)); });
        QObject::connect(s, &ViewSettings::floorplanFlipXChanged,
                         [this](bool v) { add("floorplanFlipXChanged", flag(v)); });
        QObject::connect(s, &ViewSettings::floorplanFlipYChanged,
                         [this](bool v) { add("floorplanFlipYChanged", flag(v)); });
        QObject::connect(s, &ViewSettings::floorplanXScaleChanged,
                         [this](double v) { add("floorplanXScaleChanged", number(v)); });
        QObject::connect(s, &ViewSettings::floorplanYScaleChanged,
                         [this](double v) { add("floorplanYScaleChanged", number(v)); });
        QObject::connect(s, &ViewSettings::floorplanXOffsetChanged,
                         [this](double v) { add("floorplanXOffsetChanged", number(v)); });
        QObject::connect(s, &ViewSettings::floorplanYOffsetChanged,
                         [this](double v) { add("floorplanYOffsetChanged", number(v)); });
        QObject::connect(s, &ViewSettings::showGridChanged,
                         [this](bool v) { add("showGridChanged", flag(v)); });
        QObject::connect(s, &ViewSettings::showOriginChanged,
                         [this](bool v) { add("showOriginChanged", flag(v)); });
        // This signal and floorplanChanged carry no value, so their entries end in empty brackets
        // and a listener has to ask the settings for the new state.
        QObject::connect(s, &ViewSettings::floorplanPixmapChanged,
                         [this] { add("floorplanPixmapChanged"); });
        QObject::connect(s, &ViewSettings::floorplanChanged, [this] { add("floorplanChanged"); });
        // The origin flag comes first and the grid flag second: hiding just the grid is logged as
        // showGO(true,false).
        QObject::connect(s, &ViewSettings::showGO,
                         [this](bool o, bool g) { add("showGO", flag(o) + "," + flag(g)); });
        QObject::connect(s, &ViewSettings::showSave, [this](bool v) { add("showSave", flag(v)); });
        QObject::connect(s, &ViewSettings::setFloorPlanPic, [this] { add("setFloorPlanPic"); });
    }

    // Tests compare the complete list, so an extra, missing or reordered signal fails them.
    QStringList entries;

private:
    // Builds an entry such as gridWidthChanged(2); with the default argument it becomes
    // floorplanChanged().
    void add(const char *name, const QString &args = QString())
    {
        entries << QString::fromLatin1(name) + "(" + args + ")";
    }
};

// The operations a writer can apply, by name (the name of the setter).
void apply(ViewSettings &s, const QString &setter, const QVariant &value)
{
    // The flip setters share their names with the getters and differ only by taking an argument. A
    // name that matches no branch records a test failure, but QFAIL returns from this function
    // alone, so the caller still runs on. A new setter needs a branch here before a data row can
    // name it.
    if (setter == "setGridWidth")
        s.setGridWidth(value.toDouble());
    else if (setter == "setGridHeight")
        s.setGridHeight(value.toDouble());
    else if (setter == "floorplanFlipX")
        s.floorplanFlipX(value.toBool());
    else if (setter == "floorplanFlipY")
        s.floorplanFlipY(value.toBool());
    else if (setter == "setFloorplanXScale")
        s.setFloorplanXScale(value.toDouble());
    else if (setter == "setFloorplanYScale")
        s.setFloorplanYScale(value.toDouble());
    else if (setter == "setFloorplanXOffset")
        s.setFloorplanXOffset(value.toDouble());
    else if (setter == "setFloorplanYOffset")
        s.setFloorplanYOffset(value.toDouble());
    else if (setter == "setFloorplanPixmap")
        s.setFloorplanPixmap(value.value<QPixmap>());
    else if (setter == "setShowGrid")
        s.setShowGrid(value.toBool());
    else if (setter == "setShowOrigin")
        s.setShowOrigin(value.toBool());
    else if (setter == "setSaveFP")
        s.setSaveFP(value.toBool());
    else if (setter == "setShowFloorplan")
        s.setShowFloorplan(value.toBool());
    else if (setter == "setFloorplanPath")
        s.setFloorplanPath(value.toString());
    else
        QFAIL(qPrintable("unknown setter " + setter));
}

// Lets data rows write their points inline; the polygon is used as a plain list of points, and its
// order pairs pixels with metres.
QPolygonF points(std::initializer_list<QPointF> list)
{
    return QPolygonF(QVector<QPointF>(list));
}

// The size does not enter the expected placement, as the formula uses only scale, offset and
// flips. What counts is that the pixmap is not null.
QPixmap plan(int width = 400, int height = 300)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::blue);
    return pixmap;
}

} // namespace

class TestViewSettings : public QObject
{
    Q_OBJECT
private slots:
    // The "unchanged" rows of settersAnnounce() rest on these values: writing 0.5 as grid width or
    // 100 as scale is silent because it is already stored. Changing a default means changing those
    // rows too.
    void startValues()
    {
        ViewSettings s;
        QCOMPARE(s.gridWidth(), 0.5);
        QCOMPARE(s.gridHeight(), 0.5);
        QCOMPARE(s.floorplanFlipX(), false);
        QCOMPARE(s.floorplanFlipY(), false);
        // A scale is the number of image pixels per metre, so pixel 250 lies at 2.5 m by default.
        QCOMPARE(s.floorplanXScale(), 100.0);
        QCOMPARE(s.floorplanYScale(), 100.0);
        QCOMPARE(s.floorplanXOffset(), 0.0);
        QCOMPARE(s.floorplanYOffset(), 0.0);
        QCOMPARE(s.showGrid(), true);
        QCOMPARE(s.showOrigin(), true);
        QVERIFY(s.floorplanPixmap().isNull());
        // Identity in spite of the scale of 100, because there is no image to place yet.
        QVERIFY(s.floorplanTransform().isIdentity());
        QCOMPARE(s.saveFP(), false);
        QCOMPARE(s.showFloorplan(), false);
        QVERIFY(s.floorplanPath().isEmpty());
        // Empty and null are different states here: requestFloorPlanPic() acts on the empty start
        // path but does nothing for a null one.
        QVERIFY(!s.floorplanPath().isNull());
    }

    // The property model binds widgets by name and uses the declaration
    // order as its column order.
    void propertiesInDeclarationOrder_data()
    {
        // Counts from 1 within the class's own properties. This equals the column in the property
        // model, where the inherited objectName takes column 0.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // Full signature with the argument type; empty means that the property has no notify
        // signal and, in this table, no setter either.
        QTest::addColumn<QByteArray>("notify");
        // A value for the round trip through the property system; an invalid variant skips that
        // step.
        QTest::addColumn<QVariant>("written");

        QTest::newRow("1") << 1 << "gridWidth"
                           << "double" << QByteArray("gridWidthChanged(double)") << QVariant(1.25);
        QTest::newRow("2") << 2 << "gridHeight"
                           << "double" << QByteArray("gridHeightChanged(double)") << QVariant(2.5);
        QTest::newRow("3") << 3 << "floorplanFlipX"
                           << "bool" << QByteArray("floorplanFlipXChanged(bool)") << QVariant(true);
        QTest::newRow("4") << 4 << "floorplanFlipY"
                           << "bool" << QByteArray("floorplanFlipYChanged(bool)") << QVariant(true);
        QTest::newRow("5") << 5 << "floorplanXScale"
                           << "double" << QByteArray("floorplanXScaleChanged(double)")
                           << QVariant(33.0);
        QTest::newRow("6") << 6 << "floorplanYScale"
                           << "double" << QByteArray("floorplanYScaleChanged(double)")
                           << QVariant(44.0);
        QTest::newRow("7") << 7 << "floorplanXOffset"
                           << "double" << QByteArray("floorplanXOffsetChanged(double)")
                           << QVariant(-7.0);
        QTest::newRow("8") << 8 << "floorplanYOffset"
                           << "double" << QByteArray("floorplanYOffsetChanged(double)")
                           << QVariant(9.0);
        QTest::newRow("9") << 9 << "showGrid"
                           << "bool" << QByteArray("showGridChanged(bool)") << QVariant(false);
        QTest::newRow("10") << 10 << "showOrigin"
                            << "bool" << QByteArray("showOriginChanged(bool)") << QVariant(false);
        // Writable, but without a value to write: the test checks only the declaration of the
        // pixmap, and settersAnnounce() exercises its setter.
        QTest::newRow("11") << 11 << "floorplanPixmap"
                            << "QPixmap" << QByteArray("floorplanPixmapChanged()") << QVariant();
        // The one read-only property, as the transform is derived from the others.
        QTest::newRow("12") << 12 << "floorplanTransform"
                            << "QTransform" << QByteArray() << QVariant();
    }

    void propertiesInDeclarationOrder()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QByteArray, notify);
        QFETCH(QVariant, written);

        ViewSettings s;
        const QMetaObject *meta = s.metaObject();
        // Subtracting the offset leaves out what QObject declares. A thirteenth property fails
        // here, even if the twelve listed ones are still in place.
        QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 12);
        // Position 1 is the first property after the inherited ones, hence the minus one.
        const int index = meta->propertyOffset() + position - 1;
        const QMetaProperty property = meta->property(index);
        QCOMPARE(QString(property.name()), name);
        QCOMPARE(QString(property.typeName()), type);
        QVERIFY(property.isReadable());
        QVERIFY(property.isStored());
        QVERIFY(property.isDesignable());
        QVERIFY(property.isScriptable());
        // Being writable and having a notify signal go together in this class, so one column
        // decides both checks.
        QCOMPARE(property.isWritable(), !notify.isEmpty());
        QCOMPARE(property.hasNotifySignal(), !notify.isEmpty());
        if (!notify.isEmpty())
            QCOMPARE(property.notifySignal().methodSignature(), notify);

        // Written through the property system, as the widget mapper does.
        if (written.isValid()) {
            // setProperty() returns false for an undeclared name, and would then quietly create a
            // dynamic property. Checking the result keeps a misspelt name from passing the
            // read-back below.
            QVERIFY(s.setProperty(qPrintable(name), written));
            QCOMPARE(s.property(qPrintable(name)), written);
        }
    }

    // The settings rebuild the transform and emit floorplanChanged() from
    // inside the delivery of a notify signal, through a connection made
    // before any listener's. A listener therefore sees floorplanChanged()
    // first, and by the time it sees the notify signal the transform is new.
    void settersAnnounce_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QVariant>("value");
        // The whole sequence in order of emission; an empty list demands silence.
        QTest::addColumn<QStringList>("expected");

        // For setters whose only announcement is the general repaint signal.
        const QStringList changed = {"floorplanChanged()"};
        // Writing the stored value emits nothing at all, not even floorplanChanged().
        QTest::newRow("grid width unchanged") << "setGridWidth" << QVariant(0.5) << QStringList();
        // The grid sizes take no part in the placement formula, yet changing one sends
        // floorplanChanged() as well.
        QTest::newRow("grid width") << "setGridWidth" << QVariant(2.0)
                                    << QStringList{"floorplanChanged()", "gridWidthChanged(2)"};
        QTest::newRow("grid height unchanged") << "setGridHeight" << QVariant(0.5) << QStringList();
        QTest::newRow("grid height")
            << "setGridHeight" << QVariant(0.25)
            << QStringList{"floorplanChanged()", "gridHeightChanged(0.25)"};
        QTest::newRow("flip X unchanged") << "floorplanFlipX" << QVariant(false) << QStringList();
        QTest::newRow("flip X") << "floorplanFlipX" << QVariant(true)
                                << QStringList{"floorplanChanged()", "floorplanFlipXChanged(true)"};
        QTest::newRow("flip Y unchanged") << "floorplanFlipY" << QVariant(false) << QStringList();
        QTest::newRow("flip Y") << "floorplanFlipY" << QVariant(true)
                                << QStringList{"floorplanChanged()", "floorplanFlipYChanged(true)"};
        QTest::newRow("X scale unchanged")
            << "setFloorplanXScale" << QVariant(100.0) << QStringList();
        QTest::newRow("X scale") << "setFloorplanXScale" << QVariant(250.0)
                                 << QStringList{"floorplanChanged()",
                                                "floorplanXScaleChanged(250)"};
        QTest::newRow("Y scale unchanged")
            << "setFloorplanYScale" << QVariant(100.0) << QStringList();
        // Zero is stored and announced like any other number; it is the transform that treats a
        // zero scale specially, by staying identity.
        QTest::newRow("Y scale") << "setFloorplanYScale" << QVariant(0.0)
                                 << QStringList{"floorplanChanged()", "floorplanYScaleChanged(0)"};
        QTest::newRow("X offset unchanged")
            << "setFloorplanXOffset" << QVariant(0.0) << QStringList();
        QTest::newRow("X offset") << "setFloorplanXOffset" << QVariant(-12.5)
                                  << QStringList{"floorplanChanged()",
                                                 "floorplanXOffsetChanged(-12.5)"};
        QTest::newRow("Y offset unchanged")
            << "setFloorplanYOffset" << QVariant(0.0) << QStringList();
        QTest::newRow("Y offset") << "setFloorplanYOffset" << QVariant(640.0)
                                  << QStringList{"floorplanChanged()",
                                                 "floorplanYOffsetChanged(640)"};
        // Unlike the numeric setters, this one announces even when a null pixmap replaces a null
        // pixmap.
        QTest::newRow("null pixmap, same as stored")
            << "setFloorplanPixmap" << QVariant::fromValue(QPixmap())
            << QStringList{"floorplanChanged()", "floorplanPixmapChanged()"};
        QTest::newRow("pixmap") << "setFloorplanPixmap" << QVariant::fromValue(plan())
                                << QStringList{"floorplanChanged()", "floorplanPixmapChanged()"};
        // Here showGO comes before floorplanChanged(), and showGridChanged is missing from the
        // list although the flag changed. A listener that needs the grid flag has to use showGO.
        QTest::newRow("grid off") << "setShowGrid" << QVariant(false)
                                  << QStringList{"showGO(true,false)", "floorplanChanged()"};
        // The show setters announce whatever was stored before, so a caller can repeat a value to
        // have the views refreshed.
        QTest::newRow("grid on, unchanged")
            << "setShowGrid" << QVariant(true)
            << QStringList{"showGO(true,true)", "floorplanChanged()"};
        // Changing the origin sends no floorplanChanged(), in contrast to the grid.
        QTest::newRow("origin on, unchanged")
            << "setShowOrigin" << QVariant(true) << QStringList{"showGO(true,true)"};
        QTest::newRow("origin off")
            << "setShowOrigin" << QVariant(false) << QStringList{"showGO(false,true)"};
        QTest::newRow("save on") << "setSaveFP" << QVariant(true) << QStringList{"showSave(true)"};
        // Repeating false is announced too; a listener must cope with the same state twice.
        QTest::newRow("save off, unchanged")
            << "setSaveFP" << QVariant(false) << QStringList{"showSave(false)"};
        // No signal carries this flag. A listener learns of it by reading showFloorplan() when
        // floorplanChanged() arrives.
        QTest::newRow("floor plan shown") << "setShowFloorplan" << QVariant(true) << changed;
        QTest::newRow("floor plan hidden, unchanged")
            << "setShowFloorplan" << QVariant(false) << changed;
        // Storing a path is silent; the picture is asked for separately through
        // requestFloorPlanPic().
        QTest::newRow("path") << "setFloorplanPath" << QVariant("plans/level1.png")
                              << QStringList();
    }

    void settersAnnounce()
    {
        QFETCH(QString, setter);
        QFETCH(QVariant, value);
        QFETCH(QStringList, expected);

        ViewSettings s;
        // Connected after construction, so it comes behind the settings' own internal connections,
        // as an ordinary listener would. The expected order depends on this.
        SignalLog log(&s);
        apply(s, setter, value);
        QCOMPARE(log.entries, expected);
    }

    // showGO always carries both flags, the other one as currently stored.
    void showGOCarriesBothFlags()
    {
        ViewSettings s;
        SignalLog log(&s);
        // From both flags on, the calls lead through (false,true) and (false,false) to
        // (true,false). The last pair shows that turning the origin on again does not bring back
        // the grid.
        s.setShowOrigin(false);
        s.setShowGrid(false);
        s.setShowOrigin(true);
        QCOMPARE(log.entries,
                 (QStringList{"showGO(false,true)", "showGO(false,false)", "floorplanChanged()",
                              "showGO(true,false)"}));
        QCOMPARE(s.showGrid(), false);
        QCOMPARE(s.showOrigin(), true);
    }

    // NaN is unequal to itself, so a comparison with the stored value never finds it unchanged.
    // The second identical call must therefore produce the same two signals again, four entries in
    // total.
    void nanIsAlwaysStoredAndAnnounced()
    {
        ViewSettings s;
        SignalLog log(&s);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        s.setGridWidth(nan);
        s.setGridWidth(nan);
        QCOMPARE(log.entries,
                 (QStringList{"floorplanChanged()", "gridWidthChanged(nan)", "floorplanChanged()",
                              "gridWidthChanged(nan)"}));
        QVERIFY(std::isnan(s.gridWidth()));
    }

    // Scene point of an image pixel:
    // x = sx (px - X offset) / X scale, y = -sy (py - Y offset) / Y scale.
    // Image rows count down and scene y points up, so the plan stands
    // upright; "flip X" (sx = -1) mirrors it left-right, "flip Y" (sy = -1)
    // top-bottom.
    void transformMapsImagePixelsToMetres_data()
    {
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<double>("xScale");
        QTest::addColumn<double>("yScale");
        QTest::addColumn<double>("xOffset");
        QTest::addColumn<double>("yOffset");
        QTest::addColumn<bool>("flipX");
        QTest::addColumn<bool>("flipY");
        QTest::addColumn<QPolygonF>("pixels");
        QTest::addColumn<QPolygonF>("metres");

        // Worked through for the first row, with scales 100 and 50 and offsets 200 and 100: pixel
        // (300, 150) gives x = (300 - 200) / 100 = 1 and y = -(150 - 100) / 50 = -1. Pixel (200,
        // 100) is the offset itself and lands on the origin whichever flips are set.
        const QPolygonF pixels = points({QPointF(300, 150), QPointF(200, 100), QPointF(0, 0)});
        QTest::newRow("no flips: upright")
            << true << 100.0 << 50.0 << 200.0 << 100.0 << false << false << pixels
            << points({QPointF(1, -1), QPointF(0, 0), QPointF(-2, 2)});
        // Only the signs of x change against the row above: the plan is mirrored about the offset
        // point, not about the centre of the image.
        QTest::newRow("flip X mirrors left-right")
            << true << 100.0 << 50.0 << 200.0 << 100.0 << true << false << pixels
            << points({QPointF(-1, -1), QPointF(0, 0), QPointF(2, 2)});
        QTest::newRow("flip Y mirrors top-bottom")
            << true << 100.0 << 50.0 << 200.0 << 100.0 << false << true << pixels
            << points({QPointF(1, 1), QPointF(0, 0), QPointF(-2, -2)});
        QTest::newRow("both flips")
            << true << 100.0 << 50.0 << 200.0 << 100.0 << true << true << pixels
            << points({QPointF(-1, 1), QPointF(0, 0), QPointF(2, -2)});
        // Uses the start values. Pixels outside the image are mapped as well: (1000, 500) goes to
        // (10, -5) though the image is 400 by 300.
        QTest::newRow("start placement") << true << 100.0 << 100.0 << 0.0 << 0.0 << false << false
                                         << points({QPointF(250, -40), QPointF(1000, 500)})
                                         << points({QPointF(2.5, 0.4), QPointF(10, -5)});
        // A negative offset is subtracted like any other: pixel 0 gives x = (0 + 25) / 12.5 = 2
        // and y = -(0 + 80) / 40 = -2.
        QTest::newRow("negative offsets, fractional scale")
            << true << 12.5 << 40.0 << -25.0 << -80.0 << false << false
            << points({QPointF(0, 0), QPointF(100, 120)})
            << points({QPointF(2, -2), QPointF(10, -5)});

        // Without an image or with a zero scale the plan is not placed.
        const QPolygonF same = points({QPointF(300, 150), QPointF(-7, 11)});
        // Scale, offset and flips are set to values that would move the points, so identity can
        // come only from the missing image.
        QTest::newRow("no image: identity")
            << false << 100.0 << 50.0 << 200.0 << 100.0 << true << true << same << same;
        // The formula divides by both scales, so one zero is enough to leave the plan unplaced;
        // the next row does the same for Y.
        QTest::newRow("zero X scale: identity")
            << true << 0.0 << 50.0 << 200.0 << 100.0 << true << true << same << same;
        QTest::newRow("zero Y scale: identity")
            << true << 100.0 << 0.0 << 200.0 << 100.0 << false << true << same << same;
    }

    void transformMapsImagePixelsToMetres()
    {
        QFETCH(bool, withImage);
        QFETCH(double, xScale);
        QFETCH(double, yScale);
        QFETCH(double, xOffset);
        QFETCH(double, yOffset);
        QFETCH(bool, flipX);
        QFETCH(bool, flipY);
        QFETCH(QPolygonF, pixels);
        QFETCH(QPolygonF, metres);

        ViewSettings s;
        // Whoever repaints on floorplanChanged() must already see the new
        // transform.
        QTransform seenOnChange;
        // Connected before the first setter, so the variable ends up with what was visible at the
        // last announcement.
        connect(&s, &ViewSettings::floorplanChanged,
                [&] { seenOnChange = s.floorplanTransform(); });

        // In the "start placement" row this is the one call that announces anything, since the
        // setters after it write values already stored.
        if (withImage)
            s.setFloorplanPixmap(plan());
        s.setFloorplanXScale(xScale);
        s.setFloorplanYScale(yScale);
        s.setFloorplanXOffset(xOffset);
        s.setFloorplanYOffset(yOffset);
        s.floorplanFlipX(flipX);
        s.floorplanFlipY(flipY);

        const QTransform transform = s.floorplanTransform();
        // Fails if a setter announced first and rebuilt the transform afterwards, or changed it
        // without announcing.
        QCOMPARE(seenOnChange, transform);
        // The transform read by property name must be the current one too, not a separate copy.
        QCOMPARE(s.property("floorplanTransform").value<QTransform>(), transform);
        for (int i = 0; i < pixels.size(); ++i) {
            const QPointF mapped = transform.map(pixels.at(i));
            // An absolute tolerance, because several expected coordinates are 0 and a relative
            // comparison would leave no room for rounding there.
            QVERIFY2(qAbs(mapped.x() - metres.at(i).x()) < 1e-9
                         && qAbs(mapped.y() - metres.at(i).y()) < 1e-9,
                     qPrintable(QString("pixel (%1, %2) gave (%3, %4)")
                                    .arg(pixels.at(i).x())
                                    .arg(pixels.at(i).y())
                                    .arg(mapped.x())
                                    .arg(mapped.y())));
        }
        // Two fixed points do not determine a transform, so the identity rows check the matrix
        // itself as well.
        if (pixels == metres)
            QVERIFY(transform.isIdentity());
    }

    void droppingTheImageReturnsToIdentity()
    {
        ViewSettings s;
        s.setFloorplanPixmap(plan());
        // With an image set and a scale of 100 the transform is no longer identity; the line below
        // confirms this, so the final check has something to undo.
        s.setFloorplanXOffset(50);
        QVERIFY(!s.floorplanTransform().isIdentity());
        // A null pixmap is how the image is removed; scale and offset stay set but no longer have
        // an effect.
        s.setFloorplanPixmap(QPixmap());
        QVERIFY(s.floorplanTransform().isIdentity());
    }

    // Clearing the placement is silent and leaves image, path and the last
    // transform in place; only the members are reset.
    void clearFloorplanGeometryIsSilent()
    {
        ViewSettings s;
        s.setFloorplanPixmap(plan());
        s.setFloorplanXScale(20);
        s.setFloorplanYScale(30);
        s.setFloorplanXOffset(5);
        s.setFloorplanYOffset(6);
        s.floorplanFlipX(true);
        s.floorplanFlipY(true);
        s.setFloorplanPath(QStringLiteral("level1.png"));
        const QTransform before = s.floorplanTransform();
        // Without this check, an unchanged transform after clearing could simply mean that nothing
        // had been placed.
        QVERIFY(!before.isIdentity());

        // Attached after the setup calls, so their signals do not count and an empty list means
        // that clearing was silent.
        SignalLog log(&s);
        s.clearFloorplanGeometry();
        QCOMPARE(log.entries, QStringList());
        QCOMPARE(s.floorplanFlipX(), false);
        QCOMPARE(s.floorplanFlipY(), false);
        // Cleared scales are 0 and not the start value 100, so clearing is not a return to the
        // defaults: the plan cannot be placed until both scales are set again.
        QCOMPARE(s.floorplanXScale(), 0.0);
        QCOMPARE(s.floorplanYScale(), 0.0);
        QCOMPARE(s.floorplanXOffset(), 0.0);
        QCOMPARE(s.floorplanYOffset(), 0.0);
        // The members are zero now but the transform still describes the old placement. Code that
        // reads it right after clearing gets the previous mapping until some setter causes a
        // rebuild.
        QCOMPARE(s.floorplanTransform(), before);
        QVERIFY(!s.floorplanPixmap().isNull());
        QCOMPARE(s.floorplanPath(), QStringLiteral("level1.png"));

        // The next real change rebuilds from the cleared values: zero scales
        // leave the plan unplaced.
        s.setGridWidth(1.0);
        // The width goes from 0.5 to 1.0, a real change, so the rebuild runs; writing 0.5 would
        // have been silent and left the old transform.
        QVERIFY(s.floorplanTransform().isIdentity());
    }

    void requestFloorPlanPic_data()
    {
        // Separates leaving the start path alone from setting a null one; both rows carry a null
        // QString in the path column.
        QTest::addColumn<bool>("setPath");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("requested");

        // The start path is empty but not null, and that is enough for the request to go out.
        QTest::newRow("start path: empty, not null") << false << QString() << true;
        QTest::newRow("a path") << true << QStringLiteral("/plans/level1.png") << true;
        // Storing a null string replaces the non-null start path, and the request is then dropped
        // without a signal.
        QTest::newRow("null path") << true << QString() << false;
    }

    void requestFloorPlanPic()
    {
        QFETCH(bool, setPath);
        QFETCH(QString, path);
        QFETCH(bool, requested);

        ViewSettings s;
        if (setPath)
            s.setFloorplanPath(path);
        // Attached after the path is set, so the list holds nothing but what the request itself
        // emits.
        SignalLog log(&s);
        s.requestFloorPlanPic();
        // The flag is set directly: no repaint is asked for here.
        QCOMPARE(log.entries, requested ? QStringList{"setFloorPlanPic()"} : QStringList());
        // The flag starts as false and turns true together with the request; with a null path it
        // has to stay false.
        QCOMPARE(s.showFloorplan(), requested);
    }
};

// Non-null pixmaps need the GUI application object.
QTEST_MAIN(TestViewSettings)
#include "test_view_settings.moc"
