/*
 * Checks that widgets attached to ViewSettings properties by name show the settings' values,
 * follow later changes and write their own values back. The tests use small helpers that build a
 * widget of a given kind and name the Qt property holding what it shows, so one data-driven test
 * can serve spin boxes and check boxes alike. Values go from the settings through the mapper's
 * property model into the widget, and return when the mapper submits. Other tests cover who owns
 * that model and what happens to names or models that cannot be mapped. Settings, panel and mapper
 * are built afresh inside each test.
 */
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

#include "support/debug_output.h"
#include "settings/qproperty_data_widget_mapper.h"
#include "config/qproperty_model.h"
#include "config/view_settings.h"

namespace {
enum WidgetKind { DoubleSpin, IntSpin, Check };

// The parent owns the returned widget, so the tests never delete it themselves.
QWidget *makeWidget(WidgetKind kind, QWidget *parent)
{
    switch (kind) {
    case DoubleSpin: {
        auto *box = new QDoubleSpinBox(parent);
        // A spin box clamps what it is given, and the default upper limit is 99.99. The wider
        // range keeps clamping from being mistaken for a mapping error.
        box->setRange(-1000, 1000);
        return box;
    }
    case IntSpin: {
        auto *box = new QSpinBox(parent);
        // The default range of 0 to 99 would turn the offsets -120 and 300 of the test rows into 0
        // and 99.
        box->setRange(-65536, 65535);
        return box;
    }
    case Check:
        return new QCheckBox(parent);
    }
    // Reached only by a value that is none of the enumerators.
    return nullptr;
}

// Lets the test read and write the shown value directly on the widget, independent of the mapper
// under test.
QByteArray shownProperty(WidgetKind kind)
{
    return kind == Check ? QByteArray("checked") : QByteArray("value");
}
} // namespace

// Has to stand outside the unnamed namespace, since it specialises a Qt template. Without it the
// enum could not be a QTest data column.
Q_DECLARE_METATYPE(WidgetKind)

