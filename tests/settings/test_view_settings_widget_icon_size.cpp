#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "app/main_window.h"
#include "display/graphics_widget.h"
#include "app/rtls_display_application.h"
#include "config/tag_config_file.h"
#include "modal_answer.h"
#include "settings/view_settings_widget.h"
#include "support/station_test_main.h"

namespace {
const QString kTagConfig = QStringLiteral("VELAtag_config.xml");
const QString kViewConfig = QStringLiteral("VELAview_config.xml");
const QString kAnchorConfig = QStringLiteral("VELAanc_config.xml");

ViewSettingsWidget *panel()
{
    return RTLSDisplayApplication::instance()->mainWindow()->settingsPanel();
}

GraphicsWidget *scene()
{
    return RTLSDisplayApplication::instance()->graphicsWidget();
}

template<typename T>
T *child(const char *name)
{
    return panel()->findChild<T *>(QLatin1String(name));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The "tag_cfg" attribute of the file, or "<none>".
QString tagConfigAttribute(const QString &path, const QString &attribute)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return QStringLiteral("<unreadable>");
    const QDomElement tagConfig = document.documentElement().firstChildElement("tag_cfg");
    return tagConfig.isNull() || !tagConfig.hasAttribute(attribute)
        ? QStringLiteral("<none>")
        : tagConfig.attribute(attribute);
}
} // namespace

