#include <QDomDocument>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "config/view_config_file.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "config/view_settings.h"
#include "support/station_test_main.h"

// QCOMPARE compares doubles fuzzily; numbers must come back bit for bit.
#define COMPARE_EXACTLY(actual, expected) \
    QCOMPARE(QString::number((actual), 'g', 17), QString::number((expected), 'g', 17))

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// The attribute names of the first "view_cfg" element of a written file.
QStringList attributeNames(const QString &path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {QStringLiteral("<unreadable>")};
    const QDomNamedNodeMap attributes
        = document.documentElement().firstChildElement(QStringLiteral("view_cfg")).attributes();
    QStringList names;
    for (int i = 0; i < attributes.count(); ++i)
        names << attributes.item(i).nodeName();
    names.sort();
    return names;
}

ViewConfigSection placedFloorplan()
{
    ViewConfigSection values;
    values.gridWidth = 0.25;
    values.gridHeight = 1.5;
    values.showGrid = true;
    values.showOrigin = false;
    values.saveFP = true;
    values.flipX = true;
    values.flipY = false;
    values.scaleX = 37.79;
    values.scaleY = 41.125;
    values.offsetX = 1234;
    values.offsetY = -87.5;
    values.floorplanPath = QStringLiteral("/plans/level 2 – east.png");
    return values;
}

// Lowers the file size limit for the lifetime of the object: writes beyond
// it fail as they would on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
    bool m_active = false;
};

// The station's own view configuration file, in its working folder.
const char kStationFile[] = "VELAview_config.xml";

ViewSettings *view()
{
    return RTLSDisplayApplication::instance()->viewSettings();
}

void placeFloorplan(ViewSettings *settings)
{
    settings->setGridWidth(0.75);
    settings->setGridHeight(1.25);
    settings->setShowGrid(false);
    settings->setShowOrigin(true);
    settings->setFloorplanPath(QStringLiteral("plans/ground floor.png"));
    settings->setFloorplanXOffset(1234);
    settings->setFloorplanYOffset(-56.125);
    settings->setFloorplanXScale(37.79);
    settings->setFloorplanYScale(100.0 / 3.0);
    settings->floorplanFlipX(true);
    settings->floorplanFlipY(false);
    settings->setSaveFP(true);
}

void loadStationSettings()
{
    QVERIFY(QMetaObject::invokeMethod(RTLSDisplayApplication::instance()->mainWindow(),
                                      "loadSettings"));
}

void saveStationViewFile()
{
    QVERIFY(QMetaObject::invokeMethod(RTLSDisplayApplication::instance()->mainWindow(),
                                      "saveViewConfigSettings"));
}

} // namespace

