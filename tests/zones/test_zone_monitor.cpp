// The entry/exit state machine, driven through the monitor with real zone
// geometry: one table of position sequences with their times against the
// events they must give, each run twice (as written, and with extra clock
// ticks between the inputs, which must change nothing).
#include <QRandomGenerator>
#include <QtTest>

#include "zones/zone_monitor.h"
#include "zones/zone_validation.h"

namespace {

// One step of a row. run() hands it to advance() when tick is set and to position() otherwise; a
// tick carries nothing but its time.
struct Input
{
    bool tick = false;
    quint64 tag = 0;
    qint64 t = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 1.0;
};

// Height defaults to 1.0, and only the shelf row passes its own. The braces fill Input by
// position, so the fields of Input must keep this order.
Input pos(quint64 tag, qint64 t, double x, double y, double z = 1.0)
{
    return Input{false, tag, t, x, y, z};
}

Input tick(qint64 t)
{
    return Input{true, 0, t, 0.0, 0.0, 0.0};
}

// An expected event, written as "entry <zone> <tag> @<t>" or
// "exit <zone> <tag> @<t> dwell <ms>".
QString entry(const QString &zone, quint64 tag, qint64 t)
{
    return QStringLiteral("entry %1 %2 @%3").arg(zone).arg(tag).arg(t);
}

QString exitAt(const QString &zone, quint64 tag, qint64 t, qint64 dwell)
{
    return QStringLiteral("exit %1 %2 @%3 dwell %4").arg(zone).arg(tag).arg(t).arg(dwell);
}

// Turns an event into the text that entry() and exitAt() build for the expected side, so a failing
// QCOMPARE shows readable events.
QString describe(const ZoneEvent &event)
{
    if (event.type == ZoneEvent::Type::Entry) {
        // An entry must bear its own time as entry time. A mismatch gives a text that no row
        // expects, so the row fails.
        if (event.entryMs != event.timeMs)
            return QStringLiteral("entry with a different entry time");
        return entry(event.zoneName, event.tagId, event.timeMs);
    }
    // The time of an exit is when the tag was first out or last heard, not when the exit was
    // announced: the hall rows announce at 4000 an exit stamped 1000.
    return exitAt(event.zoneName, event.tagId, event.timeMs, event.dwellMs());
}

Zone square(const QString &name, double x0, double y0, double size)
{
    return Zone::polygon(name,
                         {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
}

// Works on its own copy of the zone and returns it. The last three arguments are all milliseconds,
// so swapping them compiles without a word.
Zone withLimits(Zone zone, double tolerance, qint64 toleranceTimeout, qint64 exitDelay,
                qint64 timeout)
{
    zone.exitTolerance = tolerance;
    zone.toleranceTimeoutMs = toleranceTimeout;
    zone.exitDelayMs = exitDelay;
    zone.timeoutMs = timeout;
    return zone;
}

// Must stay above 10: the row with the nested circles expects exits from radii 1 to 10 and the tag
// still inside from 11 upwards.
constexpr int kNested = 20;

// The zones the rows use, by name.
QVector<Zone> fixture(const QStringList &names)
{
    // The hash has no useful order. The order of the result comes from `names` alone, and the
    // expected events rely on it.
    QHash<QString, Zone> zones;
    // No limits: out is out at once.
    zones.insert("plain", square("plain", 0, 0, 10));
    // 1 m tolerance, 2 s out beyond it, then 1 s before the exit is announced.
    zones.insert("hall", withLimits(square("hall", 0, 0, 10), 1.0, 2000, 1000, kZoneNever));
    // A tag that sends nothing for 3 s is gone.
    zones.insert("gate", withLimits(square("gate", 0, 0, 10), 0.0, 0, 0, 3000));
    // A U: the notch x 3..6, y 3..9 is outside.
    zones.insert(
        "concave",
        Zone::polygon("concave", {{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}}));
    // Vertices at (-5, 5), (5, 5) and (0, 10), level with the tag's path.
    zones.insert("diamond", Zone::polygon("diamond", {{0, 0}, {5, 5}, {0, 10}, {-5, 5}}));
    // Spans x 18 to 22, well clear of the squares at the origin, so a tag can move from one zone
    // to the other in one step.
    zones.insert("circle", Zone::circle("circle", {20, 5}, 2.0));
    // A shelf from 1 m to 3 m above the floor.
    Zone shelf = square("shelf", 30, 0, 10);
    shelf.elevation = 1.0;
    // A height counted from the elevation, not an absolute top: 1.0 + 2.0 puts the top at 3.0.
    shelf.extrusion = 2.0;
    zones.insert("shelf", shelf);
    for (int radius = 1; radius <= kNested; ++radius) {
        // Padded to two digits, so radius 1 gives "nested01". The same pattern is spelled out
        // wherever these names are looked up or expected, and all of them must agree.
        const QString name = QStringLiteral("nested%1").arg(radius, 2, 10, QLatin1Char('0'));
        zones.insert(name, Zone::circle(name, {100, 100}, radius));
    }
    QVector<Zone> chosen;
    for (const QString &name : names) {
        // "nested" is no zone of its own but stands for all the circles, smallest first, which is
        // also the order of their expected events.
        if (name == QLatin1String("nested")) {
            for (int radius = 1; radius <= kNested; ++radius)
                chosen << zones.value(
                    QStringLiteral("nested%1").arg(radius, 2, 10, QLatin1Char('0')));
        } else {
            // A misspelt name gives a default-constructed Zone here, without any message.
            chosen << zones.value(name);
        }
    }
    return chosen;
}

// Whether the zone's outline holds the point, checked plainly: within a
// nanometre of the border, or inside by counting the edges a ray to +x
// crosses.
bool referenceHolds(const Zone &zone, double x, double y)
{
    if (zone.isCircle())
        return std::hypot(x - zone.centre.x, y - zone.centre.y) <= zone.radius + 1e-9;
    bool inside = false;
    const int n = zone.vertices.size();
    for (int i = 0; i < n; ++i) {
        const PlanePoint &a = zone.vertices[i];
        const PlanePoint &b = zone.vertices[(i + 1) % n];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        // Where the point falls along the edge, 0 at a and 1 at b, clamped so that beyond an end
        // the distance is taken to that vertex. Each edge needs a length above zero, or this
        // divides by zero.
        const double t
            = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        // The border is settled before the ray has a say, because counting crossings gives no
        // dependable answer for a point on an edge.
        if (std::hypot(x - a.x - t * dx, y - a.y - t * dy) <= 1e-9)
            return true;
        // A vertex level with the ray counts as not above it, so no vertex is counted wrongly and
        // a horizontal edge never reaches the division by dy. For (-7, 5) and the diamond, the two
        // lower edges do not count and the two upper ones cross at x 5 and -5: two flips, so
        // outside.
        if ((a.y > y) != (b.y > y) && x < a.x + dx * (y - a.y) / dy)
            inside = !inside;
    }
    return inside;
}

// Joins the events of all inputs in the order given. It does not record which input gave an event,
// so a row pins the moment of an announcement only by what its last input does or does not bring.
QStringList run(ZoneMonitor &monitor, const QVector<Input> &inputs)
{
    QStringList events;
    for (const Input &input : inputs) {
        const QVector<ZoneEvent> step = input.tick
            ? monitor.advance(input.t)
            : monitor.position(input.tag, input.t, input.x, input.y, input.z);
        for (const ZoneEvent &event : step)
            events << describe(event);
    }
    return events;
}

// "<zone> <tag>" for every tag in every zone now, in the zones' order.
QStringList insideNow(const ZoneMonitor &monitor)
{
    QStringList pairs;
    for (const Zone &zone : monitor.zones())
        for (const quint64 tag : monitor.tagsInside(zone.id))
            pairs << QStringLiteral("%1 %2").arg(zone.name).arg(tag);
    return pairs;
}

// The same inputs with a tick between each two, half-way in time.
QVector<Input> withTicksBetween(const QVector<Input> &inputs)
{
    QVector<Input> ticked;
    for (int i = 0; i < inputs.size(); ++i) {
        // With n inputs there are n - 1 ticks, none before the first or after the last. Between
        // 1000 and 4000 the tick is at 2500; when time runs backwards from 1000 to 500 it is at
        // 750, itself older than the latest input.
        if (i > 0)
            ticked << tick(inputs[i - 1].t + (inputs[i].t - inputs[i - 1].t) / 2);
        ticked << inputs[i];
    }
    return ticked;
}

} // namespace

// Lets QtTest keep the inputs column in a QVariant. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace, and before the first use of the column.
Q_DECLARE_METATYPE(QVector<Input>)

class TestZoneMonitor : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs this with events() through the "_data" suffix and runs events() once for each
    // row added here.
    void events_data();
    void events();
    void gridFindsEveryZoneHoldingAPoint();
    void changedZonesKeepTheirTags();
};

void TestZoneMonitor::events_data()
{
    // events() fetches the columns by these names and types, and each row streams its values in
    // this order.
    QTest::addColumn<QStringList>("zones");
    QTest::addColumn<QVector<Input>>("inputs");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("insideAtEnd");

    QTest::newRow("in and out without limits")
        << QStringList{"plain"}
        << QVector<Input>{pos(1, 0, -1, 5), pos(1, 100, 5, 5), pos(1, 200, 6, 5),
                          pos(1, 300, 11, 5)}
        << QStringList{entry("plain", 1, 100), exitAt("plain", 1, 300, 200)} << QStringList{};

    QTest::newRow("the border and a corner are inside")
        << QStringList{"plain"}
        << QVector<Input>{pos(1, 0, 0, 5), pos(1, 100, 10, 10), pos(1, 200, 10.001, 10)}
        << QStringList{entry("plain", 1, 0), exitAt("plain", 1, 200, 200)} << QStringList{};

    // At x 11 the tag is exactly 1 m out, which still counts as within the tolerance. No countdown
    // starts, so even the tick 55 s later brings no exit.
    QTest::newRow("jitter across the border within the tolerance")
        << QStringList{"hall"}
        << QVector<Input>{pos(1, 0, 5, 5),      pos(1, 100, 10.5, 5), pos(1, 200, 9.5, 5),
                          pos(1, 300, 10.9, 5), pos(1, 400, 9.9, 5),  pos(1, 5000, 11, 5),
                          tick(60000)}
        << QStringList{entry("hall", 1, 0)} << QStringList{"hall 1"};

    // Out from 1000, the 2 s are over at 3000 and the further 1 s at 4000. The exit is stamped
    // 1000, when the tag went out, so the dwell is 1000 - 0.
    QTest::newRow("beyond the tolerance for tolerance_timeout, then exit_delay")
        << QStringList{"hall"}
        << QVector<Input>{pos(1, 0, 5, 5),     pos(1, 1000, 12, 5), pos(1, 2000, 12, 5),
                          pos(1, 2999, 12, 5), tick(3999),          tick(4000)}
        << QStringList{entry("hall", 1, 0), exitAt("hall", 1, 1000, 1000)} << QStringList{};

    // x 10.8 at 2900 is within the tolerance and ends the first run after 1900 ms. The second
    // starts at 3500 and would be announced at 3500 + 2000 + 1000 = 6500, so a tick at 6499 is 1
    // ms short.
    QTest::newRow("back before tolerance_timeout")
        << QStringList{"hall"}
        << QVector<Input>{pos(1, 0, 5, 5), pos(1, 1000, 12, 5), pos(1, 2900, 10.8, 5),
                          pos(1, 3500, 12, 5), tick(6499)}
        << QStringList{entry("hall", 1, 0)} << QStringList{"hall 1"};

    // The inputs of the row before with the last tick 1 ms later. Together the two rows fix the
    // announcement at exactly 6500.
    QTest::newRow("stays out after coming back: timed from the second run")
        << QStringList{"hall"}
        << QVector<Input>{pos(1, 0, 5, 5), pos(1, 1000, 12, 5), pos(1, 2900, 10.8, 5),
                          pos(1, 3500, 12, 5), tick(6500)}
        << QStringList{entry("hall", 1, 0), exitAt("hall", 1, 3500, 3500)} << QStringList{};

    // The tolerance timeout has run out at 3000, and only the exit delay is pending until 4000. A
    // position 1 ms before that cancels the exit although it is still 0.5 m outside the border.
    QTest::newRow("exit_delay cancelled by a position within the tolerance")
        << QStringList{"hall"}
        << QVector<Input>{pos(1, 0, 5, 5), pos(1, 1000, 12, 5), tick(3000), pos(1, 3999, 10.5, 5),
                          tick(60000)}
        << QStringList{entry("hall", 1, 0)} << QStringList{"hall 1"};

    // The exit falls due at 4000, and the clock is moved before the position is judged. So the
    // exit comes first, and the same position then makes a new entry.
    QTest::newRow("a position at the announcement comes too late")
        << QStringList{"hall"}
        << QVector<Input>{pos(1, 0, 5, 5), pos(1, 1000, 12, 5), pos(1, 4000, 5, 5)}
        << QStringList{entry("hall", 1, 0), exitAt("hall", 1, 1000, 1000), entry("hall", 1, 4000)}
        << QStringList{"hall 1"};

    // Last heard at 1000, gone at 1000 + 3000 = 4000. The silence is not part of the stay: exit
    // time and dwell end with the last position.
    QTest::newRow("timeout without positions")
        << QStringList{"gate"}
        << QVector<Input>{pos(1, 0, 5, 5), pos(1, 1000, 5, 5), tick(3999), tick(4000)}
        << QStringList{entry("gate", 1, 0), exitAt("gate", 1, 1000, 1000)} << QStringList{};

    // Tag 1 falls due at 3000, just when tag 2 reports. Tag 2 itself never pauses for 3 s (gaps of
    // 2500 and 2000 ms), so it stays.
    QTest::newRow("another tag's position moves the clock past a timeout")
        << QStringList{"gate"}
        << QVector<Input>{pos(1, 0, 5, 5), pos(2, 500, 6, 6), pos(2, 3000, 6, 6),
                          pos(2, 5000, 6, 6)}
        << QStringList{entry("gate", 1, 0), entry("gate", 2, 500), exitAt("gate", 1, 0, 0)}
        << QStringList{"gate 2"};

    // Moving from the right arm to the base at (4.5, 1.5) gives no event, while (4.5, 3.5) lies
    // just above the floor of the notch and is out.
    QTest::newRow("concave polygon: the notch is outside")
        << QStringList{"concave"}
        << QVector<Input>{pos(1, 0, 1.5, 6), pos(1, 100, 4.5, 6), pos(1, 200, 7.5, 6),
                          pos(1, 300, 4.5, 1.5), pos(1, 400, 4.5, 3.5)}
        << QStringList{entry("concave", 1, 0), exitAt("concave", 1, 100, 100),
                       entry("concave", 1, 200), exitAt("concave", 1, 400, 200)}
        << QStringList{};

    QTest::newRow("a path through two vertices")
        << QStringList{"diamond"}
        << QVector<Input>{pos(1, 0, -7, 5), pos(1, 100, -5, 5), pos(1, 200, 0, 5),
                          pos(1, 300, 5, 5), pos(1, 400, 7, 5)}
        << QStringList{entry("diamond", 1, 100), exitAt("diamond", 1, 400, 300)} << QStringList{};

    // The path touches the zone at the single point (0, 10). The last step jumps back across that
    // vertex without an event, since positions count and not the line between them.
    QTest::newRow("a path level with the top vertex")
        << QStringList{"diamond"}
        << QVector<Input>{pos(1, 0, -3, 10), pos(1, 100, 0, 10), pos(1, 200, 3, 10),
                          pos(1, 300, -3, 10)}
        << QStringList{entry("diamond", 1, 100), exitAt("diamond", 1, 200, 100)} << QStringList{};

    // Distances from the centre are 2.5, 1.9, exactly 2, about 1.7 and 2.01, so the rim itself is
    // inside.
    QTest::newRow("circle") << QStringList{"circle"}
                            << QVector<Input>{pos(1, 0, 17.5, 5), pos(1, 100, 18.1, 5),
                                              pos(1, 200, 20, 7), pos(1, 300, 21.2, 6.2),
                                              pos(1, 400, 22.01, 5)}
                            << QStringList{entry("circle", 1, 100), exitAt("circle", 1, 400, 300)}
                            << QStringList{};

    QTest::newRow("extrusion: below, inside, above, top")
        << QStringList{"shelf"}
        << QVector<Input>{pos(1, 0, 35, 5, 0.5), pos(1, 100, 35, 5, 2.0), pos(1, 200, 35, 5, 3.5),
                          pos(1, 300, 35, 5, 3.0), pos(1, 400, 35, 5, 0.99)}
        << QStringList{entry("shelf", 1, 100), exitAt("shelf", 1, 200, 100), entry("shelf", 1, 300),
                       exitAt("shelf", 1, 400, 100)}
        << QStringList{};

    // When one position leaves a zone and enters another, the exit comes first whatever the zones'
    // order: at 100 tag 2 leaves "circle" before it enters "plain", although "plain" is listed
    // first.
    QTest::newRow("two tags, one zone, each on its own")
        << QStringList{"plain", "circle"}
        << QVector<Input>{pos(1, 0, 5, 5), pos(2, 0, 20, 5), pos(2, 100, 5, 5), pos(1, 200, 20, 5),
                          pos(1, 300, 50, 50)}
        << QStringList{entry("plain", 1, 0),          entry("circle", 2, 0),
                       exitAt("circle", 2, 100, 100), entry("plain", 2, 100),
                       exitAt("plain", 1, 200, 200),  entry("circle", 1, 200),
                       exitAt("circle", 1, 300, 100)}
        << QStringList{"plain 2"};

    // The position stamped 500 is taken as 1000, so the exit bears 1000 and the dwell is 0 rather
    // than negative.
    QTest::newRow("an input older than the latest counts as the latest")
        << QStringList{"plain"} << QVector<Input>{pos(1, 1000, 5, 5), pos(1, 500, 20, 5)}
        << QStringList{entry("plain", 1, 1000), exitAt("plain", 1, 1000, 0)} << QStringList{};

    // Twenty circles around one point: entries and exits in the zones'
    // order at one time.
    QStringList nestedEvents;
    QStringList nestedInside;
    for (int radius = 1; radius <= kNested; ++radius)
        nestedEvents << entry(QStringLiteral("nested%1").arg(radius, 2, 10, QLatin1Char('0')), 7,
                              100);
    // The last position, (100, 110.5), is 10.5 from the centre: radii up to 10 lose the tag and
    // those from 11 keep it.
    for (int radius = 1; radius <= 10; ++radius)
        nestedEvents << exitAt(QStringLiteral("nested%1").arg(radius, 2, 10, QLatin1Char('0')), 7,
                               200, 100);
    for (int radius = 11; radius <= kNested; ++radius)
        nestedInside << QStringLiteral("nested%1 7").arg(radius, 2, 10, QLatin1Char('0'));
    QTest::newRow("twenty overlapping zones")
        << QStringList{"nested", "plain"}
        << QVector<Input>{pos(7, 0, 100, 130), pos(7, 100, 100, 100), pos(7, 200, 100, 110.5)}
        << nestedEvents << nestedInside;
}

void TestZoneMonitor::events()
{
    QFETCH(QStringList, zones);
    QFETCH(QVector<Input>, inputs);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, insideAtEnd);

