// Engines built by the assembly: what it wires, and that two of them in one
// process share nothing (receive ring, partial line, tags, latest ranges,
// the automatic filter choice, device parameters, sockets).
#include <QtTest>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "engine/engine_assembly.h"
#include "link/link_manager.h"
#include "location/point3.h"
#include "location/location_engine.h"

namespace {

// Each engine gets anchors placed so that its reports locate its tag to the
// last bit: three anchors 6 m (scale 1) or 12 m (scale 2) above the tag,
// 7 m or 14 m from it.
struct Layout
{
    quint64 tagId;
    Point3 tag;
    int scale;

    qint32 rangeMm() const { return 7000 * scale; }
};

const Layout kFirst = {11, {1, 2, 0.5}, 1};
const Layout kSecond = {22, {4, -1, 0.5}, 2};

void placeAnchors(LocationEngine &client, const Layout &layout)
{
    const Point3 offsets[3] = {{-2, -3, 6}, {2, -3, 6}, {-2, 3, 6}};
    for (int slot = 0; slot < 3; ++slot) {
        client.updateAnchorXYZ(slot, 1, layout.tag.x + layout.scale * offsets[slot].x);
        client.updateAnchorXYZ(slot, 2, layout.tag.y + layout.scale * offsets[slot].y);
        client.updateAnchorXYZ(slot, 3, layout.tag.z + layout.scale * offsets[slot].z);
    }
}

// One report as the device sends it: ranges to anchors 0 to 2 only.
QByteArray reportLine(const Layout &layout, int sequence)
{
    QByteArray text = "mc 07";
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        const quint32 range = slot < 3 ? quint32(layout.rangeMm()) : 0;
        text += ' ' + QByteArray::number(range, 16).rightJustified(8, '0');
    }
    text += " 0958 " + QByteArray::number(sequence & 0xFF, 16).rightJustified(2, '0');
    text += " 40424042 l" + QByteArray::number(layout.tagId) + ":0\r\n";
    return text;
}

QByteArray reportStream(const Layout &layout, int reports)
{
    QByteArray stream;
    for (int k = 0; k < reports; ++k)
        stream += reportLine(layout, k);
    return stream;
}

// The positions one engine gave, by tag.
struct Positions
{
    explicit Positions(LocationEngine *client)
    {
        QObject::connect(client, &LocationEngine::tagPos, &context,
                         [this](quint64 id, double x, double y, double z) {
                             tags.append(id);
                             points.append({x, y, z});
                         });
    }

    // Every position is the layout's tag, exactly.
    bool allAt(const Layout &layout) const
    {
        for (int i = 0; i < tags.size(); ++i) {
            if (tags.at(i) != layout.tagId || points.at(i).x != layout.tag.x
                || points.at(i).y != layout.tag.y || points.at(i).z != layout.tag.z)
                return false;
        }
        return true;
    }

    QObject context;
    QVector<quint64> tags;
    QVector<Point3> points;
};

// An engine listening for its networked device on 127.0.0.1, and that
// device's socket.
struct NetworkedEngine
{
    bool start(const Layout &layout)
    {
        placeAnchors(*assembly.client(), layout);
        if (!assembly.connection()->netConnect(0, QHostAddress::LocalHost))
            return false;
        device.connectToHost(QHostAddress::LocalHost,
                             assembly.connection()->tcpServer()->serverPort());
        return device.waitForConnected(20000);
    }

    EngineAssembly assembly;
    Positions positions{assembly.client()};
    QTcpSocket device;
};

} // namespace

class TestEngineAssembly : public QObject
{
    Q_OBJECT
private slots:
    // Losing the device reaches the engine: its log ends and says so.
    void connectionStateReachesTheEngine()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        EngineAssembly assembly;
        LocationEngine *client = assembly.client();
        client->setLogDirectory(folder.path() + QLatin1Char('/'));
        QVERIFY(client->startLogging(QString()));
        QSignalSpy stopped(client, &LocationEngine::loggingStopped);