class TestViewConfig : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void layoutIsRootAndOneIndentedEmptyElement()
    {
        const QString file = path("layout.xml");
        ViewConfigSection values;
        values.gridWidth = 0.5;
        values.gridHeight = 0.5;
        QVERIFY(writeViewConfigFile(file, QStringLiteral("view_cfg"), values));
        const QList<QByteArray> lines = readAll(file).split('\n');
        QCOMPARE(lines.size(), 4); // three lines and the final line end
        QCOMPARE(lines.at(0), QByteArray("<config>"));
        QVERIFY2(lines.at(1).startsWith(" <view_cfg ") && lines.at(1).endsWith("/>"), lines.at(1));
        QCOMPARE(lines.at(2), QByteArray("</config>"));
        QCOMPARE(lines.at(3), QByteArray());
    }

    void floorplanAttributesOnlyWithSaveFP_data()
    {
        QTest::addColumn<bool>("saveFP");
        QTest::addColumn<QStringList>("names");
        QStringList base{"gridH", "gridS", "gridW", "originS", "saveFP"};
        QStringList all = base
            + QStringList{"flipX", "flipY", "fplan", "offsetX", "offsetY", "scaleX", "scaleY"};
        all.sort();
        QTest::newRow("saveFP clear") << false << base;
        QTest::newRow("saveFP set") << true << all;
    }

    void floorplanAttributesOnlyWithSaveFP()
    {
        QFETCH(bool, saveFP);
        QFETCH(QStringList, names);
        const QString file = path("attributes.xml");
        ViewConfigSection values = placedFloorplan();
        values.saveFP = saveFP;
        QVERIFY(writeViewConfigFile(file, QStringLiteral("view_cfg"), values));
        QCOMPARE(attributeNames(file), names);
    }

    void otherSectionNameWritesTheBareRoot()
    {
        const QString file = path("bare.xml");
        QVERIFY(writeViewConfigFile(file, QStringLiteral("tag_cfg"), placedFloorplan()));
        QCOMPARE(readAll(file), QByteArray("<config/>\n"));
    }

    void everythingWrittenReadsBackExactly()
    {
        const QString file = path("roundtrip.xml");
        const ViewConfigSection written = placedFloorplan();
        QVERIFY(writeViewConfigFile(file, QStringLiteral("view_cfg"), written));
        const ViewConfigContent content = readViewConfigFile(file);
        QVERIFY(content.opened);
        QCOMPARE(content.sections.size(), 1);
        const ViewConfigSection &read = content.sections.first();
        COMPARE_EXACTLY(read.gridWidth, written.gridWidth);
        COMPARE_EXACTLY(read.gridHeight, written.gridHeight);
        QCOMPARE(read.showGrid, written.showGrid);
        QCOMPARE(read.showOrigin, written.showOrigin);
        QCOMPARE(read.saveFP, written.saveFP);
        QCOMPARE(read.flipX, written.flipX);
        QCOMPARE(read.flipY, written.flipY);
        COMPARE_EXACTLY(read.scaleX, written.scaleX);
        COMPARE_EXACTLY(read.scaleY, written.scaleY);
        COMPARE_EXACTLY(read.offsetX, 1234.0);
        COMPARE_EXACTLY(read.offsetY, written.offsetY);
        QCOMPARE(read.floorplanPath, written.floorplanPath);
    }

    // Numbers keep every digit: three significant digits used to turn an
    // offset of 1234 into 1230.
    void numbersRoundTrip_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1234") << 1234.0 << "1234";
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("hundred") << 100.0 << "100";
        QTest::newRow("37.79") << 37.79 << "37.79";
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("tiny") << 1e-7 << "1e-07";
        QTest::newRow("negative") << -12.345678901234 << "-12.345678901234";
        QTest::newRow("large") << 123456789012.0 << "123456789012";
    }

    void numbersRoundTrip()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(viewConfigNumberText(value), text);
        const QString file = path("number.xml");
        ViewConfigSection values;
        values.saveFP = true;
        values.offsetX = value;
        values.gridWidth = value;
        QVERIFY(writeViewConfigFile(file, QStringLiteral("view_cfg"), values));
        const ViewConfigContent content = readViewConfigFile(file);
        QCOMPARE(content.sections.size(), 1);
        COMPARE_EXACTLY(content.sections.first().offsetX, value);
        COMPARE_EXACTLY(content.sections.first().gridWidth, value);
    }

    void readerConvertsAttributes_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Only exactly 1 switches grid, origin and saving on...
        QTest::newRow("gridS 1") << QByteArray("gridS=\"1\"") << "showGrid" << QVariant(true);
        QTest::newRow("gridS 2") << QByteArray("gridS=\"2\"") << "showGrid" << QVariant(false);
        QTest::newRow("gridS text") << QByteArray("gridS=\"yes\"") << "showGrid" << QVariant(false);
        QTest::newRow("originS 2")
            << QByteArray("originS=\"2\"") << "showOrigin" << QVariant(false);
        QTest::newRow("saveFP 1") << QByteArray("saveFP=\"1\"") << "saveFP" << QVariant(true);
        // ...while any value but 0 turns a stored flip on. The file keeps
        // the flips in their first meaning: "flipX" stood a plan upright,
        // "flipY" mirrored it left-right (the view's Flip X).
        QTest::newRow("flipX 2: upright")
            << QByteArray("flipX=\"2\"") << "flipY" << QVariant(false);
        QTest::newRow("flipX 0: upside down")
            << QByteArray("flipX=\"0\"") << "flipY" << QVariant(true);
        QTest::newRow("flipX 0: not mirrored")
            << QByteArray("flipX=\"0\"") << "flipX" << QVariant(false);
        QTest::newRow("flipY -1: mirrored")
            << QByteArray("flipY=\"-1\"") << "flipX" << QVariant(true);
        QTest::newRow("flipY 0: not mirrored")
            << QByteArray("flipY=\"0\"") << "flipX" << QVariant(false);
        QTest::newRow("flipX missing: upright") << QByteArray() << "flipY" << QVariant(false);
        QTest::newRow("flipY missing: not mirrored") << QByteArray() << "flipX" << QVariant(false);
        // Missing or malformed numbers read as 0.
        QTest::newRow("gridW missing") << QByteArray("gridH=\"2\"") << "gridWidth" << QVariant(0.0);
        QTest::newRow("gridH text")
            << QByteArray("gridH=\"wide\"") << "gridHeight" << QVariant(0.0);
        QTest::newRow("scaleX missing") << QByteArray() << "scaleX" << QVariant(0.0);
        // Files written with three significant digits still read.
        QTest::newRow("old offset")
            << QByteArray("offsetX=\"1.23e+03\"") << "offsetX" << QVariant(1230.0);
        QTest::newRow("fplan kept as is")
            << QByteArray("fplan=\" ./a b.png \"") << "floorplanPath" << QVariant(" ./a b.png ");
    }

    void readerConvertsAttributes()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        const QString file = path("convert.xml");
        QVERIFY(writeText(file, "<config>\n <view_cfg " + xml + "/>\n</config>\n"));
        const ViewConfigContent content = readViewConfigFile(file);
        QCOMPARE(content.sections.size(), 1);
        const ViewConfigSection &s = content.sections.first();
        const QHash<QString, QVariant> fields{
            {"showGrid", s.showGrid},     {"showOrigin", s.showOrigin},
            {"saveFP", s.saveFP},         {"flipX", s.flipX},
            {"flipY", s.flipY},           {"gridWidth", s.gridWidth},
            {"gridHeight", s.gridHeight}, {"scaleX", s.scaleX},
            {"offsetX", s.offsetX},       {"floorplanPath", s.floorplanPath},
        };
        QVERIFY(fields.contains(field));
        QCOMPARE(fields.value(field), expected);
    }

    // A file written before the flips were mended shows the same picture:
    // the flags it holds are mapped when read, and written back as they
    // were.
    void storedFlipsKeepThePicture_data()
    {
        QTest::addColumn<int>("storedFlipX");
        QTest::addColumn<int>("storedFlipY");
        for (int flipX = 0; flipX < 2; ++flipX)
            for (int flipY = 0; flipY < 2; ++flipY)
                QTest::addRow("flipX %d flipY %d", flipX, flipY) << flipX << flipY;
    }

    void storedFlipsKeepThePicture()
    {
        QFETCH(int, storedFlipX);
        QFETCH(int, storedFlipY);
        const QString file = path("flips.xml");
        const QByteArray xml
            = QStringLiteral("<config>\n <view_cfg gridW=\"0.5\" gridH=\"0.5\" gridS=\"1\" "
                             "originS=\"1\" saveFP=\"1\" flipX=\"%1\" flipY=\"%2\" "
                             "scaleX=\"50\" scaleY=\"25\" offsetX=\"100\" offsetY=\"40\" "
                             "fplan=\"plan.png\"/>\n</config>\n")
                  .arg(storedFlipX)
                  .arg(storedFlipY)
                  .toUtf8();
        QVERIFY(writeText(file, xml));
        const ViewConfigContent content = readViewConfigFile(file);
        QCOMPARE(content.sections.size(), 1);
        const ViewConfigSection &read = content.sections.first();

        ViewSettings settings;
        QPixmap image(300, 200);
        image.fill(Qt::blue);
        settings.setFloorplanPixmap(image);
        settings.setFloorplanXScale(read.scaleX);
        settings.setFloorplanYScale(read.scaleY);
        settings.setFloorplanXOffset(read.offsetX);
        settings.setFloorplanYOffset(read.offsetY);
        settings.floorplanFlipX(read.flipX);
        settings.floorplanFlipY(read.flipY);

        // Where the first meaning put each image pixel: "flipX" negated the
        // scene y, "flipY" the scene x.
        for (const QPointF &pixel :
             {QPointF(0, 0), QPointF(300, 0), QPointF(120, 170), QPointF(300, 200)}) {
            const QPointF before((storedFlipY ? -1 : 1) * (pixel.x() - 100) / 50,
                                 (storedFlipX ? -1 : 1) * (pixel.y() - 40) / 25);
            const QPointF now = settings.floorplanTransform().map(pixel);
            QVERIFY2(QLineF(now, before).length() < 1e-12,
                     qPrintable(QString("pixel %1, %2 moved to %3, %4")
                                    .arg(pixel.x())
                                    .arg(pixel.y())
                                    .arg(now.x())
                                    .arg(now.y())));
        }

        // Written again, the file holds the flags it held.
        const QString again = path("flips-again.xml");
        QVERIFY(writeViewConfigFile(again, QStringLiteral("view_cfg"), read));
        QDomDocument document;
        QFile written(again);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(document.setContent(&written));
        const QDomElement section
            = document.documentElement().firstChildElement(QStringLiteral("view_cfg"));
        QCOMPARE(section.attribute(QStringLiteral("flipX")), QString::number(storedFlipX));
        QCOMPARE(section.attribute(QStringLiteral("flipY")), QString::number(storedFlipY));
    }

    void missingPathReadsAsEmptyNotNullText()
    {
        // An empty but set path still asks for the floor plan.
        const QString file = path("nopath.xml");
        QVERIFY(writeText(file, "<config><view_cfg gridW=\"1\"/></config>"));
        const ViewConfigContent content = readViewConfigFile(file);
        QCOMPARE(content.sections.size(), 1);
        QVERIFY(content.sections.first().floorplanPath.isEmpty());
        QVERIFY(!content.sections.first().floorplanPath.isNull());
    }

    void documentsWithoutSections_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("problemLine"); // -1: the file reads without a problem
        QTest::newRow("capital Config root")
            << QByteArray("<Config>\n <view_cfg gridW=\"3\"/>\n</Config>\n") << 1;
        QTest::newRow("other root") << QByteArray("\n<view_cfg gridW=\"3\"/>") << 2;
        // Earlier versions left an empty file on a first start: nothing lost.
        QTest::newRow("empty file") << QByteArray() << -1;
        QTest::newRow("blank file") << QByteArray("\n  \n") << -1;
        QTest::newRow("not XML") << QByteArray("gridW=3\n") << 1;
        QTest::newRow("broken XML") << QByteArray("<config>\n <view_cfg gridW=\"3\"\n") << 3;
        QTest::newRow("no view_cfg")
            << QByteArray("<config>\n <tag_cfg gridW=\"3\"/>\n</config>\n") << -1;
        QTest::newRow("nested view_cfg")
            << QByteArray("<config>\n <other>\n  <view_cfg gridW=\"3\"/>\n </other>\n</config>\n")
            << -1;
    }

    void documentsWithoutSections()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, problemLine);
        const QString file = path("nosection.xml");
        QVERIFY(writeText(file, bytes));
        if (problemLine >= 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^View configuration "));
        const ViewConfigContent content = readViewConfigFile(file);
        QVERIFY(content.opened);
        QVERIFY(content.sections.isEmpty());
        QCOMPARE(readAll(file), bytes); // reading never changes the file
        // A file that has something in it but cannot be read says why and
        // where, so that the station keeps it instead of overwriting it.
        QCOMPARE(content.problem.exists(), problemLine >= 0);
        if (problemLine >= 0)
            QCOMPARE(content.problem.line, problemLine);
    }

    void sectionsComeInDocumentOrder()
    {
        const QString file = path("several.xml");
        QVERIFY(writeText(file,
                          "<config>\n <view_cfg gridW=\"1\"/>\n <!-- note -->\n"
                          " <tag_cfg gridW=\"9\"/>\n <view_cfg gridW=\"2\"/>\n</config>\n"));
        const ViewConfigContent content = readViewConfigFile(file);
        QCOMPARE(content.sections.size(), 2);
        QCOMPARE(content.sections.at(0).gridWidth, 1.0);
        QCOMPARE(content.sections.at(1).gridWidth, 2.0);
    }

    // Reading creates nothing: a station refused by its command line, or
    // one that only reads, leaves no file behind.
    // The site's choices written beside the view come back as they were;
    // without any, no "site_cfg" element is written.
    void siteChoicesRoundTrip()
    {
        const QString file = path("site.xml");
        SiteChoices site;
        site.anchorsSaved = true;
        site.shownAnchors = {0, 1, 2, 4, 7};
        site.zonesSaved = true;
        site.zone1 = 6.25;
        site.zone2 = 10;
        site.alarmOutside = true;
        site.filter = QStringLiteral("kalman");
        QVERIFY(writeViewConfigFile(file, viewConfigSectionName(), placedFloorplan(), site));
        const ViewConfigContent content = readViewConfigFile(file);
        QCOMPARE(content.sections.size(), 1);
        QVERIFY(content.site.anchorsSaved);
        QCOMPARE(content.site.shownAnchors, site.shownAnchors);
        QVERIFY(content.site.zonesSaved);
        COMPARE_EXACTLY(content.site.zone1, 6.25);
        COMPARE_EXACTLY(content.site.zone2, 10.0);
        QVERIFY(content.site.alarmOutside);
        QCOMPARE(content.site.filter, QStringLiteral("kalman"));

        // Every anchor unticked is a choice too, kept as such.
        site = SiteChoices();
        site.anchorsSaved = true;
        QVERIFY(writeViewConfigFile(file, viewConfigSectionName(), placedFloorplan(), site));
        QVERIFY(readViewConfigFile(file).site.anchorsSaved);
        QVERIFY(readViewConfigFile(file).site.shownAnchors.isEmpty());

        QVERIFY(writeViewConfigFile(file, viewConfigSectionName(), placedFloorplan()));
        QVERIFY(!readAll(file).contains("site_cfg"));
        QVERIFY(readViewConfigFile(file).site.isEmpty());
    }

    // A hand-edited or damaged "site_cfg" keeps what can be read and leaves
    // the rest to the station's start values.
    void siteChoicesReadDefensively_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("anchors"); // "-": none saved
        QTest::addColumn<bool>("zonesSaved");
        QTest::addColumn<QString>("filter");
        QTest::newRow("all") << QByteArray(
            "<site_cfg anchors=\"5 0\" zone1=\"1\" zone2=\"2\" alarm=\"inside\" "
            "filter=\"none\"/>")
                             << "0 5" << true << "none";
        QTest::newRow("anchors out of range or not numbers")
            << QByteArray("<site_cfg anchors=\"8 -1 x 3 3\"/>") << "3" << false << "";
        QTest::newRow("empty anchors: none shown")
            << QByteArray("<site_cfg anchors=\"\"/>") << "" << false << "";
        QTest::newRow("zone 1 not inside zone 2")
            << QByteArray("<site_cfg zone1=\"5\" zone2=\"5\" alarm=\"outside\"/>") << "-" << false
            << "";
        QTest::newRow("radius not a number")
            << QByteArray("<site_cfg zone1=\"nan\" zone2=\"5\" alarm=\"outside\"/>") << "-" << false
            << "";
        QTest::newRow("negative radius")
            << QByteArray("<site_cfg zone1=\"-1\" zone2=\"5\" alarm=\"outside\"/>") << "-" << false
            << "";
        QTest::newRow("unknown alarm rule")
            << QByteArray("<site_cfg zone1=\"1\" zone2=\"5\" alarm=\"maybe\"/>") << "-" << false
            << "";
        QTest::newRow("no site_cfg") << QByteArray() << "-" << false << "";
    }

    void siteChoicesReadDefensively()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, anchors);
        QFETCH(bool, zonesSaved);
        QFETCH(QString, filter);
        const QString file = path("site-read.xml");
        QVERIFY(
            writeText(file, "<config>\n <view_cfg gridW=\"3\"/>\n " + element + "\n</config>\n"));
        const ViewConfigContent content = readViewConfigFile(file);
        QCOMPARE(content.sections.size(), 1); // the view is read all the same
        QCOMPARE(content.site.anchorsSaved, anchors != QLatin1String("-"));
        if (content.site.anchorsSaved) {
            QList<int> shown = content.site.shownAnchors.values();
            std::sort(shown.begin(), shown.end());
            QStringList words;
            for (int slot : shown)
                words << QString::number(slot);
            QCOMPARE(words.join(QLatin1Char(' ')), anchors);
        }
        QCOMPARE(content.site.zonesSaved, zonesSaved);
        QCOMPARE(content.site.filter, filter);
    }

    void missingFileIsNotCreated()
    {
        const QString file = path("first-start.xml");
        QVERIFY(!QFile::exists(file));
        const ViewConfigContent content = readViewConfigFile(file);
        QVERIFY(!content.opened);
        QVERIFY(!content.problem.exists());
        QVERIFY(content.sections.isEmpty());
        QVERIFY(!QFile::exists(file));
    }

    void unopenableFileIsReported()
    {
        // A folder where the file should be: it is there but cannot be read.
        const QString folderAsFile = path("folder-view.xml");
        QVERIFY(QDir().mkpath(folderAsFile));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Error: Cannot read file "
                                                + QRegularExpression::escape(folderAsFile)
                                                + " \\S"));
        const ViewConfigContent unopenable = readViewConfigFile(folderAsFile);
        QVERIFY(!unopenable.opened);
        QVERIFY(unopenable.problem.exists());
        QVERIFY(unopenable.sections.isEmpty());

        const QString file = path("no-such-folder/view.xml");
        const ViewConfigContent content = readViewConfigFile(file);
        QVERIFY(!content.opened);
        QVERIFY(!content.problem.exists());
        QVERIFY(content.sections.isEmpty());

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Error: Cannot read file "
                                                + QRegularExpression::escape(file) + " \\S"));
        QVERIFY(!writeViewConfigFile(file, QStringLiteral("view_cfg"), placedFloorplan()));
        QVERIFY(!QFile::exists(file));
    }

    // A write that fails part-way (here: the file size limit, as a full disk
    // would) leaves the previous file as it was and no temporary file behind.
    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath("VELAview_config.xml");
        ViewConfigSection old;
        old.gridWidth = 2;
        QVERIFY(writeViewConfigFile(file, QStringLiteral("view_cfg"), old));
        const QByteArray before = readAll(file);
        QVERIFY(!before.isEmpty());

        bool written = true;
        {
            FileSizeLimit limit(16);
            QVERIFY(limit.isActive());
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Error: Cannot read file "
                                                    + QRegularExpression::escape(file) + " \\S"));
            written = writeViewConfigFile(file, QStringLiteral("view_cfg"), placedFloorplan());
        }
        QVERIFY(!written);
        QCOMPARE(readAll(file), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"VELAview_config.xml"});
        QCOMPARE(readViewConfigFile(file).sections.value(0).gridWidth, 2.0);
    }

    // The window writes the view settings and reads them back exactly; an
    // X offset of 1234 pixels used to come back as 1230.
    void stationRoundTripsTheViewSettings()
    {
        placeFloorplan(view());
        saveStationViewFile();

        view()->setGridWidth(3);
        view()->setGridHeight(3);
        view()->setShowGrid(true);
        view()->setShowOrigin(false);
        view()->setFloorplanPath(QStringLiteral("elsewhere.png"));
        view()->setFloorplanXOffset(1);
        view()->setFloorplanYOffset(1);
        view()->setFloorplanXScale(1);
        view()->setFloorplanYScale(1);
        view()->floorplanFlipX(false);
        view()->setSaveFP(false);
        loadStationSettings();

        COMPARE_EXACTLY(view()->gridWidth(), 0.75);
        COMPARE_EXACTLY(view()->gridHeight(), 1.25);
        QCOMPARE(view()->showGrid(), false);
        QCOMPARE(view()->showOrigin(), true);
        QCOMPARE(view()->floorplanPath(), QStringLiteral("plans/ground floor.png"));
        COMPARE_EXACTLY(view()->floorplanXOffset(), 1234.0);
        COMPARE_EXACTLY(view()->floorplanYOffset(), -56.125);
        COMPARE_EXACTLY(view()->floorplanXScale(), 37.79);
        COMPARE_EXACTLY(view()->floorplanYScale(), 100.0 / 3.0);
        QCOMPARE(view()->floorplanFlipX(), true);
        QCOMPARE(view()->floorplanFlipY(), false);
        QCOMPARE(view()->saveFP(), true);
    }

    // Without saveFP the floor plan stays out of the file; reading such a
    // file zeroes the placement, clears the path and still asks for the
    // floor plan.
    void withoutSaveFPTheFloorplanIsNotKept()
    {
        placeFloorplan(view());
        view()->setSaveFP(false);
        saveStationViewFile();
        QCOMPARE(attributeNames(kStationFile),
                 QStringList({"gridH", "gridS", "gridW", "originS", "saveFP"}));

        placeFloorplan(view());
        view()->setShowFloorplan(false);
        QSignalSpy requests(view(), &ViewSettings::setFloorPlanPic);
        loadStationSettings();
        QCOMPARE(requests.count(), 1);
        QVERIFY(view()->showFloorplan());
        QCOMPARE(view()->floorplanXScale(), 0.0);
        QCOMPARE(view()->floorplanYScale(), 0.0);
        QCOMPARE(view()->floorplanXOffset(), 0.0);
        QCOMPARE(view()->floorplanYOffset(), 0.0);
        QCOMPARE(view()->floorplanFlipX(), false);
        QCOMPARE(view()->floorplanFlipY(), false);
        QCOMPARE(view()->floorplanPath(), QString(""));
        QCOMPARE(view()->saveFP(), false);
        QCOMPARE(view()->gridWidth(), 0.75);
    }

    // The view's flips from the stored ones: stored "flipX" stood the plan
    // upright, stored "flipY" is the view's Flip X.
    void stationAppliesFileContents_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("gridWidth");
        QTest::addColumn<bool>("showGrid");
        QTest::addColumn<bool>("flipX");
        QTest::addColumn<bool>("flipY");
        QTest::newRow("gridS 2 off, flipX 2 upright")
            << QByteArray("<config>\n <view_cfg gridW=\"2\" gridS=\"2\" flipX=\"2\"/>\n</config>\n")
            << 2.0 << false << false << false;
        QTest::newRow("missing gridW")
            << QByteArray("<config>\n <view_cfg gridH=\"2\" gridS=\"1\"/>\n</config>\n") << 0.0
            << true << false << false;
        QTest::newRow("last view_cfg wins") << QByteArray(
            "<config>\n <view_cfg gridW=\"1\" gridS=\"0\" flipX=\"1\" flipY=\"0\"/>\n"
            " <view_cfg gridW=\"4\" gridS=\"1\" flipX=\"0\" flipY=\"1\"/>\n</config>\n")
                                            << 4.0 << true << true << true;
        // The whole file is ignored: the settings keep their values.
        QTest::newRow("root Config ignored") << QByteArray(
            "<Config>\n <view_cfg gridW=\"2\" gridS=\"1\" flipX=\"0\" flipY=\"1\"/>\n</Config>\n")
                                             << 9.0 << false << false << false;
    }

    void stationAppliesFileContents()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, gridWidth);
        QFETCH(bool, showGrid);
        QFETCH(bool, flipX);
        QFETCH(bool, flipY);
        view()->setGridWidth(9);
        view()->setShowGrid(false);
        view()->floorplanFlipX(false);
        view()->floorplanFlipY(false);
        QVERIFY(writeText(kStationFile, bytes));
        loadStationSettings();
        QCOMPARE(view()->gridWidth(), gridWidth);
        QCOMPARE(view()->showGrid(), showGrid);
        QCOMPARE(view()->floorplanFlipX(), flipX);
        QCOMPARE(view()->floorplanFlipY(), flipY);
    }

    void unopenableStationFileLeavesSettingsAlone()
    {
        QFile::remove(kStationFile);
        QVERIFY(QDir().mkdir(kStationFile)); // a folder cannot be opened as a file
        view()->setGridWidth(6);
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^Error: Cannot read file ./VELAview_config.xml \\S"));
        loadStationSettings();
        QCOMPARE(view()->gridWidth(), 6.0);
        QVERIFY(QDir().rmdir(kStationFile));
    }

    // A failed connection re-reads nothing: a change made since the last
    // save stays (the view, an anchor's coordinate and its correction, as
    // the anchor table hands them to the engine), and so do the files.
    void connectionFailedKeepsUnsavedChanges()
    {
        LocationEngine *engine = RTLSDisplayApplication::instance()->client();
        view()->setGridWidth(1.5);
        engine->updateAnchorXYZ(2, 1, 4.25);
        engine->updateTagCorrection(2, 5, 12);
        QVERIFY(QMetaObject::invokeMethod(RTLSDisplayApplication::instance()->mainWindow(),
                                          "saveSettings"));
        const QByteArray saved = readAll(kStationFile);
        const QByteArray savedAnchors = readAll(QStringLiteral("VELAanc_config.xml"));
        QVERIFY(savedAnchors.contains("x=\"4.25\""));

        view()->setGridWidth(2.5);
        view()->setShowOrigin(!view()->showOrigin());
        const bool origin = view()->showOrigin();
        engine->updateAnchorXYZ(2, 1, -7.5);
        engine->updateTagCorrection(2, 5, -30);
        emit RTLSDisplayApplication::instance()->linkManager()->connectionStateChanged(
            LinkManager::ConnectionFailed);
        QCOMPARE(view()->gridWidth(), 2.5);
        QCOMPARE(view()->showOrigin(), origin);
        QCOMPARE(engine->anchor(2).x, -7.5);
        QCOMPARE(engine->anchor(2).corrections[5], -30);
        QCOMPARE(readAll(kStationFile), saved);
        QCOMPARE(readAll(QStringLiteral("VELAanc_config.xml")), savedAnchors);
    }
};

VELA_STATION_TEST_MAIN(TestViewConfig)

#include "test_view_config.moc"
