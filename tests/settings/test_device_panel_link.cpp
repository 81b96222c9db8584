// The device parameter panel's link controls in the running station: the
// start state, the controls following the connection state, the connect
// button, the device values and the role rule, the TCP listener button, the
// port list refresh, an open failure, and SYNC from the anchor table.
#include <QLabel>
#include <QSerialPortInfo>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>

#include "display/anchor_table_model.h"
#include "display/graphics_widget.h"
#include "support/table_cells.h"
#include "display/scene_values.h"
#include "link/device_parameters.h"
#include "support/pty_pair.h"
#include "support/station_test_main.h"

#include "device_panel_support.h"

using namespace DevicePanelTest;

namespace {

// The order matters: theRoleDecidesTheTagControls takes the first two names with mid(0, 2) as the
// buttons that a role change must leave on. A new name belongs at the end, or that slice changes
// its meaning.
const char *const kLinkedButtons[]
    = {"BTN_getdata", "BTN_Restore", "BTN_ant_dly_ok", "lE_tx_power_ok"};

// Ordered anchor by anchor, and x, y, z within an anchor. The expected lists of the coordinate and
// SYNC tests are written in this same order, so entry 3 * anchor + axis is one coordinate: 3 * 2 +
// 1 = 7 is lE_A2Y.
const char *const kCoordinateEdits[] = {"lE_A0X", "lE_A0Y", "lE_A0Z", "lE_A1X", "lE_A1Y", "lE_A1Z",
                                        "lE_A2X", "lE_A2Y", "lE_A2Z", "lE_A3X", "lE_A3Y", "lE_A3Z"};

// The sixteen controls that the tests expect to go on and off with the TAG role: three buttons,
// the address edit and the twelve coordinate edits.
QStringList tagOnlyControls()
{
    QStringList names{"BTN_addr", "BTN_jizhan", "BTN_tongbu", "lE_addr"};
    for (const char *name : kCoordinateEdits)
        names << QLatin1String(name);
    return names;
}

// The names of the controls among `names` whose enabled state is not `on`.
QStringList controlsNot(const QStringList &names, bool on)
{
    // Returns the offending names instead of a bool, so that a QCOMPARE against an empty list
    // prints which controls are wrong. An empty result means that all of them match.
    QStringList wrong;
    for (const QString &name : names) {
        // The temporary from toLatin1() lives until the end of the full expression, so the pointer
        // stays valid during the call. It must not be kept in a variable for later use.
        if (enabledInPanel(name.toLatin1().constData()) != on)
            wrong << name;
    }
    return wrong;
}

// Returns a fresh list on each call, which lets callers append names with << or take a slice
// without touching the shared array.
QStringList linkedButtons()
{
    QStringList names;
    for (const char *name : kLinkedButtons)
        names << QLatin1String(name);
    return names;
}

// Stands in for a device report: writes the role into the live parameters and emits the signal the
// panel refreshes from. No port or device is involved, and the role stays in the parameters until
// something overwrites it, so tests pass an empty role to clear it.
void showRole(const QString &role)
{
    RTLSDisplayApplication::instance()->linkManager()->deviceParameters().role = role;
    emit RTLSDisplayApplication::instance()->linkManager()->dataupdate();
}

// Reads the entries in the order the box shows them, so comparing the result with portNames()
// checks the order as well as the contents.
QStringList shownPorts()
{
    auto *box = part<QComboBox>("comPort");
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

// Listening on port 0 lets the system choose a free port. The probe closes when it goes out of
// scope, so the caller can bind the number, which is not reserved for it. Returns 0 when even the
// probe cannot listen.
quint16 freeTcpPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Checks from the outside whether something listens on the port, whatever the link manager says
// about itself. The system completes the handshake for a listening socket, so the server in this
// same process need not have accepted yet. A refusal or five seconds without an answer gives
// false.
bool canConnectTo(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = socket.waitForConnected(5000);
    // Drops the connection at once, without the orderly close that disconnectFromHost() would
    // start.
    socket.abort();
    return connected;
}

// Null while the station has no graphics widget, so a caller has to check the result before
// relying on the table.
QTableView *anchorTable()
{
    GraphicsWidget *graphics = RTLSDisplayApplication::instance()->graphicsWidget();
    return graphics ? graphics->anchorTable() : nullptr;
}

// Puts the text into an announced anchor's table cell as a fixture, as the
// scene writes it (no edit reaches the engine).
void setAnchorCell(int row, int column, const QString &text)
{
    AnchorTableModel *table
        = RTLSDisplayApplication::instance()->graphicsWidget()->anchorTableModel();
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but its
    // caller goes on with the next cell.
    QVERIFY(table->hasAnchor(row));
    table->setText(row, column, text);
}

} // namespace

// All the tests work on the one running station, and Qt Test runs the slots in the order they are
// declared. What a test leaves behind (link state, role, port text, extra serial ports) is what
// the next one starts with, which is why tests end by putting such things back. Moving a test can
// change its result, above all for the first and the last one.
class TestDevicePanelLink : public QObject
{
    Q_OBJECT
private slots:
    // Runs first, on the state the station started in.
    void startsDisconnected()
    {
        QVERIFY(panel());
        QCOMPARE(button("connect_pb")->text(), QStringLiteral("Connect"));
        QVERIFY(enabledInPanel("connect_pb"));
        QVERIFY(enabledInPanel("socket_pb"));
        QCOMPARE(button("socket_pb")->text(), QStringLiteral("Connect"));
        // It becomes checkable only once it has been used: theTcpListenerButtonStartsAndStops
        // finds it checked after its second click. This check therefore holds only before any test
        // has clicked it.
        QVERIFY(!button("socket_pb")->isCheckable());
        QCOMPARE(edit("tcp_port")->text(), QStringLiteral("5555"));
        // Adds the two tag commands to the linked buttons, since a missing connection switches
        // them off too.
        QCOMPARE(controlsNot(linkedButtons() << "BTN_addr"
                                             << "BTN_jizhan",
                             false),
                 QStringList());
        // The box must hold exactly the ports that the link manager enumerates, in the same order.
        QCOMPARE(shownPorts(), RTLSDisplayApplication::instance()->linkManager()->portNames());
        // Only the antenna delay and transmit power take typed input.
        QVERIFY(enabledInPanel("lE_ant_dly"));
        QVERIFY(enabledInPanel("lE_tx_power"));
        // Disabling is what keeps these edits from being typed into: they display what the device
        // reported.
        QCOMPARE(controlsNot(tagOnlyControls() << "lE_model"
                                               << "lE_role"
                                               << "lE_use_oled",
                             false),
                 QStringList());
    }

