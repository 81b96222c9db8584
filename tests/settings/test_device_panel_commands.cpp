// The device parameter panel's commands in the running station: against the
// simulated device on a pseudo-terminal (values, acknowledged commands,
// input errors, a device that vanishes) and against a pseudo-terminal played
// by the test (silence, stale and late acknowledgements, a second click while
// a command waits).
#include <QElapsedTimer>
#include <QProcess>
#include <QStatusBar>

#include "link/device_parameters.h"
#include "support/debug_output.h"
#include "support/pty_pair.h"
#include "support/station_test_main.h"
#include "support/tool_processes.h"

#include "device_panel_support.h"

using namespace DevicePanelTest;

namespace {

// Collects the debug lines that start with a given text while it lives.
class DebugLines
{
public:
    explicit DebugLines(const QString &prefix)
    {
        s_prefix = prefix;
        s_lines.clear();
        // Tests run with debug output switched off; these lines are wanted.
        enableStationDebugOutput();
        m_previous = qInstallMessageHandler(handler);
    }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (text.startsWith(s_prefix))
            s_lines << text;
    }
    static QString s_prefix;
    static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
QString DebugLines::s_prefix;
QStringList DebugLines::s_lines;

} // namespace

class TestDevicePanelCommands : public QObject
{
    Q_OBJECT
private:
    QProcess m_sim;
    QString m_simPort;
    QString m_simLog; // the simulator's log of the commands it received
    QString m_simEnd; // when and how the simulator ended, if it did
    PtyPair m_played;

    QStringList m_simCommands;

    // The simulator's log lines about the commands it received (answered or
    // not) since forgetSimulatorCommands().
    QStringList simulatorCommands()
    {
        m_simLog += QString::fromLocal8Bit(m_sim.readAllStandardError());
        const QStringList lines = m_simLog.split(QLatin1Char('\n'));
        m_simLog = lines.last(); // an unfinished line stays for later
        for (int i = 0; i + 1 < lines.size(); ++i) {
            QString line = lines.at(i).trimmed();
            if (line.startsWith(QLatin1String("vela-sim: ")))
                line.remove(0, 10);
            if (line.startsWith(QLatin1String("command \""))
                || line.startsWith(QLatin1String("no answer to \"")))
                m_simCommands << line;
        }
        return m_simCommands;
    }

    void forgetSimulatorCommands()
    {
        simulatorCommands();
        m_simCommands.clear();
    }

    // Waits until the panel has written `expected` to the played port (the
    // serial port writes from the event loop) and compares.
    void expectWritten(const QByteArray &expected)
    {
        QByteArray written;
        QTRY_VERIFY_WITH_TIMEOUT((written += m_played.read(0), written.size() >= expected.size()),
                                 20000);
        QCOMPARE(written, expected);
    }

    // Clicks `buttonName` after putting `input` into `editName` (if any)
    // and waits until the panel has judged the command.
    static void clickAndAwaitVerdict(const char *buttonName, const char *editName,
                                     const QString &input)
    {
        if (editName)
            edit(editName)->setText(input);
        QVERIFY2(enabledInPanel(buttonName), buttonName);
        button(buttonName)->click();
        QVERIFY(commandWaiting());
        QTRY_VERIFY_WITH_TIMEOUT(!commandWaiting(), 20000);
    }

    static void verifyOneBox(const MessageBoxRecorder &boxes, const QString &title,
                             const QString &text, QMessageBox::Icon icon)
    {
        // (The success of "Get Parameters" is said once its dump is in.)
        QTRY_VERIFY_WITH_TIMEOUT(boxes.count() > 0, 20000);
        QCOMPARE(boxes.texts(), QStringList{title + QLatin1String(" / ") + text});
        QCOMPARE(boxes.seen().first().buttons, QStringList{QStringLiteral("Close")});
        QCOMPARE(boxes.seen().first().icon, icon);
        QCOMPARE(boxes.seen().first().parent, static_cast<QWidget *>(panel()));
    }

