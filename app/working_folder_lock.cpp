#include "app/working_folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

const char WorkingFolderLock::kFileName[] = ".veladisplay.lock";

namespace {
// How long a lock that names no process may take to get its contents.
constexpr qint64 kUnreadableGraceMs = 500;
} // namespace

WorkingFolderLock::WorkingFolderLock(const QString &folder)
    : m_folder(QDir(folder).absolutePath())
    , m_lock(QDir(folder).absoluteFilePath(QLatin1String(kFileName)))
{
    // Never stale by age: a station may run for months. A lock is stale
    // only when the process that wrote it is gone, which QLockFile checks
    // by its process ID and name.
    m_lock.setStaleLockTime(0);
}

WorkingFolderLock::Claim WorkingFolderLock::claim()
{
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return Claim::Claimed;
    m_unreadable = false;
    if (m_lock.error() != QLockFile::LockFailedError)
        return Claim::Failed;
    // Held, as far as QLockFile can tell. A station that is starting creates
    // the lock file first and writes its process into it a moment later, so
    // a lock that names no process yet is given a short while.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (m_lock.getLockInfo(&pid, &host, &application))
            return Claim::HeldByOther;
        if (waited.elapsed() >= kUnreadableGraceMs)
            break;
        QThread::msleep(20);
        if (m_lock.tryLock(0))
            return Claim::Claimed;
        if (m_lock.error() != QLockFile::LockFailedError)
            return Claim::Failed;
    }
    // Still empty: left so by a station that died while writing it, and
    // taken over. Anything else in the lock file's place is no station's.
    const QFileInfo lockFile(QDir(m_folder).absoluteFilePath(QLatin1String(kFileName)));
    if (lockFile.isFile() && lockFile.size() == 0 && m_lock.removeStaleLockFile()
        && m_lock.tryLock(0))
        return Claim::Claimed;
    m_unreadable = true;
    return Claim::Failed;
}

QString WorkingFolderLock::holderText() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application))
        return QCoreApplication::translate("WorkingFolderLock", "another process");
    return QCoreApplication::translate("WorkingFolderLock", "process %1 on %2").arg(pid).arg(host);
}

QString WorkingFolderLock::errorText() const
{
    if (m_unreadable)
        return QCoreApplication::translate("WorkingFolderLock",
                                           "%1 is in the way and is not a lock file")
            .arg(QLatin1String(kFileName));
    switch (m_lock.error()) {
    case QLockFile::NoError:
        return QString();
    case QLockFile::LockFailedError:
        return QCoreApplication::translate("WorkingFolderLock", "the folder is in use");
    case QLockFile::PermissionError:
        return QCoreApplication::translate("WorkingFolderLock",
                                           "the lock file cannot be written here");
    case QLockFile::UnknownError:
        break;
    }
    return QCoreApplication::translate("WorkingFolderLock", "the lock file cannot be made");
}

bool confirmWorkingFolder(WorkingFolderLock &lock, QWidget *parent)
{
    QString text;
    switch (lock.claim()) {
    case WorkingFolderLock::Claim::Claimed:
        return true;
    case WorkingFolderLock::Claim::HeldByOther:
        text = QCoreApplication::translate(
                   "WorkingFolderLock",
                   "Another VELA Display (%1) is already running in the folder %2.\n"
                   "Both would overwrite each other's configuration files and logs.")
                   .arg(lock.holderText(), QDir::toNativeSeparators(lock.folder()));
        break;
    case WorkingFolderLock::Claim::Failed:
        text = QCoreApplication::translate("WorkingFolderLock",
                                           "The folder %1 cannot be claimed for this station: %2.\n"
                                           "Another station started here would not be noticed.")
                   .arg(QDir::toNativeSeparators(lock.folder()), lock.errorText());
        break;
    }
    QMessageBox box(QMessageBox::Warning,
                    QCoreApplication::translate("WorkingFolderLock", "VELA Display"), text,
                    QMessageBox::NoButton, parent);
    QPushButton *quit = box.addButton(QCoreApplication::translate("WorkingFolderLock", "Quit"),
                                      QMessageBox::RejectRole);
    box.addButton(QCoreApplication::translate("WorkingFolderLock", "Start anyway"),
                  QMessageBox::AcceptRole);
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    box.exec();
    return box.clickedButton() != quit;
}
