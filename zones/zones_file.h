#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

#include "zones/zone.h"

// The zones file (zones.json in the working folder): a JSON array of omlox
// Fence objects in local coordinates, the same file an omlox hub can be
// given.

// The default file name inside the working folder.
QString zonesFileName();

// An entry of a zones file that gives no usable zone.
struct RejectedZone
{
    int index = 0;       // its place in the array, from 0
    QString name;        // its "name" when it has a readable one
    QString reason;      // why it is not used (translated)
    QJsonValue original; // the entry as written
};

// What a zones file holds.
struct ZonesFileContent
{
    bool exists = false;     // the file was there
    bool unreadable = false; // it was there but could not be read
    // Why the file as a whole gives no zones (it cannot be read, does not
    // parse or is not an array), translated; empty otherwise.
    QString error;
    QByteArray bytes;    // the file as read
    QVector<Zone> zones; // the usable zones, in file order
    QVector<RejectedZone> rejected;

    // One line per problem, naming the file, the entry (counted from 1),
    // its name and the reason; empty when there is none.
    QStringList problems(const QString &path) const;
};

// Reads the zones from a file's bytes: every usable zone, every unusable
// entry with its reason, a later entry whose id an earlier zone already uses
// among them. Pure, for the reader, the tests and the fuzzer.
ZonesFileContent parseZonesText(const QByteArray &bytes);

// Reads the file at `path`. A file that is not there is no error (no zones).
ZonesFileContent readZonesFile(const QString &path);

// The zones as the file's text: an indented JSON array of Fence objects.
QByteArray zonesFileText(const QVector<Zone> &zones);

// Replaces the file at `path` with `bytes` as a whole (QSaveFile): on any
// failure the old file stays as it was and the reason goes to *error.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);
