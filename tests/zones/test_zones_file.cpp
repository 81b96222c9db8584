// The zones file: Fence objects read and written, each kind of unusable
// zone named with its reason, broken files, fields written by hand kept, and
// the store that never writes the file before a save and keeps what it
// leaves out in a ".rejected" copy.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "zones/zone_json.h"
#include "zones/zone_store.h"
#include "zones/zones_file.h"

namespace {

// A closed 4 by 3 rectangle that loads without complaint. Tests put it beside unusable entries to
// show that those do not spoil their neighbours, and use it twice to provoke an id clash.
const char kValidZone[] = R"({"id":"0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f00","name":"Dock",
    "region":{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,3],[0,3],[0,0]]]}})";

// An unreadable file yields a marker instead of empty bytes, so a comparison can tell a file that
// is not there from one that is there but empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only when the whole text was accepted. It replaces earlier content but creates no folders,
// so the parent folder must exist.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// Text that is not a JSON array comes back as an empty array without any error, so callers compare
// the size or the content afterwards.
QJsonArray parseArray(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).array();
}

// A polygon zone with every optional part set, and a circle with none.
QVector<Zone> sampleZones()
{
    // Five corners with the first not repeated at the end: the closing position belongs to the
    // file format, not to the vertices. The name mixes in a dash and Chinese text to exercise the
    // encoding.
    Zone aisle = Zone::polygon(QStringLiteral("Aisle 3 — 通道"),
                               {{0.5, -1.25}, {12, -1.25}, {12, 2}, {6.125, 4}, {0.5, 2}});
    aisle.elevation = 0.25;
    aisle.extrusion = 2.5;
    aisle.exitTolerance = 0.4;
    aisle.toleranceTimeoutMs = 1500;
    // The special value must survive next to ordinary durations; the file holds it as -1.
    aisle.exitDelayMs = kZoneNever;
    aisle.timeoutMs = 60000;
    aisle.foreignId = QStringLiteral("uwb-zone-7");
    aisle.properties = QJsonObject{{"color", "#3366cc"},
                                   {"alarm", true},
                                   {"site", QJsonObject{{"hall", 2}, {"tags", QJsonArray{1, 2}}}}};
    // These end up as members of the fence itself, beside "region", while the properties above
    // stay nested under "properties".
    aisle.extra = QJsonObject{{"floor", 0}, {"zone_id", "hall-2"}};
    const Zone cell = Zone::circle(QStringLiteral("Robot cell"), {-3.5, 7.75}, 1.5);
    return {aisle, cell};
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in "_data" is not a
// test of its own: it fills the table whose rows are fed one by one to the slot of the same name.
// Tests that touch the disk make their own temporary folder, so none depends on files left by
// another.
class TestZonesFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void writtenAsOmloxFences();
    void invalidZone_data();
    void invalidZone();
    void laterZoneWithTheSameId();
    void brokenFile_data();
    void brokenFile();
    void missingFileIsNoError();
    void handWrittenFieldsKept();
    void neverWrittenBeforeSave();
    void rejectedEntriesKeptOnSave();
    void brokenFileKeptOnSave();
    void earlierRejectedCopyNotReplaced();
    void fileChangedOnDiskKeptOnSave();
    void failedSaveLosesNothing();
    void setZonesRefusesUnusableZones();
};

// Writes the sample zones and reads them back, first purely in memory and then through a store, so
// a failure in the first half points at the text format and one in the second half at the store.
void TestZonesFile::roundTrip()
{
    const QVector<Zone> zones = sampleZones();
    const ZonesFileContent content = parseZonesText(zonesFileText(zones));
    QVERIFY(content.error.isEmpty());
    QVERIFY(content.rejected.isEmpty());
    QCOMPARE(content.zones, zones);

    // Through the store and the disk.
    QTemporaryDir folder;
    const QString path = folder.filePath(zonesFileName());
    ZoneStore store(path);
    store.load();
    // An empty string means the list was accepted; otherwise the string holds the reason.
    // Accepting it changes memory and sets the modified flag, which the save below clears.
    QVERIFY(store.setZones(zones).isEmpty());
    QVERIFY(store.isModified());
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));
    QVERIFY(!store.isModified());
    // A second store has nothing but the file to go by, so the zones compared here cannot come
    // from the first store's memory.
    ZoneStore again(path);
    again.load();
    QCOMPARE(again.zones(), zones);
    QVERIFY(again.problems().isEmpty());
}

