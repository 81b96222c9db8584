#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QGraphicsEllipseItem>
#include <QtTest>

#include "app/main_window.h"
#include "display/graphics_widget.h"
#include "app/rtls_display_application.h"
#include "config/tag_config_file.h"
#include "modal_answer.h"
#include "settings/view_settings_widget.h"
#include "support/station_test_main.h"
#include "support/tag_reports.h"

namespace {
const QString kTagConfig = QStringLiteral("VELAtag_config.xml");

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

// "OK" next to "Disc size": the size applies at once to the anchor and tag
// discs on the scene (no restart), and goes into the tag configuration file
// for the next start.
class TestViewSettingsWidgetIconSize : public QObject
{
    Q_OBJECT
private:
    // The diameters of anchor 0's disc and of every trail disc of tag 7.
    static QVector<qreal> discDiameters()
    {
        QVector<qreal> diameters;
        diameters << scene()->anchorRecord(0)->disc->rect().width();
        for (QGraphicsEllipseItem *disc : scene()->tagRecord(7)->history) {
            if (disc)
                diameters << disc->rect().width();
        }
        return diameters;
    }

private slots:
    void initTestCase()
    {
        // An anchor and a tag with a trail of three discs on the scene.
        scene()->anchPos(0, 1.0, 1.0, 3.0, true, false);
        for (int step = 0; step < 3; ++step)
            scene()->applyTagUpdate(tagReport::position(7, 2.0 + step, 2.0, 0.0));
        QCOMPARE(discDiameters().size(), 4);
    }

    void appliesAtOnceAndWritesTheSize_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sizeInFile"); // after the click
        const QByteArray tagConfig = "<config>\n <tag_cfg size=\"0.3\" history=\"20\"/>\n"
                                     " <tag ID=\"0x1a3\" label=\"forklift\"/>\n</config>\n";
        QTest::newRow("size written") << tagConfig << "0.75"
                                      << "0.75";
        QTest::newRow("six digits") << tagConfig << "1.23456789"
                                    << "1.23457";
        QTest::newRow("largest") << tagConfig << "10"
                                 << "10";
        // Files the size cannot go into are left as they are; the scene
        // takes the size all the same.
        QTest::newRow("no tag_cfg")
            << QByteArray("<config>\n <tag ID=\"0x5\" label=\"cart\"/>\n</config>\n") << "0.5"
            << "<none>";
        QTest::newRow("foreign root")
            << QByteArray("<settings>\n <tag_cfg size=\"0.3\"/>\n</settings>\n") << "0.5"
            << "0.3";
        QTest::newRow("broken xml") << QByteArray("<config><tag_cfg size=") << "0.5"
                                    << "<unreadable>";
        // First start: the station's tag configuration is written first.
        QTest::newRow("no file") << QByteArray() << "0.5"
                                 << "0.5";
    }

    void appliesAtOnceAndWritesTheSize()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, typed);
        QFETCH(QString, sizeInFile);

        QFile::remove(kTagConfig);
        if (!content.isEmpty())
            writeFile(kTagConfig, content);
        scene()->setTagSize(0.3f);
        QCOMPARE(discDiameters(), QVector<qreal>(4, qreal(0.3f)));
        child<QLineEdit>("tag_size")->setText(typed);

        // No question, no restart: the discs on the scene change at once.
        ModalAnswer answer(ModalAnswer::closeIt());
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(answer.answered(), 0);
        float expected = 0.0f;
        QVERIFY(parseTagSize(typed, &expected));
        QCOMPARE(scene()->tagSize(), expected);
        QCOMPARE(discDiameters(), QVector<qreal>(4, qreal(expected)));
        QCOMPARE(child<QLineEdit>("tag_size")->text(), tagSizeText(expected));
        // A tag disc made from now on has the size too.
        scene()->applyTagUpdate(tagReport::position(8, 4.0, 4.0, 0.0));
        QCOMPARE(scene()->tagRecord(8)->history.at(0)->rect().width(), qreal(expected));

        QCOMPARE(tagConfigAttribute(kTagConfig, "size"), sizeInFile);
        if (content.isEmpty()) // the station's trail length came with it
            QCOMPARE(tagConfigAttribute(kTagConfig, "history"),
                     QString::number(scene()->historyLength()));
        else if (sizeInFile == tagSizeText(expected)) // all but the size kept
            QVERIFY(tagConfigAttribute(kTagConfig, "history") == QStringLiteral("20")
                    && readAll(kTagConfig).contains("label=\"forklift\""));
        else
            QCOMPARE(readAll(kTagConfig), content); // left as it was
    }

    // A size that is no size is refused with a message before anything
    // changes: letters (once saved as 0), zero, negative, absurdly large.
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
        QCOMPARE(
            answer.text(),
            QStringLiteral("The disc size must be a number of metres above 0 and at most 10."));
        QCOMPARE(readAll(kTagConfig), content);
        QCOMPARE(scene()->tagSize(), 0.3f);
        QCOMPARE(discDiameters(), QVector<qreal>(4, qreal(0.3f)));
    }
};

VELA_STATION_TEST_MAIN(TestViewSettingsWidgetIconSize)
#include "test_view_settings_widget_icon_size.moc"
