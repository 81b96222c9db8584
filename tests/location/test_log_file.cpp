/*
 * Drives LocationEngine through starting, filling and stopping a log, then reads the file back
 * from disk to check its name, header, lines and error handling. Each test makes its own engine
 * and points it at one temporary folder that all tests share; init() clears the files in it first,
 * because several tests count or list what is there. The helpers strip the times, which differ
 * from run to run, so that a whole log can be compared as a list of lines. On bad input they
 * return a marker text in angle brackets, which makes the comparison fail and shows the cause.
 */
#include <QtTest>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "location/location_engine.h"

namespace {

// Matches thirteen characters such as "12:34:56:789 ", the closing blank included. It has no
// anchors or groups, so it can be built into both the line pattern and the header pattern.
const QString kTimeStampPattern = QStringLiteral("\\d\\d:\\d\\d:\\d\\d:\\d{3} ");

// A file that cannot be opened gives a marker with its path and not an empty array, so a missing
// log cannot pass for an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Without the Text flag the bytes arrive as they are on disk; a CR before the newline would
    // fail the header pattern.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open ") + path.toUtf8() + ">";
    return file.readAll();
}

// Gives sorted bare names, not paths, so two listings can be compared directly. Subfolders and
// their contents are left out.
QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Log lines with their leading "hh:mm:ss:zzz " removed; fails the test when
// a line does not carry one.
QStringList linesWithoutTime(const QByteArray &content)
{
    const QRegularExpression stamp(QStringLiteral("^") + kTimeStampPattern);
    QStringList lines;
    for (const QString &line : QString::fromLatin1(content).split(QLatin1Char('\n'))) {
        // The newline that ends the last line leaves an empty piece after the split, which is not
        // a log line.
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = stamp.match(line);
        // One bad line replaces the whole result: the good lines before it are dropped and only
        // the marker comes back.
        if (!match.hasMatch())
            return {QStringLiteral("<no time stamp: ") + line + QLatin1Char('>')};
        // "12:34:56:789 Anchor2(7.5,0,0)" loses its first thirteen characters and leaves
        // "Anchor2(7.5,0,0)".
        lines << line.mid(match.capturedLength());
    }
    return lines;
}