    const QVector<Zone> fixtureZones = fixture(zones);
    for (const Zone &zone : fixtureZones)
        QVERIFY2(zoneProblem(zone).isEmpty(), qPrintable(zone.name));

    ZoneMonitor monitor;
    monitor.setZones(fixtureZones);
    QCOMPARE(run(monitor, inputs), expected);
    QCOMPARE(insideNow(monitor), insideAtEnd);

    // Ticks between the inputs change nothing: a replay advanced at any rate
    // gives the same events.
    ZoneMonitor ticked;
    // The second run needs a fresh monitor. The first one's clock already stands at the end of the
    // row, and older times would count as that latest time.
    ticked.setZones(fixtureZones);
    QCOMPARE(run(ticked, withTicksBetween(inputs)), expected);
}

void TestZoneMonitor::gridFindsEveryZoneHoldingAPoint()
{
    // Random overlapping zones: squares, circles and concave stars of many
    // sizes. A tag outside every zone that jumps to a point must enter
    // exactly the zones a plain reference check finds holding the point:
    // random points, and every vertex and edge midpoint (on the border).
    QRandomGenerator random(25);
    QVector<Zone> zones;
    for (int i = 0; i < 60; ++i) {
        const double x = random.bounded(30.0);
        const double y = random.bounded(20.0);
        // Sizes run from 0.3 to 5.3, and for every tenth zone up to 20.3, so that large zones lie
        // over many small ones. Both i % 3 and i % 10 select, which gives two large zones of each
        // shape.
        const double size = 0.3 + random.bounded(i % 10 == 0 ? 20.0 : 5.0);
        if (i % 3 == 0) {
            zones << Zone::circle(QString::number(i), {x, y}, size / 2);
        } else if (i % 3 == 1) {
            zones << square(QString::number(i), x, y, size);
        } else {
            QVector<PlanePoint> star;
            // From 3 to 14 tips. Even vertices lie at the full size and odd ones at 0.2 to 0.5 of
            // it, and 2 * points steps of pi / points go round once.
            const int points = 3 + random.bounded(12);
            for (int k = 0; k < 2 * points; ++k) {
                const double angle = M_PI * k / points;
                const double radius = k % 2 ? size * (0.2 + random.bounded(0.3)) : size;
                star.append({x + radius * std::cos(angle), y + radius * std::sin(angle)});
            }
            zones << Zone::polygon(QString::number(i), star);
        }
        QVERIFY2(zoneProblem(zones.last()).isEmpty(), qPrintable(zoneProblem(zones.last())));
    }
    QVector<PlanePoint> points;
    for (int i = 0; i < 3000; ++i)
        points.append({random.bounded(50.0) - 10.0, random.bounded(40.0) - 10.0});
    for (const Zone &zone : qAsConst(zones)) {
        for (int k = 0; k < zone.vertices.size(); ++k) {
            const PlanePoint &a = zone.vertices[k];
            const PlanePoint &b = zone.vertices[(k + 1) % zone.vertices.size()];
            points.append(a);
            // Rounding can put a midpoint a hair off its edge; the margin of 1e-9 in
            // referenceHolds() still counts it as on the border.
            points.append({(a.x + b.x) / 2, (a.y + b.y) / 2});
        }
        if (zone.isCircle())
            points.append({zone.centre.x + zone.radius, zone.centre.y});
    }

    ZoneMonitor monitor;
    monitor.setZones(zones);
    quint64 tag = 0;
    // Each point gets a tag not used before, so there is nothing to leave and the events can only
    // be entries. All come at time 0, so no time limit plays a part.
    for (const PlanePoint &point : qAsConst(points)) {
        QStringList expected;
        for (const Zone &zone : qAsConst(zones)) {
            if (referenceHolds(zone, point.x, point.y))
                expected << zone.name;
        }
        QStringList entered;
        for (const ZoneEvent &event : monitor.position(++tag, 0, point.x, point.y, 0.0))
            entered << event.zoneName;
        // Compares the lists in order, so the entries must also come in the order of the zones.
        QVERIFY2(entered == expected,
                 qPrintable(QStringLiteral("at %1, %2: %3 instead of %4")
                                .arg(point.x)
                                .arg(point.y)
                                .arg(entered.join(','), expected.join(','))));
    }
}

