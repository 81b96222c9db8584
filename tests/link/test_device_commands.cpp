/*
 * Checks the text side of the device protocol without opening a port: the exact bytes of each
 * command tested, the cutting of values out of a configuration dump, and the markers that tell
 * dump text from other traffic. Most tests are table driven, with the rows in a "_data" slot and
 * the comparison in the slot of the same name. The parsing tests fill a DeviceParameters from text
 * and read it back through configurationEntries(), so parser and listing are checked together. The
 * expected strings record what the fixed-width cutting really yields, odd leftovers included.
 */
#include <QtTest>

#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "link/link_manager.h"

namespace {
// A complete dump as the device prints it after "$setok".
const char kFullDump[] = "**********************************\r\n"
                         "DEVICE CONFIG\r\n"
                         "model : XPN40\r\n"
                         "firmware : 2.1\r\n"
                         "role : ANCHOR\r\n"
                         "addr : 12\r\n"
                         "blink : 1\r\n"
                         "max_anc_num : 4\r\n"
                         "max_tag_num : 10\r\n"
                         "uwb_data_rate : 6M8\r\n"
                         "channel : 5\r\n"
                         "updata_frequency : 10Hz\r\n"
                         "updata_Period : 100ms\r\n"
                         "kalmanfilter : 0\r\n"
                         "ant_dly : 16436\r\n"
                         "tx_power : 1F1F1F1F\r\n"
                         "use_ext_eeprom : 0\r\n"
                         "use_imu : 1\r\n"
                         "use_oled : 1\r\n"
                         "A0(0.00,0.00,2.50)\r\n"
                         "A1(5.25,0.00,2.50)\r\n"
                         "A2(5.25,8.10,2.40)\r\n"
                         "A3(-0.5,8.10,2.45)\r\n"
                         "**********************************\r\n"
                         "END\r\n";

// Looks a value up by its displayed name with a linear search over the listing. An unknown name
// gives a visible placeholder instead of an empty string, because several rows expect an empty
// value and a misspelt name would otherwise pass them.
QString entry(const DeviceParameters &parameters, const QString &name)
{
    for (const auto &pair : configurationEntries(parameters)) {
        if (pair.first == name)
            return pair.second;
    }
    return QStringLiteral("<no entry %1>").arg(name);
}

// Gives each caller its own freshly parsed set, so a test may change or clear it without touching
// another test's values.
DeviceParameters filledParameters()
{
    DeviceParameters parameters;
    parseConfigurationDump(QString::fromLatin1(kFullDump), parameters);
    return parameters;
}
} // namespace

// Qt Test runs the private slots in the order declared here. A slot with a "_data" partner runs
// once for each row of it, and the two are matched by name alone, so they must be renamed
// together.
class TestDeviceCommands : public QObject
{
    Q_OBJECT
private slots:
    void commandBytes_data();
    void commandBytes();
    void valueAfterKeyCutsAtLineEnd_data();
    void valueAfterKeyCutsAtLineEnd();
    void coordinateAfterKey_data();
    void coordinateAfterKey();
    void dumpEdgeCases_data();
    void dumpEdgeCases();
    void fullDumpFillsEveryEntryInOrder();
    void missingKeyEmptiesEarlierValue();
    void eachConnectionManagerKeepsItsOwnSet();
    void clearingLeavesReplyAndPortAlone();
    void dumpMarkersClassifyChunks_data();
    void dumpMarkersClassifyChunks();
};