// Checks the JSON itself, not a round trip: a writer and a reader that share the same mistake
// would still agree with each other.
void TestZonesFile::writtenAsOmloxFences()
{
    const QJsonArray fences = parseArray(zonesFileText(sampleZones()));
    QCOMPARE(fences.size(), 2);
    const QJsonObject aisle = fences[0].toObject();
    QCOMPARE(aisle.value("crs").toString(), QStringLiteral("local"));
    const QJsonObject region = aisle.value("region").toObject();
    QCOMPARE(region.value("type").toString(), QStringLiteral("Polygon"));
    // A GeoJSON polygon holds a list of rings; the first is the outer boundary.
    const QJsonArray ring = region.value("coordinates").toArray()[0].toArray();
    // Closed as GeoJSON requires, with the base height as third coordinate.
    QCOMPARE(ring.size(), 6);
    QCOMPARE(ring.first(), ring.last());
    // The fourth corner, (6.125, 4), followed by the elevation 0.25 set in the sample.
    QCOMPARE(ring[3].toArray(), (QJsonArray{6.125, 4, 0.25}));
    QCOMPARE(aisle.value("extrusion").toDouble(), 2.5);
    QCOMPARE(aisle.value("exit_tolerance").toDouble(), 0.4);
    QCOMPARE(aisle.value("tolerance_timeout").toDouble(), 1500.0);
    QCOMPARE(aisle.value("exit_delay").toDouble(), -1.0);
    QCOMPARE(aisle.value("timeout").toDouble(), 60000.0);
    QCOMPARE(aisle.value("foreign_id").toString(), QStringLiteral("uwb-zone-7"));
    QCOMPARE(aisle.value("floor").toDouble(), 0.0);

    const QJsonObject cell = fences[1].toObject();
    QCOMPARE(cell.value("region").toObject().value("type").toString(), QStringLiteral("Point"));
    // Two numbers, not three: the circle has no elevation set, so no height is written.
    QCOMPARE(cell.value("region").toObject().value("coordinates").toArray(),
             (QJsonArray{-3.5, 7.75}));
    QCOMPARE(cell.value("radius").toDouble(), 1.5);
    // An optional value that is not set leaves its key out altogether, rather than writing null or
    // 0.
    QVERIFY(!cell.contains("extrusion"));
    QCOMPARE(cell.value("timeout").toDouble(), -1.0); // the default: never
    QVERIFY(!cell.contains("properties"));
}

