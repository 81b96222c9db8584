// Installs the build with `cmake --install` into a temporary prefix and
// checks what lands there: exactly the package's files (installed-files.txt
// and docs/), icons of the sizes their folders name, a menu entry and
// AppStream metadata that pass their validators and agree with each other,
// the documentation folder, manual pages made from the programs' own help
// with their hand-written sections, and programs that run from the prefix.

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kTimeoutMs = 120000;
const char kAppId[] = "example.corvanta.VELADisplay";
const QList<int> kIconSizes{16, 32, 48, 64, 128, 256};
// The order matters: the metadata test compares this list with the binary elements in document
// order.
const QStringList kPrograms{"veladisplay", "vela-sim", "vela-locate"};

// An exit code of -1 stands for a crash, a timeout or a program that could not start, so a check
// against 0 covers those cases too.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program without a shell, so arguments need no quoting. QProcess collects both output
// streams while it waits, so a talkative child does not block on a full pipe.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // False is returned after the timeout and also when the program could not be started, so a
    // missing tool ends here with the same message.
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        // Waits for the killed child to go away, since a QProcess should not be destroyed while
        // its process still runs.
        process.waitForFinished();
        result.err = "did not finish";
        return result;
    }
    // exitCode() has a meaning only after a normal exit, so a crash is mapped to -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// A file that cannot be opened reads as empty, the same as an empty file. Callers notice it
// through their checks on the content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `key` in the menu entry's [Desktop Entry] group.
QString entryValue(const QByteArray &entry, const QByteArray &key)
{
    // Returns the first match in the whole text, which fits because the desktop entry format puts
    // the [Desktop Entry] group first. The '=' must follow the key directly, so "Name" does not
    // match a translated "Name[de]=" line. For "Type=Application" the value starts at index 4 + 1
    // = 5.
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith(key + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return QString();
}

} // namespace