void TestZoneMonitor::changedZonesKeepTheirTags()
{
    // A tag inside a zone whose shape changes stays in (no second entry)
    // and leaves by the new shape; a removed zone drops its tags silently.
    Zone kept = square("kept", 0, 0, 10);
    Zone removed = square("removed", 0, 0, 10);
    ZoneMonitor monitor;
    monitor.setZones({kept, removed});
    QCOMPARE(monitor.position(1, 0, 5, 5, 0).size(), 2);

    // Only the outline is replaced. The zone keeps its id, by which the monitor is asked about it
    // below.
    kept.vertices = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    monitor.setZones({kept});
    QCOMPARE(monitor.zonesOfTag(1), QStringList{kept.id});
    QVERIFY(monitor.tagsInside(removed.id).isEmpty());
    // (15, 5) lies only in the new outline. An exit here would mean the old shape is still in use,
    // an entry that the stay was lost.
    QVERIFY(monitor.position(1, 100, 15, 5, 0).isEmpty());
    const QVector<ZoneEvent> events = monitor.position(1, 200, 25, 5, 0);
    // One exit, from "kept" alone. A failing QCOMPARE returns from the test, so events[0] is not
    // reached on an empty list. The dwell of 200 runs from the entry at 0, across the change of
    // shape.
    QCOMPARE(events.size(), 1);
    QCOMPARE(describe(events[0]), exitAt("kept", 1, 200, 200));
}

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestZoneMonitor)
#include "test_zone_monitor.moc"