// Each row pairs one unusable entry with a piece of the reason expected for it. An entry should
// break a single rule where possible, because the test checks which reason is given, not just that
// the entry is refused.
void TestZonesFile::invalidZone_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("reason");

    // The last digit differs from the id of the valid zone and of the third zone in the test, so
    // no row is refused for a repeated id instead of its own fault.
    const QByteArray id = R"("id":"0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f01","name":"Bad")";
    // The ring text goes inside the outer brackets of "coordinates": an empty text gives a polygon
    // with no ring, and two rings separated by a comma give one with a hole. The second argument
    // adds members after the region.
    auto polygon = [&id](const QByteArray &ring, const QByteArray &more = QByteArray()) {
        return "{" + id + R"(,"region":{"type":"Polygon","coordinates":[)" + ring + "]}" + more
            + "}";
    };
    // Leaves out the radius on purpose; a row that tests something else has to supply a usable one
    // itself.
    auto circle = [&id](const QByteArray &more) {
        return "{" + id + R"(,"region":{"type":"Point","coordinates":[1,2]})" + more + "}";
    };
    const QByteArray square = "[[0,0],[4,0],[4,3],[0,3],[0,0]]";

    QTest::newRow("not an object") << QByteArray("[1,2]") << "not a JSON object";
    QTest::newRow("no id") << QByteArray(
        R"({"name":"Bad","region":{"type":"Point","coordinates":[0,0]},"radius":1})")
                           << "has no id";
    QTest::newRow("id not a string") << QByteArray(
        R"({"id":7,"name":"Bad","region":{"type":"Point","coordinates":[0,0]},"radius":1})")
                                     << "\"id\" is not a string";
    QTest::newRow("id not a UUID") << QByteArray(
        R"({"id":"zone-1","name":"Bad","region":{"type":"Point","coordinates":[0,0]},"radius":1})")
                                   << "is not a UUID";
    QTest::newRow("no region") << "{" + id + "}"
                               << "has no region";
    QTest::newRow("region not geometry") << "{" + id + R"(,"region":[1,2]})"
                                         << "not a GeoJSON geometry";
    QTest::newRow("line string") << "{" + id
            + R"(,"region":{"type":"LineString","coordinates":[[0,0],[1,1]]}})"
                                 << "neither \"Polygon\" nor \"Point\"";
    // Three positions, but the last just closes the ring, which leaves two corners.
    QTest::newRow("two vertices") << polygon("[[0,0],[4,0],[0,0]]") << "fewer than 3 distinct";
    // Six positions at only two places, (0,0) and (4,0): distinct corners count, not the length of
    // the list.
    QTest::newRow("repeated vertices")
        << polygon("[[0,0],[4,0],[4,0],[0,0],[4,0],[0,0]]") << "fewer than 3 distinct";
    QTest::newRow("no ring") << polygon("") << "has no ring";
    QTest::newRow("hole") << polygon(square + ",[[1,1],[2,1],[2,2],[1,1]]") << "holes";
    // Edge 1 runs along y = x and edge 3 from (5,0) to (0,3), so they meet at (1.875, 1.875). The
    // message counts edges from 1.
    QTest::newRow("bow tie") << polygon("[[0,0],[4,4],[5,0],[0,3],[0,0]]")
                             << "crosses itself (edges 1 and 3 meet)";
    // The outline passes through (2,2) twice and touches itself there without any edge cutting
    // through another; touching is refused as well.
    QTest::newRow("figure eight through one vertex")
        << polygon("[[0,0],[2,2],[4,0],[4,4],[2,2],[0,4],[0,0]]") << "crosses itself";
    // The third edge goes back down over the second, from y = 3 to y = 1. Neighbouring edges may
    // share their common corner but not a stretch.
    QTest::newRow("spike doubling back")
        << polygon("[[0,0],[4,0],[4,3],[4,1],[0,3],[0,0]]") << "crosses itself";
    // Three distinct corners, all on y = x. The count is sufficient, and the reason must be the
    // lack of area, although the closing edge also runs back over the others.
    QTest::newRow("all on one line") << polygon("[[0,0],[1,1],[3,3],[0,0]]") << "encloses no area";
    QTest::newRow("position of one number")
        << polygon("[[0,0],[4],[4,3],[0,0]]") << "not a list of 2 or 3 numbers";
    QTest::newRow("position with text")
        << polygon(R"([[0,0],[4,"0"],[4,3],[0,0]])") << "not a list of 2 or 3 numbers";
    // Two corners at height 1 and one at height 2: a zone has a single elevation, so a sloping
    // outline cannot be represented.
    QTest::newRow("heights differ")
        << polygon("[[0,0,1],[4,0,1],[4,3,2],[0,0,1]]") << "do not all lie at one height";
    // The number is a finite double and gets past the JSON reader, but its square would be beyond
    // the double range, so area and crossing calculations could not be relied on.
    QTest::newRow("coordinate far out")
        << polygon("[[0,0],[4e300,0],[4,3],[0,0]]") << "within 1000 km";
    QTest::newRow("circle without radius") << circle("") << "has no radius";
    QTest::newRow("radius 0") << circle(R"(,"radius":0)")
                              << "radius must be a number greater than 0";
    QTest::newRow("radius negative") << circle(R"(,"radius":-2)") << "radius must be";
    QTest::newRow("radius text") << circle(R"(,"radius":"2")") << "\"radius\" is not a number";
    QTest::newRow("extrusion negative")
        << circle(R"(,"radius":2,"extrusion":-1)") << "extrusion must be";
    QTest::newRow("exit_tolerance negative")
        << circle(R"(,"radius":2,"exit_tolerance":-0.5)") << "exit_tolerance must be";
    // -1 stands for "never" in the file, so -2 is the nearest whole number below the accepted
    // range.
    QTest::newRow("tolerance_timeout below -1")
        << circle(R"(,"radius":2,"tolerance_timeout":-2)") << "tolerance_timeout must be";
    QTest::newRow("exit_delay not whole")
        << circle(R"(,"radius":2,"exit_delay":1.5)") << "\"exit_delay\" is not a whole number";
    // Zero is refused here although it is a usable exit delay, whose default is 0.
    QTest::newRow("timeout 0") << circle(R"(,"radius":2,"timeout":0)")
                               << "timeout must be more than 0";
    // Spelled out because the shared prefix already contains a valid name, and adding another
    // would give the object the same key twice.
    QTest::newRow("name a number") << QByteArray(
        R"({"id":"0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f01","name":3,"region":{"type":"Point","coordinates":[0,0]},"radius":1})")
                                   << "\"name\" is not a string";
    QTest::newRow("properties a list")
        << circle(R"(,"radius":2,"properties":[1])") << "\"properties\" is not a JSON object";
    // EPSG:4326 means longitude and latitude in degrees, which cannot be mixed with positions in
    // metres; files written here say "local".
    QTest::newRow("geographic coordinates")
        << circle(R"(,"radius":2,"crs":"EPSG:4326")") << "only local coordinates";
    // Places 1001 positions on a circle of radius 10, one more than allowed. The last angle is
    // 1000 * 0.00628 = 6.28, just short of a full turn, so the outline neither repeats a corner
    // nor crosses itself and the count is its sole fault. The final [10,0] repeats the first
    // position to close the ring and ends the list without a comma.
    QByteArray many = "[";
    for (int i = 0; i <= 1000; ++i)
        many += QByteArray("[") + QByteArray::number(std::cos(i * 0.00628) * 10) + ","
            + QByteArray::number(std::sin(i * 0.00628) * 10) + "],";
    many += "[10,0]]";
    QTest::newRow("too many vertices") << polygon(many) << "more than 1000 vertices";
}

