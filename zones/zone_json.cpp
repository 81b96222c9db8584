/*
 * Converts between JSON objects and Zone values in both directions. zoneFromFence() gives an
 * object to a FenceReader, whose read() fills a Zone field by field and then, only if every field
 * could be read, asks zoneProblem() about the result. A problem travels back as text in the
 * FenceReading, beside whatever part of the zone was filled. fenceFromZone() goes the other way:
 * it starts from the fields kept in zone.extra and lays the known ones over them, so top-level
 * fields unknown here survive reading and writing.
 */
#include "zones/zone_json.h"

#include <cmath>

#include "zones/zone_validation.h"
#include "zones/zone_text.h"

namespace {

// Integers up to 2^53 pass through a JSON number exactly.
constexpr double kLargestExactInteger = 9007199254740992.0;

const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kRegion = QStringLiteral("region");
const QString kRadius = QStringLiteral("radius");
const QString kExtrusion = QStringLiteral("extrusion");
const QString kExitTolerance = QStringLiteral("exit_tolerance");
const QString kToleranceTimeout = QStringLiteral("tolerance_timeout");
const QString kExitDelay = QStringLiteral("exit_delay");
const QString kTimeout = QStringLiteral("timeout");
const QString kCrs = QStringLiteral("crs");
const QString kForeignId = QStringLiteral("foreign_id");
const QString kProperties = QStringLiteral("properties");
// A value of "crs", not a key: the only one read() accepts, the one it assumes when the field is
// absent, and the one fenceFromZone() writes.
const QString kLocal = QStringLiteral("local");

// Reads the fields of one Fence object, taking each from `rest` as it is
// read, so that what is left over is the zone's extra fields. The first
// problem found stops the reading.
class FenceReader
{
public:
    explicit FenceReader(const QJsonObject &object)
        : m_rest(object)
    {}

    // Call it once per reader: it empties m_rest of the known fields, so a second call would find
    // no id.
    FenceReading read();

private:
    // The field, removed from the rest; undefined when absent or null.
    QJsonValue take(const QString &key);
    // The readers of optional fields return true and leave *out as it was when the field is
    // absent, so the caller's preset value stands. They return false only after fail() has stored
    // a problem.
    bool readString(const QString &key, QString *out);
    bool readNumber(const QString &key, std::optional<double> *out);
    bool readMilliseconds(const QString &key, qint64 *out);
    bool readRegion(Zone *zone);
    bool readPosition(const QJsonValue &value, PlanePoint *point, std::optional<double> *height);
    bool fail(const QString &problem);

