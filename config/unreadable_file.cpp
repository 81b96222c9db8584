/*
 * Moves an unreadable file aside under a free, time-stamped name, so that a later save cannot
 * destroy it.
 */
#include "config/unreadable_file.h"

#include <QFile>
#include <QFileInfo>

QString unreadableCopyPath(const QString &path, const QDateTime &when)
{
    const QString stem
        = path + QStringLiteral(".unreadable-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = stem;
    // exists() follows links and misses a dangling one, hence the isSymLink() test; the name
    // counts as taken then too.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n);
    return candidate;
}

bool keepUnreadableFile(const QString &path, const QDateTime &when, QString *keptAs, QString *error)
{
    keptAs->clear();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    const QString target = unreadableCopyPath(path, when);
    QFile file(path);
    // QFile::rename() refuses an existing target, so an earlier copy is not overwritten.
    if (!file.rename(target)) {
        *error = file.errorString();
        return false;
    }
    *keptAs = target;
    return true;
}