// Widgets bound to view settings properties by name, in both directions.
class TestPropertyMapper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { enableStationDebugOutput(); }

    void bindsBothWays_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<WidgetKind>("kind");
        QTest::addColumn<QByteArray>("widgetProperty"); // empty: user property
        QTest::addColumn<QVariant>("fromSettings");
        QTest::addColumn<QVariant>("fromWidget");
        // False where the widget is expected to keep its old value until the mapper fills it
        // again.
        QTest::addColumn<bool>("followsSetter");
        QTest::newRow("grid width")
            << "gridWidth" << DoubleSpin << QByteArray() << QVariant(1.5) << QVariant(2.25) << true;
        QTest::newRow("x scale") << "floorplanXScale" << DoubleSpin << QByteArray()
                                 << QVariant(40.0) << QVariant(12.5) << true;
        // The property is a double but the box holds an int, so this row also covers conversion in
        // both directions: -120.0 is shown as -120.
        QTest::newRow("y offset in a spin box") << "floorplanYOffset" << IntSpin << QByteArray()
                                                << QVariant(-120.0) << QVariant(300) << true;
        QTest::newRow("flip x") << "floorplanFlipX" << Check << QByteArray("checked")
                                << QVariant(true) << QVariant(false) << true;
        // No notify signal is ever emitted for showGrid: the box reads it
        // only when the mapper fills it.
        QTest::newRow("show grid") << "showGrid" << Check << QByteArray("checked")
                                   << QVariant(false) << QVariant(true) << false;
    }
    void bindsBothWays()
    {
        QFETCH(QString, property);
        QFETCH(WidgetKind, kind);
        QFETCH(QByteArray, widgetProperty);
        QFETCH(QVariant, fromSettings);
        QFETCH(QVariant, fromWidget);
        QFETCH(bool, followsSetter);

        ViewSettings settings;
        QWidget panel;
        // Declared after the panel and therefore destroyed before it. In the reverse order the
        // panel would delete a child that lives on the stack.
        QPropertyDataWidgetMapper mapper(&settings, &panel);
        QWidget *widget = makeWidget(kind, &panel);
        if (widgetProperty.isEmpty())
            mapper.addMapping(widget, property);
        else
            mapper.addMapping(widget, property, widgetProperty);

        // Filled from the settings when the mapper moves to its row.
        settings.setProperty(qPrintable(property), fromSettings);
        mapper.toFirst();
        // Comparing as doubles lets one line serve the three kinds: a checked box counts as 1, an
        // integer 300 as 300.0.
        QCOMPARE(widget->property(shownProperty(kind)).toDouble(), fromSettings.toDouble());

        // A later change through the setter reaches the widget by itself
        // when the property announces it.
        const QVariant before = widget->property(shownProperty(kind));
        // Despite its name, fromWidget is here the second value written to the settings. It
        // differs from fromSettings in each row, for example 2.25 after 1.5, so a widget that
        // follows must visibly change.
        settings.setProperty(qPrintable(property), fromWidget);
        if (followsSetter)
            QVERIFY(widget->property(shownProperty(kind)) != before);
        else
            QCOMPARE(widget->property(shownProperty(kind)), before);

        // The widget's value goes back on submit.
        widget->setProperty(shownProperty(kind), fromSettings);
        // The settings still hold fromWidget at this point, so the comparison below passes only if
        // submit() really wrote: grid width has to go from 2.25 back to 1.5.
        QVERIFY(mapper.submit());
        QCOMPARE(settings.property(qPrintable(property)).toDouble(), fromSettings.toDouble());
    }

    void modelBelongsToTheParent()
    {
        ViewSettings settings;
        QWidget panel;
        auto *mapper = new QPropertyDataWidgetMapper(&settings, &panel);
        auto *model = qobject_cast<QPropertyModel *>(mapper->model());
        QVERIFY(model);
        // The call is qualified because the model's own parent(index) hides QObject::parent().
        QCOMPARE(model->QObject::parent(), &panel);
        delete mapper;
        // The model pointer is not used after the delete; counting the panel's children shows that
        // the model outlived its mapper.
        QCOMPARE(panel.findChildren<QPropertyModel *>().size(), 1);
    }

    void unknownNameLeavesOthersMapped()
    {
        ViewSettings settings;
        QWidget panel;
        QPropertyDataWidgetMapper mapper(&settings, &panel);
        auto *width = new QDoubleSpinBox(&panel);
        auto *stray = new QDoubleSpinBox(&panel);
        mapper.addMapping(width, "gridWidth");
        // Has to be announced before the call that logs it. The test also fails if the message
        // does not come, so the wording is part of what is checked.
        QTest::ignoreMessage(QtDebugMsg, "No property \"gridDepth\" found!");
        mapper.addMapping(stray, "gridDepth");
        QCOMPARE(mapper.mappedSection(stray), -1);
        // Section 1 and not 0, because objectName takes the first column of the model.
        QCOMPARE(mapper.mappedSection(width), 1);
        // A marker value: if the unknown name had been mapped to some column after all, toFirst()
        // would overwrite the 9.0.
        stray->setValue(9.0);
        settings.setGridWidth(3.0);
        mapper.toFirst();
        QCOMPARE(width->value(), 3.0);
        QCOMPARE(stray->value(), 9.0);
    }

    void mapperOverAnotherModelMapsNothing()
    {
        QWidget panel;
        ViewSettings settings;
        QPropertyDataWidgetMapper mapper(&settings, &panel);
        // Three columns, so section 1, where gridWidth sits in the property model, exists here
        // too. The refusal therefore cannot come from a missing column.
        QStandardItemModel other(1, 3);
        mapper.setModel(&other);
        auto *box = new QDoubleSpinBox(&panel);
        mapper.addMapping(box, "gridWidth");
        QCOMPARE(mapper.mappedSection(box), -1);
    }
};

QTEST_MAIN(TestPropertyMapper)
#include "test_property_mapper.moc"
