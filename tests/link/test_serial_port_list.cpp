// The one serial-port lister: extra ports named by path come after the
// enumerated ones, a device is found by its name, node or a link to it, a
// refresh tells whether anything changed, and choosing a port opens nothing.
#include <QtTest>

#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>

#include "link/extra_serial_ports.h"
#include "link/serial_port_list.h"
#include "support/pty_pair.h"

class TestSerialPortList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qunsetenv(kExtraSerialPortsVariable); }
    void cleanup() { setExtraSerialPorts({}); }

    void extraPortsFollowTheEnumeratedOnes()
    {
        PtyPair first;
        PtyPair second;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString missing = folder.filePath(QStringLiteral("gone"));
        const QString link = folder.filePath(QStringLiteral("device"));
        QVERIFY(QFile::link(second.slavePath(), link));

        SerialPortList list;
        list.refresh();
        const QStringList enumerated = list.names();
        setExtraSerialPorts({first.slavePath(), missing, link});
        QVERIFY(list.refresh());
        QCOMPARE(list.names(), enumerated + QStringList({first.slavePath(), link}));
        QVERIFY(!list.refresh()); // nothing changed since

        QCOMPARE(list.indexOf(first.slavePath()), enumerated.size());
        QCOMPARE(list.indexOf(link), enumerated.size() + 1);
        QCOMPARE(list.indexOf(missing), -1);

        QSerialPort port;
        QString name;
        QVERIFY(list.assign(enumerated.size() + 1, port, &name));
        QCOMPARE(name, link);
        QVERIFY(!port.isOpen());
        QVERIFY(!list.assign(list.names().size(), port, &name));
        QVERIFY(!list.assign(-1, port, &name));

        setExtraSerialPorts({});
        QVERIFY(list.refresh());
        QCOMPARE(list.names(), enumerated);
    }
};

QTEST_GUILESS_MAIN(TestSerialPortList)
#include "test_serial_port_list.moc"
