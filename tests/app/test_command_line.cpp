// Runs the real programs with their command lines: --version of all three,
// the station's --help without a display, its errors, --workdir (created,
// used for the configuration files, "~" as the menu entry writes it),
// --connect to a pseudo-terminal and to a TCP port, and --replay of a
// recording. Every station run ends with SIGTERM, which must end it as
// closing the window does.

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "location/input_report_lines.h"
#include "recording/recording_file.h"
#include "support/pty_pair.h"

namespace {

// Upper limit in milliseconds for a wait on a child process. The waits end as soon as their
// condition holds, so the full time is spent only when something has gone wrong.
constexpr int kTimeoutMs = 30000;
// configFilesIn() and allConfigFiles() both walk this array in order, so their lists compare equal
// exactly when all three files are present.
const char *const kConfigFiles[]
    = {"VELAview_config.xml", "VELAtag_config.xml", "VELAanc_config.xml"};

// An environment without any display: what a terminal over ssh, or a
// package build running help2man, offers.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // An inherited value such as "offscreen" would let a program start its user interface without
    // a display and hide the very failure these runs look for.
    environment.remove("QT_QPA_PLATFORM");
    return environment;
}

// What a finished program left behind. The defaults describe a crash, so a run that timed out or
// never started can be returned as it stands and fails a check for any real exit code.
struct Outcome
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end and collects both output streams. An empty `folder` leaves the child
// in the test's own working folder.
Outcome runToEnd(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &environment, const QString &folder = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Outcome outcome;
    // Waiting also drains the output pipes, so a program that prints a lot does not block on a
    // full one.
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        // Waits for the killed child to be gone, so that the QProcess is not destroyed while it
        // still runs. Output gathered before the timeout is not passed on.
        process.waitForFinished();
        return outcome;
    }
    outcome.exitCode = process.exitCode();
    outcome.exitStatus = process.exitStatus();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// The station under the offscreen platform, with its per-user settings and
// home folder inside `home`. `loggingRules` switches further debug output on.
class StationRun
{
public:
    // Returns without waiting for the station to come up; a test polls reportedFolder() or another
    // sign of life before it relies on anything.
    StationRun(const QString &home, const QString &folder, const QStringList &arguments,
               const QString &loggingRules = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        // Later rules override earlier ones: debug output goes off as a whole, one info category
        // comes on, and the test's own rules come last so that they can switch single debug
        // categories back on.
        environment.insert("QT_LOGGING_RULES",
                           "*.debug=false\nvela.app.station.info=true"
                               + (loggingRules.isEmpty() ? QString() : "\n" + loggingRules));
        // Values set in the shell that runs the tests must not reach the station.
        environment.remove("VELA_DEMO_PORT");
        environment.remove("VELA_SERIAL_PORTS");
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(VELA_DISPLAY_PATH), arguments);
    }

    // A failed check returns from the test early, so the station may still be running here. Tests
    // declare it after their QTemporaryDir, so it is destroyed first and has ended before its
    // folder is removed.
    ~StationRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The working folder the station reports once its window is up and its
    // termination handler is in place; empty until then.
    QString reportedFolder()
    {
        // Output arrives in pieces, so it is gathered in m_err and searched from the start on each
        // call.
        m_err += m_process.readAllStandardError();
        const int at = m_err.indexOf("working folder ");
        if (at < 0)
            return QString();
        const int end = m_err.indexOf('\n', at);
        // Without the newline the line is still arriving, and returning now would give a path cut
        // short.
        if (end < 0)
            return QString();
        // 15 is the length of "working folder ". With the match at 10 and the newline at 30, the
        // path is the 5 bytes from 25 on.
        return QString::fromLocal8Bit(m_err.mid(at + 15, end - at - 15));
    }

    // Polling loops test this too, so a station that dies ends the wait at once instead of using
    // up the timeout.
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // SIGTERM; true when the station then ended by itself with status 0.
    bool terminate()
    {
        m_process.terminate();
        // The exit status is tested before the code because a process ended by a signal has no
        // meaningful exit code. After a timeout the station is left for the destructor to kill.
        return m_process.waitForFinished(kTimeoutMs)
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QByteArray errorOutput()
    {
        // Adds to the same buffer as reportedFolder(), so neither call loses text that the other
        // has already read from the pipe.
        m_err += m_process.readAllStandardError();
        return m_err;
    }

private:
    QProcess m_process;
    QByteArray m_err;
};