void TestZonesFile::invalidZone()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, reason);

    // Between two usable zones: both load, the bad one is named.
    const QByteArray text = QByteArray("[") + kValidZone + "," + entry + ","
        + R"({"id":"0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f02","name":"Gate",
             "region":{"type":"Point","coordinates":[9,9]},"radius":1}])";
    const ZonesFileContent content = parseZonesText(text);
    QVERIFY(content.error.isEmpty());
    QCOMPARE(content.zones.size(), 2);
    QCOMPARE(content.zones[0].name, QStringLiteral("Dock"));
    QCOMPARE(content.zones[1].name, QStringLiteral("Gate"));
    QCOMPARE(content.rejected.size(), 1);
    // The index counts from 0 while the message below says "zone 2", counting from 1 as a reader
    // of the file would.
    QCOMPARE(content.rejected[0].index, 1);
    QVERIFY2(content.rejected[0].reason.contains(reason), qPrintable(content.rejected[0].reason));
    // The refused entry is kept as parsed, so it can be written out again unchanged.
    QCOMPARE(content.rejected[0].original, parseArray(text)[1]);

    const QStringList problems = content.problems(QStringLiteral("/site/zones.json"));
    QCOMPARE(problems.size(), 1);
    // The message names the file without its folder: "/site/zones.json" becomes "zones.json".
    QVERIFY2(problems[0].startsWith(QStringLiteral("zones.json: zone 2")), qPrintable(problems[0]));
    QVERIFY(problems[0].endsWith(content.rejected[0].reason));
}

// Of two entries with the same id the earlier one stays in use and the later is refused, with the
// reason pointing back to the first by its position counted from 1.
void TestZonesFile::laterZoneWithTheSameId()
{
    const QByteArray text = QByteArray("[") + kValidZone + "," + kValidZone + "]";
    const ZonesFileContent content = parseZonesText(text);
    QCOMPARE(content.zones.size(), 1);
    QCOMPARE(content.rejected.size(), 1);
    QCOMPARE(content.rejected[0].index, 1);
    QCOMPARE(content.rejected[0].reason, QStringLiteral("zone 1 has the same id"));
    // value(0) gives an empty string if the list is empty, so the comparison fails with a readable
    // message rather than an assertion.
    QCOMPARE(content.problems("zones.json").value(0),
             QStringLiteral("zones.json: zone 2 (\"Dock\") is not used: zone 1 has the same id"));
}