// The command is built while the table is filled, so a row holds finished bytes and commandBytes()
// has only to compare them.
void TestDeviceCommands::commandBytes_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("report configuration")
        << DeviceCommands::reportConfiguration() << QByteArray("$rboot\r\n");
    QTest::newRow("restore factory")
        << DeviceCommands::restoreFactorySettings() << QByteArray("$reset\r\n");
    QTest::newRow("address 7") << DeviceCommands::setAddress("7") << QByteArray("$saddr,7\r\n");
    // The text is sent exactly as typed: no trimming, no number formatting.
    QTest::newRow("address untrimmed")
        << DeviceCommands::setAddress(" 07 ") << QByteArray("$saddr, 07 \r\n");
    QTest::newRow("address not a number")
        << DeviceCommands::setAddress("abc") << QByteArray("$saddr,abc\r\n");
    QTest::newRow("antenna delay")
        << DeviceCommands::setAntennaDelay("16436") << QByteArray("$santdly,16436\r\n");
    QTest::newRow("tx power") << DeviceCommands::setTxPower("1F1F1F1F")
                              << QByteArray("$stxpwr,1F1F1F1F\r\n");
    // The non-ASCII text must leave as UTF-8, three bytes for each of the two characters. The
    // expected literal is split before "ABCDEF" because a hex escape takes every hex digit that
    // follows it: "\x87ABCDEF" in one piece would be read as a single oversized escape.
    QTest::newRow("tx power utf-8") << DeviceCommands::setTxPower(QString::fromUtf8("功率ABCDEF"))
                                    << QByteArray("$stxpwr,\xe5\x8a\x9f\xe7\x8e\x87"
                                                  "ABCDEF\r\n");
    QTest::newRow("twelve coordinates")
        << DeviceCommands::setAnchorCoordinates(
               {"0", "0", "2.5", "5.25", "0", "2.5", "5.25", "8.1", "2.4", "-0.5", "8.1", "2.45"})
        << QByteArray("$sanccd,0,0,2.5,5.25,0,2.5,5.25,8.1,2.4,-0.5,8.1,2.45\r\n");
    // Twelve empty values are joined by eleven commas, which follow the one after the command
    // word. Each value keeps its place in the list, so an empty field cannot shift the ones behind
    // it.
    QTest::newRow("empty coordinates keep their commas")
        << DeviceCommands::setAnchorCoordinates({"", "", "", "", "", "", "", "", "", "", "", ""})
        << QByteArray("$sanccd,"
                      ",,,,,,,,,,,"
                      "\r\n");
}

void TestDeviceCommands::commandBytes()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);
    QCOMPARE(command, expected);
}

// The rows pin the order of work: find the key, skip to the value, take at most the given width,
// then cut at the first CR. The cut removes three characters starting at that CR and keeps
// whatever the width still holds behind them.
void TestDeviceCommands::valueAfterKeyCutsAtLineEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing key") << "role : TAG\r\n"
                                 << "addr" << 3 << "";
    QTest::newRow("first occurrence wins") << "addr : 1\r\naddr : 2\r\n"
                                           << "addr" << 3 << "1";
    // Only one character is left where three are asked for, and a short text gives what there is.
    QTest::newRow("text ends inside the width") << "channel : 5"
                                                << "channel" << 3 << "5";
    // The text is 9 characters long and the value would start at 7 + 3 = 10, beyond its end, so
    // the result is empty.
    QTest::newRow("text ends before the value") << "channel :"
                                                << "channel" << 3 << "";
    // From offset 7 the three characters "1", "2" and CR are taken. The "x" lies outside the width
    // and never reaches the cut.
    QTest::newRow("CR is the last taken character") << "addr : 12\rx"
                                                    << "addr" << 3 << "12";
    // The five characters taken are "1", CR, LF, CR, LF. Removing three from the first CR leaves
    // "1" and the last LF, so a stray line end can stay in a value.
    QTest::newRow("only the first CR counts") << "ant_dly : 1\r\n\r\n"
                                              << "ant_dly" << 5 << "1\n";
    QTest::newRow("case sensitive") << "ROLE : TAG\r\n"
                                    << "role" << 6 << "";
}

void TestDeviceCommands::valueAfterKeyCutsAtLineEnd()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, width);
    QFETCH(QString, expected);
    // The offset counts from the start of the key: its own length plus three characters for the "
    // : " between key and value.
    QCOMPARE(valueAfterKey(text, key, key.length() + 3, width), expected);
}

