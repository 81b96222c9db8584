// The station's language follows the system locale: English texts, or the
// Simplified Chinese translation for a Chinese locale. This one source is
// built twice (see CMakeLists.txt): VELA_TEST_LOCALE is the locale that
// main() puts into the environment before the application object exists, so
// the station picks its language exactly as it does when started from a
// desktop session; VELA_TEST_CHINESE says which texts to expect.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "app/station_translation.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "recording/recording_file.h"
#include "display/graphics_widget.h"
#include "support/tag_reports.h"
#include "settings/modal_answer.h"
#include "config/view_settings.h"

namespace {
// Han ideographs and the full-width punctuation that goes with them.
const QRegularExpression
    kChinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

void addActionTexts(const QList<QAction *> &actions, QStringList *texts)
{
    for (QAction *action : actions) {
        *texts << action->text() << action->iconText() << action->toolTip() << action->statusTip();
        if (action->menu())
            addActionTexts(action->menu()->actions(), texts);
    }
}

void addModelTexts(QAbstractItemModel *model, QStringList *texts)
{
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column)
        *texts << model->headerData(column, Qt::Horizontal).toString();
    for (int row = 0; row < model->rowCount(); ++row) {
        *texts << model->headerData(row, Qt::Vertical).toString();
        for (int column = 0; column < model->columnCount(); ++column)
            *texts << model->index(row, column).data().toString();
    }
}

// Every text a person can meet in the widget and everything below it:
// titles, captions, button and check box texts, tab titles, group boxes,
// table headers and cells, drop-down items, edits, menus and tooltips.
QStringList everyText(QWidget *root)
{
    QStringList texts;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        texts << widget->windowTitle() << widget->toolTip() << widget->statusTip()
              << widget->whatsThis();
        addActionTexts(widget->actions(), &texts);
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            texts << group->title();
        if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        }
        if (auto *bar = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i);
        }
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            texts << edit->text() << edit->placeholderText();
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            addModelTexts(view->model(), &texts);
    }
    texts.removeAll(QString());
    return texts;
}

#if !VELA_TEST_CHINESE
QStringList chineseTexts(const QStringList &texts)
{
    QStringList found;
    for (const QString &text : texts) {
        if (text.contains(kChinese))
            found << text;
    }
    return found;
}
#endif

#if VELA_TEST_CHINESE
// One message of the Chinese catalogue.
struct CatalogueEntry
{
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

QList<CatalogueEntry> catalogue()
{
    QList<CatalogueEntry> entries;
    QFile file(QStringLiteral(VELA_TEST_CATALOGUE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the catalogue %s", VELA_TEST_CATALOGUE);
    QXmlStreamReader xml(&file);
    QString context;
    CatalogueEntry entry;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            entry = CatalogueEntry{context, {}, {}, false};
        } else if (xml.name() == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            entry.finished = type.isEmpty() && !entry.translation.isEmpty();
            entries << entry;
        }
    }
    if (xml.hasError())
        qFatal("the catalogue is not readable: %s", qPrintable(xml.errorString()));
    return entries;
}

// A catalogue text as a pattern: its %1 … %9 stand for anything.
QRegularExpression sourcePattern(const QString &source)
{
    QString pattern = QRegularExpression::escape(source);
    pattern.replace(QRegularExpression(QStringLiteral("\\\\?%[1-9]")), QStringLiteral(".*"));
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The texts a Chinese user would read in English: a catalogue text whose
// translation differs from it, shown untranslated, or English prose (two
// words of letters in a row) that no catalogue entry covers.
QStringList englishTexts(const QStringList &texts, const QList<CatalogueEntry> &entries)
{
    static const QRegularExpression prose(QStringLiteral("[A-Za-z]{2,}[ ,]+[a-z]{2,}"));
    QStringList found;
    for (const QString &text : texts) {
        if (text.contains(kChinese))
            continue;
        bool english = prose.match(text).hasMatch();
        for (const CatalogueEntry &entry : entries) {
            if (english)
                break;
            if (entry.translation == entry.source)
                continue;
            english = entry.source == text
                || (entry.source.contains(QLatin1Char('%'))
                    && sourcePattern(entry.source).match(text).hasMatch());
        }
        if (english)
            found << text;
    }
    return found;
}
#endif

MainWindow *window()
{
    return RTLSDisplayApplication::instance()->mainWindow();
}

template<typename T>
T *part(const char *name)
{
    T *found = window()->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s in the main window", name);
    return found;
}

// The status bar's line when the engine says which device it hears.
QString deviceStatusShown()
{
    window()->deviceIdentified(DeviceRole::Anchor, 3);
    return window()->statusBar()->currentMessage();
}

// A part of the connection strip in the tool bar (the settings panel has
// parts of the same names).
template<typename T>
T *strip(const char *name)
{
    QWidget *connectionStrip = window()->findChild<QWidget *>(QStringLiteral("ConnectionWidget"));
    T *found = nullptr;
    if (connectionStrip)
        found = connectionStrip->template findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s in the connection strip", name);
    return found;
}

// The title of the panel's tab that holds the widget named `tabName`.
QString tabTitle(const char *tabName)
{
    auto *tabs = part<QTabWidget>("tabWidget");
    QWidget *tab = part<QWidget>(tabName);
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(tab))
            return tabs->tabText(i);
    }
    return QStringLiteral("<no tab %1>").arg(QLatin1String(tabName));
}