    // Connects the panel to the played port and answers the configuration
    // request like a tag would: acknowledgement, then a short dump.
    void connectToPlayedDevice()
    {
        if (RTLSDisplayApplication::instance()->linkManager()->deviceParameters().connectedPortName
            == m_played.slavePath())
            return;
        if (panel()->findChild<QPushButton *>(QStringLiteral("connect_pb"))->text()
            == QLatin1String("Disconnect"))
            button("connect_pb")->click();
        QCOMPARE(connectPanelTo(m_played.slavePath()), QString());
        expectWritten("$rboot\r\n");
        // The dump must come in a later read than the acknowledgement.
        RTLSDisplayApplication::instance()->linkManager()->deviceParameters().lastReply.clear();
        QVERIFY(m_played.write("$setok"));
        QTRY_COMPARE_WITH_TIMEOUT(
            RTLSDisplayApplication::instance()->linkManager()->deviceParameters().lastReply,
            QStringLiteral("$setok"), 20000);
        QVERIFY(m_played.write("role : TAG\r\naddr : 5\r\nEND\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(edit("lE_role")->text(), QStringLiteral("TAG"), 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_played.isOpen());
        connect(&m_sim, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this](int code, QProcess::ExitStatus status) {
                    m_simEnd = QStringLiteral("simulator ended during %1 with %2 (%3)")
                                   .arg(QLatin1String(QTest::currentTestFunction()))
                                   .arg(code)
                                   .arg(status == QProcess::NormalExit ? "normal exit" : "crash");
                });
        m_simPort = startSimulatedDevice(
            m_sim, {"--role", "t", "--seed", "5", "--tags", "2", "--rate", "20", "--verbose"});
        QVERIFY(QFile::exists(m_simPort));
        setExtraSerialPorts({m_simPort, m_played.slavePath()});
    }

    void cleanupTestCase()
    {
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            m_sim.waitForFinished(5000);
        }
    }

    void connectingShowsTheDeviceValues()
    {
        MessageBoxRecorder boxes;
        QCOMPARE(connectPanelTo(m_simPort), QString());
        QCOMPARE(button("connect_pb")->text(), QStringLiteral("Disconnect"));
        QTRY_COMPARE_WITH_TIMEOUT(edit("lE_role")->text(), QStringLiteral("TAG"), 20000);

        // Every one of the 29 entries is in its line edit.
        for (const auto &entry : configurationEntries(
                 RTLSDisplayApplication::instance()->linkManager()->deviceParameters())) {
            QString name = QStringLiteral("lE_") + entry.first;
            name.remove(QLatin1Char('.'));
            QLineEdit *shown = edit(name.toLatin1().constData());
            QVERIFY2(shown, qPrintable(name));
            QCOMPARE(shown->text(), entry.second);
        }
        QVERIFY(!edit("lE_model")->text().isEmpty());
        QVERIFY(!edit("lE_tx_power")->text().isEmpty());
        QVERIFY(!edit("lE_A3Z")->text().isEmpty());

        // A tag: the address and anchor-coordinate controls take input.
        for (const char *name :
             {"BTN_addr", "BTN_jizhan", "BTN_tongbu", "lE_addr", "lE_A0X", "lE_A3Z", "BTN_getdata",
              "BTN_Restore", "BTN_ant_dly_ok", "lE_tx_power_ok"})
            QVERIFY2(enabledInPanel(name), name);
        QVERIFY(!enabledInPanel("lE_model"));
        QCOMPARE(boxes.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(simulatorCommands(),
                                  QStringList{QStringLiteral("command \"$rboot\"")}, 20000);
    }

    void anAcknowledgedCommandReportsSuccessOnce_data()
    {
        QTest::addColumn<QByteArray>("buttonName");
        QTest::addColumn<QByteArray>("editName");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("successText");
        QTest::addColumn<QString>("received");
        QTest::newRow("address") << QByteArray("BTN_addr") << QByteArray("lE_addr") << "42"
                                 << kSetSuccess << "$saddr,42";
        QTest::newRow("antenna delay") << QByteArray("BTN_ant_dly_ok") << QByteArray("lE_ant_dly")
                                       << "16500" << kSetSuccess << "$santdly,16500";
        QTest::newRow("transmit power") << QByteArray("lE_tx_power_ok") << QByteArray("lE_tx_power")
                                        << "0a1b2c3d" << kSetSuccess << "$stxpwr,0a1b2c3d";
        QTest::newRow("get parameters")
            << QByteArray("BTN_getdata") << QByteArray() << QString() << kAcquired << "$rboot";
    }

    void anAcknowledgedCommandReportsSuccessOnce()
    {
        QFETCH(QByteArray, buttonName);
        QFETCH(QByteArray, editName);
        QFETCH(QString, input);
        QFETCH(QString, successText);
        QFETCH(QString, received);

        forgetSimulatorCommands();
        QSignalSpy shown(RTLSDisplayApplication::instance()->linkManager(),
                         &LinkManager::dataupdate);
        MessageBoxRecorder boxes;
        clickAndAwaitVerdict(buttonName.constData(),
                             editName.isEmpty() ? nullptr : editName.constData(), input);
        verifyOneBox(boxes, QStringLiteral("Information"), successText, QMessageBox::Information);
        // The configuration follows the acknowledgement; the next command
        // goes out once it is in.
        if (buttonName == "BTN_getdata")
            QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 20000);
        QCOMPARE(RTLSDisplayApplication::instance()->linkManager()->deviceParameters().lastReply,
                 QString());
        QTRY_COMPARE_WITH_TIMEOUT(simulatorCommands(),
                                  QStringList{QStringLiteral("command \"%1\"").arg(received)},
                                  20000);
    }