// "OK" next to "Anchor Icon Size": the size goes into the tag configuration
// file, and the station offers to restart. The restart must let the new
// instance read only finished configuration files.
class TestViewSettingsWidgetIconSize : public QObject
{
    Q_OBJECT
private slots:
    void writesTheSizeAndOffersARestart_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sizeInFile"); // after the click
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("sizeTaken");
        const QByteArray tagConfig = "<config>\n <tag_cfg size=\"0.3\" history=\"20\"/>\n"
                                     " <tag ID=\"0x1a3\" label=\"forklift\"/>\n</config>\n";
        QTest::newRow("size written") << tagConfig << "0.75"
                                      << "0.75" << true << true;
        QTest::newRow("six digits") << tagConfig << "1.23456789"
                                    << "1.23457" << true << true;
        QTest::newRow("largest") << tagConfig << "10"
                                 << "10" << true << true;
        QTest::newRow("no tag_cfg")
            << QByteArray("<config>\n <tag ID=\"0x5\" label=\"cart\"/>\n</config>\n") << "0.5"
            << "<none>" << true << false;
        QTest::newRow("foreign root")
            << QByteArray("<settings>\n <tag_cfg size=\"0.3\"/>\n</settings>\n") << "0.5"
            << "0.3" << true << false;
        QTest::newRow("broken xml") << QByteArray("<config><tag_cfg size=") << "0.5"
                                    << "<unreadable>" << false << false;
        // First start: the station's tag configuration is written first.
        QTest::newRow("no file") << QByteArray() << "0.5"
                                 << "0.5" << true << true;
    }
    // A size that is no size is refused with a message before any file is
    // touched: letters (once saved as 0), zero, negative, absurdly large.
    void refusesSizesThatAreNoSize_data()
    {
        QTest::addColumn<QString>("typed");
        for (const char *typed : {"big", "", "0", "-1", "10.01", "1e9", "nan", "inf"})
            QTest::addRow("\"%s\"", typed) << QString::fromLatin1(typed);
    }

    void refusesSizesThatAreNoSize()
    {
        QFETCH(QString, typed);
        const QByteArray content = "<config>\n <tag_cfg size=\"0.3\" history=\"20\"/>\n</config>\n";
        writeFile(kTagConfig, content);
        scene()->setTagSize(0.3f);
        child<QLineEdit>("tag_size")->setText(typed);
        ModalAnswer answer(ModalAnswer::closeIt());
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(answer.title(), QStringLiteral("Warning"));
        QCOMPARE(answer.text(),
                 QStringLiteral(
                     "The anchor icon size must be a number of metres above 0 and at most 10."));
        QCOMPARE(readAll(kTagConfig), content);
        QCOMPARE(scene()->tagSize(), 0.3f);
    }

    void writesTheSizeAndOffersARestart()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, typed);
        QFETCH(QString, sizeInFile);
        QFETCH(bool, offered);
        QFETCH(bool, sizeTaken);

        QFile::remove(kTagConfig);
        if (!content.isEmpty())
            writeFile(kTagConfig, content);
        scene()->setTagSize(0.3f);
        child<QLineEdit>("tag_size")->setText(typed);

        ModalAnswer answer(ModalAnswer::press(QMessageBox::No));
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCOMPARE(answer.answered(), offered ? 1 : 0);
        if (offered) {
            QCOMPARE(answer.title(), QStringLiteral("Information"));
            QCOMPARE(answer.text(), QStringLiteral("Click YES button to restart and take effect"));
        }

        QCOMPARE(tagConfigAttribute(kTagConfig, "size"), sizeInFile);
        if (content.isEmpty()) // the station's trail length came with it
            QCOMPARE(tagConfigAttribute(kTagConfig, "history"),
                     QString::number(scene()->historyLength()));
        else if (!offered)
            QCOMPARE(readAll(kTagConfig), content); // left as it was
        else
            QCOMPARE(tagConfigAttribute(kTagConfig, "history"),
                     content.contains("history") ? QStringLiteral("20") : QStringLiteral("<none>"));

        if (sizeTaken) {
            QCOMPARE(tagSizeText(scene()->tagSize()), sizeInFile);
            QCOMPARE(child<QLineEdit>("tag_size")->text(), sizeInFile);
        } else {
            QCOMPARE(scene()->tagSize(), 0.3f);
        }
    }

    // Yes: the new instance must find every configuration file finished.
    // The one started here copies them the moment it runs; the copies must
    // equal the files as this instance leaves them, with this session's
    // values in them. Must stay the last test: the station is quitting.
    void restartStartsAfterTheFilesAreWritten()
    {
        writeFile(kTagConfig, "<config>\n <tag_cfg size=\"0.3\" history=\"20\"/>\n</config>\n");
        QFile::remove(kViewConfig);
        QFile::remove(kAnchorConfig);
        QFile::remove("seen_done");
        child<QSpinBox>("tagHistoryN")->setValue(33);
        child<QLineEdit>("tag_size")->setText("0.8");

        const QString script = QStringLiteral("for f in %1 %2 %3; do cp \"$f\" \"seen_$f\" "
                                              "2>/dev/null || echo '<missing>' > \"seen_$f\"; done;"
                                              " touch seen_done")
                                   .arg(kTagConfig, kViewConfig, kAnchorConfig);
        panel()->setRestartCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});

        ModalAnswer answer(ModalAnswer::press(QMessageBox::Yes));
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCOMPARE(answer.answered(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("seen_done"), 20000);
        for (const QString &name : {kTagConfig, kViewConfig, kAnchorConfig}) {
            QVERIFY2(QFile::exists(name), qPrintable(name));
            QCOMPARE(readAll("seen_" + name), readAll(name));
        }
        QCOMPARE(tagConfigAttribute("seen_" + kTagConfig, "size"), QStringLiteral("0.8"));
        QCOMPARE(tagConfigAttribute("seen_" + kTagConfig, "history"), QStringLiteral("33"));

        // The exit path writes nothing more once the new instance runs.
        child<QSpinBox>("tagHistoryN")->setValue(44);
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QCOMPARE(tagConfigAttribute(kTagConfig, "history"), QStringLiteral("33"));

        // And the event loop has been told to end: a new one returns at once.
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
        QCOMPARE(loop.exec(), -1);
    }
};

VELA_STATION_TEST_MAIN(TestViewSettingsWidgetIconSize)
#include "test_view_settings_widget_icon_size.moc"
