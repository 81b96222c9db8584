#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "zones/zone.h"
#include "zones/zones_file.h"

// The zones of one zones file as the user edits them. Loading reads the
// file and never writes it; only save() does, when the user saves. Entries
// of the file that give no usable zone are named (problems()) and left out
// of zones(); the save that first replaces the file writes them beside it
// first, as a JSON array in "<file>.rejected", so that nothing typed by hand
// is lost. A file that does not parse at all, or that was changed on disk
// after it was loaded, is kept the same way as it was (its bytes). An
// earlier ".rejected" file is never replaced: the next free name
// ("<file>.rejected.2", ...) is taken.
class ZoneStore
{
public:
    explicit ZoneStore(const QString &path);

    // Reads the file (again), dropping unsaved changes. The problems found
    // are in problems() and go to the "vela.zones" warning output.
    void load();

    const QString &path() const { return m_path; }
    const QVector<Zone> &zones() const { return m_zones; }
    // The file's problems found by the last load(), one line each
    // (translated); empty when it had none or after a save.
    const QStringList &problems() const { return m_problems; }
    // Whether the zones differ from the file's since the last load or save.
    bool isModified() const { return m_modified; }

    // Replaces the zones. Every zone must be usable and the ids unique;
    // otherwise nothing changes and the reason is returned (translated).
    QString setZones(const QVector<Zone> &zones);

    // Writes the zones to the file when they changed, or when the file held
    // entries that are not used or did not parse (which go to the rejected
    // copy first). On failure nothing is lost: the file stays as it was,
    // the zones stay modified, and the reason goes to *error.
    bool save(QString *error);

    // Where the last save kept what it left out of the file; empty when it
    // kept nothing.
    const QString &lastRejectedPath() const { return m_lastRejectedPath; }

private:
    // What the file held that save() must keep before replacing it; empty
    // when nothing.
    QByteArray keptBytes() const;
    QString freeRejectedPath() const;

    QString m_path;
    QVector<Zone> m_zones;
    QStringList m_problems;
    ZonesFileContent m_loaded; // the file as the last load found it
    QByteArray m_fileBytes;    // the file's bytes as last read or written
    bool m_modified = false;
    bool m_replacePending
        = false; // the file's unused part is kept; the file is still to be replaced
    QString m_lastRejectedPath;
};
