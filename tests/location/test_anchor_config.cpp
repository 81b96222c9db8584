/*
 * Exercises how the engine's anchor slots are filled from an XML file, edited and written back.
 * Most tests write a small file into a shared temporary folder, load it into a fresh
 * LocationEngine and compare the slots, the file notes or the announced signals with what the file
 * should give. A recorder has to be connected before the load, because the announcements are made
 * during that call. Expected diagnostic lines are likewise registered before the call that prints
 * them, and a registered line that does not come fails the test.
 */
#include <QtTest>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <climits>
#include <cmath>
#include <csignal>
#include <sys/resource.h>

#include "location/anchor_config_file.h"
#include "location/location_engine.h"

namespace {

// One announcement of the engine, in the order it was made.
struct Announcement
{
    quint64 id = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    // True when the file named this slot, false when the slot got its default place.
    bool configured = false;
    bool center = false; // anchorsReplaced() instead of anchorChanged

    // Coordinates compare as the same number, NaN (no place) included.
    static bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    // QCOMPARE needs this operator. It goes through same() because a plain == would make an
    // announcement without a place differ from itself.
    bool operator==(const Announcement &other) const
    {
        return id == other.id && same(x, other.x) && same(y, other.y) && same(z, other.z)
            && configured == other.configured && center == other.center;
    }
};

// QTest finds this overload through the argument's namespace and prints its result when a
// comparison fails. It frees the text with delete[], so the text has to come from qstrdup().
char *toString(const Announcement &a)
{
    if (a.center)
        return qstrdup("anchorsReplaced()");
    return qstrdup(QStringLiteral("anchorChanged(%1, %2, %3, %4, %5)")
                       .arg(a.id)
                       .arg(a.x)
                       .arg(a.y)
                       .arg(a.z)
                       .arg(a.configured)
                       .toLatin1()
                       .constData());
}

Announcement announced(quint64 id, double x, double y, double z, bool configured)
{
    return Announcement{id, x, y, z, configured, false};
}

// The marker for anchorsReplaced(). The recorder stores the same value, so the zeros in the other
// fields compare equal.
Announcement center()
{
    Announcement a;
    a.center = true;
    return a;
}

// The places a load gives to slots that the file does not name. The index is the slot number,
// which updateAnchorXYZ() relies on when it looks up a slot's default.
const Announcement kDefaultsUnconfigured[kAnchorSlots] = {
    announced(0, 0, 0, 3, false),  announced(1, 5, 0, 3, false),  announced(2, 0, 5, 3, false),
    announced(3, 5, 5, 3, false),  announced(4, 10, 0, 3, false), announced(5, 10, 5, 3, false),
    announced(6, 15, 0, 3, false), announced(7, 15, 5, 3, false),
};

// What a load announces when the file gives no anchors: the slots in rising order, then one
// closing anchorsReplaced().
QVector<Announcement> defaultsThenCenter()
{
    QVector<Announcement> expected(std::begin(kDefaultsUnconfigured),
                                   std::end(kDefaultsUnconfigured));
    expected << center();
    return expected;
}

// Puts both signals into one list, so a test can check their order relative to each other as well
// as their values.
class AnnouncementRecorder
{
public:
    explicit AnnouncementRecorder(LocationEngine *client)
    {
        // The tests read the list as soon as the load returns, without running the event loop, so
        // these connections have to deliver directly.
        QObject::connect(client, &LocationEngine::anchorChanged, &m_context,
                         [this](quint64 id, double x, double y, double z, bool configured) {
                             list << Announcement{id, x, y, z, configured, false};
                         });
        QObject::connect(client, &LocationEngine::anchorsReplaced, &m_context,
                         [this] { list << center(); });
    }
    QVector<Announcement> list;

private:
    // The receiver of both connections: when it is destroyed they end, and the lambdas can no
    // longer touch this recorder. Being declared after the list, it goes before the list does.
    QObject m_context;
};

// Opening with WriteOnly empties an existing file, so data rows can reuse one name. The file is
// closed on return, before the engine opens it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content) == content.size();
}

// A file that cannot be opened gives a marker text, so that it does not pass for an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open>");
    return file.readAll();
}

// Copies the slot's entries out of the engine's array, so that a whole row can be compared at once
// and a later edit does not change it.
QVector<qint32> correctionsOf(const LocationEngine &client, int slot)
{
    const qint32 *corrections = client.tagCorrections(slot);
    return QVector<qint32>(corrections, corrections + kCorrectionEntries);
}

// Every field of two engines' anchor slots, compared exactly.
void compareSlots(const LocationEngine &actual, const LocationEngine &expected)
{
    // A failed QCOMPARE returns from this helper alone; the caller has to ask
    // QTest::currentTestFailed() before it goes on.
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        const AnchorSlot &a = actual.anchor(slot);
        const AnchorSlot &e = expected.anchor(slot);
        QCOMPARE(a.id, e.id);
        QCOMPARE(a.label, e.label);
        QCOMPARE(a.x, e.x);
        QCOMPARE(a.y, e.y);
        QCOMPARE(a.z, e.z);
        QCOMPARE(correctionsOf(actual, slot), correctionsOf(expected, slot));
    }
}