void TestZonesFile::brokenFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The first 60 bytes end after the name and before the region, which leaves both the object
    // and the array open.
    QTest::newRow("cut short") << QByteArray("[") + QByteArray(kValidZone).left(60)
                               << "not valid JSON";
    // A file with nothing in it is an error, unlike a file that does not exist.
    QTest::newRow("empty") << QByteArray() << "not valid JSON";
    // The length is given because the data starts with a zero byte; measured as a C string it
    // would be empty and repeat the row above.
    QTest::newRow("binary") << QByteArray("\x00\xff\x10zones", 8) << "not valid JSON";
    // Well-formed JSON, but a single fence that is not wrapped in an array.
    QTest::newRow("an object, not an array") << QByteArray(kValidZone) << "not hold a JSON array";
    // The JSON reader refuses numbers beyond the double range: no infinity
    // reaches a zone from a file.
    QTest::newRow("infinite number") << QByteArray("[1e999]") << "not valid JSON";
}

void TestZonesFile::brokenFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const ZonesFileContent content = parseZonesText(bytes);
    QVERIFY(content.zones.isEmpty());
    QVERIFY2(content.error.contains(reason), qPrintable(content.error));
    // The input comes back untouched along with the error.
    QCOMPARE(content.bytes, bytes);
    const QStringList problems = content.problems(QStringLiteral("/x/zones.json"));
    QCOMPARE(problems, QStringList{QStringLiteral("zones.json: ") + content.error});
}

void TestZonesFile::missingFileIsNoError()
{
    QTemporaryDir folder;
    ZoneStore store(folder.filePath(zonesFileName()));
    store.load();
    QVERIFY(store.zones().isEmpty());
    QVERIFY(store.problems().isEmpty());
    // Nothing to save: no empty file appears.
    QString error;
    // Having nothing to write counts as success, not as a failure.
    QVERIFY(store.save(&error));
    QVERIFY(!QFile::exists(store.path()));
}

void TestZonesFile::handWrittenFieldsKept()
{
    // Written by hand: fields this station does not use, an open ring, a
    // name in Chinese, nested properties, nulls for "not set".
    const QByteArray text = R"([
  {"id": "6F1C7A52-0D1B-4B8E-9E51-0E1C3A7B9D10", "name": "装货区",
   "region": {"type": "Polygon", "coordinates": [[[0, 0], [6, 0], [6, 4], [0, 4]]]},
   "floor": 1, "zone_id": "hall-2", "elevation_ref": "floor", "note": {"by": "Li", "rev": [1, 2]},
   "extrusion": null, "exit_delay": null,
   "properties": {"color": "#ff8800", "alarm": false, "shift": {"start": "06:00"}}},
  {"id": "6f1c7a52-0d1b-4b8e-9e51-0e1c3a7b9d11", "name": "Charger",
   "region": {"type": "Point", "coordinates": [8, 2]}, "radius": 0.75, "x-vendor": 42}
])";
    QTemporaryDir folder;
    const QString path = folder.filePath(zonesFileName());
    QVERIFY(writeAll(path, text));
    ZoneStore store(path);
    store.load();
    QVERIFY(store.problems().isEmpty());
    QCOMPARE(store.zones().size(), 2);
    const Zone loading = store.zones()[0];
    // An open ring of four positions gives the same four vertices as a closed ring of five would.
    QCOMPARE(loading.vertices.size(), 4);
    QVERIFY(!loading.extrusion);
    // Null falls back to the field's own default, which for the exit delay is 0 and not "never".
    QCOMPARE(loading.exitDelayMs, qint64(0));

    // Rename the second, save, and read the file as JSON.
    QVector<Zone> zones = store.zones();
    zones[1].name = QStringLiteral("Charger 1");
    QVERIFY(store.setZones(zones).isEmpty());
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));
    QVERIFY(store.lastRejectedPath().isEmpty());
    const QJsonArray saved = parseArray(readAll(path));
    const QJsonArray original = parseArray(text);
    QCOMPARE(saved.size(), 2);
    const QJsonObject first = saved[0].toObject();
    // The region and the null fields are not in this list because saving may legitimately change
    // them: the ring, for one, is closed, going from 4 positions to 5.
    for (const char *key :
         {"id", "name", "floor", "zone_id", "elevation_ref", "note", "properties"})
        QCOMPARE(first.value(key), original[0].toObject().value(key));
    QCOMPARE(first.value("region").toObject().value("coordinates").toArray()[0].toArray().size(),
             5);
    QCOMPARE(saved[1].toObject().value("x-vendor").toDouble(), 42.0);
    QCOMPARE(saved[1].toObject().value("name").toString(), QStringLiteral("Charger 1"));
}