    QJsonObject m_rest;
    // Empty as long as nothing has gone wrong; read() relies on that.
    QString m_problem;
};

QJsonValue FenceReader::take(const QString &key)
{
    // This removes the field even when it is null, so "name": null counts as absent and does not
    // turn up among the extra fields either.
    const QJsonValue value = m_rest.take(key);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

bool FenceReader::fail(const QString &problem)
{
    // Returning false lets a caller record the problem and leave in one statement, which also ends
    // the && chain in read().
    m_problem = problem;
    return false;
}

bool FenceReader::readString(const QString &key, QString *out)
{
    const QJsonValue value = take(key);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return fail(zoneText(QT_TRANSLATE_NOOP("Zones", "\"%1\" is not a string")).arg(key));
    *out = value.toString();
    return true;
}

bool FenceReader::readNumber(const QString &key, std::optional<double> *out)
{
    const QJsonValue value = take(key);
    if (value.isUndefined())
        return true;
    if (!value.isDouble())
        return fail(zoneText(QT_TRANSLATE_NOOP("Zones", "\"%1\" is not a number")).arg(key));
    *out = value.toDouble();
    return true;
}

bool FenceReader::readMilliseconds(const QString &key, qint64 *out)
{
    // An optional, so that an absent field can be told from a 0 that was written out.
    std::optional<double> number;
    if (!readNumber(key, &number))
        return false;
    if (!number)
        return true;
    // The checks must precede the cast, since converting a double outside qint64's range is
    // undefined. 1500 passes; 1500.5 fails on the fraction and 1e16 on the size. A negative whole
    // number passes here.
    if (!std::isfinite(*number) || std::trunc(*number) != *number
        || std::fabs(*number) > kLargestExactInteger)
        return fail(
            zoneText(QT_TRANSLATE_NOOP("Zones", "\"%1\" is not a whole number of milliseconds"))
                .arg(key));
    *out = qint64(*number);
    return true;
}

bool FenceReader::readPosition(const QJsonValue &value, PlanePoint *point,
                               std::optional<double> *height)
{
    const QJsonArray numbers = value.toArray();
    // A value that is not an array gives an empty list, so the loop below has nothing to visit and
    // this flag alone rejects it. The indexing further down depends on the size check made here.
    bool numeric = value.isArray() && (numbers.size() == 2 || numbers.size() == 3);
    for (const QJsonValue &number : numbers)
        numeric = numeric && number.isDouble();
    if (!numeric)
        return fail(zoneText(QT_TRANSLATE_NOOP(
            "Zones", "a position of the region is not a list of 2 or 3 numbers")));
    point->x = numbers[0].toDouble();
    point->y = numbers[1].toDouble();
    if (numbers.size() == 3)
        *height = numbers[2].toDouble();
    return true;
}

bool FenceReader::readRegion(Zone *zone)
{
    const QJsonValue value = take(kRegion);
    if (value.isUndefined())
        return fail(zoneText(QT_TRANSLATE_NOOP("Zones", "the zone has no region")));
    // A value of another kind yields an empty object and undefined coordinates, so these lookups
    // can come before the check that rejects it.
    const QJsonObject region = value.toObject();
    const QString type = region.value(QStringLiteral("type")).toString();
    const QJsonValue coordinates = region.value(QStringLiteral("coordinates"));
    if (!value.isObject() || !coordinates.isArray())
        return fail(zoneText(
            QT_TRANSLATE_NOOP("Zones", "the region is not a GeoJSON geometry with coordinates")));

    if (type == QLatin1String("Point")) {
        zone->shape = Zone::Shape::Circle;
        if (!readPosition(coordinates, &zone->centre, &zone->elevation))
            return false;
        // The radius is a field of the fence itself, not of the region. It is taken only for a
        // circle: on a polygon it stays among the extra fields.
        std::optional<double> radius;
        if (!readNumber(kRadius, &radius))
            return false;
        if (!radius)
            return fail(
                zoneText(QT_TRANSLATE_NOOP("Zones", "the circle (a Point region) has no radius")));
        zone->radius = *radius;
        return true;
    }
    if (type != QLatin1String("Polygon"))
        return fail(
            zoneText(QT_TRANSLATE_NOOP(
                         "Zones", "the region's type \"%1\" is neither \"Polygon\" nor \"Point\""))
                .arg(type));

    zone->shape = Zone::Shape::Polygon;
    const QJsonArray rings = coordinates.toArray();
    if (rings.isEmpty())
        return fail(zoneText(QT_TRANSLATE_NOOP("Zones", "the polygon has no ring")));
    if (rings.size() > 1)
        return fail(zoneText(
            QT_TRANSLATE_NOOP("Zones", "the polygon has holes; only one outer ring is supported")));
    if (!rings[0].isArray())
        return fail(
            zoneText(QT_TRANSLATE_NOOP("Zones", "the polygon's ring is not a list of positions")));
    const QJsonArray ring = rings[0].toArray();
    // The one position above the limit leaves room for the closing repeat of the first vertex.
    // Checking the size first avoids reading the positions of an oversized ring.
    if (ring.size() > kMaxZoneVertices + 1)
        return fail(zoneText(QT_TRANSLATE_NOOP("Zones", "the polygon has more than %1 vertices"))
                        .arg(kMaxZoneVertices));
    bool first = true;
    for (const QJsonValue &position : ring) {
        PlanePoint vertex;
        std::optional<double> height;
        if (!readPosition(position, &vertex, &height))
            return false;
        // The first position sets the height for the whole ring. Optionals are compared, so a
        // missing height differs from 0: [0, 0] followed by [4, 0, 0] is refused.
        if (first)
            zone->elevation = height;
        else if (height != zone->elevation)
            return fail(zoneText(QT_TRANSLATE_NOOP(
                "Zones", "the polygon's positions do not all lie at one height")));
        first = false;
        zone->vertices.append(vertex);
    }
    // GeoJSON closes a ring by repeating its first position; a ring written
    // by hand without it is read as well.
    if (zone->vertices.size() > 1 && zone->vertices.constFirst() == zone->vertices.constLast())
        zone->vertices.removeLast();
    return true;
}

FenceReading FenceReader::read()
{
    FenceReading reading;
    Zone &zone = reading.zone;
    const QJsonValue id = take(kId);
    if (id.isUndefined())
        m_problem = zoneText(QT_TRANSLATE_NOOP("Zones", "the zone has no id"));
    else if (!id.isString())
        m_problem = zoneText(QT_TRANSLATE_NOOP("Zones", "\"%1\" is not a string")).arg(kId);
    zone.id = id.toString();

    QString crs = kLocal;
    std::optional<double> exitTolerance;
    QJsonValue properties;
    // The order decides which problem is reported when there are several: a bad region comes
    // before a bad exit tolerance, and both before an unsupported crs, which is compared only
    // after the chain.
    const bool read = m_problem.isEmpty() && readString(kName, &zone.name) && readString(kCrs, &crs)
        && readRegion(&zone) && readNumber(kExtrusion, &zone.extrusion)
        && readNumber(kExitTolerance, &exitTolerance)
        && readMilliseconds(kToleranceTimeout, &zone.toleranceTimeoutMs)
        && readMilliseconds(kExitDelay, &zone.exitDelayMs)
        && readMilliseconds(kTimeout, &zone.timeoutMs) && readString(kForeignId, &zone.foreignId);
    if (read) {
        properties = take(kProperties);
        if (crs != kLocal)
            m_problem
                = zoneText(QT_TRANSLATE_NOOP(
                               "Zones",
                               "the crs is \"%1\"; only local coordinates (\"local\") are read"))
                      .arg(crs);
        else if (!properties.isUndefined() && !properties.isObject())
            m_problem = zoneText(QT_TRANSLATE_NOOP("Zones", "\"%1\" is not a JSON object"))
                            .arg(kProperties);
    }
    zone.exitTolerance = exitTolerance.value_or(0.0);
    zone.properties = properties.toObject();
    // Copied after the last take(), or known fields would be kept as extra ones too. If reading
    // stopped early, the fields not yet taken are still in it.
    zone.extra = m_rest;
    reading.problem = m_problem.isEmpty() ? zoneProblem(zone) : m_problem;
    return reading;
}

QJsonArray positionJson(const PlanePoint &point, const std::optional<double> &height)
{
    // Presence counts, not value: a height of 0 is written as a third number, so that it reads
    // back as a height and not as none.
    QJsonArray position{point.x, point.y};
    if (height)
        position.append(*height);
    return position;
}

} // namespace

FenceReading zoneFromFence(const QJsonValue &value)
{
    if (!value.isObject()) {
        FenceReading reading;
        reading.problem = zoneText(QT_TRANSLATE_NOOP("Zones", "the entry is not a JSON object"));
        return reading;
    }
    return FenceReader(value.toObject()).read();
}

QJsonObject fenceFromZone(const Zone &zone)
{
    // insert() replaces a value already stored under the same key, so the zone's own fields win
    // over extra ones.
    QJsonObject fence = zone.extra;
    fence.insert(kId, zone.id);
    if (!zone.name.isEmpty())
        fence.insert(kName, zone.name);
    QJsonObject region;
    if (zone.isCircle()) {
        region.insert(QStringLiteral("type"), QStringLiteral("Point"));
        region.insert(QStringLiteral("coordinates"), positionJson(zone.centre, zone.elevation));
        fence.insert(kRadius, zone.radius);
    } else {
        QJsonArray ring;
        for (const PlanePoint &vertex : zone.vertices)
            ring.append(positionJson(vertex, zone.elevation));
        // Closes the ring as GeoJSON asks: three vertices become four positions, and readRegion()
        // drops the last again. An empty list has no first vertex to repeat.
        if (!zone.vertices.isEmpty())
            ring.append(positionJson(zone.vertices.constFirst(), zone.elevation));
        region.insert(QStringLiteral("type"), QStringLiteral("Polygon"));
        // Appended, not braced: a braced array of one array copies it.
        QJsonArray rings;
        rings.append(ring);
        region.insert(QStringLiteral("coordinates"), rings);
    }
    fence.insert(kRegion, region);
    if (zone.extrusion)
        fence.insert(kExtrusion, *zone.extrusion);
    // Written even if the object read had no such field: an absent exit tolerance comes back as 0.
    fence.insert(kExitTolerance, zone.exitTolerance);
    // Durations that came through readMilliseconds() are at most 2^53 in size, so a double holds
    // them exactly.
    fence.insert(kToleranceTimeout, double(zone.toleranceTimeoutMs));
    fence.insert(kExitDelay, double(zone.exitDelayMs));
    fence.insert(kTimeout, double(zone.timeoutMs));
    fence.insert(kCrs, kLocal);
    if (!zone.foreignId.isEmpty())
        fence.insert(kForeignId, zone.foreignId);
    if (!zone.properties.isEmpty())
        fence.insert(kProperties, zone.properties);
    return fence;
}

QJsonArray fencesFromZones(const QVector<Zone> &zones)
{
    QJsonArray fences;
    // Keeps the order of the zones and writes each one without validating it.
    for (const Zone &zone : zones)
        fences.append(fenceFromZone(zone));
    return fences;
}
