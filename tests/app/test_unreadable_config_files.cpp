// The station's three configuration files when one cannot be read: the
// station shows one dialog naming each file, the line and the reason, runs
// on defaults, never overwrites the file, and before it first saves it keeps
// the unreadable one beside it as NAME.unreadable-<time>, and says so. And an
// anchor file that reads but holds an anchor without a place: the station
// says so in its status bar and uses that anchor in no solve.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

#include "app/main_window.h"
#include "support/table_cells.h"
#include "app/rtls_display_application.h"
#include "display/graphics_widget.h"
#include "location/location_engine.h"
#include "settings/view_settings_widget.h"
#include "support/station_test_main.h"

namespace {

constexpr int kWaitMs = 10000;

// Four surveyed anchors and a missing "</config>": line 6 is where the
// document ends too early.
const QByteArray kSurveyedAnchorsCut
    = "<config>\n"
      " <anc ID=\"0\" label=\"door\" x=\"1.25\" y=\"0.5\" z=\"2.7\"/>\n"
      " <anc ID=\"1\" x=\"9.75\" y=\"0.5\" z=\"2.7\"/>\n"
      " <anc ID=\"2\" x=\"1.25\" y=\"7.5\" z=\"2.7\"/>\n"
      " <anc ID=\"3\" x=\"9.75\" y=\"7.5\" z=\"2.7\"/>\n";
const QByteArray kViewNotXml = "grid width = 2\nshow grid = yes\n";
const QByteArray kTagForeignRoot
    = "<?xml version=\"1.0\"?>\n<tags>\n <tag_cfg size=\"0.8\"/>\n</tags>\n";

struct StationFile
{
    const char *name;
    QByteArray unreadable;
    const char *where; // what the dialog says about the place of the fault
};

const StationFile kFiles[] = {
    {"VELAanc_config.xml", kSurveyedAnchorsCut, "line 6"},
    {"VELAview_config.xml", kViewNotXml, "line 1"},
    {"VELAtag_config.xml", kTagForeignRoot, "line 2"},
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
}

// The copies kept beside `name`.
QStringList keptCopies(const char *name)
{
    return QDir().entryList({QLatin1String(name) + QStringLiteral(".unreadable-*")}, QDir::Files);
}

MainWindow *window()
{
    return RTLSDisplayApplication::instance()->mainWindow();
}

void loadStationSettings()
{
    QVERIFY(QMetaObject::invokeMethod(window(), "loadSettings"));
}

QMessageBox *unreadableBox()
{
    return window()->findChild<QMessageBox *>(QStringLiteral("unreadableConfig_box"));
}

} // namespace