void TestZonesFile::neverWrittenBeforeSave()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(zonesFileName());
    // One usable and one unusable entry, so the store has both a change and something to move
    // aside, and still must leave the disk alone until a save.
    const QByteArray text = QByteArray("[") + kValidZone + R"(,{"id":"nope"}])";
    QVERIFY(writeAll(path, text));

    ZoneStore store(path);
    store.load();
    QCOMPARE(store.zones().size(), 1);
    QCOMPARE(store.problems().size(), 1);
    QVector<Zone> zones = store.zones();
    zones << Zone::circle(QStringLiteral("New"), {1, 1}, 2);
    QVERIFY(store.setZones(zones).isEmpty());
    store.load(); // reading again drops the change and writes nothing
    QCOMPARE(store.zones().size(), 1);
    QVERIFY(!store.isModified());
    QCOMPARE(readAll(path), text);
    QVERIFY(!QFile::exists(path + ".rejected"));
}

// Covers a file that parses but holds unusable entries: a save moves just those entries into the
// copy and leaves the usable zones in the main file.
void TestZonesFile::rejectedEntriesKeptOnSave()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(zonesFileName());
    const QByteArray bad1 = R"({"id":"nope","name":"Typo","radius":3})";
    const QByteArray bad2
        = R"({"id":"0b7f7d0e-63d5-4b5c-9d7e-3d1c2b8a1f09","region":{"type":"Point","coordinates":[0,0]},"radius":-1})";
    // The unusable entries stand on both sides of the good one, so the comparison below also shows
    // that the copy keeps their order.
    QVERIFY(writeAll(path, "[" + bad1 + "," + kValidZone + "," + bad2 + "]"));

    ZoneStore store(path);
    store.load();
    QCOMPARE(store.problems().size(), 2);
    QString error;
    // Unchanged zones, but the file holds entries that are not used: the
    // save moves them out.
    QVERIFY2(store.save(&error), qPrintable(error));
    QCOMPARE(store.lastRejectedPath(), path + ".rejected");
    QCOMPARE(parseArray(readAll(path + ".rejected")),
             (QJsonArray{QJsonDocument::fromJson(bad1).object(),
                         QJsonDocument::fromJson(bad2).object()}));
    QCOMPARE(parseZonesText(readAll(path)).zones, store.zones());
    // The main file no longer holds the refused entries, so the complaints about them go without
    // another load.
    QVERIFY(store.problems().isEmpty());

    // The next save has nothing to move and nothing changed: no write.
    const QByteArray saved = readAll(path);
    QVERIFY(store.save(&error));
    // The path describes the latest save, so it is cleared again by one that moved nothing.
    QVERIFY(store.lastRejectedPath().isEmpty());
    QCOMPARE(readAll(path), saved);
}

// When the text cannot be parsed there are no separate entries to move, so the copy must be the
// whole file, including the zone in front of the mistake, which was not loaded either.
void TestZonesFile::brokenFileKeptOnSave()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(zonesFileName());
    const QByteArray text = QByteArray("[") + kValidZone + ",\n  {\"id\": oops}]\n";
    QVERIFY(writeAll(path, text));
    ZoneStore store(path);
    store.load();
    QVERIFY(store.zones().isEmpty());
    QCOMPARE(store.problems().size(), 1);
    QVERIFY(store.problems()[0].contains("not valid JSON"));

    QVERIFY(store.setZones({Zone::circle(QStringLiteral("Fresh"), {0, 0}, 1)}).isEmpty());
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));
    QCOMPARE(readAll(path + ".rejected"), text); // byte for byte
    QCOMPARE(parseZonesText(readAll(path)).zones, store.zones());
}