    // Each row gives a state to start from and the state to check. The start matters because
    // Connecting does not touch the linked buttons: they stay off when coming from Disconnected
    // and stay on when coming from Connected, hence two rows for it.
    void followsTheConnectionState_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("linkedOn");
        QTest::addColumn<bool>("comPortOn");
        QTest::addColumn<bool>("socketOn");
        const int disconnected = LinkManager::Disconnected;
        const int connecting = LinkManager::Connecting;
        const int connected = LinkManager::Connected;
        const int failed = LinkManager::ConnectionFailed;
        QTest::newRow("disconnected")
            << connected << disconnected << "Connect" << false << true << true;
        QTest::newRow("failed") << connected << failed << "Connect" << false << true << true;
        QTest::newRow("connecting leaves buttons off")
            << disconnected << connecting << "Cancel" << false << false << false;
        QTest::newRow("connecting leaves buttons on")
            << connected << connecting << "Cancel" << true << false << false;
        QTest::newRow("connected")
            << disconnected << connected << "Disconnect" << true << false << false;
        // A number outside the named states is treated like Connected: the button offers
        // "Disconnect" and the linked buttons are on.
        QTest::newRow("unknown value") << connected << 7 << "Disconnect" << true << false << false;
    }

    void followsTheConnectionState()
    {
        QFETCH(int, before);
        QFETCH(int, state);
        QFETCH(QString, buttonText);
        QFETCH(bool, linkedOn);
        QFETCH(bool, comPortOn);
        QFETCH(bool, socketOn);

        // A tag's controls are on; only the disconnected states switch its
        // two commands off again.
        showRole(QStringLiteral("TAG"));
        // The first signal brings the panel to a known start whatever the previous row left; the
        // checks below look at the result of the second.
        sendStateSignal(LinkManager::ConnectionState(before));
        sendStateSignal(LinkManager::ConnectionState(state));

        QCOMPARE(button("connect_pb")->text(), buttonText);
        QCOMPARE(controlsNot(linkedButtons(), linkedOn), QStringList());
        const auto switchesOff = [](int s) {
            return s == LinkManager::Disconnected || s == LinkManager::ConnectionFailed;
        };
        // The tag commands are switched off by a disconnected state but not switched on again by a
        // later Connected; that takes a new role report. So Disconnected to Connected expects them
        // off although the linked buttons are on, while Connected to Connecting expects them on.
        const bool tagCommandsOn = !switchesOff(before) && !switchesOff(state);
        QCOMPARE(controlsNot({"BTN_addr", "BTN_jizhan"}, tagCommandsOn), QStringList());
        QCOMPARE(enabledInPanel("comPort"), comPortOn);
        QCOMPARE(enabledInPanel("socket_pb"), socketOn);
        // The connect button stays usable in every row, because it is also the way to cancel or to
        // disconnect.
        QVERIFY(enabledInPanel("connect_pb"));

        // Clears the role before the link is put back, so that the next row does not inherit the
        // tag.
        showRole(QString());
        sendStateSignal(LinkManager::Disconnected);
    }

