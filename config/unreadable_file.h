#pragma once

#include <QDateTime>
#include <QString>

// A configuration file that could not be read is never overwritten: before
// the station first saves over it, the unreadable file is renamed beside
// itself as "<name>.unreadable-<yyyyMMdd-HHmmss>" (with "-2", "-3", ...
// after it when that name is taken), so the user still has it.

// The name the unreadable file at `path` is kept under, for a save at `when`.
QString unreadableCopyPath(const QString &path, const QDateTime &when);

// Renames the file at `path` to its unreadable-copy name. True with the new
// path in `keptAs`, or when there is no file any more (nothing to keep);
// false with the reason in `error` when the rename fails.
bool keepUnreadableFile(const QString &path, const QDateTime &when, QString *keptAs,
                        QString *error);
