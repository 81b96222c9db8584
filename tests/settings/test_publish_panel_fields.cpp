// The "Publish" fields of the settings panel in the running station: each
// field is checked as it is typed, a field that cannot be used is marked
// with its reason and never stored, a usable one is stored at once (so it
// survives the station closing without "Start"), and "Start" is refused
// while a field cannot be used.
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "publish/mqtt_publisher.h"
#include "settings/publish_panel.h"
#include "settings/view_settings_widget.h"
#include "support/station_test_main.h"

namespace {

template<typename T>
T *field(const char *name)
{
    return RTLSDisplayApplication::instance()->mainWindow()->settingsPanel()->findChild<T *>(
        QLatin1String(name));
}

QVariant stored(const char *key)
{
    return QSettings().value(QStringLiteral("publish/%1").arg(QLatin1String(key)));
}

// Types `text` into the line edit as a user does (selecting what it held).
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Types `text` and ends the edit with Enter.
void enterInto(QLineEdit *edit, const QString &text)
{
    typeInto(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestPublishPanelFields : public QObject
{
    Q_OBJECT
private slots:
    void aFieldIsCheckedAndStoredAsItIsTyped_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("reason");
        QTest::newRow("topic root with #")
            << QByteArray("publishRoot") << QByteArray("topicRoot") << "site/north"
            << "bad/#/root"
            << "Topic root cannot be used: it holds an MQTT "
               "wildcard (+ or #).";
        QTest::newRow("topic root with +")
            << QByteArray("publishRoot") << QByteArray("topicRoot") << "site/south"
            << "a/+/b"
            << "Topic root cannot be used: it holds an MQTT "
               "wildcard (+ or #).";
        QTest::newRow("empty topic root")
            << QByteArray("publishRoot") << QByteArray("topicRoot") << "site/east"
            << ""
            << "Topic root cannot be used: it is empty.";
        QTest::newRow("empty broker")
            << QByteArray("publishHost") << QByteArray("host") << "broker.example"
            << ""
            << "Broker cannot be used: it is empty.";
        QTest::newRow("broker with a space")
            << QByteArray("publishHost") << QByteArray("host") << "10.0.0.7"
            << "my broker"
            << "Broker cannot be used: it holds white space.";
        QTest::newRow("station ID with a slash")
            << QByteArray("publishStationId") << QByteArray("stationId") << "hall-2"
            << "hall/2"
            << "Station ID cannot be used: it holds a slash.";
    }

    void aFieldIsCheckedAndStoredAsItIsTyped()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, key);
        QFETCH(QString, good);
        QFETCH(QString, bad);
        QFETCH(QString, reason);
        auto *edit = field<QLineEdit>(name.constData());
        auto *problems = field<QLabel>("publishProblems");

        enterInto(edit, good);
        QCOMPARE(stored(key.constData()).toString(), good);
        QVERIFY2(problems->isHidden(), qPrintable(problems->text()));
        QCOMPARE(edit->toolTip(), QString());

        // Marked while typed, and not stored when the edit ends.
        typeInto(edit, bad);
        QCOMPARE(edit->text(), bad);
        QCOMPARE(problems->text(), reason);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(problems->text(), reason);
        QVERIFY(!problems->isHidden());
        QCOMPARE(edit->toolTip(), reason);
        // The last usable value stays stored, also once the station closes.
        QCOMPARE(stored(key.constData()).toString(), good);
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QCOMPARE(stored(key.constData()).toString(), good);

        // Start is refused with the reason; nothing is published.
        field<QPushButton>("publishButton")->click();
        QVERIFY(!RTLSDisplayApplication::instance()->publisher()->isStarted());
        QVERIFY2(field<QLabel>("publishState")->text().contains(reason),
                 qPrintable(field<QLabel>("publishState")->text()));
        QCOMPARE(field<QPushButton>("publishButton")->text(), QStringLiteral("Start"));

        // Corrected and left open at exit: stored then, the mark gone.
        typeInto(edit, good + QLatin1String("-2"));
        QVERIFY2(problems->isHidden(), qPrintable(problems->text()));
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QCOMPARE(stored(key.constData()).toString(), good + QLatin1String("-2"));
        QCOMPARE(edit->toolTip(), QString());
    }

    // Fields without a rule are stored as their edits end, without "Start";
    // the password never.
    void otherFieldsAreStoredAsTheyChange()
    {
        enterInto(field<QLineEdit>("publishZone"), QStringLiteral("yard"));
        QCOMPARE(stored("zone").toString(), QStringLiteral("yard"));
        enterInto(field<QLineEdit>("publishUser"), QStringLiteral("operator"));
        QCOMPARE(stored("user").toString(), QStringLiteral("operator"));
        auto *port = field<QSpinBox>("publishPort");
        port->setFocus();
        port->selectAll();
        QTest::keyClicks(port, QStringLiteral("8883"));
        QTest::keyClick(port, Qt::Key_Return);
        QCOMPARE(stored("port").toInt(), 8883);
        field<QCheckBox>("publishReplay")->click();
        QCOMPARE(stored("publishReplay").toBool(), field<QCheckBox>("publishReplay")->isChecked());
        enterInto(field<QLineEdit>("publishPassword"), QStringLiteral("secret"));
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QVERIFY(!QSettings().allKeys().join(QLatin1Char(' ')).contains(QLatin1String("assword")));
    }

    // A value stored by an older version that cannot be used is marked as
    // soon as the fields are shown.
    void aStoredValueThatCannotBeUsedIsMarked()
    {
        QSettings().setValue(QStringLiteral("publish/topicRoot"), QStringLiteral("old/#"));
        QGroupBox group;
        PublishPanel panel(&group, nullptr);
        auto *root = group.findChild<QLineEdit *>(QStringLiteral("publishRoot"));
        QCOMPARE(root->text(), QStringLiteral("old/#"));
        QCOMPARE(root->toolTip(),
                 QStringLiteral("Topic root cannot be used: it holds an MQTT "
                                "wildcard (+ or #)."));
        QVERIFY(!group.findChild<QLabel *>(QStringLiteral("publishProblems"))->isHidden());
    }
};

VELA_STATION_TEST_MAIN(TestPublishPanelFields)
#include "test_publish_panel_fields.moc"
