// Two stations in one working folder: the second one is told, and may quit
// before it touches anything; a lock left by a station that died is taken
// over. The first station is the real program, run offscreen in a
// temporary folder.
#include <QtTest>

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>

#include "app/working_folder_lock.h"
#include "settings/modal_answer.h"

class TestWorkingFolderLock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString lockPath() const { return m_dir.filePath(QLatin1String(WorkingFolderLock::kFileName)); }

    // Starts the station in the temporary folder and waits until it holds it.
    bool startStation(QProcess &station)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_dir.path()); // its per-user settings stay here
        station.setProcessEnvironment(env);
        station.setWorkingDirectory(m_dir.path());
        station.setProgram(QStringLiteral(VELA_DISPLAY_PATH));
        station.start();
        if (!station.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(lockPath()).size() == 0 && waited.elapsed() < 20000)
            QTest::qWait(20);
        return QFileInfo(lockPath()).size() > 0;
    }

    static void stop(QProcess &station)
    {
        if (station.state() == QProcess::NotRunning)
            return;
        station.terminate();
        if (!station.waitForFinished(10000)) {
            station.kill();
            station.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void aFreeFolderIsClaimedWithoutAQuestion()
    {
        QTemporaryDir free;
        WorkingFolderLock lock(free.path());
        ModalAnswer answer(ModalAnswer::closeIt());
        QVERIFY(confirmWorkingFolder(lock));
        QVERIFY(lock.isClaimed());
        QVERIFY(QFile::exists(free.filePath(QLatin1String(WorkingFolderLock::kFileName))));
        QCoreApplication::processEvents();
        QCOMPARE(answer.answered(), 0);
        // A second claim in the same folder, from this same process, is
        // refused as well: the lock is per folder, not per process.
        WorkingFolderLock second(free.path());
        QCOMPARE(second.claim(), WorkingFolderLock::Claim::HeldByOther);
    }

    // A running station holds the folder: the second one names it and,
    // answered "Quit", does not go on; "Start anyway" goes on.
    void aRunningStationIsNamedAndTheSecondMayQuit_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("quit") << QStringLiteral("Quit") << false;
        QTest::newRow("start anyway") << QStringLiteral("Start anyway") << true;
    }

    void aRunningStationIsNamedAndTheSecondMayQuit()
    {
        QFETCH(QString, button);
        QFETCH(bool, goesOn);
        QProcess first;
        QVERIFY2(startStation(first),
                 qPrintable(QString::fromLocal8Bit(first.readAllStandardError())));

        WorkingFolderLock lock(m_dir.path());
        QString text;
        ModalAnswer answer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            text = box ? box->text() : QString();
            for (QAbstractButton *candidate : box ? box->buttons() : QList<QAbstractButton *>()) {
                if (candidate->text() == button) {
                    candidate->click();
                    return;
                }
            }
            modal->close();
        });
        QCOMPARE(confirmWorkingFolder(lock), goesOn);
        QCOMPARE(answer.answered(), 1);
        QVERIFY2(text.contains(QStringLiteral("already running")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("process %1 ").arg(first.processId())),
                 qPrintable(text));
        QVERIFY(!lock.isClaimed());
        stop(first);
        // Once the station has ended, the folder is free again.
        QCOMPARE(lock.claim(), WorkingFolderLock::Claim::Claimed);
    }

    // A station that crashed leaves its lock file; the next one takes it
    // over without a question.
    void aCrashedStationsLockIsTakenOver()
    {
        QProcess first;
        QVERIFY(startStation(first));
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(QFile::exists(lockPath()));

        WorkingFolderLock lock(m_dir.path());
        ModalAnswer answer(ModalAnswer::closeIt());
        QVERIFY(confirmWorkingFolder(lock));
        QVERIFY(lock.isClaimed());
        QCoreApplication::processEvents();
        QCOMPARE(answer.answered(), 0);
    }

    // A lock file that is still empty (a station died while writing it, or
    // is writing it right now) is waited for a moment, then taken over.
    void anEmptyLockFileIsTakenOver()
    {
        QTemporaryDir dir;
        QFile empty(dir.filePath(QLatin1String(WorkingFolderLock::kFileName)));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        WorkingFolderLock lock(dir.path());
        ModalAnswer answer(ModalAnswer::closeIt());
        QVERIFY(confirmWorkingFolder(lock));
        QVERIFY(lock.isClaimed());
        QCoreApplication::processEvents();
        QCOMPARE(answer.answered(), 0);
        QVERIFY(QFileInfo(empty.fileName()).size() > 0);
    }

    // A folder where no lock can be written is said so, not passed over.
    void anUnwritableLockIsReported()
    {
        QTemporaryDir dir;
        // A folder in the lock file's place: no lock can be made there,
        // whoever runs the test (root included).
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(WorkingFolderLock::kFileName)));
        WorkingFolderLock lock(dir.path());
        QString text;
        ModalAnswer answer([&](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                text = box->text();
            modal->close(); // the escape button: quit
        });
        QVERIFY(!confirmWorkingFolder(lock));
        QCOMPARE(answer.answered(), 1);
        QVERIFY2(text.contains(QStringLiteral("cannot be claimed")), qPrintable(text));
    }
};

QTEST_MAIN(TestWorkingFolderLock)
#include "test_working_folder_lock.moc"
