#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include "config/config_file_problem.h"

// The station's configuration files that were there at start-up but could
// not be read. The station runs on defaults for them, says so once (the
// text of one dialog naming each file, the line and the reason), and never
// overwrites such a file: before it first saves over one, the file is kept
// beside itself as "<name>.unreadable-<time>", and that is said too.
class UnreadableConfigFiles
{
    Q_DECLARE_TR_FUNCTIONS(UnreadableConfigFiles)
public:
    // `what` names the file's content for the user ("anchor", "view", "tag").
    void add(const QString &path, const QString &what, const ConfigFileProblem &problem);
    bool isEmpty() const { return m_files.isEmpty(); }
    bool contains(const QString &path) const;

    // The dialog's text: every unreadable file with its line and reason,
    // what the station does now, and what it does before it saves.
    QString dialogText() const;

    // Call before saving the file at `path`. True when the file may be
    // written: it was readable, or it has now been kept aside (then
    // `message` says where). False when it could not be kept aside: then
    // it must not be written, and `message` says why.
    bool prepareSave(const QString &path, QString *message);

private:
    struct File
    {
        QString path;
        QString what;
        ConfigFileProblem problem;
    };
    QVector<File> m_files;
};