    void getParametersShowsWhatTheDeviceHolds()
    {
        // The values set above, shown again only after the device's dump.
        edit("lE_addr")->clear();
        edit("lE_ant_dly")->clear();
        edit("lE_tx_power")->clear();
        forgetSimulatorCommands();
        MessageBoxRecorder boxes;
        clickAndAwaitVerdict("BTN_getdata", nullptr, QString());
        verifyOneBox(boxes, QStringLiteral("Information"), kAcquired, QMessageBox::Information);
        QTRY_COMPARE_WITH_TIMEOUT(edit("lE_addr")->text(), QStringLiteral("42"), 20000);
        QCOMPARE(edit("lE_ant_dly")->text(), QStringLiteral("16500"));
        QCOMPARE(edit("lE_tx_power")->text(), QStringLiteral("0a1b2c3d"));
        QCOMPARE(edit("lE_role")->text(), QStringLiteral("TAG"));
        QCOMPARE(simulatorCommands(), QStringList{QStringLiteral("command \"$rboot\"")});
    }

    void anchorCoordinatesGoOutInOrder()
    {
        const QStringList texts{"1.5", "2", "3", "10", "0", "3", "10", "8", "3", "0", "8", "2.5"};
        const QStringList names{"lE_A0X", "lE_A0Y", "lE_A0Z", "lE_A1X", "lE_A1Y", "lE_A1Z",
                                "lE_A2X", "lE_A2Y", "lE_A2Z", "lE_A3X", "lE_A3Y", "lE_A3Z"};
        for (int i = 0; i < names.size(); ++i)
            edit(names.at(i).toLatin1().constData())->setText(texts.at(i));
        forgetSimulatorCommands();
        MessageBoxRecorder boxes;
        clickAndAwaitVerdict("BTN_jizhan", nullptr, QString());
        verifyOneBox(boxes, QStringLiteral("Information"), kSetSuccess, QMessageBox::Information);
        QTRY_COMPARE_WITH_TIMEOUT(
            simulatorCommands(),
            QStringList{QStringLiteral("command \"$sanccd,%1\"").arg(texts.join(','))}, 20000);

        // The device keeps them: its next dump shows them.
        for (int i = 0; i < names.size(); ++i)
            edit(names.at(i).toLatin1().constData())->clear();
        boxes.clear();
        clickAndAwaitVerdict("BTN_getdata", nullptr, QString());
        // (the device prints them with two decimals)
        QTRY_COMPARE_WITH_TIMEOUT(edit("lE_A3Z")->text(), QStringLiteral("2.50"), 20000);
        QCOMPARE(edit("lE_A0X")->text(), QStringLiteral("1.50"));
        QCOMPARE(edit("lE_A2Y")->text(), QStringLiteral("8.00"));
    }