void TestZonesFile::earlierRejectedCopyNotReplaced()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(zonesFileName());
    // With the plain name and ".2" both taken, the next free name is ".3"; an earlier copy may be
    // the last trace of someone's work and must not be overwritten.
    QVERIFY(writeAll(path + ".rejected", "earlier"));
    QVERIFY(writeAll(path + ".rejected.2", "earlier 2"));
    QVERIFY(writeAll(path, "not json"));
    ZoneStore store(path);
    store.load();
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));
    QCOMPARE(store.lastRejectedPath(), path + ".rejected.3");
    QCOMPARE(readAll(path + ".rejected"), QByteArray("earlier"));
    QCOMPARE(readAll(path + ".rejected.2"), QByteArray("earlier 2"));
    QCOMPARE(readAll(path + ".rejected.3"), QByteArray("not json"));
    // No zones were set, so the unusable file is replaced by an empty array, which loads without
    // an error.
    QCOMPARE(readAll(path), QByteArray("[\n]\n"));
}

// The store has not read the edited text, so it cannot pick out single entries: the complete
// edited file goes into the copy, and the main file gets the store's own zones.
void TestZonesFile::fileChangedOnDiskKeptOnSave()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(zonesFileName());
    QVERIFY(writeAll(path, QByteArray("[") + kValidZone + "]"));
    ZoneStore store(path);
    store.load();
    // Someone edits the file by hand while the station runs...
    const QByteArray edited = QByteArray("[") + kValidZone + R"(, {"id": "typed by hand"}])";
    QVERIFY(writeAll(path, edited));
    // ... and the station saves its own change: the edit is kept aside.
    QVector<Zone> zones = store.zones();
    zones[0].name = QStringLiteral("Dock A");
    QVERIFY(store.setZones(zones).isEmpty());
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));
    QCOMPARE(readAll(path + ".rejected"), edited);
    QCOMPARE(parseZonesText(readAll(path)).zones, zones);
}

void TestZonesFile::failedSaveLosesNothing()
{
    QTemporaryDir folder;
    // The folder "gone" does not exist yet. Loading treats this as a file not there, and the save
    // is what fails.
    const QString path = folder.filePath(QStringLiteral("gone/zones.json"));
    ZoneStore store(path);
    store.load();
    const QVector<Zone> zones{Zone::circle(QStringLiteral("A"), {0, 0}, 1)};
    QVERIFY(store.setZones(zones).isEmpty());
    QString error;
    QVERIFY(!store.save(&error));
    QVERIFY2(error.contains(path), qPrintable(error));
    // The flag must stay set after a failure; otherwise the second save below would find nothing
    // to do and the zone would be lost.
    QVERIFY(store.isModified());
    QCOMPARE(store.zones(), zones);
    // Once the folder is there, the same save goes through.
    QVERIFY(QDir(folder.path()).mkdir("gone"));
    QVERIFY2(store.save(&error), qPrintable(error));
    QCOMPARE(parseZonesText(readAll(path)).zones, zones);
}

// The same kinds of rules apply to zones built in code as to zones read from a file, but here one
// unusable zone refuses the whole list instead of being left out.
void TestZonesFile::setZonesRefusesUnusableZones()
{
    QTemporaryDir folder;
    ZoneStore store(folder.filePath(zonesFileName()));
    store.load();
    const Zone good = Zone::circle(QStringLiteral("Good"), {0, 0}, 1);
    QVERIFY(store.setZones({good}).isEmpty());

    Zone flat = Zone::circle(QStringLiteral("Flat"), {0, 0}, 0);
    QVERIFY(store.setZones({good, flat}).contains(QStringLiteral("\"Flat\"")));
    // Numbers that are not finite come only from code, never from the file.
    Zone notFinite = Zone::polygon(QStringLiteral("NaN"), {{0, 0}, {1, 0}, {0, qQNaN()}});
    QVERIFY(store.setZones({good, notFinite}).contains(QStringLiteral("finite")));
    // An infinite radius is greater than 0, so a check of the sign alone would let it pass.
    notFinite = Zone::circle(QStringLiteral("Inf"), {0, 0}, qInf());
    QVERIFY(store.setZones({good, notFinite}).contains(QStringLiteral("radius")));
    Zone twin = Zone::circle(QStringLiteral("Twin"), {5, 5}, 1);
    // A UUID in upper case is the same id, so the comparison must ignore case.
    twin.id = good.id.toUpper();
    QVERIFY(store.setZones({good, twin}).contains(QStringLiteral("same id")));
    // After four refusals the list accepted at the start is still in place, without any part of
    // the refused ones.
    QCOMPARE(store.zones(), QVector<Zone>{good});
}

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestZonesFile)
#include "test_zones_file.moc"