// What the busy-port box showed.
struct AlertSeen
{
    QString title;
    QString text;
    QStringList buttons;
};

// Opens a regular file as the serial port, which fails as a port that is in
// use does, and answers the station's own message box.
AlertSeen failToOpenAPort(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("busy-port"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot make the port stand-in");
    file.close();
    setExtraSerialPorts({path});
    LinkManager *link = RTLSDisplayApplication::instance()->linkManager();
    link->refreshPortList();
    const int index = link->portNames().indexOf(path);
    if (index < 0)
        qFatal("the port stand-in is not listed");

    AlertSeen seen;
    ModalAnswer answer([&seen](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            for (QAbstractButton *button : box->buttons())
                seen.buttons << button->text();
        }
        modal->close();
    });
    link->openConnection(index);
    seen.title = answer.title();
    seen.text = answer.text();
    setExtraSerialPorts({});
    return seen;
}

void loadFloorPlan(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("plan.png"));
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!image.save(path))
        qFatal("cannot write the floor plan");
    RTLSDisplayApplication::instance()->viewSettings()->setFloorplanPath(path);
    RTLSDisplayApplication::instance()->viewSettings()->requestFloorPlanPic();
}
} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void theLocaleChoosesTheLanguage()
    {
        QCOMPARE(QLocale::system().language() == QLocale::Chinese, bool(VELA_TEST_CHINESE));
    }

    void theBusyPortBoxSpeaksTheLanguage()
    {
        const AlertSeen seen = failToOpenAPort(m_folder.path());
#if VELA_TEST_CHINESE
        QCOMPARE(seen.title, QString::fromUtf8("提示"));
        QCOMPARE(seen.text, QString::fromUtf8("串口打开失败,请检查是否被占用"));
        QCOMPARE(seen.buttons, QStringList{QString::fromUtf8("关闭")});
#else
        QCOMPARE(seen.title, QStringLiteral("Notice"));
        QCOMPARE(
            seen.text,
            QStringLiteral("The serial port could not be opened. Is another program using it?"));
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("Close")});
#endif
    }

    // The standard buttons of the station's questions come from Qt's own
    // translation.
    void theStandardButtonsSpeakTheLanguage()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        const QStringList texts{box.button(QMessageBox::Yes)->text(),
                                box.button(QMessageBox::No)->text(),
                                box.button(QMessageBox::Cancel)->text()};
#if VELA_TEST_CHINESE
        for (const QString &text : texts)
            QVERIFY2(text.contains(kChinese), qPrintable(text));
#else
        QCOMPARE(
            texts,
            (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}));