    // "Restore factory" asks first; "No" sends nothing at all.
    void restoreFactoryAnsweredNoSendsNothing()
    {
        forgetSimulatorCommands();
        const QString address = edit("lE_addr")->text();
        MessageBoxRecorder boxes(QMessageBox::No);
        button("BTN_Restore")->click();
        QCOMPARE(boxes.questions().size(), 1);
        QCOMPARE(boxes.questions().first().text, kFactoryQuestion);
        QCOMPARE(boxes.questions().first().icon, QMessageBox::Question);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!commandWaiting());
        // Asked again: a "Get Parameters" shows the device unchanged.
        QSignalSpy shown(RTLSDisplayApplication::instance()->linkManager(),
                         &LinkManager::dataupdate);
        edit("lE_addr")->clear();
        clickAndAwaitVerdict("BTN_getdata", nullptr, QString());
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 20000);
        QCOMPARE(simulatorCommands(), QStringList{QStringLiteral("command \"$rboot\"")});
        QCOMPARE(edit("lE_addr")->text(), address);
    }

    // A yes resets the device, and the Device tab then shows the device's
    // factory values (read again), not the ones set before.
    void restoreFactoryAnsweredYesResetsAndRereads()
    {
        QCOMPARE(edit("lE_addr")->text(), QStringLiteral("42"));
        QCOMPARE(edit("lE_ant_dly")->text(), QStringLiteral("16500"));
        forgetSimulatorCommands();
        QSignalSpy shown(RTLSDisplayApplication::instance()->linkManager(),
                         &LinkManager::dataupdate);
        MessageBoxRecorder boxes(QMessageBox::Yes);
        button("BTN_Restore")->click();
        QCOMPARE(boxes.questions().size(), 1);
        QCOMPARE(boxes.questions().first().text, kFactoryQuestion);
        // The reset, then the read of the parameters, each acknowledged;
        // the read's dump fills the tab.
        QTRY_COMPARE_WITH_TIMEOUT(simulatorCommands(),
                                  (QStringList{QStringLiteral("command \"$reset\""),
                                               QStringLiteral("command \"$rboot\"")}),
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!commandWaiting(), 20000);
        verifyOneBox(boxes, QStringLiteral("Information"), kFactoryRestored,
                     QMessageBox::Information);
        QVERIFY(edit("lE_addr")->text() != QStringLiteral("42"));
        QVERIFY(edit("lE_ant_dly")->text() != QStringLiteral("16500"));
        QVERIFY(edit("lE_tx_power")->text() != QStringLiteral("0a1b2c3d"));
        QCOMPARE(edit("lE_role")->text(), QStringLiteral("TAG"));
    }

    void invalidInputIsRefusedAndNothingIsWritten_data()
    {
        QTest::addColumn<QByteArray>("buttonName");
        QTest::addColumn<QByteArray>("editName");
        QTest::addColumn<QString>("invalid");
        QTest::addColumn<QString>("valid");
        QTest::addColumn<QString>("received");
        QTest::newRow("address above 100")
            << QByteArray("BTN_addr") << QByteArray("lE_addr") << "101"
            << "100"
            << "$saddr,100";
        QTest::newRow("negative address") << QByteArray("BTN_addr") << QByteArray("lE_addr") << "-1"
                                          << "0"
                                          << "$saddr,0";
        QTest::newRow("antenna delay above 65535")
            << QByteArray("BTN_ant_dly_ok") << QByteArray("lE_ant_dly") << "65536"
            << "65535"
            << "$santdly,65535";
        QTest::newRow("negative antenna delay")
            << QByteArray("BTN_ant_dly_ok") << QByteArray("lE_ant_dly") << "-3"
            << "16436"
            << "$santdly,16436";
        QTest::newRow("seven-character power")
            << QByteArray("lE_tx_power_ok") << QByteArray("lE_tx_power") << "1f1f1f1"
            << "1f1f1f1f"
            << "$stxpwr,1f1f1f1f";
        QTest::newRow("nine-character power")
            << QByteArray("lE_tx_power_ok") << QByteArray("lE_tx_power") << "1f1f1f1f1"
            << "2e2e2e2e"
            << "$stxpwr,2e2e2e2e";
        // Texts that are not plain numbers never reach the device.
        const QList<QPair<const char *, const char *>> notNumbers
            = {{"letters", "abc"},
               {"empty", ""},
               {"twenty digits", "12345678901234567890"},
               {"leading blank", " 12"},
               {"number then letters", "12abc"},
               {"hex", "0x10"},
               {"plus", "+12"}};
        for (const auto &row : notNumbers) {
            QTest::addRow("delay: %s", row.first)
                << QByteArray("BTN_ant_dly_ok") << QByteArray("lE_ant_dly")
                << QString::fromLatin1(row.second) << "16436"
                << "$santdly,16436";
        }
        QTest::newRow("address: letters")
            << QByteArray("BTN_addr") << QByteArray("lE_addr") << "abc"
            << "3"
            << "$saddr,3";
        QTest::newRow("power: not hex")
            << QByteArray("lE_tx_power_ok") << QByteArray("lE_tx_power") << "ZZZZZZZZ"
            << "0a0b0c0d"
            << "$stxpwr,0a0b0c0d";
        QTest::newRow("anchor coordinate: letter")
            << QByteArray("BTN_jizhan") << QByteArray("lE_A1X") << "x1"
            << "1"
            << "$sanccd,";
    }

    void invalidInputIsRefusedAndNothingIsWritten()
    {
        QFETCH(QByteArray, buttonName);
        QFETCH(QByteArray, editName);
        QFETCH(QString, invalid);
        QFETCH(QString, valid);
        QFETCH(QString, received);
        forgetSimulatorCommands();

        MessageBoxRecorder boxes;
        edit(editName.constData())->setText(invalid);
        button(buttonName.constData())->click();
        // The box is shown and closed while the click is handled.
        verifyOneBox(boxes, QStringLiteral("Warning"), kInputError, QMessageBox::Warning);
        QVERIFY(!commandWaiting());

        // The next, valid command is the first thing the device receives.
        boxes.clear();
        clickAndAwaitVerdict(buttonName.constData(), editName.constData(), valid);
        verifyOneBox(boxes, QStringLiteral("Information"), kSetSuccess, QMessageBox::Information);
        QTRY_COMPARE_WITH_TIMEOUT(simulatorCommands().size(), 1, 20000);
        QVERIFY2(
            simulatorCommands().first().startsWith(QStringLiteral("command \"%1").arg(received)),
            qPrintable(simulatorCommands().first()));
    }

    // The edits take only what can be valid: typed letters, signs and
    // blanks do not even appear.
    void editsRefuseTypedNonsense_data()
    {
        QTest::addColumn<QByteArray>("editName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("address") << QByteArray("lE_addr") << "a1b2+ 34"
                                 << "123";
        QTest::newRow("antenna delay") << QByteArray("lE_ant_dly") << "0x16-436"
                                       << "01643";
        QTest::newRow("transmit power") << QByteArray("lE_tx_power") << "ZZ1f g2e3d4c5b6"
                                        << "1f2e3d4c";
        QTest::newRow("coordinate") << QByteArray("lE_A0X") << "x-1.5e3"
                                    << "-1.53";
    }

    void editsRefuseTypedNonsense()
    {
        QFETCH(QByteArray, editName);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit *field = edit(editName.constData());
        QVERIFY(field->isEnabled());
        field->clear();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
    }

    // The played device never answers a command: each one gets the warning,
    // once, also when an earlier acknowledgement is still stored.
    void aSilentDeviceGetsTheWarningOnce_data()
    {
        QTest::addColumn<QByteArray>("buttonName");
        QTest::addColumn<QByteArray>("editName");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("storedBefore");
        // The first command after connecting: the connect-time "$setok" is
        // still stored.
        QTest::newRow("first after connect") << QByteArray("BTN_addr") << QByteArray("lE_addr")
                                             << "7" << QByteArray("$saddr,7\r\n") << "$setok";
        QTest::newRow("stale acknowledgement")
            << QByteArray("BTN_ant_dly_ok") << QByteArray("lE_ant_dly") << "100"
            << QByteArray("$santdly,100\r\n") << "$setok";
        QTest::newRow("nothing stored")
            << QByteArray("lE_tx_power_ok") << QByteArray("lE_tx_power") << "abcdef12"
            << QByteArray("$stxpwr,abcdef12\r\n") << QString();
        QTest::newRow("get parameters") << QByteArray("BTN_getdata") << QByteArray() << QString()
                                        << QByteArray("$rboot\r\n") << "$setok";
        QTest::newRow("restore factory") << QByteArray("BTN_Restore") << QByteArray() << QString()
                                         << QByteArray("$reset\r\n") << "$setok";
    }

    void aSilentDeviceGetsTheWarningOnce()
    {
        QFETCH(QByteArray, buttonName);
        QFETCH(QByteArray, editName);
        QFETCH(QString, input);
        QFETCH(QByteArray, written);
        QFETCH(QString, storedBefore);

        connectToPlayedDevice();
        if (QTest::currentDataTag() != QLatin1String("first after connect"))
            RTLSDisplayApplication::instance()->linkManager()->deviceParameters().lastReply
                = storedBefore;
        QCOMPARE(RTLSDisplayApplication::instance()->linkManager()->deviceParameters().lastReply,
                 storedBefore);

        MessageBoxRecorder boxes(QMessageBox::Yes);
        clickAndAwaitVerdict(buttonName.constData(),
                             editName.isEmpty() ? nullptr : editName.constData(), input);
        expectWritten(written);
        verifyOneBox(boxes, QStringLiteral("Warning"), kNotResponding, QMessageBox::Warning);
        QCOMPARE(RTLSDisplayApplication::instance()->linkManager()->deviceParameters().lastReply,
                 QString());
        // An unanswered reset reads nothing afterwards.
        QVERIFY(!commandWaiting());
        QCOMPARE(m_played.read(0), QByteArray());
    }

    // "Get Parameters" against a device that acknowledges, sends its dump a
    // moment later and then nothing more: every field shows the dump just
    // received, whatever was typed before, and the success is said only
    // once it does. (The success box once opened on the acknowledgement,
    // inside the port's read, and held back the dump until more bytes came.)
    void getParametersShowsTheDumpBeforeSayingSo()
    {
        connectToPlayedDevice();
        edit("lE_ant_dly")->clear();
        edit("lE_tx_power")->setText(QStringLiteral("deadbeef"));
        edit("lE_addr")->setText(QStringLiteral("77"));
        const QByteArray dump
            = "role : TAG\r\naddr : 12\r\nant_dly : 16436\r\ntx_power : 1f1f1f1f\r\nEND\r\n";

        // The device's side, and the user reading a box: every 10 ms, also
        // while a box is open. The dump goes out once the panel has judged
        // the acknowledgement; a box stays open until the fields show the
        // dump, or for three seconds.
        bool acknowledged = false;
        bool dumpSent = false;
        QStringList delayShownWithBox;
        QElapsedTimer boxOpen;
        QTimer device;
        connect(&device, &QTimer::timeout, this, [&] {
            if (acknowledged && !dumpSent && !commandWaiting()) {
                dumpSent = true;
                QVERIFY(m_played.write(dump));
            }
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!boxOpen.isValid()) {
                boxOpen.start();
                delayShownWithBox << box->text() + QLatin1String(" / ")
                        + edit("lE_ant_dly")->text();
            }
            if (edit("lE_ant_dly")->text() == QLatin1String("16436") || boxOpen.elapsed() > 3000) {
                boxOpen.invalidate();
                box->done(0);
            }
        });
        device.start(10);

        button("BTN_getdata")->click();
        expectWritten("$rboot\r\n");
        QVERIFY(m_played.write("$setok"));
        acknowledged = true;
        QTRY_VERIFY_WITH_TIMEOUT(dumpSent && !boxOpen.isValid() && !delayShownWithBox.isEmpty(),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(edit("lE_ant_dly")->text(), QStringLiteral("16436"), 5000);
        QCOMPARE(edit("lE_tx_power")->text(), QStringLiteral("1f1f1f1f"));
        QCOMPARE(edit("lE_addr")->text(), QStringLiteral("12"));
        QCOMPARE(delayShownWithBox, QStringList{kAcquired + QLatin1String(" / 16436")});
    }

    // An acknowledged "$rboot" whose dump never comes is not a success.
    void getParametersWithoutADumpIsNoSuccess()
    {
        connectToPlayedDevice();
        MessageBoxRecorder boxes;
        button("BTN_getdata")->click();
        expectWritten("$rboot\r\n");
        QVERIFY(m_played.write("$setok"));
        QTRY_VERIFY_WITH_TIMEOUT(!commandWaiting(), 20000);
        QCOMPARE(boxes.count(), 0);
        verifyOneBox(boxes, QStringLiteral("Warning"),
                     QStringLiteral("The device acknowledged the request but sent no parameters, "
                                    "please try again!"),
                     QMessageBox::Warning);
        // A dump that comes after all is shown, without a word.
        boxes.clear();
        QVERIFY(m_played.write("role : TAG\r\naddr : 6\r\nEND\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(edit("lE_addr")->text(), QStringLiteral("6"), 20000);
        QCOMPARE(boxes.count(), 0);
    }

    void anAnswerInTimeCountsForItsCommand()
    {
        connectToPlayedDevice();
        MessageBoxRecorder boxes;
        edit("lE_addr")->setText(QStringLiteral("9"));
        button("BTN_addr")->click();
        expectWritten("$saddr,9\r\n");
        QVERIFY(commandWaiting());
        QCOMPARE(boxes.count(), 0);
        QVERIFY(m_played.write("$setok"));
        QTRY_VERIFY_WITH_TIMEOUT(!commandWaiting(), 20000);
        verifyOneBox(boxes, QStringLiteral("Information"), kSetSuccess, QMessageBox::Information);
    }

    void aLateAnswerCountsForNothing()
    {
        connectToPlayedDevice();
        MessageBoxRecorder boxes(QMessageBox::Yes);
        clickAndAwaitVerdict("BTN_Restore", nullptr, QString());
        expectWritten("$reset\r\n");
        verifyOneBox(boxes, QStringLiteral("Warning"), kNotResponding, QMessageBox::Warning);

        // The answer comes after the verdict: it is stored, but shows nothing.
        // The panel hears of it (acknowledged()) while the answer is stored,
        // so the count below is final once the reply is there.
        QVERIFY(m_played.write("$setok"));
        QTRY_COMPARE_WITH_TIMEOUT(
            RTLSDisplayApplication::instance()->linkManager()->deviceParameters().lastReply,
            QStringLiteral("$setok"), 20000);
        QCOMPARE(boxes.count(), 1);

        // Nor does it count for the next command.
        boxes.clear();
        clickAndAwaitVerdict("BTN_getdata", nullptr, QString());
        expectWritten("$rboot\r\n");
        verifyOneBox(boxes, QStringLiteral("Warning"), kNotResponding, QMessageBox::Warning);
    }

    void aSecondClickWhileWaitingSendsNothing()
    {
        connectToPlayedDevice();
        MessageBoxRecorder boxes(QMessageBox::Yes);
        edit("lE_ant_dly")->setText(QStringLiteral("300"));
        button("BTN_ant_dly_ok")->click();
        QVERIFY(commandWaiting());
        edit("lE_addr")->setText(QStringLiteral("8"));
        button("BTN_addr")->click();
        button("BTN_ant_dly_ok")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!commandWaiting(), 20000);
        verifyOneBox(boxes, QStringLiteral("Warning"), kNotResponding, QMessageBox::Warning);

        // Only the first command went out: the next one follows it directly.
        boxes.clear();
        button("BTN_Restore")->click();
        expectWritten("$santdly,300\r\n$reset\r\n");
        QVERIFY(m_played.write("$setok"));
        // The reset's acknowledgement brings the read of the parameters,
        // whose dump then says what was done.
        expectWritten("$rboot\r\n");
        QCOMPARE(boxes.count(), 0);
        QVERIFY(m_played.write("$setok"));
        QVERIFY(m_played.write("role : TAG\r\naddr : 5\r\nEND\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!commandWaiting(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            boxes.texts(), QStringList{QStringLiteral("Information / ") + kFactoryRestored}, 20000);
        QCOMPARE(boxes.questions().size(), 1);
    }

    // Runs last: the simulator goes away while the panel is connected to it.
    void aVanishedDeviceIsClosedOnce()
    {
        button("connect_pb")->click(); // off the played port
        QCOMPARE(button("connect_pb")->text(), QStringLiteral("Connect"));
        QVERIFY2(m_sim.state() == QProcess::Running,
                 qPrintable(m_simEnd + ": " + m_simLog
                            + QString::fromLocal8Bit(m_sim.readAllStandardError())));
        QCOMPARE(connectPanelTo(m_simPort), QString());
        QTRY_COMPARE_WITH_TIMEOUT(edit("lE_role")->text(), QStringLiteral("TAG"), 20000);

        LinkManager *serial = RTLSDisplayApplication::instance()->linkManager();
        QSignalSpy states(serial, &LinkManager::connectionStateChanged);
        QSignalSpy statuses(serial, &LinkManager::statusBarMessage);
        DebugLines closing(QStringLiteral("close serial port"));
        m_sim.terminate();
        QVERIFY(m_sim.waitForFinished(20000));

        // The panel's own refresh notices within a second or two.
        QTRY_COMPARE_WITH_TIMEOUT(states.count(), 1, 20000);
        QCOMPARE(states.at(0).at(0).value<LinkManager::ConnectionState>(),
                 LinkManager::Disconnected);
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses.at(0).at(0).toString(), QStringLiteral("COM port Disconnected"));
        QCOMPARE(closing.lines(), QStringList{QStringLiteral("close serial port")});
        QCOMPARE(
            RTLSDisplayApplication::instance()->linkManager()->deviceParameters().connectedPortName,
            QString());
        QCOMPARE(edit("lE_role")->text(), QString());
        QCOMPARE(button("connect_pb")->text(), QStringLiteral("Connect"));
        QVERIFY(part<QComboBox>("comPort")->findText(m_simPort) < 0);

        // Later refreshes leave the closed link alone. (The number of ports
        // listed is not compared: tests running alongside create pseudo-
        // terminals, and one may take the vanished device's path again.)
        refreshPortList();
        refreshPortList();
        QCOMPARE(states.count(), 1);
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(closing.lines().size(), 1);
        // The port can be chosen again, and its caption is no longer grey.
        QVERIFY(enabledInPanel("comPort"));
        QVERIFY(enabledInPanel("label_16"));
    }
};

VELA_STATION_TEST_MAIN(TestDevicePanelCommands)
#include "test_device_panel_commands.moc"
