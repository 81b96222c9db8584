#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "app/station_startup.h"
#include "display/graphics_widget.h"
#include "settings/view_settings_widget.h"

// The texts of the settings panel and the tag table, read in full at the
// default Linux desktop font, in the station started as the program starts
// it (Fusion style, the application style sheet, a maximised window).
namespace {
// The font the toolkit gives a Linux desktop without its own font settings
// (the generic Unix theme): the offscreen platform used by the tests would
// otherwise fall back to a larger 12 point font.
QFont desktopFont()
{
    return QFont(QStringLiteral("Sans Serif"), 9);
}

ViewSettingsWidget *panel()
{
    return RTLSDisplayApplication::mainWindow()->findChild<ViewSettingsWidget *>(
        QStringLiteral("viewSettings_w"));
}

template<typename T>
T *child(const QString &name)
{
    return panel()->findChild<T *>(name);
}

// Width, in pixels, that a line edit has for its text: its contents
// rectangle after frame, border and padding (as the style computes it), less
// the edit's own fixed margin on each side.
int lineEditTextWidth(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
        ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
        : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents
        = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    const int editHorizontalMargin = 2; // QLineEdit's fixed inner margin
    return contents.width() - margins.left() - margins.right() - 2 * editHorizontalMargin;
}

// Width, in pixels, that a closed combo box has for its current entry: its
// edit field as the style lays it out, less the label's one-pixel inset.
int comboTextWidth(const QComboBox *box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.currentText = box->currentText();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    return field.width() - 2;
}

// The text width a widget needs and the width it has.
struct Fit
{
    int needed = 0;
    int available = 0;
};

Fit fitOf(QWidget *widget, const QString &text)
{
    const QFontMetrics metrics = widget->fontMetrics();
    Fit fit;
    fit.needed = metrics.horizontalAdvance(text);
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        fit.available = lineEditTextWidth(edit);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        fit.available = label->contentsRect().width() - 2 * label->margin();
    else if (auto *box = qobject_cast<QComboBox *>(widget))
        fit.available = comboTextWidth(box);
    return fit;
}

// Where a widget shows on its page: for a label, the box its text takes
// (its own width, one line high, placed by the label's alignment); for any
// other widget, the whole widget.
QRect inkOnPage(QWidget *widget, QWidget *page)
{
    QRect rect(widget->mapTo(page, QPoint(0, 0)), widget->size());
    auto *label = qobject_cast<QLabel *>(widget);
    if (!label || label->text().isEmpty())
        return rect;
    const QFontMetrics metrics = label->fontMetrics();
    const int width = metrics.horizontalAdvance(label->text());
    const int height = metrics.height();
    const Qt::Alignment align
        = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    int left = rect.left();
    if (align & Qt::AlignRight)
        left = rect.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
        left = rect.left() + (rect.width() - width) / 2;
    int top = rect.top() + (rect.height() - height) / 2;
    if (align & Qt::AlignTop)
        top = rect.top();
    else if (align & Qt::AlignBottom)
        top = rect.bottom() + 1 - height;
    return QRect(left, top, width, height);
}

QString describe(const QString &name, const QString &text, const Fit &fit)
{
    return QStringLiteral("%1 \"%2\" needs %3 px, has %4 px")
        .arg(name, text)
        .arg(fit.needed)
        .arg(fit.available);
}

// WCAG relative luminance and contrast ratio of two colours.
double luminance(const QColor &colour)
{
    auto channel
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

class TestPanelTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QTest::qWaitForWindowExposed(RTLSDisplayApplication::mainWindow()));
        QTRY_VERIFY(RTLSDisplayApplication::mainWindow()->windowState() & Qt::WindowMaximized);
        QVERIFY(panel());
        // The offscreen screen is small, so the maximised window squeezes the
        // panel to its minimum width and cuts its pages short; give the
        // window the size of a full HD screen, and the panel the width it
        // takes there, where nothing squeezes it below its preferred width.
        RTLSDisplayApplication::mainWindow()->showNormal();
        RTLSDisplayApplication::mainWindow()->resize(1920, 1080);
        QTRY_VERIFY(panel()->height() > panel()->sizeHint().height());
        auto *dock = RTLSDisplayApplication::mainWindow()->findChild<QDockWidget *>(
            QStringLiteral("viewSettings_dw"));
        QVERIFY(dock);
        RTLSDisplayApplication::mainWindow()->resizeDocks({dock}, {panel()->sizeHint().width()},
                                                          Qt::Horizontal);
        QTRY_COMPARE(panel()->width(), panel()->sizeHint().width());
        // The station's own style sheet is in force, as in the program.
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QComboBox")));
    }

    // Every named caption and value of the panel fits its widget. Values are
    // the widest ones the device or the user gives these fields.
    void panelTextsFit_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("value"); // empty: the widget's own text

        QTest::newRow("filtering caption") << "config_tab"
                                           << "label_z1_2" << QString();
        QTest::newRow("listening port value") << "config_tab"
                                              << "tcp_port"
                                              << "5555";
        QTest::newRow("highest listening port") << "config_tab"
                                                << "tcp_port"
                                                << "65535";
        QTest::newRow("listening port caption") << "config_tab"
                                                << "label_14" << QString();
        QTest::newRow("filter choice") << "config_tab"
                                       << "filtering"
                                       << "Moving Avg. Ex";
        QTest::newRow("filter choice average") << "config_tab"
                                               << "filtering"
                                               << "Moving Average";
        QTest::newRow("solver caption") << "config_tab"
                                        << "solver_lb" << QString();
        QTest::newRow("solver choice sphere") << "config_tab"
                                              << "solver_cb"
                                              << "Sphere (3-4 anchors)";
        QTest::newRow("solver choice least squares") << "config_tab"
                                                     << "solver_cb"
                                                     << "Least squares (all anchors)";
        QTest::newRow("device note") << "tab"
                                     << "label_52" << QString();
        QTest::newRow("model caption") << "tab"
                                       << "label_19" << QString();
        QTest::newRow("maximum anchors caption") << "tab"
                                                 << "label_24" << QString();
        QTest::newRow("channel caption") << "tab"
                                         << "label_27" << QString();
        QTest::newRow("frequency caption") << "tab"
                                           << "label_29" << QString();
        QTest::newRow("role value anchor") << "tab"
                                           << "lE_role"
                                           << "ANCHOR";
        QTest::newRow("role value tag") << "tab"
                                        << "lE_role"
                                        << "TAG";
        QTest::newRow("period value") << "tab"
                                      << "lE_updata_Period"
                                      << "100ms";
        QTest::newRow("longest period value") << "tab"
                                              << "lE_updata_Period"
                                              << "1000ms";
        QTest::newRow("antenna delay caption") << "tab"
                                               << "label_32" << QString();
        QTest::newRow("transmit power caption") << "tab"
                                                << "label_31" << QString();
        QTest::newRow("device address caption") << "tab"
                                                << "label_23" << QString();
        QTest::newRow("x offset caption") << "floorplan_tab"
                                          << "label_3" << QString();
        QTest::newRow("y offset caption") << "floorplan_tab"
                                          << "label_4" << QString();
        QTest::newRow("x scale unit") << "floorplan_tab"
                                      << "label_10" << QString();
        QTest::newRow("y scale unit") << "floorplan_tab"
                                      << "label_9" << QString();
    }

    void panelTextsFit()
    {
        QFETCH(QString, tab);
        QFETCH(QString, widget);
        QFETCH(QString, value);

        auto *tabs = child<QTabWidget>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        auto *page = child<QWidget>(tab);
        QVERIFY(page);
        tabs->setCurrentWidget(page);

        auto *w = child<QWidget>(widget);
        QVERIFY2(w, qPrintable(widget));
        QVERIFY(w->isVisible());
        QString text = value;
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (!value.isEmpty()) {
                edit->setText(value);
                QCOMPARE(edit->text(), value); // neither refused nor cut by a length limit
            }
            text = edit->text();
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            text = label->text();
        } else if (auto *box = qobject_cast<QComboBox *>(w)) {
            QVERIFY2(box->findText(value) >= 0, qPrintable(value));
            text = value;
        }
        QVERIFY(!text.isEmpty());

        const Fit fit = fitOf(w, text);
        QVERIFY2(fit.needed <= fit.available, qPrintable(describe(widget, text, fit)));
        // The widget (for a label: its text) is wholly inside its page, not
        // clipped by the panel's edge, and clear of its neighbours.
        const QRect onPage = inkOnPage(w, page);
        const QList<QWidget *> neighbours
            = page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *other : neighbours) {
            if (other == w || !other->isVisible()
                || other->metaObject() == &QFrame::staticMetaObject)
                continue; // separator lines aside
            QVERIFY2(
                !inkOnPage(other, page).intersects(onPage),
                qPrintable(QStringLiteral("%1 runs into %2").arg(widget, other->objectName())));
        }
        QVERIFY2(page->rect().contains(onPage),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 leaves its page of %6x%7")
                                .arg(widget)
                                .arg(onPage.x())
                                .arg(onPage.y())
                                .arg(onPage.width())
                                .arg(onPage.height())
                                .arg(page->width())
                                .arg(page->height())));
    }

    // The units of the floor-plan scale.
    void scaleUnitsReadPixelsPerMetre_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::newRow("x scale") << "label_10";
        QTest::newRow("y scale") << "label_9";
    }

    void scaleUnitsReadPixelsPerMetre()
    {
        QFETCH(QString, widget);
        auto *label = child<QLabel>(widget);
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("pixels/m"));
    }

    // Each tab label is shown whole and without scrolling, whichever tab is
    // current (a selected tab further right must not push the first out).
    void tabLabelsFit_data()
    {
        QTest::addColumn<int>("current");
        QTest::newRow("System current") << 0;
        QTest::newRow("Device current") << 1;
        QTest::newRow("Floor Plan current") << 2;
    }

    void tabLabelsFit()
    {
        QFETCH(int, current);
        auto *tabs = child<QTabWidget>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        QTabBar *bar = tabs->tabBar();
        QCOMPARE(bar->count(), 3);
        tabs->setCurrentIndex(current);
        QCoreApplication::processEvents();
        for (int i = 0; i < bar->count(); ++i) {
            const QRect rect = bar->tabRect(i);
            const QString text = bar->tabText(i);
            QVERIFY2(bar->rect().contains(rect),
                     qPrintable(QStringLiteral("tab \"%1\" at %2..%3 outside the bar 0..%4")
                                    .arg(text)
                                    .arg(rect.left())
                                    .arg(rect.right())
                                    .arg(bar->width())));
            QVERIFY2(
                rect.width() >= bar->fontMetrics().horizontalAdvance(text) + 8,
                qPrintable(QStringLiteral("tab \"%1\" is %2 px wide").arg(text).arg(rect.width())));
        }
        // Nothing to scroll: the whole row of tabs fits the bar.
        const QList<QToolButton *> scrollers = bar->findChildren<QToolButton *>();
        for (const QToolButton *button : scrollers)
            QVERIFY2(!button->isVisible(), "the tab bar shows scroll buttons");
    }

    // The tag table's R95 cell shows a realistic value in full next to its
    // check box, as its delegate lays it out with the application's style.
    void r95CellShowsItsValue_data()
    {
        QTest::addColumn<double>("r95");
        QTest::addColumn<QString>("shown");
        QTest::newRow("147.23 cm") << 1.4723 << "147.23";
        QTest::newRow("9.05 cm") << 0.0905 << "9.05";
        QTest::newRow("1234.56 cm") << 12.3456 << "1234.56";
    }

    void r95CellShowsItsValue()
    {
        QFETCH(double, r95);
        QFETCH(QString, shown);
        GraphicsWidget *scene = RTLSDisplayApplication::graphicsWidget();
        QVERIFY(scene);
        auto *table = scene->findChild<QTableWidget *>(QStringLiteral("tagTable"));
        QVERIFY(table);
        const quint64 tagId = 0x1a2b;
        scene->tagPos(tagId, 1.0, 2.0, 0.0);
        scene->tagStats(tagId, 1.0, 2.0, 0.0, r95);

        const int r95Column = 5;
        QTableWidgetItem *cell = nullptr;
        for (int row = 0; row < table->rowCount() && !cell; ++row)
            if (table->item(row, r95Column) && table->item(row, r95Column)->text() == shown)
                cell = table->item(row, r95Column);
        QVERIFY2(cell, qPrintable(QStringLiteral("no R95 cell reads %1").arg(shown)));

        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.widget = table;
        option.font = table->font();
        option.fontMetrics = QFontMetrics(table->font());
        option.rect = table->visualItemRect(cell);
        const QModelIndex index = table->model()->index(cell->row(), r95Column);
        const int needed = table->itemDelegate()->sizeHint(option, index).width();
        QVERIFY2(needed <= table->columnWidth(r95Column),
                 qPrintable(QStringLiteral(
                                "R95 \"%1\" with its check box needs %2 px, the column is %3 px")
                                .arg(shown)
                                .arg(needed)
                                .arg(table->columnWidth(r95Column))));
    }

    // The highlighted entry of each drop-down list is painted in colours that
    // read clearly against each other, through the application style sheet.
    void dropDownHighlightReads_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::newRow("filtering options") << "filtering";
        QTest::newRow("COM") << "comPort";
        QTest::newRow("local IP") << "ip_address";
    }

    void dropDownHighlightReads()
    {
        QFETCH(QString, combo);
        auto *tabs = child<QTabWidget>(QStringLiteral("tabWidget"));
        tabs->setCurrentIndex(0);
        auto *box = child<QComboBox>(combo);
        QVERIFY(box);
        // Entries of its own, so that every list has some whatever the machine.
        box->blockSignals(true);
        const bool wasEnabled = box->isEnabled();
        box->setEnabled(true);
        box->addItem(QStringLiteral("WWWW entry one"));
        box->addItem(QStringLiteral("WWWW entry two"));
        const int highlighted = box->count() - 1;

        box->showPopup();
        QAbstractItemView *view = box->view();
        QTRY_VERIFY(view->isVisible());
        const QModelIndex index = view->model()->index(highlighted, box->modelColumn());
        view->setCurrentIndex(index);
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();

        const QRect row = view->visualRect(index).intersected(view->viewport()->rect());
        QVERIFY(!row.isEmpty());
        const QImage picture = view->viewport()->grab(row).toImage();
        box->hidePopup();
        box->removeItem(highlighted);
        box->removeItem(highlighted - 1);
        box->setEnabled(wasEnabled);
        box->blockSignals(false);

        // The row's background is its most common colour; its text is made of
        // the pixels that stand out from it. Both must contrast clearly.
        QHash<QRgb, int> counts;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ++counts[picture.pixel(x, y) | 0xff000000u];
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        double best = 1.0;
        int textPixels = 0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            const double c = contrast(QColor(it.key()), QColor(background));
            if (c >= 4.5)
                textPixels += it.value();
            best = std::max(best, c);
        }
        QVERIFY2(textPixels >= 20,
                 qPrintable(
                     QStringLiteral(
                         "highlighted entry: %1 text pixels contrast 4.5:1 with the background %2 "
                         "(best contrast %3)")
                         .arg(textPixels)
                         .arg(QColor(background).name())
                         .arg(best)));
        // The highlight itself is marked: its background is not the plain list background.
        QVERIFY2(QColor(background) != QColor(Qt::white),
                 "the highlighted entry looks like every other entry");
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir stationFolder;
    if (!stationFolder.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", stationFolder.filePath("config").toLocal8Bit());
    QDir::setCurrent(stationFolder.path());
    QDir().mkpath("Logs");
    prepareStationToolkit();
    QApplication::setFont(desktopFont()); // before the widgets are built, as a desktop's font is
    int result = 0;
    {
        RTLSDisplayApplication app(argc, argv);
        startStation(app);
        TestPanelTexts test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "test_panel_texts.moc"