#endif
    }

    void theFloorPlanButtonSpeaksTheLanguage()
    {
        QCOMPARE(part<QPushButton>("floorplanOpen_pb")->text(),
                 VELA_TEST_CHINESE ? QString::fromUtf8("打开") : QStringLiteral("Open"));
        loadFloorPlan(m_folder.path());
        QCOMPARE(part<QPushButton>("floorplanOpen_pb")->text(),
                 VELA_TEST_CHINESE ? QString::fromUtf8("清除") : QStringLiteral("Clear"));
    }

    // The texts that were Chinese whatever the locale, and a sample of the
    // window's own: captions built in code, forms, tabs, menus and docks.
    void theWindowSpeaksTheLanguage_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("serial port caption")
            << strip<QLabel>("label")->text() << "Serial port" << QString::fromUtf8("串口");
        QTest::newRow("connect button")
            << strip<QPushButton>("connect_pb")->text() << "Connect" << QString::fromUtf8("连接");
        QTest::newRow("system tab")
            << tabTitle("systemTab") << "System" << QString::fromUtf8("系统");
        QTest::newRow("device tab")
            << tabTitle("deviceTab") << "Device" << QString::fromUtf8("设备");
        QTest::newRow("floor plan tab")
            << tabTitle("floorPlanTab") << "Floor Plan" << QString::fromUtf8("平面图");
        QTest::newRow("display menu")
            << part<QMenu>("viewMenu")->title() << "Display" << QString::fromUtf8("显示");
        QTest::newRow("help menu")
            << part<QMenu>("helpMenu")->title() << "Help" << QString::fromUtf8("帮助");
        QTest::newRow("settings dock") << part<QDockWidget>("viewSettings_dw")->windowTitle()
                                       << "Settings" << QString::fromUtf8("设置");
        QTest::newRow("save floor plan") << part<QAbstractButton>("saveFP")->text()
                                         << "Save Settings" << QString::fromUtf8("保存设置");
        QTest::newRow("solver entry")
            << part<QComboBox>("solver_cb")->itemText(1) << "Least squares (all anchors)"
            << QString::fromUtf8("最小二乘（全部基站）");
        QTest::newRow("filter entry")
            << part<QComboBox>("filtering")->itemText(3) << "Kalman" << QString::fromUtf8("卡尔曼");
        QTest::newRow("device status") << deviceStatusShown() << "Connected to Anchor ID 3."
                                       << QString::fromUtf8("已连接到基站 ID 3。");
    }

    void theWindowSpeaksTheLanguage()
    {
        QFETCH(QString, shown);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QCOMPARE(shown, VELA_TEST_CHINESE ? chinese : english);
    }

#if VELA_TEST_CHINESE
    // Every message of the catalogue has its translation: a text added to
    // the code without one is shown in English to a Chinese user.
    void theCatalogueIsComplete()
    {
        const QList<CatalogueEntry> entries = catalogue();
        QVERIFY(entries.size() > 100);
        QStringList unfinished;
        for (const CatalogueEntry &entry : entries) {
            if (!entry.finished)
                unfinished << entry.context + QLatin1String(": ") + entry.source;
        }
        QCOMPARE(unfinished, QStringList());
    }

    // Walks every widget of every window with a tag in the table and a floor
    // plan loaded: no text of ours is left in English.
    void noEnglishTextOfOursAnywhere()
    {
        auto *scene = window()->findChild<GraphicsWidget *>();
        QVERIFY(scene);
        scene->applyTagUpdate(tagReport::position(0x101, 1, 2, 0.5));
        scene->applyTagUpdate(tagReport::stats(0x101, 1, 2, 0.5, 0.12));
        QStringList texts;
        for (QWidget *topLevel : QApplication::topLevelWidgets())
            texts << everyText(topLevel);
        texts.removeDuplicates();
        // The walk reaches the window's parts and the tag table.
        QVERIFY(texts.contains(QString::fromUtf8("串口")));
        QVERIFY(texts.contains(QStringLiteral("0x101")));
        QCOMPARE(englishTexts(texts, catalogue()), QStringList());
    }

    // The reasons a recording cannot be played reach the replay's message
    // box in the user's language.
    void theRecordingDamageSpeaksTheLanguage()
    {
        const QString path
            = QDir(m_folder.path()).filePath(QStringLiteral("not-a-recording.velarec"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64, 'x'));
        file.close();
        RecordingReader reader;
        QVERIFY(!reader.open(path));
        QVERIFY2(reader.errorString().contains(kChinese), qPrintable(reader.errorString()));
        QVERIFY(reader.errorString().contains(QStringLiteral("not-a-recording.velarec")));
    }
#endif