// A group is read in a fixed order: up to 21 characters after the key, cut at ")" when there is
// one, white space reduced, split at commas with empty parts skipped. An axis with no part left
// gives an empty string.
void TestDeviceCommands::coordinateAfterKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected"); // x, y, z

    QTest::newRow("plain") << "A0(1.5,2.5,3.5)\r\n"
                           << "A0(" << QStringList{"1.5", "2.5", "3.5"};
    QTest::newRow("spaces around commas") << "A1( 1.50 , 2.25 ,0.8 )\r\n"
                                          << "A1(" << QStringList{"1.50", "2.25", "0.8"};
    QTest::newRow("inner white space runs") << "A1(1\t 2,3,4)"
                                            << "A1(" << QStringList{"1 2", "3", "4"};
    // Empty parts are skipped, not counted. The value after the double comma therefore becomes y,
    // and a coordinate that is really missing moves the later ones forward.
    QTest::newRow("double comma") << "A1(1.5,,2.25,0.8)\r\n"
                                  << "A1(" << QStringList{"1.5", "2.25", "0.8"};
    QTest::newRow("leading comma") << "A2(,7,8,9)"
                                   << "A2(" << QStringList{"7", "8", "9"};
    // Without ")" all 21 characters are kept, whatever they hold.
    QTest::newRow("missing close") << "A2(1.25,2.5,3.75\r\nA3(4,5,6)\r\n"
                                   << "A2(" << QStringList{"1.25", "2.5", "3.75 A3(4"};
    // The group is cut at 21 characters, so the ")" after them is never seen.
    QTest::newRow("longer than 21") << "A3(-123.45,-234.56,-345.67)"
                                    << "A3(" << QStringList{"-123.45", "-234.56", "-345."};
    // The ")" ends the group before the next line is reached, so z stays empty and does not pick
    // up a 9 from A1.
    QTest::newRow("two parts only") << "A0(1.5,2.5)\r\nA1(9,9,9)"
                                    << "A0(" << QStringList{"1.5", "2.5", ""};
    QTest::newRow("one part only") << "A0(7)"
                                   << "A0(" << QStringList{"7", "", ""};
    QTest::newRow("empty group") << "A0()"
                                 << "A0(" << QStringList{"", "", ""};
    QTest::newRow("key at end of text") << "A3("
                                        << "A3(" << QStringList{"", "", ""};
    QTest::newRow("missing key") << "A1(1,2,3)"
                                 << "A0(" << QStringList{"", "", ""};
}

void TestDeviceCommands::coordinateAfterKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    // Each axis is fetched by its own call on the same text, so every row checks x, y and z.
    for (int axis = 0; axis < 3; ++axis)
        QCOMPARE(::coordinateAfterKey(text, key, axis), expected.at(axis));
}

// Here the same cutting is reached through the whole parser, where each name has its own fixed
// width. A row looks at one entry only; the others may hold anything.
void TestDeviceCommands::dumpEdgeCases_data()
{
    QTest::addColumn<QString>("dump");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Six characters are taken: "TAG", CR, LF and the "a" of the next line. The three removed at
    // the CR are exactly the ones that do not belong to the value.
    QTest::newRow("role TAG before next line") << "role : TAG\r\naddr : 3\r\nEND"
                                               << "role"
                                               << "TAG";
    QTest::newRow("role ANCHOR fills the width") << "role : ANCHOR\r\naddr : 3\r\nEND"
                                                 << "role"
                                                 << "ANCHOR";
    // Width 5: CR, LF and the next line's first character are removed, so the
    // next line's second character follows the value.
    QTest::newRow("one-character model") << "model : X\r\nfirmware : 2.1\r\nEND"
                                         << "model"
                                         << "Xi";
    // One character more than the row above changes the result. The five taken are "XY", CR, LF
    // and "f", and the cut removes the last three, so nothing of the next line is left.
    QTest::newRow("two-character model") << "model : XY\r\nfirmware : 2.1\r\nEND"
                                         << "model"
                                         << "XY";
    // The value fills its width of eight, so no CR is among the characters taken and nothing is
    // cut or trimmed.
    QTest::newRow("exact width keeps spaces") << "tx_power : 1F 1F 1F\r\nEND"
                                              << "tx_power"
                                              << "1F 1F 1F";
    QTest::newRow("exact width keeps leading space") << "model :  XPN \r\nEND"
                                                     << "model"
                                                     << " XPN ";
    // Whatever the three characters after the key are, they are skipped: "=>>" counts as well as "
    // : ".
    QTest::newRow("separator not examined") << "addr=>>42\r\nEND"
                                            << "addr"
                                            << "42";
    // The first match in the text wins. Text left over from before the current dump would
    // therefore hide the newer value, which is why the reply buffer has to start fresh for each
    // dump.
    QTest::newRow("older text wins") << "role : TAG\r\nmc 00\r\nrole : ANCHOR\r\nEND"
                                     << "role"
                                     << "TAG";
    QTest::newRow("A1 with spaces, x") << "A1( 1.5 , 2.5 , 0.8 )\r\nEND"
                                       << "A1.X"
                                       << "1.5";
    QTest::newRow("A1 with spaces, z") << "A1( 1.5 , 2.5 , 0.8 )\r\nEND"
                                       << "A1.Z"
                                       << "0.8";
    QTest::newRow("A1 double comma, y") << "A1(1.5,,2.5,0.8)\r\nEND"
                                        << "A1.Y"
                                        << "2.5";
    QTest::newRow("A1 double comma, z") << "A1(1.5,,2.5,0.8)\r\nEND"
                                        << "A1.Z"
                                        << "0.8";
    // With no ")" the group runs on to the end of the text, and the line ends inside it shrink to
    // single spaces, giving "3 END" for z.
    QTest::newRow("A2 missing close, z") << "A2(1,2,3\r\nEND\r\n"
                                         << "A2.Z"
                                         << "3 END";
    QTest::newRow("A3 with two parts, z") << "A3(4.5,6.5)\r\nEND"
                                          << "A3.Z"
                                          << "";
    QTest::newRow("A3 with two parts, y") << "A3(4.5,6.5)\r\nEND"
                                          << "A3.Y"
                                          << "6.5";
    QTest::newRow("missing key") << "role : TAG\r\nEND"
                                 << "use_imu"
                                 << "";
    QTest::newRow("missing group") << "A0(1,2,3)\r\nEND"
                                   << "A2.X"
                                   << "";
}