// A file that cannot be opened reads as empty, so a caller's search for expected text fails in
// both cases.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed, and so flushed, on return, before a test starts the station that reads it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Looks in the folder itself and not in its subfolders.
QStringList configFilesIn(const QString &folder)
{
    QStringList present;
    for (const char *name : kConfigFiles) {
        if (QFile::exists(QDir(folder).filePath(QLatin1String(name))))
            present << QLatin1String(name);
    }
    return present;
}

QStringList allConfigFiles()
{
    QStringList names;
    for (const char *name : kConfigFiles)
        names << QLatin1String(name);
    return names;
}

// The Exec line of the menu entry, split as a desktop launcher splits it.
QStringList menuEntryCommand()
{
    QFile file(QStringLiteral(VELA_DESKTOP_ENTRY));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The first Exec line counts, and 5 is the length of "Exec=". Splitting handles quotes but
        // expands nothing, so a "~" reaches the station as written.
        if (line.startsWith("Exec="))
            return QProcess::splitCommand(QString::fromUtf8(line.mid(5)));
    }
    return {};
}

} // namespace

// Each test runs programs as separate processes and judges them by exit code, output and the files
// they leave. Tests that start the station with files in play give it a fresh temporary folder, so
// they do not depend on one another's order.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void versionOfEveryProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("option");
        QTest::newRow("veladisplay --version") << VELA_DISPLAY_PATH << "veladisplay"
                                               << "--version";
        QTest::newRow("veladisplay -v") << VELA_DISPLAY_PATH << "veladisplay"
                                        << "-v";
        QTest::newRow("vela-sim") << VELA_SIM_PATH << "vela-sim"
                                  << "--version";
        QTest::newRow("vela-locate") << VELA_LOCATE_PATH << "vela-locate"
                                     << "--version";
    }

    // The version is CMake's project version, printed without a display.
    void versionOfEveryProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(QString, option);
        const Outcome outcome = runToEnd(program, {option}, withoutDisplay());
        QCOMPARE(outcome.exitStatus, QProcess::NormalExit);
        QCOMPARE(outcome.exitCode, 0);
        // The whole output is compared, so an extra line on standard output fails the test as well
        // as a wrong version.
        QCOMPARE(QString::fromUtf8(outcome.out), name + " " VELA_EXPECTED_VERSION "\n");
    }

    void stationHelpNeedsNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
    }

    void stationHelpNeedsNoDisplay()
    {
        QFETCH(QString, option);
        QTemporaryDir folder;
        // Started inside the temporary folder, so that a configuration file written to the current
        // folder would be found by the check at the end.
        const Outcome outcome
            = runToEnd(VELA_DISPLAY_PATH, {option}, withoutDisplay(), folder.path());
        QCOMPARE(outcome.exitCode, 0);
        const QString help = QString::fromUtf8(outcome.out);
        QVERIFY2(help.startsWith("Usage: veladisplay [options]"), qPrintable(help));
        QVERIFY(help.contains("--workdir <DIR>"));
        QVERIFY(help.contains("--connect <serial:PATH|tcp-listen:PORT>"));
        QVERIFY(help.contains("--replay <FILE>"));
        QVERIFY(help.contains("--no-resume"));
        QVERIFY(help.contains("--version"));
        // Printing help starts nothing: no configuration file is written.
        QCOMPARE(configFilesIn(folder.path()), QStringList());
    }

    // `expected` is a fragment of the error text, not the whole message. The port rows sit just
    // outside the range on both sides, 65536 and -1, or are no number at all.
    void badCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("connect to something else")
            << QStringList{"--connect", "usb:1"} << "serial:PATH or tcp-listen:PORT, not \"usb:1\"";
        QTest::newRow("serial without a path")
            << QStringList{"--connect", "serial:"} << "needs the path of a serial port";
        QTest::newRow("port above 65535")
            << QStringList{"--connect", "tcp-listen:65536"} << "port number from 0 to 65535";
        QTest::newRow("port not a number")
            << QStringList{"--connect", "tcp-listen:http"} << "port number from 0 to 65535";
        QTest::newRow("negative port")
            << QStringList{"--connect", "tcp-listen:-1"} << "port number from 0 to 65535";
        QTest::newRow("two working folders")
            << QStringList{"--workdir", "a", "--workdir", "b"} << "may each be given once";
        // Here the value is present but empty, while a later row leaves it out altogether; both
        // must lead to the same message.
        QTest::newRow("empty working folder")
            << QStringList{"--workdir="} << "--workdir needs a folder";
        QTest::newRow("replay while connecting")
            << QStringList{"--replay", "walk.velarec", "--connect", "tcp-listen:5555"}
            << "--replay takes one file and goes without --connect";
        QTest::newRow("two recordings")
            << QStringList{"--replay", "a.velarec", "--replay", "b.velarec"}
            << "--replay takes one file and goes without --connect";
        QTest::newRow("replay without a file")
            << QStringList{"--replay="} << "--replay takes one file and goes without --connect";
        // Found once the toolkit has taken its own options out.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
        QTest::newRow("unknown option with a working folder")
            << QStringList{"--workdir", "site", "--bogus"} << "Unknown option 'bogus'";
        QTest::newRow("working folder missing")
            << QStringList{"--workdir"} << "--workdir needs a folder";
        // Qt takes "-platform offscreen" for itself, which leaves "plan.png" as the one argument
        // the station has to refuse.
        QTest::newRow("stray argument") << QStringList{"-platform", "offscreen", "plan.png"}
                                        << "unexpected argument \"plan.png\"";
    }

    void badCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Some of these errors come up only after the toolkit has started, so the run needs a
        // platform that works without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Points into the listed folder, so that settings written by a refused run would show up
        // in the check below.
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        const Outcome outcome = runToEnd(VELA_DISPLAY_PATH, arguments, environment, home.path());
        QCOMPARE(outcome.exitStatus, QProcess::NormalExit);
        // 2 sets a bad command line apart from the 1 that unusableWorkdir() expects for a folder
        // that cannot be created.
        QCOMPARE(outcome.exitCode, 2);
        const QString err = QString::fromUtf8(outcome.err);
        QVERIFY2(err.contains(expected), qPrintable(err));
        QVERIFY(err.contains("Try 'veladisplay --help'."));
        QVERIFY(outcome.out.isEmpty());
        // A refused command line writes nothing: no configuration file, no
        // working folder, no settings.
        QDirIterator written(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        // Hidden entries and the contents of subfolders are collected too, and as paths, so that a
        // failure can show what was written.
        QStringList entries;
        while (written.hasNext())
            entries << QDir(home.path()).relativeFilePath(written.next());
        QCOMPARE(entries, QStringList());
    }

    // Qt's own options are not the station's errors.
    void qtOptionsAreAccepted()
    {
        QTemporaryDir home;
        // The options cover both forms: "-platform" and "-style" take a value, "-reverse" takes
        // none. Mistaking a value for a stray argument would end the station.
        StationRun station(home.path(), home.path(),
                           {"-platform", "offscreen", "-style", "fusion", "-reverse"});
        // The wait ends when the station is up or when it has died. The check after it tells the
        // two apart and prints the error output.
        QTRY_VERIFY_WITH_TIMEOUT(!station.reportedFolder().isEmpty() || !station.running(),
                                 kTimeoutMs);
        QVERIFY2(station.running(), station.errorOutput().constData());
        QVERIFY(station.terminate());
    }

    void unusableWorkdir()
    {
        QTemporaryDir home;
        // With a plain file where the parent folder should be, creating the folder fails even for
        // root, which removing write permission would not ensure.
        QVERIFY(writeFile(home.filePath("plain-file"), "not a folder"));
        const Outcome outcome
            = runToEnd(VELA_DISPLAY_PATH, {"--workdir", home.filePath("plain-file/station")},
                       withoutDisplay(), home.path());
        QCOMPARE(outcome.exitCode, 1);
        // The run has no display, so to get this message out the station must try the folder
        // before it needs one.
        QVERIFY2(outcome.err.contains("cannot create the working folder"), outcome.err.constData());
        QCOMPARE(configFilesIn(home.path()), QStringList());
    }

    void workdirIsCreatedAndUsed_data()
    {
        QTest::addColumn<QString>("relativeFolder");
        QTest::addColumn<bool>("withAnchors");
        // Neither "sites" nor "hall-2" exists, so the station has to create the parent as well.
        QTest::newRow("new nested folder") << "sites/hall-2" << false;
        QTest::newRow("existing folder with an anchor file") << "site" << true;
    }

    // The station creates the folder and its Logs/, reads its files there
    // and saves all three there when SIGTERM ends it; the folder it was
    // started in stays untouched.
    void workdirIsCreatedAndUsed()
    {
        QFETCH(QString, relativeFolder);
        QFETCH(bool, withAnchors);
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("start"));
        // Kept apart from the working folder, so that a file written to the folder the station was
        // started in is noticed.
        const QString startFolder = home.filePath("start");
        const QString workdir = home.filePath(relativeFolder);
        // 12.25 and -3.5 are exact in binary, so they come back as the same text after being read
        // as numbers and saved. The label and t0 differ from plain defaults, so their return shows
        // that the file was read.
        const QByteArray anchors = "<config>\n"
                                   " <anc ID=\"0\" label=\"Workshop\" x=\"12.25\" y=\"-3.5\" "
                                   "z=\"2\" t0=\"7\" t1=\"0\" t2=\"0\" t3=\"0\""
                                   " t4=\"0\" t5=\"0\" t6=\"0\" t7=\"0\"/>\n"
                                   "</config>\n";
        if (withAnchors) {
            QVERIFY(QDir().mkpath(workdir));
            QVERIFY(writeFile(QDir(workdir).filePath("VELAanc_config.xml"), anchors));
        }

        StationRun station(home.path(), startFolder, {"--workdir", workdir});
        QTRY_VERIFY_WITH_TIMEOUT(!station.reportedFolder().isEmpty() || !station.running(),
                                 kTimeoutMs);
        QVERIFY2(station.running(), station.errorOutput().constData());
        // Canonical paths allow for a temporary folder reached through a symbolic link. They are
        // empty for a missing folder, so two missing ones would compare equal; the Logs check
        // below rules that out.
        QCOMPARE(QDir(station.reportedFolder()).canonicalPath(), QDir(workdir).canonicalPath());
        QVERIFY(QFileInfo(QDir(workdir).filePath("Logs")).isDir());

        // The files are saved as the station ends, so the checks on them have to come after this.
        QVERIFY(station.terminate());
        QCOMPARE(configFilesIn(workdir), allConfigFiles());
        QCOMPARE(configFilesIn(startFolder), QStringList());
        // Wider than the check before it: a Logs folder created in the wrong place would fail here
        // too.
        QCOMPARE(QDir(startFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        if (withAnchors) {
            // Read from the working folder and written back with its values.
            const QByteArray saved = readFile(QDir(workdir).filePath("VELAanc_config.xml"));
            // Single attributes are looked for instead of comparing the whole file, which leaves
            // the station free to change their order and layout.
            QVERIFY2(saved.contains("label=\"Workshop\""), saved.constData());
            QVERIFY(saved.contains("x=\"12.25\""));
            QVERIFY(saved.contains("t0=\"7\""));
        }
    }

    // The installed menu entry starts the station in ~/VELADisplay, created
    // when missing.
    void menuEntryWorksInHomeVELADisplay()
    {
        QStringList command = menuEntryCommand();
        QVERIFY(!command.isEmpty());
        QCOMPARE(command.first(), QStringLiteral("veladisplay"));
        // A launcher replaces field codes such as %f or %U with files or URLs, but splitCommand()
        // would pass them on as plain text.
        QVERIFY2(!command.join(' ').contains('%'), "the entry takes no files or URLs");
        // StationRun supplies the path of the built program itself, so only the arguments are
        // kept.
        command.removeFirst();

        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("elsewhere"));
        StationRun station(home.path(), home.filePath("elsewhere"), command);
        QTRY_VERIFY_WITH_TIMEOUT(!station.reportedFolder().isEmpty() || !station.running(),
                                 kTimeoutMs);
        QVERIFY2(station.running(), station.errorOutput().constData());
        const QString expected = home.filePath("VELADisplay");
        // Compared as text, unlike the canonical paths elsewhere: this shows that "~" became the
        // HOME given to the station and not a folder of that name under "elsewhere".
        QCOMPARE(station.reportedFolder(), QDir::toNativeSeparators(expected));
        QVERIFY(QFileInfo(expected + "/Logs").isDir());
        QVERIFY(station.terminate());
        QCOMPARE(configFilesIn(expected), allConfigFiles());
    }

    // --connect serial:PATH opens the port through the settings panel's
    // Connect: the device side reads the station's "$rboot".
    void connectSerialOpensThePort()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        QTemporaryDir home;
        StationRun station(home.path(), home.path(), {"--connect", "serial:" + pty.slavePath()});
        QByteArray received;
        // The bytes may come in pieces, so each poll adds to `received` before the search. The
        // read stands first in the condition, so it takes place on each pass even when the station
        // has died.
        QTRY_VERIFY_WITH_TIMEOUT(
            (received += pty.read(50)).contains("$rboot\r\n") || !station.running(), kTimeoutMs);
        QVERIFY2(station.running(), station.errorOutput().constData());
        // Equality is stricter than the wait above: nothing may come before the command or have
        // been read after it.
        QCOMPARE(received, QByteArray("$rboot\r\n"));
        QVERIFY(station.terminate());
    }

    // A serial port that does not exist leaves the station up, unconnected.
    void connectSerialToAMissingPort()
    {
        QTemporaryDir home;
        // The path lies inside the new temporary folder, so no such device can exist on the
        // machine running the test.
        StationRun station(home.path(), home.path(),
                           {"--connect", "serial:" + home.filePath("no-such-tty")});
        QTRY_VERIFY_WITH_TIMEOUT(!station.reportedFolder().isEmpty() || !station.running(),
                                 kTimeoutMs);
        QVERIFY2(station.running(), station.errorOutput().constData());
        QVERIFY(station.terminate());
    }

    // --connect tcp-listen:PORT starts the settings panel's TCP listener:
    // a networked device can connect.
    void connectTcpListenAcceptsADevice()
    {
        quint16 port = 0;
        {
            // The port number goes on the command line, so it must be known beforehand. Listening
            // on 0 lets the system choose a free one, and leaving the block closes the probe so
            // that the station can bind it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QTemporaryDir home;
        StationRun station(home.path(), home.path(),
                           {"--connect", QStringLiteral("tcp-listen:%1").arg(port)});
        QTRY_VERIFY_WITH_TIMEOUT(!station.reportedFolder().isEmpty() || !station.running(),
                                 kTimeoutMs);
        QVERIFY2(station.running(), station.errorOutput().constData());

        // Each attempt uses a new socket and waits up to a second. It is retried because the
        // listener may come up later than the reported folder; the connection is dropped again on
        // return.
        auto deviceConnects = [port] {
            QTcpSocket device;
            device.connectToHost(QHostAddress::LocalHost, port);
            return device.waitForConnected(1000);
        };
        QTRY_VERIFY_WITH_TIMEOUT(deviceConnects(), kTimeoutMs);
        QVERIFY(station.terminate());
    }

    // --replay FILE plays the recording once the window is up: the recorded
    // tag reaches the scene. A relative FILE is found from the folder the
    // station was started in, although --workdir moves it elsewhere.
    void replayPlaysTheRecording()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("start"));
        const QString startFolder = home.filePath("start");
        RecordingHeader header;
        header.startUtc = QDateTime::currentDateTimeUtc();
        header.source = QStringLiteral("/dev/ttyACM0");
        RecordingWriter writer;
        QVERIFY2(writer.create(QDir(startFolder).filePath("walk.velarec"), header),
                 qPrintable(writer.errorString()));
        const int recordedTag = 37;
        // Twenty reports in equal steps, with times from 0 to 950000, so the recording holds more
        // than a single sighting of the tag.
        for (int sequence = 0; sequence < 20; ++sequence)
            QVERIFY(writer.append(sequence * 50000,
                                  testlines::report().tag(recordedTag).seq(sequence).line()));
        // Closed before the station starts, so that the recording is complete when it is opened
        // for replay.
        writer.close();

        StationRun station(home.path(), startFolder,
                           {"--workdir", home.filePath("site"), "--replay", "walk.velarec"},
                           QStringLiteral("vela.display.debug=true"));
        // The tag appears in hexadecimal and then in decimal: 37 gives "Add new Tag: 0x25 37". The
        // station writes this as debug output, which is why the run above switches vela.display
        // on.
        const QByteArray tagAdded = QStringLiteral("Add new Tag: 0x%1 %2")
                                        .arg(QString::number(recordedTag, 16))
                                        .arg(recordedTag)
                                        .toLatin1();
        QTRY_VERIFY_WITH_TIMEOUT(station.errorOutput().contains(tagAdded) || !station.running(),
                                 kTimeoutMs);
        QVERIFY2(station.running(), station.errorOutput().constData());
        // The recording exists only in the start folder, so a tag seen while the working folder is
        // "site" shows that the relative path was resolved against the former.
        QCOMPARE(QDir(station.reportedFolder()).canonicalPath(),
                 QDir(home.filePath("site")).canonicalPath());
        QVERIFY(station.terminate());
    }
};

// The test process needs no user interface of its own and so runs without a display; each station
// it starts brings its own platform setting.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