#if VELA_TEST_CHINESE
    // The walk's judge finds the English it is meant to find, and lets data,
    // technical labels and translated texts pass.
    void theJudgeFindsEnglish_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("english");
        QTest::newRow("catalogue text") << "Open" << true;
        QTest::newRow("catalogue pattern") << "Serial port ttyS9 is not available." << true;
        QTest::newRow("prose not in the catalogue") << "Port open, waiting" << true;
        QTest::newRow("translated") << QString::fromUtf8("串口 ttyS9 不可用。") << false;
        QTest::newRow("technical label") << "A0.X" << false;
        QTest::newRow("tag id") << "0x101" << false;
        QTest::newRow("number") << "1.000" << false;
        QTest::newRow("host") << "localhost" << false;
        QTest::newRow("topic") << "/omlox/json/location_updates/pub" << false;
    }

    void theJudgeFindsEnglish()
    {
        QFETCH(QString, text);
        QFETCH(bool, english);
        QCOMPARE(englishTexts({text}, catalogue()).size(), english ? 1 : 0);
    }
#endif
#if !VELA_TEST_CHINESE
    // Walks every widget of every window, after the texts that change at run
    // time (the busy-port box, the floor-plan button) have changed.
    void noChineseTextAnywhere()
    {
        QStringList texts;
        for (QWidget *topLevel : QApplication::topLevelWidgets())
            texts << everyText(topLevel);
        // The walk reaches the window's parts.
        QVERIFY(texts.contains(QStringLiteral("Serial port")));
        QVERIFY(texts.contains(QStringLiteral("Floor Plan")));
        QVERIFY(texts.contains(QStringLiteral("Display")));
        QCOMPARE(chineseTexts(texts), QStringList());
    }

    // The walk itself finds Chinese wherever it may hide.
    void theWalkFindsChinese_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("label") << "label";
        QTest::newRow("combo item") << "combo";
        QTest::newRow("group title") << "group";
        QTest::newRow("menu entry") << "menu";
        QTest::newRow("tab title") << "tab";
    }

    void theWalkFindsChinese()
    {
        QFETCH(QString, where);
        const QString chinese = QString::fromUtf8("清除");
        QWidget root;
        if (where == "label")
            new QLabel(chinese, &root);
        if (where == "combo")
            (new QComboBox(&root))->addItems({QStringLiteral("COM1"), chinese});
        if (where == "group")
            new QGroupBox(chinese, &root);
        if (where == "menu")
            (new QMenu(&root))->addMenu(QStringLiteral("Display"))->addAction(chinese);
        if (where == "tab")
            (new QTabWidget(&root))->addTab(new QWidget, chinese);
        QStringList found = chineseTexts(everyText(&root));
        found.removeDuplicates();
        QCOMPARE(found, QStringList{chinese});
    }

    // The translation is chosen by the locale's language, whatever its
    // country: any Chinese locale gets it, no other does.
    void theTranslationFollowsTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("installed");
        QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << true;
        QTest::newRow("zh_TW") << QLocale(QLocale::Chinese, QLocale::Taiwan) << true;
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << false;
        QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << false;
        QTest::newRow("C") << QLocale::c() << false;
    }

    void theTranslationFollowsTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, installed);
        const QString notice = QStringLiteral("Notice");
        QCOMPARE(installStationTranslation(qApp, locale), installed);
        const QList<QTranslator *> translators
            = qApp->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly);
        // The station's own translation and Qt's.
        QCOMPARE(translators.size(), installed ? 2 : 0);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes") != QStringLiteral("&Yes"),
                 installed);
        QCOMPARE(QCoreApplication::translate("LinkManager", "Notice"),
                 installed ? QString::fromUtf8("提示") : notice);
        QCOMPARE(QCoreApplication::translate("ViewSettingsWidget", "Clear"),
                 installed ? QString::fromUtf8("清除") : QStringLiteral("Clear"));
        for (QTranslator *translator : translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QCOMPARE(QCoreApplication::translate("LinkManager", "Notice"), notice);
    }
#endif

private:
    QTemporaryDir m_folder;
};

int main(int argc, char *argv[])
{
    // The locale comes from the environment, as in a desktop session.
    qputenv("LC_ALL", VELA_TEST_LOCALE);
    qputenv("LANG", VELA_TEST_LOCALE);
    qunsetenv("LANGUAGE");
    QTemporaryDir stationFolder;
    if (!stationFolder.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", stationFolder.filePath("config").toLocal8Bit());
    QDir::setCurrent(stationFolder.path());
    QDir().mkpath("Logs");
    int result = 0;
    {
        RTLSDisplayApplication app(argc, argv);
        TestLanguage test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "test_language.moc"
