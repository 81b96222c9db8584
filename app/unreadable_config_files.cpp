/*
 * Remembers which configuration files failed to load, so that a later save cannot silently destroy
 * them. Entries are looked up by path; the dialog text is built from the list, and a save drops
 * its entry once the old file has been dealt with, so later saves of that path pass straight
 * through.
 */
#include "app/unreadable_config_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "config/unreadable_file.h"

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A reason from the toolkit, as part of a sentence of ours: without a final
// period, so the sentence does not end in "..".
QString reasonText(const QString &reason)
{
    QString text = reason.trimmed();
    // Trimming comes first so that trailing space cannot hide a period: "Access denied. " becomes
    // "Access denied".
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

void UnreadableConfigFiles::add(const QString &path, const QString &what,
                                const ConfigFileProblem &problem)
{
    // The first problem noted for a path stays. One entry per path also lets prepareSave clear it
    // with a single removal.
    if (!problem.exists() || contains(path))
        return;
    m_files.append(File{path, what, problem});
}

bool UnreadableConfigFiles::contains(const QString &path) const
{
    for (const File &file : m_files) {
        // Paths are compared as plain strings: "a.xml" and "./a.xml" count as two files, so add
        // and prepareSave need the same spelling.
        if (file.path == path)
            return true;
    }
    return false;
}

QString UnreadableConfigFiles::dialogText() const
{
    QStringList lines;
    for (const File &file : m_files) {
        // Without a positive line number there is no position to show, only the reason.
        if (file.problem.line > 0)
            lines << tr("The %1 file %2 cannot be read: line %3, column %4: %5.")
                         .arg(file.what, shownPath(file.path))
                         .arg(file.problem.line)
                         .arg(file.problem.column)
                         .arg(reasonText(file.problem.reason));
        else
            lines << tr("The %1 file %2 cannot be read: %3.")
                         .arg(file.what, shownPath(file.path), reasonText(file.problem.reason));
    }
    lines << tr("The station runs on default settings in their place. The file is not "
                "overwritten: before the station first saves it, it keeps the unreadable one "
                "beside it as NAME.unreadable-<time>.");
    return lines.join(QStringLiteral("\n\n"));
}

bool UnreadableConfigFiles::prepareSave(const QString &path, QString *message)
{
    message->clear();
    for (int index = 0; index < m_files.size(); ++index) {
        const File &file = m_files.at(index);
        if (file.path != path)
            continue;
        QString keptAs;
        QString error;
        // On failure the entry stays listed, so the next save tries again and is refused until
        // keeping the file succeeds.
        if (!keepUnreadableFile(path, QDateTime::currentDateTime(), &keptAs, &error)) {
            *message = tr("The unreadable %1 file %2 could not be kept aside (%3); it is not "
                          "overwritten, and the %1 settings are not saved.")
                           .arg(file.what, shownPath(path), reasonText(error));
            return false;
        }
        if (!keptAs.isEmpty())
            *message = tr("The unreadable %1 file was kept as %2; %3 now holds the station's "
                          "settings.")
                           .arg(file.what, shownPath(keptAs), shownPath(path));
        // The reference into the list is invalid from here on, so the message is built before the
        // removal.
        m_files.remove(index);
        return true;
    }
    return true;
}