// A log's lines without their times: "KV-LOCS1 LogFile" for a well-formed
// header line, then the other lines with their "hh:mm:ss:zzz " removed.
QStringList logLines(const QByteArray &content)
{
    // Without any newline indexOf() gives -1 and headerEnd is 0: the header is then empty and
    // reported as bad, and the whole content is treated as stamped lines. An empty log therefore
    // gives one entry, the bad header marker.
    const int headerEnd = content.indexOf('\n') + 1;
    const QString header = QString::fromLatin1(content.left(headerEnd));
    const QRegularExpression headerPattern(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_%1KV-LOCS1 LogFile\\n$").arg(kTimeStampPattern));
    QStringList lines;
    lines << (headerPattern.match(header).hasMatch()
                  ? QStringLiteral("KV-LOCS1 LogFile")
                  : QStringLiteral("<bad header: ") + header + '>');
    return lines + linesWithoutTime(content.mid(headerEnd));
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and again for each data row. Only files are
    // removed; a subfolder made by one test stays for the next.
    void init()
    {
        QVERIFY(m_dir.isValid());
        for (const QString &name : filesIn(m_dir.path()))
            QVERIFY(QFile::remove(m_dir.filePath(name)));
    }

    void headerAndFileName()
    {
        LocationEngine client;
        // Without a trailing separator the folder is still the folder.
        client.setLogDirectory(m_dir.path());

        // The window is one second wider on both sides than the start itself.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        QVERIFY(client.startLogging(QString()));
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1000);
        QVERIFY(client.isLogging());
        QVERIFY(client.announcePending());

        // The path is escaped because it may hold characters with a meaning in patterns, such as a
        // dot. The slash after it shows that the engine adds the missing separator.
        const QRegularExpression namePattern(QStringLiteral("^%1/(\\d{8}_\\d{6})LOCS1_log\\.txt$")
                                                 .arg(QRegularExpression::escape(m_dir.path())));
        const QRegularExpressionMatch name = namePattern.match(client.logFileName());
        QVERIFY2(name.hasMatch(), qPrintable(client.logFileName()));
        const QDateTime nameTime
            = QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMdd_hhmmss"));
        // The name holds whole seconds, so the lower bound is cut to a whole second too:
        // 12:00:04.700 becomes 12:00:04.000.
        QVERIFY(nameTime >= before.addMSecs(-before.time().msec()));
        QVERIFY(nameTime <= after);
        QCOMPARE(filesIn(m_dir.path()), QStringList{QFileInfo(client.logFileName()).fileName()});

        client.stopLogging();
        QVERIFY(!client.isLogging());

        // The name stays available after the stop; the other tests also rely on this to find the
        // finished log.
        const QByteArray content = readAll(client.logFileName());
        const QRegularExpression headerPattern(QStringLiteral(
            "^(\\d{4}-\\d\\d-\\d\\d_\\d\\d:\\d\\d:\\d\\d):\\d{3} KV-LOCS1 LogFile\\n$"));
        // The pattern is matched against the whole content: with no update and no report, extra
        // text after the header fails the test.
        const QRegularExpressionMatch header = headerPattern.match(QString::fromLatin1(content));
        QVERIFY2(header.hasMatch(), content.constData());
        // Header and name carry the same start time.
        QCOMPARE(QDateTime::fromString(header.captured(1), QStringLiteral("yyyy-MM-dd_hh:mm:ss")),
                 nameTime);
    }

    void restartWhileLoggingKeepsFirstLog()
    {
        LocationEngine client;
        client.setLogDirectory(m_dir.path() + QLatin1Char('/'));
        QVERIFY(client.startLogging(QString()));
        // Kept now, because after the second start logFileName() tells of the new file.
        const QString first = client.logFileName();
        // The arguments are the slot, the axis (1 for x, 2 for y, 3 for z) and the value. The
        // other coordinates are still 0, hence "Anchor2(7.5,0,0)" below.
        client.updateAnchorXYZ(2, 1, 7.5);

        // Started again at once: most runs hit the same second.
        QVERIFY(client.startLogging(QString()));
        const QString second = client.logFileName();
        QVERIFY(second != first);
        client.updateAnchorXYZ(3, 2, -1.25);
        client.stopLogging();

        // A second start ends the first log and opens another file. Each update must appear only
        // in the log that was open when it came.
        QCOMPARE(filesIn(m_dir.path()).size(), 2);
        QCOMPARE(
            logLines(readAll(first)),
            (QStringList{QStringLiteral("KV-LOCS1 LogFile"), QStringLiteral("Anchor2(7.5,0,0)")}));
        QCOMPARE(logLines(readAll(second)),
                 (QStringList{QStringLiteral("KV-LOCS1 LogFile"),
                              QStringLiteral("Anchor3(0,-1.25,0)")}));
    }

    void existingLogsAreNeverOverwritten()
    {
        // Occupy the plain and the "_2" name of every second around the
        // start, so that the start meets taken names whenever it runs.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList taken;
        // Covers 23 seconds with two names each, 46 files in all. The start has to fall within 20
        // seconds of the time read above.
        for (int offset = -2; offset <= 20; ++offset) {
            const QString stamp = now.addSecs(offset).toString(QStringLiteral("yyyyMMdd_hhmmss"));
            for (const QString &suffix : {QString(), QStringLiteral("_2")}) {
                const QString path = m_dir.filePath(stamp + QStringLiteral("LOCS1_log") + suffix
                                                    + QStringLiteral(".txt"));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // Each file holds its own path, so the check at the end notices both a changed
                // file and a mixed-up one. The file object closes at the end of the loop body,
                // before the engine looks at the folder.
                file.write("earlier log " + path.toUtf8() + "\n");
                taken << path;
            }
        }

        LocationEngine client;
        client.setLogDirectory(m_dir.path() + QLatin1Char('/'));
        // The text passed here does not become the file name, which keeps its usual ending.
        QVERIFY(client.startLogging(QStringLiteral("ignored")));
        client.updateAnchorXYZ(0, 3, 2.0);
        client.stopLogging();

        // The plain name and "_2" are taken in each of these seconds, so the first free one is
        // "_3".
        QVERIFY2(client.logFileName().endsWith(QStringLiteral("LOCS1_log_3.txt")),
                 qPrintable(client.logFileName()));
        QVERIFY(!taken.contains(client.logFileName()));
        for (const QString &path : taken)
            QCOMPARE(readAll(path), "earlier log " + path.toUtf8() + "\n");
        QCOMPARE(
            logLines(readAll(client.logFileName())),
            (QStringList{QStringLiteral("KV-LOCS1 LogFile"), QStringLiteral("Anchor0(0,0,2)")}));
    }

    void unopenableLogLeavesLoggingOff_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("regularFile"); // created first when not empty
        // Tests run as root, where permissions stop no writes: a folder path
        // that is a regular file cannot hold a log whoever runs, and neither
        // can a folder that would have to be made inside one.
        QTest::newRow("folder is a file") << QStringLiteral("plain/") << QStringLiteral("plain");
        QTest::newRow("folder inside a file")
            << QStringLiteral("plain/Logs/") << QStringLiteral("plain");
    }

    void unopenableLogLeavesLoggingOff()
    {
        QFETCH(QString, directory);
        QFETCH(QString, regularFile);
        if (!regularFile.isEmpty()) {
            QFile file(m_dir.filePath(regularFile));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a folder\n");
        }
        // Listed after the blocking file is made, so that file belongs to the expected state.
        const QStringList filesBefore = filesIn(m_dir.path());

        LocationEngine client;
        client.setLogDirectory(m_dir.filePath(directory));

        // Must be set up before the start that prints the warning; QtTest also fails the test if
        // the message never comes. The pattern wants the file name right behind the directory, so
        // the rows give directories with a closing slash.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^Error: Cannot read file %1\\S+ .+$")
                                   .arg(QRegularExpression::escape(m_dir.filePath(directory)))));
        QVERIFY(!client.startLogging(QString()));
        QVERIFY(!client.isLogging());

        // The engine names the attempted file and the system's reason; the
        // station's panel says them.
        QFile probe(client.logFileName());
        // Opening the same path again gives the system's own reason to compare with, so its
        // wording, which differs between systems, is not written down here.
        QVERIFY(!probe.open(QIODevice::ReadWrite));
        QCOMPARE(client.logFileError(), probe.errorString());
        QVERIFY(!client.logFileError().isEmpty());

        // Later lines go nowhere, and stopping is harmless.
        client.updateAnchorXYZ(1, 1, 9.0);
        client.stopLogging();
        QCOMPARE(filesIn(m_dir.path()), filesBefore);
        QCOMPARE(readAll(m_dir.filePath(regularFile)), QByteArray("not a folder\n"));
    }

    // A working folder without its log folder, even several levels of it,
    // gets them on the first start, and the log is written there.
    void missingLogFolderIsCreated_data()
    {
        QTest::addColumn<QString>("directory");
        // The rows differ in two ways: one missing level with a closing slash, and three missing
        // levels without one.
        QTest::newRow("Logs/") << QStringLiteral("Logs/");
        QTest::newRow("nested, no slash") << QStringLiteral("site/a/Logs");
    }

    void missingLogFolderIsCreated()
    {
        QFETCH(QString, directory);
        LocationEngine client;
        client.setLogDirectory(m_dir.filePath(directory));
        QVERIFY(client.startLogging(QString()));
        QVERIFY(client.isLogging());
        QVERIFY(client.logFileError().isEmpty());
        client.updateAnchorXYZ(0, 3, 2.0);
        client.stopLogging();
        // cleanPath() drops the closing slash of "Logs/", which absolutePath() does not have.
        QCOMPARE(QDir::cleanPath(QFileInfo(client.logFileName()).absolutePath()),
                 QDir::cleanPath(m_dir.filePath(directory)));
        QCOMPARE(
            logLines(readAll(client.logFileName())),
            (QStringList{QStringLiteral("KV-LOCS1 LogFile"), QStringLiteral("Anchor0(0,0,2)")}));
    }

    // A log folder that cannot be made at first (a file is in its place)
    // is made by the next start once the way is clear.
    void logStartsOnceTheFolderCanBeMade()
    {
        LocationEngine client;
        // Set once, while nothing stands at that path. The second start below works without
        // setting it again, so the folder is tried anew at each start.
        client.setLogDirectory(m_dir.filePath(QStringLiteral("Later/")));
        QFile blocker(m_dir.filePath(QStringLiteral("Later")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // Opening for writing has already created the empty file; its presence alone blocks the
        // folder.
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Error: Cannot read file ")));
        QVERIFY(!client.startLogging(QString()));
        QVERIFY(!client.logFileError().isEmpty());
        QVERIFY(blocker.remove());
        QVERIFY(client.startLogging(QString()));
        QVERIFY(client.isLogging());
        // The reason belongs to the failed start only.
        QVERIFY(client.logFileError().isEmpty());
        client.stopLogging();
        QCOMPARE(filesIn(m_dir.filePath(QStringLiteral("Later"))).size(), 1);
    }

    void stopClosesTheFile()
    {
        LocationEngine client;
        client.setLogDirectory(m_dir.path());
        QVERIFY(client.startLogging(QString()));
        client.updateAnchorXYZ(4, 1, 1.0);
        client.stopLogging();
        QVERIFY(!client.isLogging());

        const QByteArray closed = readAll(client.logFileName());
        QCOMPARE(
            logLines(closed),
            (QStringList{QStringLiteral("KV-LOCS1 LogFile"), QStringLiteral("Anchor4(1,0,0)")}));
        client.updateAnchorXYZ(4, 1, 2.0);
        client.stopLogging();
        // Compares the raw bytes, times included, so a late line or a rewritten header would show.
        QCOMPARE(readAll(client.logFileName()), closed);
    }

    // The expected texts follow the "%g" format with six significant digits: trailing zeros go,
    // and an exponent appears from 1e+06 upwards and below 1e-04.
    void anchorLineFormat_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        QTest::addColumn<QString>("line");
        QTest::newRow("whole numbers") << 0 << 5.0 << 0.0 << 3.0 << "Anchor0(5,0,3)";
        // 1234567 needs the exponent and is rounded to 1.23457e+06, while 100000 still fits in six
        // digits.
        QTest::newRow("large: exponent") << 7 << 1234567.0 << -1234567.0 << 100000.0
                                         << "Anchor7(1.23457e+06,-1.23457e+06,100000)";
        QTest::newRow("six digits rounded")
            << 3 << 123456.7 << 1.0 / 3.0 << 2.5 << "Anchor3(123457,0.333333,2.5)";
        // 0.0001 is the smallest power of ten written plainly; 0.00001234567 already turns into
        // 1.23457e-05.
        QTest::newRow("small: exponent")
            << 1 << 0.0001 << 0.00001234567 << 1e-12 << "Anchor1(0.0001,1.23457e-05,1e-12)";
        QTest::newRow("negative") << 6 << -0.5 << -12.25 << -3.0 << "Anchor6(-0.5,-12.25,-3)";
    }

    void anchorLineFormat()
    {
        QFETCH(int, slot);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        QFETCH(QString, line);

        LocationEngine client;
        client.setLogDirectory(m_dir.path());
        QVERIFY(client.startLogging(QString()));
        client.updateAnchorXYZ(slot, 1, x);
        client.updateAnchorXYZ(slot, 2, y);
        client.updateAnchorXYZ(slot, 3, z);
        client.stopLogging();

        const QStringList lines = logLines(readAll(client.logFileName()));
        // The header and one line per update, even where the value stays the same: in the first
        // row y is set to the 0 it already had. Only the last line has all three coordinates.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.first(), QStringLiteral("KV-LOCS1 LogFile"));
        QCOMPARE(lines.last(), line);
    }

private:
    QTemporaryDir m_dir;
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLogFile)
#include "test_log_file.moc"
