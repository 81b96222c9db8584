// The device parameter panel's input rules and its judgement of a command's
// acknowledgement, without widgets.
#include <QtTest>

#include "link/command_acknowledgement.h"
#include "link/device_commands.h"
#include "settings/device_command_check.h"
#include "settings/device_port_refresh.h"

using RefreshAction = DevicePortRefresh::Action;
// Gives the alias to Qt's meta-type system, so that the enum can be a test data column and be read
// back by QFETCH in portRefreshAction(). It has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(RefreshAction)

class TestDevicePanelChecks : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs numberRules() once for each row made here. One text goes to both checks, so a
    // row can fall between their upper limits: 100 for an address, 65535 for an antenna delay.
    // Zero is valid for both.
    void numberRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("antennaDelay");
        QTest::newRow("zero") << "0" << true << true;
        QTest::newRow("address top") << "100" << true << true;
        // One past the address limit but well inside the delay range, so the two columns must
        // differ.
        QTest::newRow("above address") << "101" << false << true;
        QTest::newRow("delay top") << "65535" << false << true;
        QTest::newRow("above delay") << "65536" << false << false;
        QTest::newRow("negative") << "-1" << false << false;
        // Only plain decimal digits pass: the text goes out as typed, so
        // anything the device might read otherwise is refused.
        QTest::newRow("letters") << "abc" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("number then letters") << "12abc" << false << false;
        QTest::newRow("decimal fraction") << "7.5" << false << false;
        // QString::toInt() skips surrounding whitespace and takes a leading plus sign, so this row
        // and the next two need a check of the characters themselves; a successful conversion is
        // not enough.
        QTest::newRow("surrounding blanks") << " 42 " << false << false;
        QTest::newRow("leading blank") << " 12" << false << false;
        QTest::newRow("plus sign") << "+12" << false << false;
        QTest::newRow("hex text") << "0x10" << false << false;
        // Above the signed 64-bit maximum of 9223372036854775807, yet still within unsigned 64
        // bits.
        QTest::newRow("twenty digits") << "12345678901234567890" << false << false;
        // Arabic-Indic one and two. QChar::isDigit() answers true for them, so a check built on it
        // would let them through; only '0' to '9' may pass.
        QTest::newRow("non-Latin digits") << QString::fromUtf8("\u0661\u0662") << false << false;
        // Read as decimal: a leading zero does not make it octal.
        QTest::newRow("leading zero") << "0100" << true << true;
        // QString::toInt() answers 0 for a number it can't hold, and 0 is valid in both columns. A
        // check that ignored the conversion's ok flag would therefore accept this row.
        QTest::newRow("beyond 32 bits") << "5000000000" << false << false;
    }

    void numberRules()
    {
        // QFETCH finds a column by the variable's name and expects the declared type, so renaming
        // or retyping a column means changing both functions.
        QFETCH(QString, text);
        QFETCH(bool, address);
        QFETCH(bool, antennaDelay);
        QCOMPARE(DeviceInputCheck::isValidAddress(text), address);
        QCOMPARE(DeviceInputCheck::isValidAntennaDelay(text), antennaDelay);
    }

    // Length and content are tested apart: seven and nine characters are all valid hex digits,
    // while the other non-empty refused rows have exactly eight characters.
    void txPowerIsEightHexDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("eight hex digits") << "1f1f1f1f" << true;
        QTest::newRow("upper case") << "0A1B2C3D" << true;
        QTest::newRow("eight letters beyond f") << "ZZZZZZZZ" << false;
        QTest::newRow("any eight") << "ab c-!.x" << false;
        // Eight characters once decoded, though 24 bytes in UTF-8, so the length is right and the
        // content alone must refuse it.
        QTest::newRow("eight non-Latin") << QString::fromUtf8("功率功率功率功率") << false;
        // Eight characters including the prefix. QString::toUInt() with base 16 accepts "0x", so
        // converting the text would not catch this one.
        QTest::newRow("hex prefix") << "0x1f1f1f" << false;
        QTest::newRow("seven") << "1f1f1f1" << false;
        QTest::newRow("nine") << "1f1f1f1f1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void txPowerIsEightHexDigits()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(DeviceInputCheck::isValidTxPower(text), valid);
    }

    void coordinateIsADecimalNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("whole") << "3" << true;
        QTest::newRow("fraction") << "1.50" << true;
        QTest::newRow("negative") << "-12.25" << true;
        QTest::newRow("plus sign") << "+2" << true;
        QTest::newRow("point first") << ".5" << true;
        QTest::newRow("point last") << "7." << true;
        QTest::newRow("letter first") << "x1" << false;
        QTest::newRow("letter last") << "1x" << false;
        QTest::newRow("exponent") << "1e3" << false;
        QTest::newRow("not a number") << "nan" << false;
        QTest::newRow("comma") << "1,5" << false;
        QTest::newRow("blank") << " 1" << false;
        QTest::newRow("sign only") << "-" << false;
        QTest::newRow("point only") << "." << false;
        QTest::newRow("empty") << "" << false;
        // Eleven plain digits with no other flaw, so it is refused for its length alone.
        QTest::newRow("too many digits") << "12345678901" << false;
    }

    void coordinateIsADecimalNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(DeviceInputCheck::isValidCoordinate(text), valid);
    }

    void nothingWaitsBeforeACommand()
    {
        CommandAcknowledgement check;
        QVERIFY(!check.isWaiting());
        // A stored acknowledgement with no command written is no verdict.
        QCOMPARE(check.judge(QStringLiteral("$setok")), CommandAcknowledgement::Verdict::Idle);
    }

    void anAnswerWithinTheWindowIsJudgedOnce()
    {
        CommandAcknowledgement check;
        // Without a second argument the default window applies. It must outlast the calls below,
        // or the empty reply would be judged NotResponding instead of Waiting.
        check.commandWritten(DeviceCommands::reportConfiguration());
        QVERIFY(check.isWaiting());
        QCOMPARE(check.judge(QString()), CommandAcknowledgement::Verdict::Waiting);
        QVERIFY(check.isWaiting());
        QCOMPARE(check.judge(QStringLiteral("$setok")),
                 CommandAcknowledgement::Verdict::Acknowledged);
        QVERIFY(!check.isWaiting());
        // The verdict is given once: asking again reports nothing.
        QCOMPARE(check.judge(QStringLiteral("$setok")), CommandAcknowledgement::Verdict::Idle);
    }

    void onlyTheExactAcknowledgementCounts_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("empty") << QString();
        QTest::newRow("other case") << "$SETOK";
        QTest::newRow("cut short") << "$seto";
    }

    void onlyTheExactAcknowledgementCounts()
    {
        QFETCH(QString, reply);
        CommandAcknowledgement check;
        // A window of 0 is already over at the first look, so a reply that isn't the
        // acknowledgement gets its final verdict at once and the test needs no waiting.
        check.commandWritten(DeviceCommands::setAddress(QStringLiteral("7")), 0);
        QCOMPARE(check.judge(reply), CommandAcknowledgement::Verdict::NotResponding);
    }

    void silenceUntilTheWindowClosesIsNotResponding()
    {
        CommandAcknowledgement check;
        check.commandWritten(DeviceCommands::setAddress(QStringLiteral("7")), 50);
        // Asked over and over, as the panel's timer does, until a verdict.
        CommandAcknowledgement::Verdict verdict = CommandAcknowledgement::Verdict::Waiting;
        // QTRY_VERIFY may evaluate its expression again after it has turned true. A verdict is
        // given once and the next judge() answers Idle, so the guard stops asking after the first
        // verdict; without it Idle could overwrite NotResponding before the comparison below.
        const auto ask = [&] {
            if (verdict == CommandAcknowledgement::Verdict::Waiting)
                verdict = check.judge(QString());
            return verdict != CommandAcknowledgement::Verdict::Waiting;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ask(), 20000);
        QCOMPARE(verdict, CommandAcknowledgement::Verdict::NotResponding);
        QVERIFY(!check.isWaiting());
        // An acknowledgement after the verdict makes no second verdict.
        QCOMPARE(check.judge(QStringLiteral("$setok")), CommandAcknowledgement::Verdict::Idle);
    }

    // The window is over before the first look, yet the acknowledgement wins: judge() has to weigh
    // the reply before the elapsed time. A panel timer that fires late must not turn a success
    // into a failure.
    void anAnswerReadBeforeALateLookStillCounts()
    {
        CommandAcknowledgement check;
        check.commandWritten(DeviceCommands::setAddress(QStringLiteral("7")), 0);
        QCOMPARE(check.judge(QStringLiteral("$setok")),
                 CommandAcknowledgement::Verdict::Acknowledged);
    }

    // An empty connected name means no port is in use. A name in use that is missing from the
    // current list closes the link, whatever the count says.
    void portRefreshAction_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QString>("connected");
        QTest::addColumn<RefreshAction>("action");
        const QStringList two{"ttyUSB0", "ttyUSB1"};
        QTest::newRow("ports, none in use") << 2 << two << QString() << RefreshAction::KeepLink;
        QTest::newRow("port in use still there")
            << 2 << two << "ttyUSB1" << RefreshAction::KeepLink;
        QTest::newRow("port in use vanished")
            << 1 << QStringList{"ttyUSB0"} << "ttyUSB1" << RefreshAction::CloseVanishedPort;
        // Only the fetched names count: the box may still show the old one.
        QTest::newRow("replaced at equal count") << 2 << QStringList{"ttyUSB0", "ttyUSB7"}
                                                 << "ttyUSB1" << RefreshAction::CloseVanishedPort;
        QTest::newRow("names compare case-sensitively")
            << 1 << QStringList{"ttyusb0"} << "ttyUSB0" << RefreshAction::CloseVanishedPort;
        // Nothing is listed here either, as in the last row, but the vanished port takes
        // precedence over switching off the box.
        QTest::newRow("last port in use vanished")
            << 0 << QStringList() << "ttyUSB0" << RefreshAction::CloseVanishedPort;
        // A station without any serial port (TCP only): nothing to close.
        QTest::newRow("no port, none in use")
            << 0 << QStringList() << QString() << RefreshAction::SwitchOffPortBox;
    }

    void portRefreshAction()
    {
        QFETCH(int, listed);
        QFETCH(QStringList, current);
        QFETCH(QString, connected);
        QFETCH(RefreshAction, action);
        QCOMPARE(DevicePortRefresh::actionFor(listed, current, connected), action);
    }

    // The box comes back only if it was empty, at least one port is now listed, no port is in use
    // and the link is Disconnected or ConnectionFailed. Each row expecting false breaks exactly
    // one of these conditions.
    void portBoxComesBack_data()
    {
        QTest::addColumn<bool>("wasEmpty");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("connected");
        QTest::addColumn<LinkManager::ConnectionState>("state");
        QTest::addColumn<bool>("back");
        QTest::newRow("ports return, idle")
            << true << 1 << QString() << LinkManager::Disconnected << true;
        QTest::newRow("ports return after a failure")
            << true << 2 << QString() << LinkManager::ConnectionFailed << true;
        QTest::newRow("box had ports")
            << false << 2 << QString() << LinkManager::Disconnected << false;
        QTest::newRow("still none") << true << 0 << QString() << LinkManager::Disconnected << false;
        QTest::newRow("link up") << true << 1 << QString() << LinkManager::Connected << false;
        QTest::newRow("link being set up")
            << true << 1 << QString() << LinkManager::Connecting << false;
        // The state alone would allow it; the connected name is what holds the box back.
        QTest::newRow("a port in use")
            << true << 1 << "ttyUSB0" << LinkManager::Disconnected << false;
    }

    void portBoxComesBack()
    {
        QFETCH(bool, wasEmpty);
        QFETCH(int, listed);
        QFETCH(QString, connected);
        QFETCH(LinkManager::ConnectionState, state);
        QFETCH(bool, back);
        QCOMPARE(DevicePortRefresh::portBoxComesBack(wasEmpty, listed, connected, state), back);
    }

    void theNextCommandStartsAFreshWindow()
    {
        CommandAcknowledgement check;
        check.commandWritten(DeviceCommands::setAddress(QStringLiteral("7")), 0);
        QCOMPARE(check.judge(QString()), CommandAcknowledgement::Verdict::NotResponding);
        check.commandWritten(DeviceCommands::reportConfiguration());
        QCOMPARE(check.command(), DeviceCommands::reportConfiguration());
        // Had the first command's window of 0 carried over, this empty reply would be
        // NotResponding again.
        QCOMPARE(check.judge(QString()), CommandAcknowledgement::Verdict::Waiting);
        QCOMPARE(check.judge(QStringLiteral("$setok")),
                 CommandAcknowledgement::Verdict::Acknowledged);
    }
};

// No widgets are made, so a QCoreApplication is enough; it still supplies the event processing
// that the QTRY wait uses.
QTEST_GUILESS_MAIN(TestDevicePanelChecks)
#include "test_device_panel_checks.moc"
