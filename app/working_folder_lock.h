#pragma once

#include <QLockFile>
#include <QString>

class QWidget;

// Claims a working folder for one station. Two stations in one folder would
// overwrite each other's configuration files and logs, so the folder holds
// a lock file while a station runs in it. A lock left by a station that
// crashed (its process is gone) is taken over.
class WorkingFolderLock
{
public:
    enum class Claim {
        Claimed,     // this station holds the folder now
        HeldByOther, // another running station holds it
        Failed       // the lock file cannot be written (see errorText())
    };

    // The lock file's name inside the working folder.
    static const char kFileName[];

    explicit WorkingFolderLock(const QString &folder);

    Claim claim();
    bool isClaimed() const { return m_lock.isLocked(); }

    // The holder as "process PID on HOST", when another station holds it.
    QString holderText() const;
    QString errorText() const;
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QLockFile m_lock;
    bool m_unreadable = false; // the last claim met a lock file naming no process
};

// Claims `lock` and, when another station holds the folder or the lock
// cannot be written, asks the user whether to quit. True when the station
// goes on (the folder is claimed, or the user chose to start anyway).
bool confirmWorkingFolder(WorkingFolderLock &lock, QWidget *parent = nullptr);