void TestDeviceCommands::dumpEdgeCases()
{
    QFETCH(QString, dump);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    DeviceParameters parameters;
    parseConfigurationDump(dump, parameters);
    QCOMPARE(entry(parameters, name), expected);
}

// Compares the whole list, so names, values and order are all fixed: 17 named settings in dump
// order, then 4 anchors with 3 axes each, 29 entries together. A new parameter has to be added
// here and to both size checks further down.
void TestDeviceCommands::fullDumpFillsEveryEntryInOrder()
{
    const QList<QPair<QString, QString>> expected = {
        {"model", "XPN40"},
        {"firmware", "2.1"},
        {"role", "ANCHOR"},
        {"addr", "12"},
        {"blink", "1"},
        {"max_anc_num", "4"},
        {"max_tag_num", "10"},
        {"uwb_data_rate", "6M8"},
        {"channel", "5"},
        {"updata_frequency", "10Hz"},
        {"updata_Period", "100ms"},
        {"kalmanfilter", "0"},
        {"ant_dly", "16436"},
        {"tx_power", "1F1F1F1F"},
        {"use_ext_eeprom", "0"},
        {"use_imu", "1"},
        {"use_oled", "1"},
        {"A0.X", "0.00"},
        {"A0.Y", "0.00"},
        {"A0.Z", "2.50"},
        {"A1.X", "5.25"},
        {"A1.Y", "0.00"},
        {"A1.Z", "2.50"},
        {"A2.X", "5.25"},
        {"A2.Y", "8.10"},
        {"A2.Z", "2.40"},
        {"A3.X", "-0.5"},
        {"A3.Y", "8.10"},
        {"A3.Z", "2.45"},
    };
    QCOMPARE(configurationEntries(filledParameters()), expected);
}

// Parsing writes every field again, also those whose key is absent. A second dump into the same
// set must not leave a value of the first one standing, as it would look as if the device had just
// reported it.
void TestDeviceCommands::missingKeyEmptiesEarlierValue()
{
    DeviceParameters parameters = filledParameters();
    // Proves the value was there before, so the empty result below comes from the second parse.
    QCOMPARE(parameters.use_imu, QString("1"));
    QString withoutImu = QString::fromLatin1(kFullDump);
    withoutImu.remove(QStringLiteral("use_imu : 1\r\n"));
    withoutImu.remove(QStringLiteral("A3(-0.5,8.10,2.45)\r\n"));
    parseConfigurationDump(withoutImu, parameters);
    QCOMPARE(parameters.use_imu, QString());
    QCOMPARE(parameters.anchorCoordinates[3][0], QString());
    QCOMPARE(parameters.anchorCoordinates[3][2], QString());
    // Everything else is parsed again from the new text.
    QCOMPARE(parameters.use_oled, QString("1"));
    QCOMPARE(parameters.anchorCoordinates[2][1], QString("8.10"));
}