class TestUnreadableConfigFiles : public QObject
{
    Q_OBJECT

private slots:
    void unreadableFilesAreShownKeptAndNeverOverwritten()
    {
        for (const StationFile &file : kFiles)
            QVERIFY(writeFile(QLatin1String(file.name), file.unreadable));

        loadStationSettings();

        // One dialog, not modal, naming each file with its line and reason.
        QTRY_VERIFY_WITH_TIMEOUT(unreadableBox() && unreadableBox()->isVisible(), kWaitMs);
        QMessageBox *box = unreadableBox();
        QVERIFY(!box->isModal());
        const QString text = box->text();
        for (const StationFile &file : kFiles) {
            QVERIFY2(text.contains(QDir::current().absoluteFilePath(QLatin1String(file.name))),
                     qPrintable(text));
            QVERIFY2(text.contains(QLatin1String(file.where)), qPrintable(text));
        }
        QVERIFY2(text.contains(QStringLiteral("root element is \"tags\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(".unreadable-")), qPrintable(text));
        box->close();

        // The station runs on defaults: the default anchor slots.
        const LocationEngine *engine = RTLSDisplayApplication::instance()->client();
        QCOMPARE(engine->anchor(1).x, 5.0);
        QCOMPARE(engine->anchor(1).z, 3.0);
        // Nothing was written yet.
        for (const StationFile &file : kFiles) {
            QCOMPARE(readFile(QLatin1String(file.name)), file.unreadable);
            QCOMPARE(keptCopies(file.name), QStringList());
        }

        // "Save Settings" writes the view file: the unreadable one is kept
        // first, and the status bar says so.
        QVERIFY(QMetaObject::invokeMethod(window(), "saveViewConfigSettings"));
        const QStringList viewCopies = keptCopies("VELAview_config.xml");
        QCOMPARE(viewCopies.size(), 1);
        QCOMPARE(readFile(viewCopies.first()), kViewNotXml);
        QVERIFY(readFile(QStringLiteral("VELAview_config.xml")).startsWith("<config>"));
        const QString said = window()->statusBar()->currentMessage();
        QVERIFY2(said.contains(viewCopies.first()), qPrintable(said));

        // Saving everything (as at exit) keeps the other two the same way;
        // the view file, readable now, is simply written again.
        window()->saveSettings();
        for (const StationFile &file : kFiles) {
            const QStringList copies = keptCopies(file.name);
            QCOMPARE(copies.size(), 1);
            QCOMPARE(readFile(copies.first()), file.unreadable);
            QVERIFY(readFile(QLatin1String(file.name)).startsWith("<config>"));
        }
        // The files written read again without a dialog.
        loadStationSettings();
        QCoreApplication::processEvents();
        QVERIFY(!unreadableBox() || !unreadableBox()->isVisible());
    }

    // An anchor whose coordinate is not a number ("2,5"): said in the status
    // bar with the file's line, and the engine uses it in no solve until the
    // user types its coordinate into the anchor table.
    void anchorWithoutAPlaceIsNamedAndLeftOut()
    {
        QVERIFY(writeFile(QStringLiteral("VELAanc_config.xml"),
                          "<config>\n"
                          " <anc ID=\"0\" x=\"0\" y=\"0\" z=\"3\"/>\n"
                          " <anc ID=\"1\" x=\"5\" y=\"0\" z=\"3\"/>\n"
                          " <anc ID=\"2\" x=\"2,5\" y=\"5\" z=\"3\"/>\n"
                          "</config>\n"));
        loadStationSettings();
        const QString said = window()->statusBar()->currentMessage();
        QVERIFY2(said.contains(QStringLiteral("line 4"))
                     && said.contains(QStringLiteral("anchor 2"))
                     && said.contains(QStringLiteral("2,5")),
                 qPrintable(said));
        // A file that reads is no unreadable file.
        QCoreApplication::processEvents();
        QVERIFY(!unreadableBox() || !unreadableBox()->isVisible());

        LocationEngine *engine = RTLSDisplayApplication::instance()->client();
        QVERIFY(!engine->anchor(2).isUsable());
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        QAbstractItemModel *table = scene->anchorTable()->model();
        table->setData(table->index(2, 1), QStringLiteral("2.5"));
        QVERIFY(engine->anchor(2).isUsable());
        QCOMPARE(engine->anchor(2).x, 2.5);

        // Saved as it now stands, and read back the same.
        window()->saveSettings();
        LocationEngine reader;
        reader.loadAnchorConfig(QStringLiteral("VELAanc_config.xml"));
        QCOMPARE(reader.anchor(2).x, 2.5);
        QCOMPARE(reader.anchor(2).y, 5.0);
    }

    // A disc size in the tag file that is no size ("abc" was once read as
    // 0: every disc invisible, and 0 saved back) is named in the status
    // bar with the file and the value; the default size is drawn and saved.
    void aDiscSizeThatIsNoneIsNamedAndNotSaved_data()
    {
        QTest::addColumn<QString>("size");
        for (const char *size : {"abc", "0", "-0.5", "11", "nan", ""})
            QTest::addRow("\"%s\"", size) << QString::fromLatin1(size);
    }

    void aDiscSizeThatIsNoneIsNamedAndNotSaved()
    {
        QFETCH(QString, size);
        const QString path = QStringLiteral("VELAtag_config.xml");
        QVERIFY(writeFile(path,
                          QStringLiteral("<config>\n <tag_cfg size=\"%1\" history=\"20\"/>\n"
                                         " <tag ID=\"7\" label=\"cart\"/>\n</config>\n")
                              .arg(size)
                              .toUtf8()));
        loadStationSettings();
        const QString said = window()->statusBar()->currentMessage();
        QVERIFY2(said.contains(QStringLiteral("VELAtag_config.xml"))
                     && said.contains(QStringLiteral("\"%1\"").arg(size))
                     && said.contains(QStringLiteral("0.3")),
                 qPrintable(said));
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        QCOMPARE(scene->tagSize(), 0.3f);
        QCOMPARE(window()->settingsPanel()->findChild<QLineEdit *>("tag_size")->text(),
                 QStringLiteral("0.3"));
        scene->anchPos(0, 1, 1, 3, true, false);
        QCOMPARE(scene->anchorRecord(0)->disc->rect().width(), qreal(0.3f));

        window()->saveSettings();
        const QByteArray saved = readFile(path);
        QVERIFY2(saved.contains("size=\"0.3\""), saved.constData());
        QVERIFY2(saved.contains("label=\"cart\""), saved.constData());
        for (const QString &copy : QDir().entryList({path + QStringLiteral(".unreadable-*")}))
            QFile::remove(copy);
    }
};

VELA_STATION_TEST_MAIN(TestUnreadableConfigFiles)
#include "test_unreadable_config_files.moc"