// The engine's line for an anchor file that is not there (a first start).
void ignoreAbsentAnchorFile()
{
    // Call it before the load. The line is an information, not a warning, because a missing file
    // is normal on a first start.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral(
                             "^cannot read the anchor file .*: there is no such file")));
}

} // namespace

class TestAnchorConfig : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row; if the folder could not be made, the test
    // itself is not run.
    void init() { QVERIFY(m_dir.isValid()); }

    void onlyAnchorZeroConfigured()
    {
        const QString path = m_dir.filePath(QStringLiteral("only0.xml"));
        QVERIFY(writeFile(path,
                          "<config>\n <anc ID=\"0\" label=\"door\" x=\"1\" y=\"2\" z=\"3\"/>\n"
                          "</config>\n"));
        LocationEngine client;
        AnnouncementRecorder recorder(&client);
        client.loadAnchorConfig(path);

        // The anchor from the file is announced first. mid(1) drops the default of slot 0 and
        // keeps the other seven and the closing anchorsReplaced().
        QVector<Announcement> expected{announced(0, 1, 2, 3, true)};
        expected += defaultsThenCenter().mid(1);
        QCOMPARE(recorder.list, expected);
        QCOMPARE(client.anchor(0).label, QStringLiteral("door"));
        // Slots that the file leaves out also get their own number as ID.
        for (int slot = 0; slot < kAnchorSlots; ++slot)
            QCOMPARE(client.anchor(slot).id, quint64(slot));
    }

    void everyNamedSlotIsConfigured()
    {
        // In file order, out of slot order; every slot configured once.
        QByteArray xml = "<config>";
        // Both %1 marks in the coordinates take the ID as well: ID 5 gives x="5.5" and y="-5".
        for (int id : {5, 2, 7, 0, 3, 1, 6, 4})
            xml += QStringLiteral("<anc ID=\"%1\" x=\"%1.5\" y=\"-%1\" z=\"2\"/>")
                       .arg(id)
                       .toLatin1();
        xml += "</config>";
        const QString path = m_dir.filePath(QStringLiteral("all.xml"));
        QVERIFY(writeFile(path, xml));

        LocationEngine client;
        AnnouncementRecorder recorder(&client);
        client.loadAnchorConfig(path);

        QVector<Announcement> expected;
        // With every slot named there are no defaults to announce, so eight entries and the
        // closing one are the whole list. For ID 0 the file says "-0", which compares equal to 0.
        for (int id : {5, 2, 7, 0, 3, 1, 6, 4})
            expected << announced(quint64(id), id + 0.5, -id, 2, true);
        expected << center();
        QCOMPARE(recorder.list, expected);
    }

    // The file's own rule: a coordinate left out is 0. A coordinate given
    // but not a number gives the anchor no place: it is announced with NaN
    // there and not shown, and it takes part in no solve.
    void missingAndUnusableCoordinates()
    {
        const QString path = m_dir.filePath(QStringLiteral("bare.xml"));
        QVERIFY(
            writeFile(path, "<config><anc ID=\"4\"/><anc ID=\"1\" x=\"abc\" t0=\"x\"/></config>"));
        LocationEngine client;
        AnnouncementRecorder recorder(&client);
        const AnchorFileContents contents = client.loadAnchorConfig(path);

        const double noPlace = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(recorder.list.value(0), announced(4, 0, 0, 0, true));
        QCOMPARE(recorder.list.value(1), announced(1, noPlace, 0, 0, true));
        // Two anchors from the file, six defaults and the closing anchorsReplaced().
        QCOMPARE(recorder.list.size(), 2 + 6 + 1);
        QVERIFY(client.anchor(4).isUsable());
        // One coordinate without a number is enough to make the slot unusable, even though y and z
        // are 0.
        QVERIFY(!client.anchor(1).isUsable());
        QVERIFY(client.anchor(4).label.isEmpty());
        QCOMPARE(correctionsOf(client, 4), QVector<qint32>(kCorrectionEntries, 0));
        // The t0 of anchor 1 is no number and becomes 0. It adds no note: the six counted below
        // are all about coordinates.
        QCOMPARE(correctionsOf(client, 1), QVector<qint32>(kCorrectionEntries, 0));
        // Each point is noted: three coordinates left out for anchor 4, one
        // unusable and two left out for anchor 1.
        QCOMPARE(contents.notes.size(), 6);

        // Placing the anchor's coordinate makes it usable again.
        client.updateAnchorXYZ(1, 1, 5.0);
        // Coordinate 1 is x, the one that was NaN; y and z already held numbers.
        QVERIFY(client.anchor(1).isUsable());
    }

    // Every note names the line of the element and the anchor; the rules
    // of the file stay: a bad ID is skipped, a later element wins.
    void notesNameTheLineAndTheAnchor_data()
    {
        QTest::addColumn<QByteArray>("element"); // on line 3 of the file
        // The note's kind travels as an int, a type that test data takes without any registration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("ID 9") << QByteArray("<anc ID=\"9\" x=\"1\" y=\"1\" z=\"1\"/>")
                              << int(AnchorFileNote::Kind::UnusableId) << "\"9\"";
        QTest::newRow("ID -1") << QByteArray("<anc ID=\"-1\" x=\"1\" y=\"1\" z=\"1\"/>")
                               << int(AnchorFileNote::Kind::UnusableId) << "\"-1\"";
        QTest::newRow("second ID 2") << QByteArray("<anc ID=\"2\" x=\"7\" y=\"7\" z=\"7\"/>")
                                     << int(AnchorFileNote::Kind::DuplicateId) << "line 2";
        QTest::newRow("no z") << QByteArray("<anc ID=\"5\" x=\"1\" y=\"1\"/>")
                              << int(AnchorFileNote::Kind::MissingCoordinate)
                              << "anchor 5 has no z";
        // The comma is not taken as a decimal point, nor is the text cut to 2: the whole
        // coordinate is unusable.
        QTest::newRow("decimal comma")
            << QByteArray("<anc ID=\"6\" x=\"2,5\" y=\"1\" z=\"1\"/>")
            << int(AnchorFileNote::Kind::UnusableCoordinate) << "x=\"2,5\"";
        // 1e400 lies beyond the largest double, about 1.8e308, so it has no finite value and
        // counts as unusable.
        QTest::newRow("infinite") << QByteArray("<anc ID=\"6\" x=\"1\" y=\"1\" z=\"1e400\"/>")
                                  << int(AnchorFileNote::Kind::UnusableCoordinate) << "z=\"1e400\"";
    }

    void notesNameTheLineAndTheAnchor()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, kind);
        QFETCH(QString, mentions);
        const QString path = m_dir.filePath(QStringLiteral("noted.xml"));
        QVERIFY(writeFile(path,
                          "<config>\n <anc ID=\"2\" x=\"0\" y=\"5\" z=\"3\"/>\n " + element
                              + "\n</config>\n"));
        const AnchorFileContents contents = readAnchorConfigFile(path);
        QVERIFY(contents.isRead());
        // Exactly one note: neither the sound anchor nor the other attributes of the tested
        // element may add any.
        QCOMPARE(contents.notes.size(), 1);
        const AnchorFileNote &note = contents.notes.first();
        QCOMPARE(int(note.kind), kind);
        QCOMPARE(note.line, 3);
        const QString text = anchorFileNoteText(path, note);
        QVERIFY2(text.contains(path) && text.contains(QStringLiteral("line 3")), qPrintable(text));
        QVERIFY2(text.contains(mentions), qPrintable(text));

        // The engine applies the file's rules, and writes the note to its
        // debug output.
        LocationEngine client;
        // The engine has to print the very text that anchorFileNoteText() builds. It is escaped
        // because the path and the text hold characters with a meaning in a pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(text)));
        client.loadAnchorConfig(path);
        // In the duplicate row x changes from 0 to 7. In the other rows anchor 2 keeps y = 5, so a
        // bad neighbour does not disturb it.
        if (note.kind == AnchorFileNote::Kind::DuplicateId)
            QCOMPARE(client.anchor(2).x, 7.0); // the later element
        else
            QCOMPARE(client.anchor(2).y, 5.0);
        if (note.kind == AnchorFileNote::Kind::UnusableCoordinate)
            QVERIFY(!client.anchor(6).isUsable());
        // A z left out becomes 0, not the default height of 3 that an unnamed slot gets.
        if (note.kind == AnchorFileNote::Kind::MissingCoordinate)
            QCOMPARE(client.anchor(5).z, 0.0);
    }

    void unusableIdIsSkipped_data()
    {
        // Holds the whole attribute and not just its value, so that the last row can leave the ID
        // out altogether.
        QTest::addColumn<QString>("idAttribute");
        QTest::newRow("nine") << QStringLiteral("ID=\"9\"");
        // The first number past the last slot, 7.
        QTest::newRow("eight") << QStringLiteral("ID=\"8\"");
        QTest::newRow("negative") << QStringLiteral("ID=\"-1\"");
        QTest::newRow("letter") << QStringLiteral("ID=\"A\"");
        // IDs are read as decimal numbers; a 0x prefix makes the text unusable instead of giving
        // 1.
        QTest::newRow("hexadecimal") << QStringLiteral("ID=\"0x1\"");
        QTest::newRow("fraction") << QStringLiteral("ID=\"1.5\"");
        QTest::newRow("empty") << QStringLiteral("ID=\"\"");
        QTest::newRow("absent") << QString();
    }

    void unusableIdIsSkipped()
    {
        QFETCH(QString, idAttribute);
        const QString path = m_dir.filePath(QStringLiteral("badid.xml"));
        QVERIFY(writeFile(path,
                          QStringLiteral("<config><anc %1 x=\"7\" y=\"7\" z=\"7\" t0=\"9\"/>"
                                         "<anc ID=\"6\" x=\"1\" y=\"1\" z=\"1\"/></config>")
                              .arg(idAttribute)
                              .toLatin1()));
        LocationEngine client;
        AnnouncementRecorder recorder(&client);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("that anchor is skipped$")));
        client.loadAnchorConfig(path);

        // Anchor 6 follows the bad element and is still loaded. The defaults come after it without
        // slot 6, which the file has already filled.
        QVector<Announcement> expected{announced(6, 1, 1, 1, true)};
        for (const Announcement &a : defaultsThenCenter())
            if (a.center || a.id != 6)
                expected << a;
        QCOMPARE(recorder.list, expected);
        // The skipped element carries t0="9". It must not land in a slot, above all not in slot 0,
        // where an ID that fails to convert to a number could easily end up.
        for (int slot = 0; slot < kAnchorSlots; ++slot)
            QCOMPARE(client.tagCorrections(slot)[0], 0);
    }

    void correctionsAreTruncated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("centimetres");
        QTest::newRow("12.9") << QStringLiteral("12.9") << 12;
        // Truncation goes towards zero; rounding down would give -13.
        QTest::newRow("-12.9") << QStringLiteral("-12.9") << -12;
        QTest::newRow("whole") << QStringLiteral("-40") << -40;
        QTest::newRow("below one") << QStringLiteral("0.99") << 0;
        QTest::newRow("not a number") << QStringLiteral("abc") << 0;
        QTest::newRow("empty") << QString() << 0;
        // 1e12 does not fit in 32 bits, where the largest value is 2147483647, so it is held at
        // the limit. Converting such a double straight to an int would be undefined.
        QTest::newRow("beyond 32 bits") << QStringLiteral("1e12") << INT_MAX;
        QTest::newRow("far below") << QStringLiteral("-1e12") << INT_MIN;
    }

    void correctionsAreTruncated()
    {
        QFETCH(QString, text);
        QFETCH(int, centimetres);
        const QString path = m_dir.filePath(QStringLiteral("corr.xml"));
        // The valid t7 comes after the tested t3, to show that an odd value does not stop the
        // entries behind it.
        QVERIFY(writeFile(path,
                          QStringLiteral("<config><anc ID=\"2\" t3=\"%1\" t7=\"5\"/></config>")
                              .arg(text)
                              .toLatin1()));
        LocationEngine client;
        client.loadAnchorConfig(path);

        // Entry tN goes to index N, and entries that the file leaves out are 0.
        QVector<qint32> expected(kCorrectionEntries, 0);
        expected[3] = centimetres;
        expected[7] = 5;
        QCOMPARE(correctionsOf(client, 2), expected);
    }

    void unusableFileLoadsNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<int>("messageType");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        // The line that the result reports: 0 when there was no file to read.
        QTest::addColumn<int>("line");
        // A first start has no file: said, but no fault.
        QTest::newRow("missing file")
            << QByteArray() << int(QtInfoMsg) << QStringLiteral("there is no such file")
            << int(AnchorFileContents::Status::Missing) << 0;
        QTest::newRow("other root")
            << QByteArray("\n<conf><anc ID=\"0\" x=\"1\" y=\"2\" z=\"3\"/></conf>")
            << int(QtWarningMsg) << QStringLiteral("root element is \"conf\"")
            << int(AnchorFileContents::Status::Unreadable) << 2;
        QTest::newRow("broken xml")
            << QByteArray("<config>\n<anc ID=\"0\" x=\"1\" y=\"2\" z=\"3\"") << int(QtWarningMsg)
            << QStringLiteral("line 2, column") << int(AnchorFileContents::Status::Unreadable) << 2;
        // A single blank, because empty content stands for a missing file in this table.
        QTest::newRow("empty file")
            << QByteArray(" ") << int(QtWarningMsg) << QStringLiteral("line 1, column")
            << int(AnchorFileContents::Status::Unreadable) << 1;
    }

    void unusableFileLoadsNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, messageType);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(int, line);
        const QString path = m_dir.filePath(QStringLiteral("unusable.xml"));
        // The row before leaves its file under the same name, and the missing-file row needs it
        // gone.
        QFile::remove(path);
        if (!content.isEmpty())
            QVERIFY(writeFile(path, content));

        LocationEngine client;
        // Moved anchors and set corrections return to the defaults.
        client.updateAnchorXYZ(0, 1, 42.0);
        client.updateTagCorrection(0, 1, 30);
        // Connected after the two edits above, so that their announcements do not get into the
        // list.
        AnnouncementRecorder recorder(&client);
        // One pattern for all rows: the fixed start, the path, then the row's own reason somewhere
        // behind it.
        QTest::ignoreMessage(QtMsgType(messageType),
                             QRegularExpression(QStringLiteral("^cannot read the anchor file ")
                                                + QRegularExpression::escape(path) + ".*"
                                                + QRegularExpression::escape(message)));
        const AnchorFileContents contents = client.loadAnchorConfig(path);
        QCOMPARE(int(contents.status), status);
        QCOMPARE(contents.line, line);

        // A load that fails still announces a full set of defaults, so listeners drop the places
        // they knew before.
        QCOMPARE(recorder.list, defaultsThenCenter());
        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            QCOMPARE(client.anchor(slot).id, quint64(slot));
            QVERIFY(client.anchor(slot).label.isEmpty());
            QCOMPARE(correctionsOf(client, slot), QVector<qint32>(kCorrectionEntries, 0));
        }
    }

    // A recording carries its anchors as text: read from memory, the text
    // gives what the same bytes give as a file, and the text written is the
    // file saved.
    void textReadsLikeTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Gives two notes, the decimal comma of anchor 1 and the second element with ID 0, so the
        // comparison of the notes has something to compare.
        QTest::newRow("anchors and a note")
            << QByteArray("<config>\n<anc ID=\"0\" x=\"1\" y=\"2\" z=\"3\" t0=\"12\"/>\n"
                          "<anc ID=\"1\" label=\"door\" x=\"2,5\" y=\"5\" z=\"3\"/>\n"
                          "<anc ID=\"0\" x=\"4\" y=\"2\" z=\"3\"/></config>");
        QTest::newRow("other root") << QByteArray("\n<conf><anc ID=\"0\"/></conf>");
        QTest::newRow("broken xml") << QByteArray("<config>\n<anc ID=\"0\" x=\"1\"");
        QTest::newRow("empty") << QByteArray(" ");
    }

    void textReadsLikeTheFile()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QStringLiteral("same.xml"));
        QVERIFY(writeFile(path, content));
        const AnchorFileContents fromFile = readAnchorConfigFile(path);
        const AnchorFileContents fromText = readAnchorConfigText(content);
        QCOMPARE(int(fromText.status), int(fromFile.status));
        QCOMPARE(fromText.line, fromFile.line);
        QCOMPARE(fromText.column, fromFile.column);
        QCOMPARE(fromText.reason, fromFile.reason);
        QCOMPARE(fromText.entries.size(), fromFile.entries.size());
        // The sizes were compared just before and a mismatch has returned already, so the index is
        // valid in both lists.
        for (int i = 0; i < fromText.entries.size(); ++i) {
            QCOMPARE(fromText.entries.at(i).id, fromFile.entries.at(i).id);
            QCOMPARE(fromText.entries.at(i).label, fromFile.entries.at(i).label);
            QCOMPARE(fromText.entries.at(i).corrections[0], fromFile.entries.at(i).corrections[0]);
        }
        QCOMPARE(fromText.notes.size(), fromFile.notes.size());
        // Both texts are built with the same path, so a difference can come only from the notes
        // themselves.
        for (int i = 0; i < fromText.notes.size(); ++i)
            QCOMPARE(anchorFileNoteText(path, fromText.notes.at(i)),
                     anchorFileNoteText(path, fromFile.notes.at(i)));

        // An unreadable content ends here: what follows saves the entries that were read.
        if (!fromFile.isRead())
            return;
        LocationEngine client;
        // Takes the entries straight into the slots without a file, the way anchors from a
        // recording would go in.
        client.applyAnchorEntries(fromText.entries);
        const QString saved = m_dir.filePath(QStringLiteral("saved.xml"));
        client.saveAnchorConfig(saved);
        // The text is built from the same slots that were just saved, so it has to match the file
        // byte for byte.
        QCOMPARE(anchorConfigText(client.anchorSlots()), readAll(saved));
    }

    // A slot without a place is saved as "nan", which reads back as a slot
    // without a place.
    void anchorWithoutAPlaceSurvivesTheFile()
    {
        const QString original = m_dir.filePath(QStringLiteral("noplace.xml"));
        // The decimal comma leaves x without a number, while y and z stay good.
        QVERIFY(writeFile(original, "<config><anc ID=\"3\" x=\"2,5\" y=\"5\" z=\"3\"/></config>"));
        LocationEngine first;
        first.loadAnchorConfig(original);
        const QString saved = m_dir.filePath(QStringLiteral("noplace-saved.xml"));
        first.saveAnchorConfig(saved);
        LocationEngine second;
        second.loadAnchorConfig(saved);
        QVERIFY(std::isnan(second.anchor(3).x));
        // The coordinate beside the missing one keeps its value; only x is lost.
        QCOMPARE(second.anchor(3).y, 5.0);
        QVERIFY(!second.anchor(3).isUsable());
    }

    void loadSaveLoadRoundTrip()
    {
        const QString original = m_dir.filePath(QStringLiteral("original.xml"));
        // t5 is cut to 12 in this first load, so 12 is what the saved file holds and the second
        // load compares.
        QVERIFY(writeFile(original,
                          "<config><anc ID=\"1\" label=\"east\" x=\"0.1\" y=\"1234.5678\" "
                          "z=\"2.25\" t0=\"-3\" t5=\"12.9\"/></config>"));
        LocationEngine first;
        first.loadAnchorConfig(original);
        // Values that a six- or sixteen-digit text would not bring back exactly.
        first.updateAnchorXYZ(3, 1, 0.1 + 0.2);
        // One third has no end in decimal. The text needs up to 17 digits to bring back the same
        // double.
        first.updateAnchorXYZ(3, 2, 1.0 / 3.0);
        first.updateAnchorXYZ(3, 3, -1234.5678e-9);
        first.updateAnchorXYZ(6, 1, 123456789.123456789);
        // The smallest positive double; a text with a fixed number of decimals would turn it into
        // 0.
        first.updateAnchorXYZ(6, 2, 5e-324);
        first.updateAnchorXYZ(6, 3, -0.0);
        // One above the lowest 32-bit value, so a sign or a digit lost on the way shows.
        first.updateTagCorrection(7, 7, -2147483647);
        first.updateTagCorrection(0, 4, 250);

        const QString saved = m_dir.filePath(QStringLiteral("saved.xml"));
        first.saveAnchorConfig(saved);

        LocationEngine second;
        AnnouncementRecorder recorder(&second);
        second.loadAnchorConfig(saved);
        compareSlots(second, first);
        // A failure inside compareSlots() does not end this function, so it has to stop here
        // itself.
        if (QTest::currentTestFailed())
            return;
        // Every slot carries its ID now, so the file configures all eight.
        QCOMPARE(recorder.list.size(), kAnchorSlots + 1);
        for (int slot = 0; slot < kAnchorSlots; ++slot)
            QVERIFY(recorder.list.at(slot).configured);

        // Saving the same anchors again gives the same bytes.
        const QString again = m_dir.filePath(QStringLiteral("again.xml"));
        second.saveAnchorConfig(again);
        // Equal bytes are the stricter check: QCOMPARE on doubles allows a small relative
        // difference, and text does not.
        QCOMPARE(readAll(again), readAll(saved));
    }

    void labelsSurviveTheFile_data()
    {
        QTest::addColumn<QString>("label");
        // Unescaped, the ampersand, the angle bracket and the double quotes would break the
        // attribute or end it early.
        QTest::newRow("markup characters") << QStringLiteral("Hall <A> & \"B\" 'C'");
        QTest::newRow("non-ASCII") << QStringLiteral("Küche 东门");
        // The blanks belong to the label: neither the writing nor the reading may trim them.
        QTest::newRow("surrounding blanks") << QStringLiteral("  wide  ");
    }

    void labelsSurviveTheFile()
    {
        QFETCH(QString, label);
        const QString original = m_dir.filePath(QStringLiteral("label.xml"));
        // Labels reach the slots only through the file; write one by hand.
        LocationEngine first;
        // toHtmlEscaped() replaces <, >, & and the double quote, which is enough inside a
        // double-quoted attribute. The file has no XML declaration, so it is read as UTF-8.
        QVERIFY(writeFile(original,
                          "<config><anc ID=\"5\" label=\"" + label.toHtmlEscaped().toUtf8()
                              + "\"/></config>"));
        first.loadAnchorConfig(original);
        // Checked before the save, so that a failure further down can be put down to the writing
        // or the second reading.
        QCOMPARE(first.anchor(5).label, label);

        const QString saved = m_dir.filePath(QStringLiteral("label-saved.xml"));
        first.saveAnchorConfig(saved);
        LocationEngine second;
        second.loadAnchorConfig(saved);
        QCOMPARE(second.anchor(5).label, label);
    }

    void writtenFileLayout()
    {
        ignoreAbsentAnchorFile();
        LocationEngine client;
        // The load is needed although there is no file: it gives the slots their IDs and default
        // places, such as the z of 3 checked below.
        client.loadAnchorConfig(m_dir.filePath(QStringLiteral("absent.xml")));
        client.updateTagCorrection(2, 3, -7);
        const QString path = m_dir.filePath(QStringLiteral("layout.xml"));
        client.saveAnchorConfig(path);

        const QByteArray content = readAll(path);
        // The file starts directly with the root element, without an XML declaration.
        QVERIFY2(!content.contains("<?xml"), content.constData());
        const QList<QByteArray> lines = content.split('\n');
        // With eight slots that makes 11 pieces; the last is empty because the file ends with a
        // line feed.
        QCOMPARE(lines.size(), 1 + kAnchorSlots + 1 + 1); // last: after the final line feed
        QCOMPARE(lines.first(), QByteArray("<config>"));
        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            const QByteArray &line = lines.at(1 + slot);
            QVERIFY2(line.startsWith(" <anc ") && line.endsWith("/>"), line.constData());
        }
        QCOMPARE(lines.at(1 + kAnchorSlots), QByteArray("</config>"));
        QVERIFY(lines.last().isEmpty());

        const QStringList attributeNames{"ID", "label", "x",  "y",  "z",  "t0", "t1",
                                         "t2", "t3",    "t4", "t5", "t6", "t7"};
        QXmlStreamReader xml(content);
        int slot = 0;
        while (xml.readNextStartElement()) {
            // The first start element is the root; going on enters it, and the next calls return
            // its children.
            if (xml.name() == QLatin1String("config"))
                continue;
            QCOMPARE(xml.name().toString(), QStringLiteral("anc"));
            QStringList names;
            for (const QXmlStreamAttribute &attribute : xml.attributes())
                names << attribute.name().toString();
            // Both lists are sorted, so the test fixes which attributes there are but not their
            // order.
            names.sort();
            QStringList expectedNames = attributeNames;
            expectedNames.sort();
            QCOMPARE(names, expectedNames);
            QCOMPARE(xml.attributes().value(QLatin1String("ID")).toString(), QString::number(slot));
            // The one correction set above has to appear as t3 of slot 2 and nowhere else among
            // the t3 values.
            QCOMPARE(xml.attributes().value(QLatin1String("t3")).toString(),
                     slot == 2 ? QStringLiteral("-7") : QStringLiteral("0"));
            QCOMPARE(xml.attributes().value(QLatin1String("z")).toDouble(), 3.0);
            // Moves to the end of this element. Without it the next readNextStartElement() would
            // meet that end tag, return false and finish the loop after one anchor.
            xml.skipCurrentElement();
            ++slot;
        }
        QVERIFY(!xml.hasError());
        QCOMPARE(slot, kAnchorSlots);
    }

    void saveIntoAFileAsFolderFails()
    {
        // Tests run as root, where permissions stop no writes; a path whose
        // folder is a regular file cannot be written by anyone.
        const QString plain = m_dir.filePath(QStringLiteral("plain"));
        QVERIFY(writeFile(plain, "not a folder\n"));
        // Hidden entries are listed too, so a temporary file left behind by the failed save would
        // show.
        const QStringList filesBefore
            = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        LocationEngine client;
        const QString target = plain + QStringLiteral("/VELAanc_config.xml");
        // The engine reports a failed save with this line; the end of the pattern asks for some
        // reason after the path.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Error: Cannot read file %1 .+")
                                                    .arg(QRegularExpression::escape(target))));
        client.saveAnchorConfig(target);
        // The regular file that stands in the folder's place must not be touched.
        QCOMPARE(readAll(plain), QByteArray("not a folder\n"));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden), filesBefore);
    }

    void failedSaveKeepsTheOldFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("kept.xml"));
        LocationEngine client;
        ignoreAbsentAnchorFile();
        client.loadAnchorConfig(path); // no file yet: defaults
        client.saveAnchorConfig(path);
        const QByteArray old = readAll(path);
        // Makes sure that the limit of 100 bytes set below really falls inside the file and not
        // past its end.
        QVERIFY(old.size() > 200);
        const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);

        // Let the write fail half-way: a file size limit below the file's
        // size makes every write past it fail (also for root).
        client.updateAnchorXYZ(7, 1, 99.0);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write just returns an error, which is the case wanted here.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        small.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Error: Cannot read file %1 .+")
                                                    .arg(QRegularExpression::escape(path))));
        client.saveAnchorConfig(path);
        // The limit and the handler hold for the whole process, so they are put back before the
        // checks, whose own output could otherwise run into the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        // The old anchors are still there in full and the folder holds no half-written extra file.
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);

        // Without the limit the edit reaches the file.
        client.saveAnchorConfig(path);
        LocationEngine reader;
        reader.loadAnchorConfig(path);
        // The failed save did not cost the engine its edit: 99 is still in the slot and gets
        // written now.
        QCOMPARE(reader.anchor(7).x, 99.0);
    }

    void updateTagCorrection_data()
    {
        QTest::addColumn<int>("aid");
        QTest::addColumn<int>("tid");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("tagSlot"); // -1: nothing changes
        // The tag slot is the low three bits of tid: 10 is 8 + 2, which leaves 2.
        QTest::newRow("tid 10 is tag slot 2") << 0 << 10 << 5 << 2;
        QTest::newRow("within 0..7") << 3 << 7 << -4 << 7;
        QTest::newRow("tid 8 is tag slot 0") << 7 << 8 << 11 << 0;
        // The low three bits of -1 are all set, which gives 7. A remainder by 8 would give -1, an
        // index outside the row.
        QTest::newRow("negative tid: low bits") << 5 << -1 << 6 << 7;
        // Unlike tid, aid is not wrapped: 8 does not become 0, the call is ignored.
        QTest::newRow("aid 8 ignored") << 8 << 1 << 5 << -1;
        QTest::newRow("aid -1 ignored") << -1 << 1 << 5 << -1;
    }

    void updateTagCorrection()
    {
        QFETCH(int, aid);
        QFETCH(int, tid);
        QFETCH(int, value);
        QFETCH(int, tagSlot);
        LocationEngine client;
        ignoreAbsentAnchorFile();
        client.loadAnchorConfig(m_dir.filePath(QStringLiteral("absent.xml")));
        client.updateTagCorrection(aid, tid, value);

        // Goes through every slot and entry, so a value written to a wrong place is caught as well
        // as one that is missing.
        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            QVector<qint32> expected(kCorrectionEntries, 0);
            if (slot == aid && tagSlot >= 0)
                expected[tagSlot] = value;
            QCOMPARE(correctionsOf(client, slot), expected);
        }
    }

    void updateAnchorXYZ_data()
    {
        QTest::addColumn<int>("id");
        // 1 is x, 2 is y and 3 is z; other numbers change nothing.
        QTest::addColumn<int>("coordinate");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("logLine"); // empty: no line
        QTest::newRow("x") << 1 << 1 << 6.5 << "Anchor1(6.5,0,3)";
        QTest::newRow("y") << 2 << 2 << -0.25 << "Anchor2(0,-0.25,3)";
        QTest::newRow("z") << 7 << 3 << 2.0 << "Anchor7(15,5,2)";
        QTest::newRow("coordinate 4: unchanged, still logged") << 3 << 4 << 9.0 << "Anchor3(5,5,3)";
        QTest::newRow("coordinate 0: unchanged") << 3 << 0 << 9.0 << "Anchor3(5,5,3)";
        // An ID outside the slots gives no log line either, unlike a coordinate outside 1 to 3.
        QTest::newRow("id 8 ignored") << 8 << 1 << 9.0 << QString();
        QTest::newRow("id -1 ignored") << -1 << 1 << 9.0 << QString();
    }

    void updateAnchorXYZ()
    {
        QFETCH(int, id);
        QFETCH(int, coordinate);
        QFETCH(double, value);
        QFETCH(QString, logLine);

        LocationEngine client;
        ignoreAbsentAnchorFile();
        // Puts the slots at the default places, which both the comparison and the expected log
        // lines start from.
        client.loadAnchorConfig(m_dir.filePath(QStringLiteral("absent.xml")));
        QTemporaryDir logs;
        client.setLogDirectory(logs.path());
        QVERIFY(client.startLogging(QString()));
        client.updateAnchorXYZ(id, coordinate, value);
        // Closes the log before it is read, so that the buffered lines are in the file.
        client.stopLogging();

        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            const Announcement &d = kDefaultsUnconfigured[slot];
            const AnchorSlot &a = client.anchor(slot);
            const bool edited = slot == id;
            // A coordinate is expected to change only in the edited slot and only for its own
            // number; the rest has to equal the default.
            QCOMPARE(a.x, edited && coordinate == 1 ? value : d.x);
            QCOMPARE(a.y, edited && coordinate == 2 ? value : d.y);
            QCOMPARE(a.z, edited && coordinate == 3 ? value : d.z);
        }

        const QList<QByteArray> lines = readAll(client.logFileName()).split('\n');
        QCOMPARE(lines.size(), logLine.isEmpty() ? 2 : 3); // header, [line], ""
        if (!logLine.isEmpty()) {
            // The line is a time with milliseconds, a blank and the anchor's text. The pattern is
            // tied to both ends, so nothing may follow the closing bracket.
            const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d{3} %1$")
                                                 .arg(QRegularExpression::escape(logLine)));
            QVERIFY2(stamped.match(QString::fromLatin1(lines.at(1))).hasMatch(),
                     lines.at(1).constData());
        }
    }

    void saveFlushesTheOpenLog()
    {
        LocationEngine client;
        QTemporaryDir logs;
        client.setLogDirectory(logs.path());
        QVERIFY(client.startLogging(QString()));
        client.updateAnchorXYZ(0, 1, 1.5);
        // Saving the anchors is what brings the log to disk here; nothing else in this test asks
        // for it before the file is read.
        client.saveAnchorConfig(m_dir.filePath(QStringLiteral("flush.xml")));

        // Read while the log is still open: the lines are on disk.
        const QByteArray content = readAll(client.logFileName());
        // The header and the edit both have to be there, the edit complete with its line feed. No
        // file was loaded, so y and z are 0 and not the default place.
        QVERIFY2(content.contains(" KV-LOCS1 LogFile\n") && content.endsWith(" Anchor0(1.5,0,0)\n"),
                 content.constData());
        // The save writes out the log but does not close it.
        QVERIFY(client.isLogging());
        client.stopLogging();
    }

private:
    // One folder for all tests, removed together with this object. Files stay from one test to the
    // next, so each test writes a file before it reads it, and names used as missing, such as
    // absent.xml, must not be written by any test.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestAnchorConfig)
#include "test_anchor_config.moc"
