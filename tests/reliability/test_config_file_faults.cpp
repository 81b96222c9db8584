// The three configuration files when the disk or the user works against the
// station: a file cut short, a file that is not XML, and a save that fails
// part-way (the file size limit makes the disk "full" after a few bytes,
// which works even for root). Each case must give a debug message naming
// the file, leave the previous file byte for byte as it was, and leave the
// station running (the next good file reads normally).
#include <QDir>
#include <QLoggingCategory>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include "config/view_config_file.h"
#include "config/tag_config_file.h"
#include "location/anchor_config_file.h"
#include "location/location_engine.h"
#include "support/debug_output.h"

namespace {

enum class FileKind { Anchor, Tag, View };

QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

QString fileName(FileKind kind)
{
    switch (kind) {
    case FileKind::Anchor:
        return QStringLiteral("VELAanc_config.xml");
    case FileKind::Tag:
        return QStringLiteral("VELAtag_config.xml");
    case FileKind::View:
        return QStringLiteral("VELAview_config.xml");
    }
    return QString();
}

// Writes the kind's file with recognisable values through its own writer.
bool writeGood(FileKind kind, const QString &path, LocationEngine &engine)
{
    switch (kind) {
    case FileKind::Anchor:
        // Slots get their IDs from a load; with no file, the defaults.
        engine.loadAnchorConfig(path + QStringLiteral(".absent"));
        engine.updateAnchorXYZ(1, 1, 12.5); // column 1: x
        return writeAnchorConfigFile(path, engine.anchorSlots());
    case FileKind::Tag: {
        TagConfigValues values;
        values.size = 0.4f;
        values.historyLength = 33;
        for (quint64 id = 1; id <= 20; ++id)
            values.labels[id] = QStringLiteral("Tag number %1").arg(id);
        return writeTagConfigFile(path, values);
    }
    case FileKind::View: {
        ViewConfigSection values;
        values.gridWidth = 1.25;
        values.saveFP = true;
        values.floorplanPath = QStringLiteral("/plans/level-2.png");
        return writeViewConfigFile(path, viewConfigSectionName(), values);
    }
    }
    return false;
}

// Reads the file; true when the values written by writeGood() came back.
bool readsGood(FileKind kind, const QString &path, LocationEngine &engine)
{
    switch (kind) {
    case FileKind::Anchor:
        engine.loadAnchorConfig(path);
        return engine.anchor(1).x == 12.5;
    case FileKind::Tag: {
        TagConfigValues values;
        return readTagConfigFile(path, values) == TagConfigReadResult::Read
            && values.historyLength == 33 && values.labels.size() == 20;
    }
    case FileKind::View: {
        const ViewConfigContent content = readViewConfigFile(path);
        return content.sections.size() == 1 && content.sections.first().gridWidth == 1.25;
    }
    }
    return false;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

bool anyMessageNames(const QString &name)
{
    for (const QString &message : qAsConst(g_messages)) {
        if (message.contains(name))
            return true;
    }
    return false;
}

// Sets the largest file this process may write; writes past it fail with
// "file too large" instead of killing the process.
void limitFileSize(rlim_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

rlim_t currentFileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    return limit.rlim_cur;
}

} // namespace

Q_DECLARE_METATYPE(FileKind)

class TestConfigFileFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The file readers report on the debug output.
        enableStationDebugOutput();
        std::signal(SIGXFSZ, SIG_IGN);
        m_fileSizeLimit = currentFileSizeLimit();
    }

    void init() { g_messages.clear(); }

    void cleanup()
    {
        limitFileSize(m_fileSizeLimit);
        qInstallMessageHandler(nullptr);
    }

    void brokenFileIsReportedAndKept_data()
    {
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<QString>("damage");
        for (FileKind kind : {FileKind::Anchor, FileKind::Tag, FileKind::View}) {
            for (const char *damage : {"truncated", "not XML", "binary"}) {
                QTest::addRow("%s, %s", qPrintable(fileName(kind)), damage)
                    << kind << QString::fromLatin1(damage);
            }
        }
    }

    void brokenFileIsReportedAndKept()
    {
        QFETCH(FileKind, kind);
        QFETCH(QString, damage);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(fileName(kind));
        LocationEngine engine;
        QVERIFY(writeGood(kind, path, engine));
        const QByteArray good = contents(path);

        QByteArray broken;
        if (damage == QLatin1String("truncated"))
            broken = good.left(good.size() / 2);
        else if (damage == QLatin1String("not XML"))
            broken = "grid width = 2\nshow grid = yes\n";
        else
            broken = QByteArray("\x00\xff<config\x00>\x01\x02", 11) + QByteArray(300, '\x7f');
        QVERIFY(overwrite(path, broken));

        qInstallMessageHandler(collectMessage);
        readsGood(kind, path, engine);
        qInstallMessageHandler(nullptr);
        QVERIFY2(anyMessageNames(fileName(kind)), qPrintable(g_messages.join(" | ")));
        QCOMPARE(contents(path), broken); // reading never rewrites the file

        // The station goes on: the good file reads as before.
        QVERIFY(overwrite(path, good));
        QVERIFY(readsGood(kind, path, engine));
    }

    void failedSaveKeepsPreviousFile_data()
    {
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<int>("bytesThatFit");
        for (FileKind kind : {FileKind::Anchor, FileKind::Tag, FileKind::View}) {
            for (int bytes : {0, 10, 100})
                QTest::addRow("%s, disk full after %d bytes", qPrintable(fileName(kind)), bytes)
                    << kind << bytes;
        }
    }

    void failedSaveKeepsPreviousFile()
    {
        QFETCH(FileKind, kind);
        QFETCH(int, bytesThatFit);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(fileName(kind));
        LocationEngine engine;
        QVERIFY(writeGood(kind, path, engine));
        const QByteArray previous = contents(path);
        QVERIFY(previous.size() > 100);

        qInstallMessageHandler(collectMessage);
        limitFileSize(rlim_t(bytesThatFit));
        const bool saved = writeGood(kind, path, engine);
        limitFileSize(m_fileSizeLimit);
        qInstallMessageHandler(nullptr);

        QVERIFY(!saved);
        QVERIFY2(anyMessageNames(fileName(kind)), qPrintable(g_messages.join(" | ")));
        QCOMPARE(contents(path), previous);
        // No half-written temporary file is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{fileName(kind)});
        QVERIFY(readsGood(kind, path, engine));
    }

    // The folder cannot hold the file at all (a regular file stands where
    // the folder should be).
    void unwritablePlaceIsReported_data()
    {
        QTest::addColumn<FileKind>("kind");
        for (FileKind kind : {FileKind::Anchor, FileKind::Tag, FileKind::View})
            QTest::newRow(qPrintable(fileName(kind))) << kind;
    }

    void unwritablePlaceIsReported()
    {
        QFETCH(FileKind, kind);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(overwrite(folder.filePath("not-a-folder"), "x"));
        const QString path = folder.filePath(QStringLiteral("not-a-folder/") + fileName(kind));
        LocationEngine engine;

        qInstallMessageHandler(collectMessage);
        const bool saved = writeGood(kind, path, engine);
        qInstallMessageHandler(nullptr);
        QVERIFY(!saved);
        QVERIFY2(anyMessageNames(fileName(kind)), qPrintable(g_messages.join(" | ")));
        QCOMPARE(contents(folder.filePath("not-a-folder")), QByteArray("x"));
    }

private:
    rlim_t m_fileSizeLimit = RLIM_INFINITY;
};

QTEST_MAIN(TestConfigFileFaults)
#include "test_config_file_faults.moc"
