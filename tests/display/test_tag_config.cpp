/*
 * Checks how the tag configuration file is written, read and rewritten, both through the plain
 * file functions and through GraphicsWidget. Values go from a TagConfigValues or a hand-written
 * XML text into a file, then into a widget, and often out to a second file that is compared or
 * read again. The tests share one temporary folder and stay independent by using different file
 * names in it. Failures are provoked with a limit on file size or a folder that does not exist,
 * and must leave an earlier file as it was.
 */
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

#include "display/graphics_widget.h"
#include "support/tag_reports.h"
#include "display/scene_values.h"
#include "config/tag_config_file.h"
#include "support/debug_output.h"
#include "support/station_test_main.h"

namespace {
// Succeeds only if the whole content was accepted. The file is closed when the QFile goes out of
// scope, so the content can be read back as soon as this returns.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that cannot be opened gives an empty array, the same as an empty file. Comparisons
// against known content fail in both cases.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Steps from element to element, so white space and comments between the tags are not counted as
// children.
QList<QDomElement> childElements(const QDomElement &parent)
{
    QList<QDomElement> children;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        children << child;
    return children;
}

using Labels = QMap<quint64, QString>;

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond
        // the limit fails with an error instead, which is what the code under test has to handle.
        // This comes before the limit is lowered.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard limit stays as it was, and so the destructor
        // may raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit is lifted before the signal gets its old handler
        // back. The limit holds for the whole process, so objects of this class belong in a small
        // block around the write under test.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};
} // namespace

// The alias is needed because the comma in QMap<quint64, QString> would split the macro's argument
// in two.
Q_DECLARE_METATYPE(Labels)

class TestTagConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The file code reports failures on the debug output.
        enableStationDebugOutput();
        // If this fails, Qt Test skips the test functions, none of which could place its files.
        QVERIFY(m_folder.isValid());
    }

    void writtenLayout()
    {
        const QString path = m_folder.filePath("layout.xml");
        TagConfigValues values;
        values.size = 0.3f;
        values.historyLength = 20;
        // The map is ordered by id, so tag 1 is expected before tag 1a3 in the file although it is
        // listed second here.
        values.labels = Labels{{0x1a3, "Front"}, {0x1, "Tag A"}};
        QVERIFY(writeTagConfigFile(path, values));

        const QByteArray text = readFile(path);
        QVERIFY(text.startsWith("<config>\n <tag_cfg ")); // no declaration, one space per level
        QDomDocument document;
        QVERIFY(document.setContent(text));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("config"));
        const QList<QDomElement> children = childElements(document.documentElement());
        QCOMPARE(children.size(), 3);
        QCOMPARE(children.at(0).tagName(), QStringLiteral("tag_cfg"));
        // The float must be written in its short form. Widened to double, 0.3f is about
        // 0.3000000119, and those digits must not show up in the file.
        QCOMPARE(children.at(0).attribute("size"), QStringLiteral("0.3"));
        QCOMPARE(children.at(0).attribute("history"), QStringLiteral("20"));
        QCOMPARE(children.at(1).tagName(), QStringLiteral("tag"));
        // Ids are written in hexadecimal without a prefix, so 0x1a3 appears as "1a3".
        QCOMPARE(children.at(1).attribute("ID"), QStringLiteral("1"));
        QCOMPARE(children.at(1).attribute("label"), QStringLiteral("Tag A"));
        QCOMPARE(children.at(2).attribute("ID"), QStringLiteral("1a3"));
        QCOMPARE(children.at(2).attribute("label"), QStringLiteral("Front"));
    }

    // How long a tag not heard is kept, in minutes (0: never): read from
    // the file when it gives a whole number from 0 on, announced to the
    // panel, and written back as read.
    void forgetAfterReadAndWritten_data()
    {
        QTest::addColumn<QByteArray>("tagConfig");
        QTest::addColumn<int>("minutes");

        // The widget starts each case at 25 minutes.
        QTest::newRow("given") << QByteArray("<tag_cfg size=\"0.3\" forget=\"45\"/>") << 45;
        QTest::newRow("never") << QByteArray("<tag_cfg size=\"0.3\" forget=\"0\"/>") << 0;
        QTest::newRow("not given: kept") << QByteArray("<tag_cfg size=\"0.3\"/>") << 25;
        QTest::newRow("negative: kept") << QByteArray("<tag_cfg forget=\"-3\"/>") << 25;
        QTest::newRow("no number: kept") << QByteArray("<tag_cfg forget=\"soon\"/>") << 25;
    }

    void forgetAfterReadAndWritten()
    {
        QFETCH(QByteArray, tagConfig);
        QFETCH(int, minutes);
        const QString path
            = m_folder.filePath(QStringLiteral("forget_%1.xml").arg(QTest::currentDataTag()));
        QVERIFY(writeFile(path, "<config>" + tagConfig + "</config>"));

        GraphicsWidget widget;
        // Set before the spy is attached, so the one emission counted below comes from loading the
        // file.
        widget.setForgetAfterMinutes(25);
        QSignalSpy announced(&widget, &GraphicsWidget::forgetAfterChanged);
        widget.loadConfigFile(path);
        QCOMPARE(widget.forgetAfterMinutes(), minutes);
        // The value is announced once even when the file leaves it unchanged, so a listener can
        // rely on the signal after a load.
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.first().first().toInt(), minutes);

        const QString saved = path + QStringLiteral(".saved");
        widget.saveConfigFile(saved);
        // A new widget reads the saved file, since the first one would hold the value whatever had
        // been written.
        GraphicsWidget reader;
        reader.loadConfigFile(saved);
        QCOMPARE(reader.forgetAfterMinutes(), minutes);
    }

    void roundTripThroughTheWidget()
    {
        const QString first = m_folder.filePath("first.xml");
        // The last label has characters that XML must escape and some beyond Latin-1, so both the
        // escaping and the encoding have to survive the trip.
        const Labels labels{{0x1, "Tag A"}, {0x1a3, "Front"}, {0x2a, "前门 <&\"'>"}};
        TagConfigValues values;
        values.size = 0.45f;
        values.historyLength = 33;
        values.labels = labels;
        QVERIFY(writeTagConfigFile(first, values));

        GraphicsWidget widget;
        QSignalSpy history(&widget, &GraphicsWidget::setTagHistory);
        widget.loadConfigFile(first);
        QCOMPARE(widget.tagSize(), 0.45f);
        QCOMPARE(widget.historyLength(), 33);
        QCOMPARE(widget.tagLabels(), labels);
        QCOMPARE(history.count(), 1);
        QCOMPARE(history.first().first().toInt(), 33);

        const QString second = m_folder.filePath("second.xml");
        widget.saveConfigFile(second);
        // Compared byte by byte: loading and saving without an edit in between must give the same
        // text, with the order of the tags included.
        QCOMPARE(readFile(second), readFile(first));
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<float>("size");
        QTest::addColumn<int>("history");
        QTest::addColumn<Labels>("labels");
        QTest::addColumn<QList<int>>("announced");
        // A null string means that no size is refused. The check tests for null, so the rows
        // without a refusal pass QString().
        QTest::addColumn<QString>("refused"); // the size named as none, if any

        // The widget starts each case with a trail length of 35 and no labels.
        QTest::newRow("missing file: default size")
            << QByteArray() << 0.3f << 35 << Labels{} << QList<int>{} << QString();
        // Without a tag_cfg the labels are still taken, and the current trail length is announced
        // although the file gives none.
        QTest::newRow("no tag_cfg: default size")
            << QByteArray("<config>\n <tag ID=\"5\" label=\"Five\"/>\n</config>\n") << 0.3f << 35
            << Labels{{5, "Five"}} << QList<int>{35} << QString();
        // A size that is none draws every disc at the default size (never
        // invisible); the history beside it is still taken.
        QTest::newRow("size 0: default size")
            << QByteArray("<config><tag_cfg size=\"0\" history=\"12\"/></config>") << 0.3f << 12
            << Labels{} << QList<int>{12} << QStringLiteral("0");
        QTest::newRow("size that is no number: default size")
            << QByteArray("<config><tag_cfg size=\"abc\" history=\"12\"/></config>") << 0.3f << 12
            << Labels{} << QList<int>{12} << QStringLiteral("abc");
        QTest::newRow("size too large: default size")
            << QByteArray("<config><tag_cfg size=\"10.5\"/></config>") << 0.3f << 35 << Labels{}
            << QList<int>{35} << QStringLiteral("10.5");
        QTest::newRow("size infinite: default size")
            << QByteArray("<config><tag_cfg size=\"inf\"/></config>") << 0.3f << 35 << Labels{}
            << QList<int>{35} << QStringLiteral("inf");
        // The upper bound of 10 is itself allowed, while 10.5 above is refused.
        QTest::newRow("largest size") << QByteArray("<config><tag_cfg size=\"10\"/></config>")
                                      << 10.0f << 35 << Labels{} << QList<int>{35} << QString();
        QTest::newRow("no history: length kept")
            << QByteArray("<config><tag_cfg size=\"0.5\"/></config>") << 0.5f << 35 << Labels{}
            << QList<int>{35} << QString();
        // A history of 0 is not taken as a length and the 35 stays, but the size next to it is
        // still read.
        QTest::newRow("history 0: length kept")
            << QByteArray("<config><tag_cfg size=\"0.5\" history=\"0\"/></config>") << 0.5f << 35
            << Labels{} << QList<int>{35} << QString();
        // The second tag_cfg replaces only what it gives: the size becomes 0.25 and the history of
        // 7 from the first one stays.
        QTest::newRow("later tag_cfg wins") << QByteArray(
            "<config><tag_cfg size=\"0.5\" history=\"7\"/><tag_cfg size=\"0.25\"/></config>")
                                            << 0.25f << 7 << Labels{} << QList<int>{7} << QString();
        // Ids are hexadecimal with or without 0x and in either case, so "0x2a" and "2a" are the
        // same tag and the later label C replaces A. The unknown element's size of 9 is not taken
        // for the tag size.
        QTest::newRow("ids with and without 0x, later label wins")
            << QByteArray("<config><tag ID=\"0x2a\" label=\"A\"/><tag ID=\"1A3\" label=\"B\"/>"
                          "<tag ID=\"2a\" label=\"C\"/><other size=\"9\"/><!-- note --></config>")
            << 0.3f << 35 << Labels{{0x2a, "C"}, {0x1a3, "B"}} << QList<int>{35} << QString();
        QTest::newRow("foreign root: nothing read") << QByteArray(
            "<settings><tag_cfg size=\"0.7\" history=\"9\"/><tag ID=\"1\" label=\"x\"/></settings>")
                                                    << 0.3f << 35 << Labels{} << QList<int>{35}
                                                    << QString();
        // The 0.7 and the 9 stand before the point where the XML breaks off, yet neither is taken:
        // a file that does not parse counts as a whole.
        QTest::newRow("malformed: nothing read, length announced twice")
            << QByteArray("<config><tag_cfg size=\"0.7\" history=\"9\">") << 0.3f << 35 << Labels{}
            << QList<int>{35, 35} << QString();
    }

    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(float, size);
        QFETCH(int, history);
        QFETCH(Labels, labels);
        QFETCH(QList<int>, announced);
        QFETCH(QString, refused);

        const QString path
            = m_folder.filePath(QStringLiteral("read_%1.xml").arg(QTest::currentDataTag()));
        // Empty content stands for a file that does not exist. The expected message has to be
        // registered before the load, and the test fails if it does not come.
        if (!content.isEmpty())
            QVERIFY(writeFile(path, content));
        else
            QTest::ignoreMessage(
                QtDebugMsg,
                QRegularExpression("^Error: Cannot read file .*read_missing.* No such file"));

        GraphicsWidget widget;
        // Gives the trail length a known value before the spy is attached, so that a length that
        // was kept can be recognised as 35.
        widget.tagHistoryNumber(35);
        QSignalSpy historySpy(&widget, &GraphicsWidget::setTagHistory);
        // A marker that the load must replace. If it were left in place when no size is refused,
        // the comparison with an empty string would fail.
        QString sizeNote = QStringLiteral("<untouched>");
        widget.loadConfigFile(path, &sizeNote);

        QCOMPARE(widget.tagSize(), size);
        // A refused size is named with the file and the value; else no note.
        if (refused.isNull()) {
            QCOMPARE(sizeNote, QString());
        } else {
            QVERIFY2(sizeNote.contains(path), qPrintable(sizeNote));
            QVERIFY2(sizeNote.contains('"' + refused + '"'), qPrintable(sizeNote));
        }
        QCOMPARE(widget.historyLength(), history);
        QCOMPARE(widget.tagLabels(), labels);
        QList<int> emitted;
        for (const QList<QVariant> &arguments : historySpy)
            emitted << arguments.first().toInt();
        QCOMPARE(emitted, announced);
    }

    void discsOfAFirstStartAreVisible()
    {
        GraphicsWidget widget;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error: Cannot read file "));
        widget.loadConfigFile(m_folder.filePath("never_written.xml"));
        widget.anchPos(0, 0, 0, 3, true, false);
        widget.applyTagUpdate(tagReport::position(7, 1, 1, 0));
        // The expected width is the float 0.3f widened to double. The literal 0.3 differs from it
        // by more than the comparison of doubles tolerates.
        QCOMPARE(widget.anchorRecord(0)->disc->rect().width(), qreal(0.3f));
        QCOMPARE(widget.tagRecord(7)->history.at(0)->rect().width(), qreal(0.3f));

        // The file written at exit keeps the size the station used.
        const QString saved = m_folder.filePath("first_exit.xml");
        widget.saveConfigFile(saved);
        QDomDocument document;
        QVERIFY(document.setContent(readFile(saved)));
        QCOMPARE(document.documentElement().firstChildElement("tag_cfg").attribute("size"),
                 QStringLiteral("0.3"));
    }

    void labelsFromEarlierReadsAreKept()
    {
        const QString first = m_folder.filePath("labels_first.xml");
        const QString second = m_folder.filePath("labels_second.xml");
        QVERIFY(writeFile(
            first, "<config><tag ID=\"1\" label=\"One\"/><tag ID=\"2\" label=\"Two\"/></config>"));
        QVERIFY(writeFile(second, "<config><tag ID=\"2\" label=\"Deux\"/></config>"));
        GraphicsWidget widget;
        widget.loadConfigFile(first);
        widget.loadConfigFile(second);
        // Labels are merged by id: tag 1 stays from the first file, and tag 2 is replaced by the
        // second.
        QCOMPARE(widget.tagLabels(), (Labels{{1, "One"}, {2, "Deux"}}));
    }

    void failedWriteKeepsThePreviousFile()
    {
        const QString path = m_folder.filePath("kept.xml");
        const QByteArray previous("<config>\n <tag_cfg size=\"0.2\" history=\"20\"/>\n</config>\n");
        QVERIFY(writeFile(path, previous));

        GraphicsWidget widget;
        widget.setTagSize(0.5f);
        // 4000 characters cannot fit within the 1024 bytes allowed below, so the write fails
        // because of the label, whatever the rest of the file takes up.
        QString longLabel(4000, QLatin1Char('x'));
        TagConfigValues values;
        values.size = 0.5f;
        values.labels = Labels{{1, longLabel}};
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^Error: Cannot read file \\./VELAtag_config\\.xml "));
        {
            FileSizeLimit diskAlmostFull(1024);
            QVERIFY(!writeTagConfigFile(path, values));
        }
        QCOMPARE(readFile(path), previous);
        // The pattern also matches names that only begin with kept.xml, so a partly written
        // temporary file left beside the target would be found.
        QCOMPARE(QDir(m_folder.path()).entryList({"kept.xml*"}, QDir::Files),
                 QStringList{"kept.xml"});

        // The same through the widget, and a file that cannot even be created.
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^Error: Cannot read file \\./VELAtag_config\\.xml "));
        {
            // At 0 not a single byte can be written, unlike the limit above, which leaves room for
            // the start of the file. The block ends before the file is read again.
            FileSizeLimit diskFull(0);
            widget.saveConfigFile(path);
        }
        QCOMPARE(readFile(path), previous);

        const QString unreachable = m_folder.filePath("no_such_folder/tags.xml");
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^Error: Cannot read file \\./VELAtag_config\\.xml "));
        widget.saveConfigFile(unreachable);
        QVERIFY(!QFile::exists(unreachable));

        // With room on the disk the write goes through.
        widget.saveConfigFile(path);
        // The file began with 0.2, so finding 0.5 shows that the widget kept its size through the
        // failed saves and can still write it.
        QVERIFY(readFile(path).contains("size=\"0.5\""));
    }

    void sizeRewriteKeepsTheRestOfTheFile()
    {
        const QString path = m_folder.filePath("resize.xml");
        TagConfigValues values;
        values.size = 0.3f;
        values.historyLength = 30;
        values.labels = Labels{{1, "One"}, {0xbeef, "Cart"}};
        QVERIFY(writeTagConfigFile(path, values));

        // Only the size is passed in. The history and the labels must be carried over from the
        // file itself, which the read below confirms.
        QVERIFY(rewriteTagConfigSize(path, 0.25f));
        TagConfigValues read;
        QCOMPARE(readTagConfigFile(path, read), TagConfigReadResult::Read);
        QCOMPARE(read.size, 0.25f);
        QCOMPARE(read.historyLength, 30);
        QCOMPARE(read.labels, values.labels);

        const QByteArray foreign("<settings><tag_cfg size=\"0.3\"/></settings>");
        QVERIFY(writeFile(path, foreign));
        // The root element is not config, so the rewrite reports failure and must not touch a file
        // that is not a tag configuration.
        QVERIFY(!rewriteTagConfigSize(path, 0.5f));
        QCOMPARE(readFile(path), foreign);
    }

private:
    // Lives as long as the test object and removes its content with it. never_written.xml must
    // stay unused by other tests here, because one of them depends on its absence.
    QTemporaryDir m_folder;
};

VELA_STATION_TEST_MAIN(TestTagConfig)
#include "test_tag_config.moc"