// The tree is installed once in initTestCase, and the tests then only read it, so they do not
// depend on each other's order. If the installation fails, QtTest does not run them.
class TestInstallTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        // cmake --install copies what has been built and does not build, so the build directory
        // must be complete beforehand. --prefix replaces the configured prefix for this run.
        const Run install = run(QStringLiteral(VELA_CMAKE_COMMAND),
                                {"--install", VELA_BUILD_DIR, "--prefix", m_prefix.path()});
        QVERIFY2(install.exitCode == 0, install.err.constData());
    }

    void installsExactlyThePackageFiles()
    {
        const QByteArray list
            = readFile(QStringLiteral(VELA_SOURCE_DIR "/tests/packaging/installed-files.txt"));
        QVERIFY(!list.isEmpty());
        QStringList expected;
        // The list has one path per line, relative to the prefix. Surrounding blanks are trimmed,
        // and empty lines and lines starting with # are skipped.
        for (const QByteArray &line : list.split('\n')) {
            const QString path = QString::fromUtf8(line.trimmed());
            if (path.isEmpty() || path.startsWith(QLatin1Char('#')))
                continue;
            // Manual pages are expected only if the build could make them. The macro is used as a
            // value here, so it must be defined as 0 or 1 in both cases.
            if (!VELA_HAVE_MANPAGES && path.startsWith(QLatin1String("share/man/")))
                continue;
            expected << path;
        }
        // docs/ as the source tree has it: its texts and the pictures they show.
        const QDir docs(QStringLiteral(VELA_SOURCE_DIR "/docs"));
        QDirIterator source(docs.path(), {"*.md", "*.png"}, QDir::Files,
                            QDirIterator::Subdirectories);
        while (source.hasNext())
            expected << "share/doc/veladisplay/docs/" + docs.relativeFilePath(source.next());

        // The live view as the build put it together, when node and npm
        // were there to build it.
        const QString webDir = QStringLiteral(VELA_WEB_DIR);
        if (!webDir.isEmpty()) {
            // The expected web files are read from the same directory the installation copies, so
            // a file lacking there would be absent from both lists and go unnoticed. These three
            // are therefore asked for by name.
            for (const char *file : {"index.html", "lib/mqtt.min.js", "mosquitto-web.conf"})
                QVERIFY2(QFile::exists(webDir + '/' + file), file);
            QDirIterator web(webDir, QDir::Files, QDirIterator::Subdirectories);
            while (web.hasNext())
                expected << "share/veladisplay/web/" + QDir(webDir).relativeFilePath(web.next());
        }

        QStringList installed;
        QDirIterator it(m_prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            installed << QDir(m_prefix.path()).relativeFilePath(it.next());
        // Directory iteration has no fixed order, while the comparison goes item by item.
        // Duplicates count as well: a path given both in the text file and through docs/ would
        // make the lists differ.
        expected.sort();
        installed.sort();
        QCOMPARE(installed, expected);

        // The lists compare names alone, so the permission to run is checked separately.
        for (const QString &program : kPrograms)
            QVERIFY(QFileInfo(m_prefix.filePath("bin/" + program)).isExecutable());
    }

    // The documentation folder: a copyright file in Debian's machine-readable
    // format, the changelog compressed as Debian keeps it with its newest
    // entry for this version, and the README as it is in the sources.
    void documentationFolderHoldsCopyrightChangelogAndReadme()
    {
        const QString doc = m_prefix.filePath(QStringLiteral("share/doc/veladisplay/"));
        const QByteArray copyright = readFile(doc + "copyright");
        QVERIFY(copyright.startsWith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        // The files paragraph names a licence that a stand-alone paragraph
        // spells out.
        QVERIFY(copyright.contains("\n\nFiles: *\n"));
        // Finds the first licence field that begins a line, with the line break before it included
        // in the match.
        const int licenseAt = copyright.indexOf("\nLicense: ");
        QVERIFY(licenseAt > 0);
        // The matched text "\nLicense: " is 10 characters long. With the match at 100 and a line
        // "License: MIT", the name starts at 110, the next line break is at 113, and the length is
        // 113 - 100 - 10 = 3.
        const QByteArray licenseName = copyright.mid(
            licenseAt + 10, copyright.indexOf('\n', licenseAt + 1) - licenseAt - 10);
        // A blank line is required in front, so a licence field further down in the files
        // paragraph is not counted. The line break behind keeps a longer name with the same
        // beginning from matching.
        QVERIFY(copyright.count("\n\nLicense: " + licenseName + "\n") == 1);

        // -dc writes the text to standard output and leaves the installed file in place. A missing
        // or damaged archive shows as a non-zero exit code.
        const Run changelog = run("gzip", {"-dc", doc + "changelog.gz"});
        QCOMPARE(changelog.exitCode, 0);
        QVERIFY2(changelog.out.startsWith("veladisplay (" VELA_EXPECTED_VERSION ") "),
                 changelog.out.left(80).constData());
        QVERIFY(changelog.out.contains("\n -- "));

        QCOMPARE(readFile(doc + "README.md"),
                 readFile(QStringLiteral(VELA_SOURCE_DIR "/README.md")));
    }

    void iconsHaveTheSizeOfTheirFolder_data()
    {
        QTest::addColumn<int>("size");
        for (int size : kIconSizes)
            QTest::addRow("%dx%d", size, size) << size;
    }

    void iconsHaveTheSizeOfTheirFolder()
    {
        QFETCH(int, size);
        // arg() replaces both occurrences of %1, so 48 gives the folder 48x48. A missing or
        // unreadable file yields a null image, which the next check reports.
        const QImage icon(m_prefix.filePath(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/veladisplay.png").arg(size)));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        // Transparent corners, an opaque ring: a real icon, not a filled square.
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        // The probe sits on the vertical middle line, an eighth of the height down: (8, 2) at size
        // 16 and (128, 32) at size 256. The limit of 200 out of 255 leaves room for a blended
        // pixel.
        QVERIFY(qAlpha(icon.pixel(size / 2, size / 8)) > 200);
    }

    void menuEntryIsValidAndStartsTheInstalledStation()
    {
        const QString path
            = m_prefix.filePath(QStringLiteral("share/applications/%1.desktop").arg(kAppId));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // A missing validator fails the test instead of skipping it, so the entry cannot pass
        // unvalidated.
        QVERIFY2(!validator.isEmpty(),
                 "desktop-file-validate is missing (scripts/deps.sh installs it)");
        const Run check = run(validator, {path});
        QVERIFY2(check.exitCode == 0 && !check.out.contains("error"),
                 (check.out + check.err).constData());

        const QByteArray entry = readFile(path);
        QCOMPARE(entryValue(entry, "Type"), QStringLiteral("Application"));
        QCOMPARE(entryValue(entry, "Name"), QStringLiteral("VELA Display"));
        // The command is split as QProcess would split it, with quotes respected, and its first
        // word is looked up in bin/. It must therefore be a plain program name, not an absolute
        // path.
        const QStringList exec = QProcess::splitCommand(entryValue(entry, "Exec"));
        QVERIFY(!exec.isEmpty());
        QVERIFY(QFileInfo(m_prefix.filePath("bin/" + exec.first())).isExecutable());
        // A name without path or extension is looked up in the icon theme, so it has to match the
        // file name veladisplay.png that the icon test opens.
        QCOMPARE(entryValue(entry, "Icon"), QStringLiteral("veladisplay"));
        const QStringList categories
            = entryValue(entry, "Categories").split(';', Qt::SkipEmptyParts);
        QVERIFY(categories.contains("Science") || categories.contains("Utility"));
    }

    void metadataIsValidAndAgreesWithThePackage()
    {
        const QString path
            = m_prefix.filePath(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId));
        const QString validator = QStandardPaths::findExecutable("appstreamcli");
        QVERIFY2(!validator.isEmpty(),
                 "appstreamcli is missing (scripts/deps.sh installs appstream)");
        // --no-net keeps the validator from fetching the linked addresses, so the result does not
        // depend on a connection.
        const Run check = run(validator, {"validate", "--no-net", path});
        QVERIFY2(check.exitCode == 0, (check.out + check.err).constData());

        QDomDocument document;
        QVERIFY(document.setContent(readFile(path)));
        const QDomElement component = document.documentElement();
        QCOMPARE(component.firstChildElement("id").text(), QString::fromLatin1(kAppId));
        QCOMPARE(component.firstChildElement("launchable").text(),
                 QStringLiteral("%1.desktop").arg(kAppId));
        QVERIFY(!component.firstChildElement("description").text().trimmed().isEmpty());
        // Takes the first release element, so the newest release must be listed first. A missing
        // element gives a null element with empty text and attributes, and the comparison then
        // fails without a crash.
        const QDomElement release
            = component.firstChildElement("releases").firstChildElement("release");
        QCOMPARE(release.attribute("version"), QStringLiteral(VELA_EXPECTED_VERSION));

        QStringList binaries;
        for (QDomElement binary
             = component.firstChildElement("provides").firstChildElement("binary");
             !binary.isNull(); binary = binary.nextSiblingElement("binary"))
            binaries << binary.text();
        QCOMPARE(binaries, kPrograms);

        // The screenshot the metadata links is one the project keeps.
        const QString image = component.firstChildElement("screenshots")
                                  .firstChildElement("screenshot")
                                  .firstChildElement("image")
                                  .text();
        QVERIFY(image.startsWith("https://"));
        // Keeps what follows the last slash: an address ending in /screenshots/main.png gives
        // main.png, which is then looked for in the source tree.
        const QString name = image.section('/', -1);
        QVERIFY2(QFile::exists(QStringLiteral(VELA_SOURCE_DIR "/docs/screenshots/") + name),
                 qPrintable(name));
    }

    void manualPagesComeFromTheProgramsHelp_data()
    {
        QTest::addColumn<QString>("program");
        // Manual pages write a literal minus as \-, so --tags appears in the page source as
        // \-\-tags. The backslashes are doubled once more for C++.
        QTest::addColumn<QStringList>("options");
        // A heading of several words is quoted after .SH in the page source, so those names carry
        // their quotes here.
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("veladisplay")
            << "veladisplay" << QStringList{"\\-\\-workdir", "\\-\\-connect"}
            << QStringList{"FILES", "\"MQTT PAYLOAD\"", "\"EXIT STATUS\"", "EXAMPLES"}
            << QStringList{"VELAanc_config.xml", ".unreadable", QStringLiteral("Replay\u2026")};
        QTest::newRow("vela-sim") << "vela-sim" << QStringList{"\\-\\-tags", "\\-\\-tcp"}
                                  << QStringList{"FILES", "\"EXIT STATUS\"", "EXAMPLES"}
                                  << QStringList{"\\-\\-abort\\-after"};
        QTest::newRow("vela-locate")
            << "vela-locate" << QStringList{"\\-\\-filter", "\\-\\-quiet", "\\-\\-lenient"}
            << QStringList{"EVENTS", "\"MQTT PAYLOAD\"", "\"EXIT STATUS\"", "FILES", "EXAMPLES"}
            << QStringList{"too-few-anchors", "collinear",           "not-converged",
                           "no-intersection", "damaged_records",     "device_lost",
                           "broker_reached",  "timestamp_generated", "\"interrupted\":B}"};
    }

    void manualPagesComeFromTheProgramsHelp()
    {
        if (!VELA_HAVE_MANPAGES)
            QSKIP("help2man was not found when the build was configured");
        QFETCH(QString, program);
        QFETCH(QStringList, options);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, mentions);
        const Run page
            = run("gzip", {"-dc", m_prefix.filePath("share/man/man1/" + program + ".1.gz")});
        QCOMPARE(page.exitCode, 0);
        const QString text = QString::fromUtf8(page.out);
        // The title line has the program name in capitals and the section number, as in .TH
        // VELA-SIM "1".
        QVERIFY2(text.contains(QStringLiteral(".TH %1 \"1\"").arg(program.toUpper())),
                 qPrintable(text.left(300)));
        QVERIFY(text.contains(QStringLiteral("\"%1 %2\"").arg(program, VELA_EXPECTED_VERSION)));
        for (const QString &option : options)
            QVERIFY2(text.contains(option), qPrintable(option));
        // The hand-written sections come with it.
        for (const QString &section : sections)
            QVERIFY2(text.contains(QStringLiteral(".SH ") + section), qPrintable(section));
        for (const QString &mention : mentions)
            QVERIFY2(text.contains(mention), qPrintable(mention));
        // Texts reach the page as written: no character lost to "?", no
        // word broken by the help's line wrapping.
        QVERIFY2(!text.contains(QLatin1String("??")), qPrintable(text));
        // "interrupted" is long enough to be split at a line end of the help text, and this looks
        // for its first part left alone there.
        QVERIFY2(!text.contains(QLatin1String("interrup\n")), qPrintable(text));
    }

    void installedProgramsRunFromThePrefix_data()
    {
        QTest::addColumn<QString>("program");
        for (const QString &program : kPrograms)
            QTest::newRow(qPrintable(program)) << program;
    }

    void installedProgramsRunFromThePrefix()
    {
        QFETCH(QString, program);
        // Starting the installed copy also shows that it finds its libraries from the prefix,
        // which the file list cannot tell.
        const Run version = run(m_prefix.filePath("bin/" + program), {"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(QString::fromUtf8(version.out), program + " " VELA_EXPECTED_VERSION "\n");
    }

private:
    // The directory is created with the test object, before initTestCase runs, and is removed with
    // its contents when the object is destroyed.
    QTemporaryDir m_prefix;
};

// Runs with a QCoreApplication, so no display is needed. QImage works without one, which the icon
// test depends on.
QTEST_GUILESS_MAIN(TestInstallTree)
#include "test_install_tree.moc"