// Two managers live side by side, and filling one must leave the other empty. This would fail if
// the parameters were kept in a shared or static object.
void TestDeviceCommands::eachConnectionManagerKeepsItsOwnSet()
{
    LinkManager first;
    LinkManager second;
    QVERIFY(&first.deviceParameters() != &second.deviceParameters());
    parseConfigurationDump(QString::fromLatin1(kFullDump), first.deviceParameters());
    first.deviceParameters().lastReply = QStringLiteral("$setok");
    QCOMPARE(configurationEntries(first.deviceParameters()),
             configurationEntries(filledParameters()));
    const auto untouched = configurationEntries(second.deviceParameters());
    // The loop below would pass on an empty list, so the number of entries is checked first.
    QCOMPARE(untouched.size(), 29);
    for (const auto &pair : untouched)
        QVERIFY2(pair.second.isEmpty(), qPrintable(pair.first));
    QCOMPARE(second.deviceParameters().lastReply, QString());
}

// Clearing empties the 29 listed entries but not the last reply or the port name, which describe
// the connection and are not part of the listing.
void TestDeviceCommands::clearingLeavesReplyAndPortAlone()
{
    DeviceParameters parameters = filledParameters();
    parameters.lastReply = "$setok";
    parameters.connectedPortName = "/dev/pts/9";
    clearDeviceParameters(parameters);
    const auto entries = configurationEntries(parameters);
    QCOMPARE(entries.size(), 29);
    for (const auto &pair : entries)
        QVERIFY2(pair.second.isEmpty(), qPrintable(pair.first));
    QCOMPARE(parameters.lastReply, QString("$setok"));
    QCOMPARE(parameters.connectedPortName, QString("/dev/pts/9"));
}

// The rows call the classifier with single chunks and no history. What happens to a chunk without
// a marker when a dump is already being collected is a matter for the connection manager, not for
// this function.
void TestDeviceCommands::dumpMarkersClassifyChunks_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("isDump");

    QTest::newRow("header") << QByteArray("DEVICE CONFIG\r\n") << true;
    // The marker list holds "odle", not "odel": a model line by itself is not
    // recognised (the device prints it together with the header).
    QTest::newRow("model line alone") << QByteArray("model : XPN40\r\n") << false;
    QTest::newRow("role line") << QByteArray("role : TAG\r\n") << true;
    QTest::newRow("max_tag_num line") << QByteArray("max_tag_num : 10\r\n") << true;
    QTest::newRow("asterisks") << QByteArray("****\r\n") << true;
    QTest::newRow("group close then stars") << QByteArray(")\r\n**") << true;
    QTest::newRow("A2 group") << QByteArray("A2(1,2,3)") << true;
    QTest::newRow("end") << QByteArray("END\r\n") << true;
    QTest::newRow("blink line has no marker") << QByteArray("blink : 1\r\naddr : 3\r\n") << false;
    // The ")" is left out on purpose, so that the row shows the text "A0(" alone is not
    // recognised, unlike the A2 group above.
    QTest::newRow("A0 group has no marker") << QByteArray("A0(1,2,3") << false;
    QTest::newRow("upper-case Period is no marker") << QByteArray("updata_Period : 100") << false;
    QTest::newRow("case sensitive") << QByteArray("device config end") << false;
    // A range report must not look like a dump, or the station would collect live reports as
    // configuration text.
    QTest::newRow("range report") << QByteArray(
        "mc 0f 00000663 000005a3 00000512 000004cb 095f c1 00024bed a0:0\r\n")
                                  << false;
}

void TestDeviceCommands::dumpMarkersClassifyChunks()
{
    QFETCH(QByteArray, chunk);
    QFETCH(bool, isDump);
    QCOMPARE(DeviceReply::containsDumpMarker(chunk), isDump);
}

QTEST_GUILESS_MAIN(TestDeviceCommands)
#include "test_device_commands.moc"
