/*
 * Checks how ports named by path are merged, filtered and placed in the list the user chooses
 * from. Paths from the environment variable come first, then those set by the program, without
 * duplicates; only existing files are offered, and they follow the enumerated ports. Both sources
 * are shared by the whole process, so every test starts and ends with them empty. The files are
 * plain ones in a temporary folder, since offering a path needs no more than its existence.
 */
#include <QtTest>

#include "link/extra_serial_ports.h"
#include "link/link_manager.h"

// Ports named by path (VELA_SERIAL_PORTS, setExtraSerialPorts) come after the
// ports the system enumerates, while their files exist.
class TestExtraSerialPorts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void configuredPathsMergeEnvironmentAndProgram();
    void onlyExistingPathsAreOffered();
    void portListAppendsExtraPathsAfterEnumeratedPorts();
    void vanishedPathDropsOutAtNextRefresh();
    void enumeratedPortIsNotOfferedTwice();

private:
    QString createFile(const QString &name);
    QTemporaryDir m_folder;
};

// Clears a variable the caller's shell may have set, which would otherwise add paths to every
// expected list.
void TestExtraSerialPorts::init()
{
    QVERIFY(m_folder.isValid());
    qunsetenv(kExtraSerialPortsVariable);
    setExtraSerialPorts({});
}

void TestExtraSerialPorts::cleanup()
{
    qunsetenv(kExtraSerialPortsVariable);
    setExtraSerialPorts({});
}

// Creates an empty file and returns its path, or an empty string on failure. The folder is shared
// by all tests and is not emptied between them, so each test uses names of its own.
QString TestExtraSerialPorts::createFile(const QString &name)
{
    const QString path = m_folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    return path;
}

void TestExtraSerialPorts::configuredPathsMergeEnvironmentAndProgram()
{
    QCOMPARE(configuredExtraSerialPorts(), QStringList());
    // Holds an empty part, a trailing colon and a repeated path. Empty parts and repeats are
    // dropped, and "/tmp/link-a" from the program is already known from here, so only
    // "/tmp/link-b" is added.
    qputenv(kExtraSerialPortsVariable, "/dev/pts/7::/tmp/link-a:/dev/pts/7:");
    setExtraSerialPorts({"/tmp/link-b", "/tmp/link-a"});
    QCOMPARE(configuredExtraSerialPorts(),
             (QStringList{"/dev/pts/7", "/tmp/link-a", "/tmp/link-b"}));

    // A new program list replaces the old one; the environment stays.
    setExtraSerialPorts({"/tmp/link-c"});
    QCOMPARE(configuredExtraSerialPorts(),
             (QStringList{"/dev/pts/7", "/tmp/link-a", "/tmp/link-c"}));
}

void TestExtraSerialPorts::onlyExistingPathsAreOffered()
{
    const QString second = createFile("second");
    const QString first = createFile("first");
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const QString missing = m_folder.filePath("missing");
    qputenv(kExtraSerialPortsVariable, (second + ':' + missing).toLocal8Bit());
    setExtraSerialPorts({first});
    QCOMPARE(offeredExtraSerialPorts({}), (QStringList{second, first}));
}

void TestExtraSerialPorts::portListAppendsExtraPathsAfterEnumeratedPorts()
{
    const QString device = createFile("device");
    QVERIFY(!device.isEmpty());
    setExtraSerialPorts({device});

    LinkManager link;
    QCOMPARE(link.portNames(), QStringList()); // nothing before the first refresh
    link.refreshPortList();
    QStringList expected;
    // Enumerated ports are listed by their short name, extra ones by the full path as given.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        expected.append(info.portName());
    expected.append(device);
    QCOMPARE(link.portNames(), expected);
}

void TestExtraSerialPorts::vanishedPathDropsOutAtNextRefresh()
{
    const QString kept = createFile("kept");
    const QString lost = createFile("lost");
    QVERIFY(!kept.isEmpty() && !lost.isEmpty());
    setExtraSerialPorts({lost, kept});

    LinkManager link;
    link.refreshPortList();
    const int enumerated = QSerialPortInfo::availablePorts().size();
    QCOMPARE(link.portNames().mid(enumerated), (QStringList{lost, kept}));

    QVERIFY(QFile::remove(lost));
    // The list only changes at a refresh.
    QCOMPARE(link.portNames().mid(enumerated), (QStringList{lost, kept}));
    link.refreshPortList();
    QCOMPARE(link.portNames().mid(enumerated), QStringList{kept});
    // Indices follow the fresh list: the last index is now out of range.
    QCOMPARE(link.openConnection(enumerated + 1), -1);
}

void TestExtraSerialPorts::enumeratedPortIsNotOfferedTwice()
{
    const QList<QSerialPortInfo> enumerated = QSerialPortInfo::availablePorts();
    if (enumerated.isEmpty())
        QSKIP("this machine enumerates no serial port");
    const QSerialPortInfo &port = enumerated.first();
    const QString link = m_folder.filePath("by-id-link");
    QVERIFY(QFile::link(port.systemLocation(), link));
    const QString other = createFile("other");
    // Names one device in three ways: by location, by short name and through a symbolic link. All
    // three must be recognised as the enumerated port, leaving only the unrelated file.
    setExtraSerialPorts({port.systemLocation(), port.portName(), link, other});
    QCOMPARE(offeredExtraSerialPorts(enumerated), QStringList{other});
}

QTEST_GUILESS_MAIN(TestExtraSerialPorts)
#include "test_extra_serial_ports.moc"