        // Only a closed link is a lost device.
        for (LinkManager::ConnectionState state :
             {LinkManager::Connecting, LinkManager::Connected, LinkManager::ConnectionFailed})
            emit assembly.connection()->connectionStateChanged(state);
        QVERIFY(client->isLogging());
        QCOMPARE(stopped.count(), 0);
        assembly.connection()->closeConnection();
        QVERIFY(!client->isLogging());
        QCOMPARE(stopped.count(), 1);
    }

    // Two engines fed byte by byte, turn about: a line begun in one is never
    // completed by the other's bytes, and each gives only its own tag at its
    // own place, with its own latest ranges.
    void twoEnginesFedInterleavedByteByByte()
    {
        EngineAssembly first;
        EngineAssembly second;
        placeAnchors(*first.client(), kFirst);
        placeAnchors(*second.client(), kSecond);
        Positions firstPositions(first.client());
        Positions secondPositions(second.client());

        const int reports = 30;
        const QByteArray a = reportStream(kFirst, reports);
        const QByteArray b = reportStream(kSecond, reports);
        for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
            if (i < a.size())
                first.client()->feedBytes(a.constData() + i, 1);
            if (i < b.size())
                second.client()->feedBytes(b.constData() + i, 1);
        }

        QCOMPARE(first.client()->reportsParsed(), quint64(reports));
        QCOMPARE(second.client()->reportsParsed(), quint64(reports));
        // Every report a position, a tag's first included.
        QCOMPARE(firstPositions.tags.size(), reports);
        QCOMPARE(secondPositions.tags.size(), reports);
        QVERIFY(firstPositions.allAt(kFirst));
        QVERIFY(secondPositions.allAt(kSecond));
        QCOMPARE(first.client()->tagCount(), 1);
        QCOMPARE(second.client()->tagCount(), 1);
        QCOMPARE(first.client()->latestRange(0), 7.0);
        QCOMPARE(second.client()->latestRange(0), 14.0);
    }

    // The engine's own choice of a filter once a history fills is made per
    // engine: one engine choosing leaves the other's filter alone, and the
    // other still makes its own choice later.
    void filterChoiceIsPerEngine()
    {
        EngineAssembly first;
        EngineAssembly second;
        placeAnchors(*first.client(), kFirst);
        placeAnchors(*second.client(), kSecond);

        const QByteArray full = reportStream(kFirst, kHistoryLength + 2);
        first.client()->feedBytes(full.constData(), full.size());
        QCOMPARE(first.client()->locationFilter(), LocationFilter::MovingAverageEx);
        const QByteArray few = reportStream(kSecond, 10);
        second.client()->feedBytes(few.constData(), few.size());
        QCOMPARE(second.client()->locationFilter(), LocationFilter::None);

        first.client()->setLocationFilter(LocationFilter::None);
        const QByteArray more = reportStream(kSecond, kHistoryLength + 2);
        second.client()->feedBytes(more.constData(), more.size());
        QCOMPARE(second.client()->locationFilter(), LocationFilter::MovingAverageEx);
        QCOMPARE(first.client()->locationFilter(), LocationFilter::None);
    }

    // Two stations' engines, each with its networked device on its own TCP
    // port, the devices sending in turns with lines cut across sends: each
    // engine reads only its own socket and locates only its own tag.
    void twoEnginesWithTheirOwnNetworkedDevices()
    {
        NetworkedEngine first;
        NetworkedEngine second;
        QVERIFY(first.start(kFirst));
        QVERIFY(second.start(kSecond));
        QTRY_VERIFY_WITH_TIMEOUT(first.assembly.connection()->tcpClient(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(second.assembly.connection()->tcpClient(), 20000);
        QVERIFY(first.assembly.connection()->tcpClient()
                != second.assembly.connection()->tcpClient());

        const int reports = 25;
        const QByteArray a = reportStream(kFirst, reports);
        const QByteArray b = reportStream(kSecond, reports);
        // 37 bytes per send: no send holds a whole line, most end mid-line.
        // Each send is read by its engine before the other device sends.
        const int piece = 37;
        quint64 firstSent = 0;
        quint64 secondSent = 0;
        QTcpSocket *firstServerSide = first.assembly.connection()->tcpClient();
        QTcpSocket *secondServerSide = second.assembly.connection()->tcpClient();
        for (int at = 0; at < qMax(a.size(), b.size()); at += piece) {
            if (at < a.size()) {
                QSignalSpy read(firstServerSide, &QTcpSocket::readyRead);
                firstSent += quint64(first.device.write(a.mid(at, piece)));
                QVERIFY(first.device.flush());
                QTRY_VERIFY_WITH_TIMEOUT(read.count() > 0 && firstServerSide->bytesAvailable() == 0,
                                         20000);
            }
            if (at < b.size()) {
                QSignalSpy read(secondServerSide, &QTcpSocket::readyRead);
                secondSent += quint64(second.device.write(b.mid(at, piece)));
                QVERIFY(second.device.flush());
                QTRY_VERIFY_WITH_TIMEOUT(
                    read.count() > 0 && secondServerSide->bytesAvailable() == 0, 20000);
            }
        }
        QCOMPARE(firstSent, quint64(a.size()));
        QCOMPARE(secondSent, quint64(b.size()));

        QTRY_COMPARE_WITH_TIMEOUT(first.assembly.client()->reportsParsed(), quint64(reports),
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(second.assembly.client()->reportsParsed(), quint64(reports),
                                  20000);
        QCOMPARE(first.positions.tags.size(), reports);
        QCOMPARE(second.positions.tags.size(), reports);
        QVERIFY(first.positions.allAt(kFirst));
        QVERIFY(second.positions.allAt(kSecond));
        QCOMPARE(first.assembly.client()->latestRange(2), 7.0);
        QCOMPARE(second.assembly.client()->latestRange(2), 14.0);
    }

    // Each connection manager keeps the parameters of its own device.
    void deviceParametersBelongToTheirConnection()
    {
        EngineAssembly first;
        EngineAssembly second;
        first.connection()->deviceParameters().role = QStringLiteral("TAG");
        first.connection()->deviceParameters().lastReply = QStringLiteral("$setok");
        QCOMPARE(second.connection()->deviceParameters().role, QString());
        QCOMPARE(second.connection()->deviceParameters().lastReply, QString());
    }
};

QTEST_GUILESS_MAIN(TestEngineAssembly)
#include "test_engine_assembly.moc"