    // SYNC fills a tag's anchor coordinates: it is on for a tag and off for
    // an anchor, also when the link's state is announced again afterwards
    // (as after every command) and when the link goes and comes back.
    void syncFollowsTheRoleWhateverCameLast_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("on");
        QTest::newRow("tag") << "TAG" << true;
        QTest::newRow("anchor") << "ANCHOR" << false;
        QTest::newRow("no role reported") << "" << false;
    }

    // Sends the role and the connection state in different orders and expects SYNC to depend on
    // both: a link that is up and a role of TAG. A panel that let the latest signal decide alone
    // would fail at one of the repeated Connected signals.
    void syncFollowsTheRoleWhateverCameLast()
    {
        QFETCH(QString, role);
        QFETCH(bool, on);
        sendStateSignal(LinkManager::Disconnected);
        showRole(QString());
        sendStateSignal(LinkManager::Connected);
        showRole(role);
        // An empty role leaves the tag controls as they were, so the direct effect of the report
        // is checked only for a named role. The empty one is checked after the next state signal.
        if (!role.isEmpty())
            QCOMPARE(enabledInPanel("BTN_tongbu"), on);
        // The same state once more, without a new role report: it must neither switch SYNC on for
        // an anchor nor off for a tag.
        sendStateSignal(LinkManager::Connected);
        QCOMPARE(enabledInPanel("BTN_tongbu"), on);
        // The role stays in the parameters while the link is down here, so SYNC comes back with
        // the next Connected signal and needs no new report.
        sendStateSignal(LinkManager::Disconnected);
        QVERIFY(!enabledInPanel("BTN_tongbu"));
        sendStateSignal(LinkManager::Connected);
        QCOMPARE(enabledInPanel("BTN_tongbu"), on);
        showRole(QString());
        sendStateSignal(LinkManager::Disconnected);
    }

    // Exactly "TAG" switches the controls on and exactly "ANCHOR" switches them off; any other
    // text in these rows keeps what was there. The match is case sensitive and does not trim:
    // after "ANCHOR", both "tag" and "TAG " leave the controls off. The first role of a row sets
    // the state that the second one must change or keep.
    void theRoleDecidesTheTagControls_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("on");
        QTest::newRow("tag") << "ANCHOR"
                             << "TAG" << true;
        QTest::newRow("anchor") << "TAG"
                                << "ANCHOR" << false;
        QTest::newRow("empty keeps on") << "TAG"
                                        << "" << true;
        QTest::newRow("empty keeps off") << "ANCHOR"
                                         << "" << false;
        QTest::newRow("other case keeps off") << "ANCHOR"
                                              << "tag" << false;
        QTest::newRow("listener keeps on") << "TAG"
                                           << "LISTENER" << true;
        QTest::newRow("padded keeps off") << "ANCHOR"
                                          << "TAG " << false;
    }

    void theRoleDecidesTheTagControls()
    {
        QFETCH(QString, before);
        QFETCH(QString, role);
        QFETCH(bool, on);
        // Connected comes first because it switches the linked buttons on, which the check of the
        // first two further down needs.
        sendStateSignal(LinkManager::Connected);
        showRole(before);
        showRole(role);
        QCOMPARE(controlsNot(tagOnlyControls(), on), QStringList());
        // The edit shows the reported text unchanged, even when that role is not one the controls
        // react to.
        QCOMPARE(edit("lE_role")->text(), role);
        // The connection state's own buttons are left to it.
        QCOMPARE(controlsNot(linkedButtons().mid(0, 2), true), QStringList());
        showRole(QString());
        sendStateSignal(LinkManager::Disconnected);
    }

    // Gives every field a value of its own, so that two swapped line edits or a field shown in the
    // wrong place cannot go unnoticed.
    void everyValueGoesToItsLineEdit()
    {
        // A reference to the manager's live parameters, not a copy: the panel reads the values
        // assigned here when dataupdate is emitted.
        DeviceParameters &parameters
            = RTLSDisplayApplication::instance()->linkManager()->deviceParameters();
        parameters.model = "m1";
        parameters.firmware = "f2";
        parameters.role = "r3";
        parameters.addr = "a4";
        parameters.blink = "b5";
        parameters.max_anc_num = "n6";
        parameters.max_tag_num = "t7";
        parameters.uwb_data_rate = "u8";
        parameters.channel = "c9";
        parameters.updata_frequency = "q10";
        parameters.updata_Period = "p11";
        parameters.kalmanfilter = "k12";
        parameters.ant_dly = "d13";
        parameters.tx_power = "x14";
        parameters.use_ext_eeprom = "e15";
        parameters.use_imu = "i16";
        parameters.use_oled = "o17";
        // The text spells its own position: anchor 2, axis 1 becomes "2.1" and must turn up in
        // lE_A2Y.
        for (int anchor = 0; anchor < DeviceParameters::kAnchorCount; ++anchor) {
            for (int axis = 0; axis < DeviceParameters::kAxisCount; ++axis)
                parameters.anchorCoordinates[anchor][axis]
                    = QStringLiteral("%1.%2").arg(anchor).arg(axis);
        }
        emit RTLSDisplayApplication::instance()->linkManager()->dataupdate();

        // Runs parallel to the names below: the entry at an index is the text expected in the line
        // edit at the same index. A new parameter has to go into both lists at the same place.
        const QStringList expected{"m1",  "f2",  "r3",  "a4",  "b5",  "n6",  "t7",  "u8", "c9",
                                   "q10", "p11", "k12", "d13", "x14", "e15", "i16", "o17"};
        const QStringList names{
            "lE_model",   "lE_firmware",         "lE_role",           "lE_addr",
            "lE_blink",   "lE_max_anc_num",      "lE_max_tag_num",    "lE_uwb_data_rate",
            "lE_channel", "lE_updata_frequency", "lE_updata_Period",  "lE_kalmanfilter",
            "lE_ant_dly", "lE_tx_power",         "lE_use_ext_eeprom", "lE_use_imu",
            "lE_use_oled"};
        // Collects all the texts before comparing, so a failure reports the first differing index
        // of the whole set.
        QStringList shown;
        for (const QString &name : names)
            shown << edit(name.toLatin1().constData())->text();
        QCOMPARE(shown, expected);
        QStringList coordinates;
        for (const char *name : kCoordinateEdits)
            coordinates << edit(name)->text();
        QCOMPARE(coordinates,
                 QStringList({"0.0", "0.1", "0.2", "1.0", "1.1", "1.2", "2.0", "2.1", "2.2", "3.0",
                              "3.1", "3.2"}));

        // Cleared parameters (a close) empty every line edit.
        clearDeviceParameters(
            RTLSDisplayApplication::instance()->linkManager()->deviceParameters());
        emit RTLSDisplayApplication::instance()->linkManager()->dataupdate();
        for (const QString &name : names)
            QVERIFY2(edit(name.toLatin1().constData())->text().isEmpty(), qPrintable(name));
        QVERIFY(edit("lE_A3Z")->text().isEmpty());
    }

    void theConnectButtonActsByState()
    {
        LinkManager *serial = RTLSDisplayApplication::instance()->linkManager();
        // Counts the state changes. Each step below clears the spy first, so that a count of 1
        // means the click caused exactly one signal.
        QSignalSpy states(serial, &LinkManager::connectionStateChanged);

        sendStateSignal(LinkManager::Connecting);
        // Drops whatever the simulated Connecting signal recorded, leaving only what the click
        // emits. A click while connecting cancels, and that is announced as ConnectionFailed.
        states.clear();
        button("connect_pb")->click();
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<LinkManager::ConnectionState>(),
                 LinkManager::ConnectionFailed);

        // From "failed" (and "disconnected") it opens the chosen port.
        PtyPair device;
        // Makes the slave end of the pseudo terminal show up as a serial port, so the panel can
        // choose it while the test plays the device at the other end.
        setExtraSerialPorts({device.slavePath()});
        states.clear();
        // An empty string means that connecting worked; any other text appears in the failure
        // output as the reason.
        QCOMPARE(connectPanelTo(device.slavePath()), QString());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<LinkManager::ConnectionState>(), LinkManager::Connected);
        QCOMPARE(button("connect_pb")->text(), QStringLiteral("Disconnect"));
        QVERIFY(serial->serialPort()->isOpen());
        QByteArray written;
        // The comma expression appends whatever has arrived and then tests the total, because the
        // bytes may come in several pieces. Eight bytes are the length of the expected command:
        // six characters for "$rboot" plus CR and LF. The exact comparison afterwards also fails
        // if more than that arrived.
        QTRY_VERIFY_WITH_TIMEOUT((written += device.read(0), written.size() >= 8), 20000);
        QCOMPARE(written, QByteArray("$rboot\r\n"));

        states.clear();
        button("connect_pb")->click();
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<LinkManager::ConnectionState>(),
                 LinkManager::Disconnected);
        QVERIFY(!serial->serialPort()->isOpen());
        QCOMPARE(button("connect_pb")->text(), QStringLiteral("Connect"));

        // The port goes away after the close: the refresh forgets it.
        setExtraSerialPorts({});
        refreshPortList();
        QCOMPARE(
            RTLSDisplayApplication::instance()->linkManager()->deviceParameters().connectedPortName,
            QString());
    }

    // An open port is not a device: with nothing behind it the status bar
    // says the station waits, then that no device answered (the port stays
    // open), and that a device answered once one reports.
    void aPortWithoutADeviceIsSaidToBeOne()
    {
        LinkManager *serial = RTLSDisplayApplication::instance()->linkManager();
        QStatusBar *bar = RTLSDisplayApplication::instance()->mainWindow()->statusBar();
        PtyPair device;
        const QString path = device.slavePath();
        setExtraSerialPorts({path});
        QSignalSpy said(serial, &LinkManager::statusBarMessage);
        QCOMPARE(connectPanelTo(path), QString());
        QCOMPARE(bar->currentMessage(), "Port " + path + " open, waiting for the device…");

        const QString silent = "No device answered on " + path + "; still listening.";
        // The message appears only after the station has waited for a while, so the test polls for
        // up to 20 seconds. The silence must not close the port, as the checks after it show.
        QTRY_COMPARE_WITH_TIMEOUT(bar->currentMessage(), silent, 20000);
        QCOMPARE(button("connect_pb")->text(), QStringLiteral("Disconnect"));
        QVERIFY(serial->serialPort()->isOpen());

        // The device starts late: said, and its reports are read.
        QVERIFY(device.write("mc 0f 000003e8 000007d0 00000bb8 00000fa0 00001388 00001770 "
                             "00001b58 00001f40 0958 00 40424042 l12:0\r\n"));
        const QString heard = "Device answered on " + path + ".";
        // The count is tested first because last() must not be called on an empty list. Polling
        // keeps the event loop running, which is what lets the station read the report.
        QTRY_VERIFY_WITH_TIMEOUT(said.count() > 0 && said.last().at(0).toString() == heard, 20000);
        QVERIFY(serial->serialPort()->isOpen());

        button("connect_pb")->click();
        QCOMPARE(button("connect_pb")->text(), QStringLiteral("Connect"));
        // Takes the pseudo terminal out of the list and refreshes, so its name does not stay in
        // the port box for the following tests.
        setExtraSerialPorts({});
        refreshPortList();
    }

    void theTcpListenerButtonStartsAndStops()
    {
        LinkManager *serial = RTLSDisplayApplication::instance()->linkManager();
        const quint16 port = freeTcpPort();
        QVERIFY(port != 0);
        // Uses a port found free a moment ago instead of the default 5555, which another program
        // on the machine might hold.
        edit("tcp_port")->setText(QString::number(port));

        // First click: listening on the typed port; the serial side is off.
        button("socket_pb")->click();
        QVERIFY(serial->tcpServer() && serial->tcpServer()->isListening());
        QCOMPARE(serial->tcpServer()->serverPort(), port);
        QCOMPARE(button("socket_pb")->text(), QStringLiteral("Disconnect"));
        QVERIFY(!enabledInPanel("connect_pb"));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(20000));
        // waitForConnected() proves only that the system completed the handshake. The manager
        // takes the client over in its own slot, which needs the event loop, so this has to be
        // polled.
        QTRY_VERIFY_WITH_TIMEOUT(serial->tcpClient() != nullptr, 20000);
        // Matching port numbers prove that the accepted client is this very socket and not some
        // other connection.
        QCOMPARE(serial->tcpClient()->peerPort(), client.localPort());

        // Second click: the listener stops.
        button("socket_pb")->click();
        // The button is checked although the listener has just stopped, so its check state must
        // not be read as "listening". The text and tcpServer() tell that.
        QVERIFY(button("socket_pb")->isChecked());
        // After a stop the server pointer is null, whereas after a failed start the object can
        // still exist without listening. Code that asks whether the listener runs has to test
        // both, as the checks above do.
        QVERIFY(!serial->tcpServer());
        QCOMPARE(button("socket_pb")->text(), QStringLiteral("Connect"));
        QVERIFY(enabledInPanel("connect_pb"));
        // The system must have released the port too; a null pointer alone would not show that.
        QVERIFY(!canConnectTo(port));

        // And again.
        button("socket_pb")->click();
        QVERIFY(serial->tcpServer() && serial->tcpServer()->isListening());
        QVERIFY(canConnectTo(port));
        button("socket_pb")->click();
        QVERIFY(!serial->tcpServer());
    }

    // A port text that is no port is refused with a message: nothing
    // listens, the button still reads "Connect", and the next click with a
    // good port starts the listener.
    void aPortTextThatIsNoPortIsRefused_data()
    {
        // The texts cover different ways a loose parser would go wrong. Cut to 16 bits, 65536
        // would become 0, which asks for any free port, and 70000 would become 4464. "+80", " 80"
        // and "80 " would pass Qt's own number parsing, "0x50" and "8e1" are 80 in other
        // notations, and the last one does not fit 32 bits.
        QTest::addColumn<QString>("text");
        for (const char *text :
             {"abc", "", "65536", "70000", "+80", " 80", "80 ", "0x50", "8e1", "99999999999"})
            QTest::addRow("\"%s\"", text) << QString::fromLatin1(text);
    }

    void aPortTextThatIsNoPortIsRefused()
    {
        QFETCH(QString, text);
        LinkManager *serial = RTLSDisplayApplication::instance()->linkManager();
        for (int round = 0; round < 2; ++round) {
            // Round 1 after the button's first click, round 2 after a
            // listener was started and stopped (the button then toggles).
            edit("tcp_port")->setText(text);
            // Created anew in each round and before the click, so the count covers the one box
            // that this refusal shows.
            MessageBoxRecorder boxes;
            button("socket_pb")->click();
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(
                boxes.seen().first().text,
                QStringLiteral("The listening port must be a number from 0 to 65535 (0 takes a "
                               "free port), not \"%1\".")
                    .arg(text));
            // Either form of "not listening" is accepted here: no server object at all, or one
            // that is idle.
            QVERIFY(!serial->tcpServer() || !serial->tcpServer()->isListening());
            QCOMPARE(button("socket_pb")->text(), QStringLiteral("Connect"));
            QVERIFY(enabledInPanel("connect_pb"));

            // A good port right after the refusal shows that the bad text left the button in step:
            // one click starts and the next one stops. That stop also sets up the second round.
            const quint16 port = freeTcpPort();
            edit("tcp_port")->setText(QString::number(port));
            button("socket_pb")->click();
            QVERIFY(serial->tcpServer() && serial->tcpServer()->isListening());
            QCOMPARE(serial->tcpServer()->serverPort(), port);
            button("socket_pb")->click();
            QVERIFY(!serial->tcpServer());
        }
        // Restores the default text, since the field is shared with the tests that follow.
        edit("tcp_port")->setText(QStringLiteral("5555"));
    }

    // A port that another program holds: the reason is shown in a box and
    // in the status bar, and the button stays "Connect".
    void aPortInUseIsReported()
    {
        QTcpServer occupant;
        // Holds a port chosen by the system on all interfaces, so the station's own listen call on
        // that number must fail.
        QVERIFY(occupant.listen(QHostAddress::Any, 0));
        LinkManager *serial = RTLSDisplayApplication::instance()->linkManager();
        QSignalSpy statuses(serial, &LinkManager::statusBarMessage);
        edit("tcp_port")->setText(QString::number(occupant.serverPort()));
        MessageBoxRecorder boxes;
        button("socket_pb")->click();
        QCOMPARE(boxes.count(), 1);
        // Built after the click, because listenError() gets its text from the failed attempt. The
        // check that it is not empty keeps the comparison from passing with no reason given.
        const QString expected = QStringLiteral("Cannot listen on TCP port %1: %2")
                                     .arg(occupant.serverPort())
                                     .arg(serial->listenError());
        QVERIFY(!serial->listenError().isEmpty());
        QCOMPARE(boxes.seen().first().text, expected);
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses.at(0).at(0).toString(), expected);
        // The server object still exists after the failed attempt, so it can be asked directly; it
        // is just not listening.
        QVERIFY(!serial->tcpServer()->isListening());
        QCOMPARE(button("socket_pb")->text(), QStringLiteral("Connect"));
        // Freed, the same port works with the next click.
        const quint16 port = occupant.serverPort();
        // The number was copied before this call because serverPort() returns 0 once the server is
        // closed.
        occupant.close();
        button("socket_pb")->click();
        QVERIFY(serial->tcpServer() && serial->tcpServer()->isListening());
        QCOMPARE(serial->tcpServer()->serverPort(), port);
        QCOMPARE(button("socket_pb")->text(), QStringLiteral("Disconnect"));
        button("socket_pb")->click();
        QVERIFY(!serial->tcpServer());
        edit("tcp_port")->setText(QStringLiteral("5555"));
    }

    // Port 0, which the command line accepts as "any free port", is taken
    // here too, typed or through the command line's path, and the field
    // then shows the port the listener really has.
    void portZeroTakesAFreePortAndShowsIt_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("command line") << false;
    }

    void portZeroTakesAFreePortAndShowsIt()
    {
        QFETCH(bool, typed);
        LinkManager *serial = RTLSDisplayApplication::instance()->linkManager();
        MessageBoxRecorder boxes;
        if (typed) {
            edit("tcp_port")->setText(QStringLiteral("0"));
            button("socket_pb")->click();
        } else {
            // Calls the panel's function directly instead of clicking. The checks after it are the
            // same for both rows, and so is the stop by button click.
            QVERIFY(panel()->listenOnTcpPort(0));
        }
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(serial->tcpServer() && serial->tcpServer()->isListening());
        const quint16 taken = serial->tcpServer()->serverPort();
        QVERIFY(taken != 0);
        // The field must no longer show 0: if the system hands out 40123, it reads "40123", so a
        // user can see where to connect.
        QCOMPARE(edit("tcp_port")->text(), QString::number(taken));
        QCOMPARE(button("socket_pb")->text(), QStringLiteral("Disconnect"));
        button("socket_pb")->click();
        QVERIFY(!serial->tcpServer());
        edit("tcp_port")->setText(QStringLiteral("5555"));
    }

    // Nothing connected and no serial port at all (a TCP-only station): the
    // refresh leaves the link alone and only switches the serial box off.
    void withoutAnyPortTheRefreshClosesNothing()
    {
        setExtraSerialPorts({});
        refreshPortList();
        QCOMPARE(
            RTLSDisplayApplication::instance()->linkManager()->deviceParameters().connectedPortName,
            QString());
        if (!QSerialPortInfo::availablePorts().isEmpty()) {
            // This machine has serial ports of its own: an emptied box (the
            // count of ports does not change, so the refresh leaves it
            // empty) stands for a station without any.
            part<QComboBox>("comPort")->clear();
        }
        QCOMPARE(part<QComboBox>("comPort")->count(), 0);

        LinkManager *serial = RTLSDisplayApplication::instance()->linkManager();
        QSignalSpy states(serial, &LinkManager::connectionStateChanged);
        QSignalSpy statuses(serial, &LinkManager::statusBarMessage);
        QSignalSpy cleared(serial, &LinkManager::dataupdate);
        // A marker value: a refresh that took the missing port for a lost connection would clear
        // the parameters, and this text with them.
        RTLSDisplayApplication::instance()->linkManager()->deviceParameters().model
            = QStringLiteral("kept");
        // Repeats the refresh, since the box staying empty must not count as a change the second
        // or third time either.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(refreshPortList(), 0);
        QCOMPARE(states.count(), 0);
        QCOMPARE(statuses.count(), 0);
        QCOMPARE(cleared.count(), 0);
        QCOMPARE(RTLSDisplayApplication::instance()->linkManager()->deviceParameters().model,
                 QStringLiteral("kept"));
        QVERIFY(!enabledInPanel("comPort"));
        QVERIFY(!enabledInPanel("label_16"));
        RTLSDisplayApplication::instance()->linkManager()->deviceParameters().model.clear();

        // A port plugged in later shows up with the next refresh and can be
        // chosen.
        PtyPair device;
        setExtraSerialPorts({device.slavePath()});
        // No refreshPortList() here: the station has to notice the new port by itself while the
        // event loop runs, so the test polls until it does.
        QTRY_VERIFY_WITH_TIMEOUT(shownPorts().contains(device.slavePath()), 20000);
        QVERIFY(enabledInPanel("comPort"));
        QVERIFY(enabledInPanel("label_16"));
        setExtraSerialPorts({});
        QTRY_VERIFY_WITH_TIMEOUT(!shownPorts().contains(device.slavePath()), 20000);
        // Ports that come and go without being the connected one must not cause any state change.
        QCOMPARE(states.count(), 0);
    }

    // Only the number of ports is compared: a port replaced by another
    // between two refreshes leaves the old name in the box.
    void aSwappedPortKeepsTheOldName()
    {
        PtyPair first;
        PtyPair second;
        const QStringList enumerated
            = RTLSDisplayApplication::instance()->linkManager()->portNames();
        // On a machine without ports of its own the count goes 0, 1, 1, 0 through this test. The
        // box is refilled at the first and last change, but not at the swap, where the count stays
        // 1.
        setExtraSerialPorts({first.slavePath()});
        refreshPortList();
        QVERIFY(shownPorts().contains(first.slavePath()));
        setExtraSerialPorts({second.slavePath()});
        refreshPortList();
        QVERIFY(shownPorts().contains(first.slavePath()));
        QVERIFY(!shownPorts().contains(second.slavePath()));
        setExtraSerialPorts({});
        refreshPortList();
        QVERIFY(!shownPorts().contains(first.slavePath()));
    }

    void syncCopiesTheAnchorTable()
    {
        QVERIFY(anchorTable());
        // Needs anchors 0 to 3 to be announced in the station's table already, because
        // setAnchorCell checks for the row. Columns 1 to 3 hold x, y and z. The text carries row
        // and column: row 2, column 3 gives "23.50". The leading zero in "01.50" also shows that
        // SYNC copies the text as it stands and does not reformat a number.
        for (int row = 0; row < 4; ++row) {
            for (int column = 1; column <= 3; ++column)
                setAnchorCell(row, column, QStringLiteral("%1%2.50").arg(row).arg(column));
        }
        // A text that no cell contains, so an edit that SYNC skipped would stand out.
        for (const char *name : kCoordinateEdits)
            edit(name)->setText(QStringLiteral("old"));
        showRole(QStringLiteral("TAG"));
        sendStateSignal(LinkManager::Connected);
        QVERIFY(enabledInPanel("BTN_tongbu"));
        // Created after the simulated Connected signal, so that signal is not counted.
        QSignalSpy states(RTLSDisplayApplication::instance()->linkManager(),
                          &LinkManager::connectionStateChanged);
        button("BTN_tongbu")->click();

        QStringList copied;
        for (const char *name : kCoordinateEdits)
            copied << edit(name)->text();
        QCOMPARE(copied,
                 QStringList({"01.50", "02.50", "03.50", "11.50", "12.50", "13.50", "21.50",
                              "22.50", "23.50", "31.50", "32.50", "33.50"}));
        // Nothing is sent.
        QCOMPARE(states.count(), 0);
        sendStateSignal(LinkManager::Disconnected);
    }

    // The rows of anchors not reported yet have no cells: their line edits
    // stay as they were.
    void syncKeepsWhatMissingCellsWouldGive_data()
    {
        // The expected texts follow the order of kCoordinateEdits, three for each anchor. An
        // announced anchor n has n + 0.5, n + 1.5 and n + 2.5, so anchor 2 gives "2.50", "3.50",
        // "4.50"; the three places of an absent anchor keep "old".
        QTest::addColumn<QList<int>>("announced");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("anchor 1 unknown")
            << QList<int>{0, 2, 3} << QStringList{"0.50", "1.50", "2.50", "old",  "old",  "old",
                                                  "2.50", "3.50", "4.50", "3.50", "4.50", "5.50"};
        QTest::newRow("anchor 3 unknown")
            << QList<int>{0, 1, 2} << QStringList{"0.50", "1.50", "2.50", "1.50", "2.50", "3.50",
                                                  "2.50", "3.50", "4.50", "old",  "old",  "old"};
        QTest::newRow("no anchor known")
            << QList<int>() << QStringList(QVector<QString>(12, QStringLiteral("old")).toList());
    }

    void syncKeepsWhatMissingCellsWouldGive()
    {
        QFETCH(QList<int>, announced);
        QFETCH(QStringList, expected);

        // A scene of its own, with only the anchors announced here.
        GraphicsWidget scene;
        for (int anchor : announced)
            scene.anchPos(quint64(anchor), anchor + 0.5, anchor + 1.5, anchor + 2.5, true, false);
        panel()->setGraphicsWidget(&scene);
        for (const char *name : kCoordinateEdits)
            edit(name)->setText(QStringLiteral("old"));

        // SYNC also needs the TAG role, which is still set from syncCopiesTheAnchorTable. Clearing
        // the role there, or running this test in front of it, would leave the button disabled and
        // the click without effect.
        sendStateSignal(LinkManager::Connected);
        button("BTN_tongbu")->click();
        QStringList shown;
        for (const char *name : kCoordinateEdits)
            shown << edit(name)->text();
        // Has to come before the comparison: a failing QCOMPARE returns at once, and the panel
        // would be left pointing at the local scene that is destroyed on return.
        panel()->setGraphicsWidget(RTLSDisplayApplication::instance()->graphicsWidget());
        QCOMPARE(shown, expected);
        sendStateSignal(LinkManager::Disconnected);
    }

    // Runs last: after an open failure only stopping the TCP listener brings
    // the connect button back.
    void anOpenFailureSwitchesTheSerialControlsOff()
    {
        // Reports the failure directly to the link controls, so no port that refuses to open is
        // needed.
        panel()->linkControls()->serialError();
        QVERIFY(!enabledInPanel("connect_pb"));
        QVERIFY(!enabledInPanel("label_16"));
        QVERIFY(!enabledInPanel("comPort"));

        // The state signals that otherwise leave the connect button usable do not bring it back
        // now: Disconnected switches the port box on again but not the button.
        sendStateSignal(LinkManager::Connected);
        QVERIFY(!enabledInPanel("connect_pb"));
        sendStateSignal(LinkManager::Disconnected);
        QVERIFY(enabledInPanel("comPort"));
        QVERIFY(!enabledInPanel("connect_pb"));

        // Starting the listener keeps the connect button off as usual. Stopping it switches the
        // button on whatever the reason it was off, and that ends the lockout.
        edit("tcp_port")->setText(QString::number(freeTcpPort()));
        button("socket_pb")->click();
        QVERIFY(!enabledInPanel("connect_pb"));
        button("socket_pb")->click();
        QVERIFY(enabledInPanel("connect_pb"));
        QVERIFY(!RTLSDisplayApplication::instance()->linkManager()->tcpServer());
    }
};

VELA_STATION_TEST_MAIN(TestDevicePanelLink)
#include "test_device_panel_link.moc"
