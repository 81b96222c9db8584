#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include "app/main_window.h"
#include "support/table_cells.h"
#include "support/tag_reports.h"
#include "app/rtls_display_application.h"
#include "app/station_startup.h"
#include "display/graphics_widget.h"
#include "display/replay_bar.h"
#include "modal_answer.h"
#include "settings/panel_message.h"
#include "settings/view_settings_widget.h"

// The texts of the settings panel and the tag table, read in full at the
// default Linux desktop font, in the station started as the program starts
// it (Fusion style, the application style sheet, a maximised window); and
// every control of the panel within reach on the smallest screen the
// station is made for, 1024 x 700.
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
    return RTLSDisplayApplication::instance()->mainWindow()->findChild<ViewSettingsWidget *>(
        QStringLiteral("viewSettings_w"));
}

template<typename T>
T *child(const QString &name)
{
    return panel()->findChild<T *>(name);
}

QMainWindow *window()
{
    return RTLSDisplayApplication::instance()->mainWindow();
}

// The tab widget's page (the scrolling page) that holds `tab`.
QScrollArea *pageOf(QWidget *tab)
{
    auto *tabs = child<QTabWidget>(QStringLiteral("tabWidget"));
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(tab))
            return qobject_cast<QScrollArea *>(tabs->widget(i));
    }
    return nullptr;
}

// Brings the tab to the front, as the user does by its title.
void showTab(QWidget *tab)
{
    auto *tabs = child<QTabWidget>(QStringLiteral("tabWidget"));
    if (QScrollArea *page = pageOf(tab))
        tabs->setCurrentWidget(page);
    QCoreApplication::processEvents();
}

// Gives the window `size` and the settings dock `width` (the panel's own
// width), and waits until the layout has settled on them.
bool placePanel(const QSize &size, int width)
{
    window()->showNormal();
    window()->resize(size);
    auto *dock = window()->findChild<QDockWidget *>(QStringLiteral("viewSettings_dw"));
    if (!QTest::qWaitFor([&] { return window()->size() == size; }))
        return false;
    window()->resizeDocks({dock}, {width}, Qt::Horizontal);
    return QTest::qWaitFor([&] { return panel()->width() == width; });
}

// The three tabs.
QList<QWidget *> tabs()
{
    return {child<QWidget>(QStringLiteral("systemTab")),
            child<QWidget>(QStringLiteral("deviceTab")),
            child<QWidget>(QStringLiteral("floorPlanTab"))};
}

// The widgets of `tab` a user clicks or types into (the line edit inside a
// spin box belongs to its spin box).
QList<QWidget *> controlsOf(QWidget *tab)
{
    QList<QWidget *> controls;
    for (QWidget *w : tab->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(tab))
            continue;
        const bool inner = qobject_cast<QAbstractSpinBox *>(w->parentWidget())
            || qobject_cast<QComboBox *>(w->parentWidget());
        if (!inner
            && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QLineEdit *>(w)))
            controls << w;
    }
    return controls;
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

// Why the cell of the tag table's `column` that reads `shown` is not shown
// whole beside its check box, as its delegate lays it out with the
// application's style; empty when it is.
QString cellCut(const QTableView *table, int column, const QString &shown)
{
    QModelIndex index;
    for (int row = 0; row < tableRows(table) && !index.isValid(); ++row)
        if (cellText(table, row, column) == shown)
            index = cellIndex(table, row, column);
    if (!index.isValid())
        return QStringLiteral("no cell of column %1 reads %2").arg(column).arg(shown);
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.widget = table;
    option.font = table->font();
    option.fontMetrics = QFontMetrics(table->font());
    option.rect = table->visualRect(index);
    const int needed = table->itemDelegate()->sizeHint(option, index).width();
    if (needed <= table->columnWidth(column))
        return QString();
    return QStringLiteral("\"%1\" with its check box needs %2 px, the column is %3 px")
        .arg(shown)
        .arg(needed)
        .arg(table->columnWidth(column));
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
        QVERIFY(QTest::qWaitForWindowExposed(RTLSDisplayApplication::instance()->mainWindow()));
        QTRY_VERIFY(RTLSDisplayApplication::instance()->mainWindow()->windowState()
                    & Qt::WindowMaximized);
        QVERIFY(panel());
        // The hardest place for the texts: the smallest screen the station
        // is made for, with the panel dragged to its narrowest.
        QVERIFY(placePanel(QSize(1024, 700), panel()->minimumSizeHint().width()));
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

        QTest::newRow("filtering caption") << "systemTab"
                                           << "label_z1_2" << QString();
        QTest::newRow("listening port value") << "systemTab"
                                              << "tcp_port"
                                              << "5555";
        QTest::newRow("highest listening port") << "systemTab"
                                                << "tcp_port"
                                                << "65535";
        QTest::newRow("listening port caption") << "systemTab"
                                                << "label_14" << QString();
        QTest::newRow("filter choice") << "systemTab"
                                       << "filtering"
                                       << "Moving Avg. Ex";
        QTest::newRow("filter choice average") << "systemTab"
                                               << "filtering"
                                               << "Moving Average";
        QTest::newRow("solver caption") << "systemTab"
                                        << "solver_lb" << QString();
        QTest::newRow("solver choice sphere") << "systemTab"
                                              << "solver_cb"
                                              << "Sphere (3-4 anchors)";
        QTest::newRow("solver choice least squares") << "systemTab"
                                                     << "solver_cb"
                                                     << "Least squares (all anchors)";
        QTest::newRow("device note") << "deviceTab"
                                     << "label_52" << QString();
        QTest::newRow("model caption") << "deviceTab"
                                       << "label_19" << QString();
        QTest::newRow("maximum anchors caption") << "deviceTab"
                                                 << "label_24" << QString();
        QTest::newRow("channel caption") << "deviceTab"
                                         << "label_27" << QString();
        QTest::newRow("frequency caption") << "deviceTab"
                                           << "label_29" << QString();
        QTest::newRow("role value anchor") << "deviceTab"
                                           << "lE_role"
                                           << "ANCHOR";
        QTest::newRow("role value tag") << "deviceTab"
                                        << "lE_role"
                                        << "TAG";
        QTest::newRow("period value") << "deviceTab"
                                      << "lE_updata_Period"
                                      << "100ms";
        QTest::newRow("longest period value") << "deviceTab"
                                              << "lE_updata_Period"
                                              << "1000ms";
        QTest::newRow("antenna delay caption") << "deviceTab"
                                               << "label_32" << QString();
        QTest::newRow("transmit power caption") << "deviceTab"
                                                << "label_31" << QString();
        QTest::newRow("device address caption") << "deviceTab"
                                                << "label_23" << QString();
        QTest::newRow("antenna delay value") << "deviceTab"
                                             << "lE_ant_dly"
                                             << "65535";
        QTest::newRow("transmit power value") << "deviceTab"
                                              << "lE_tx_power"
                                              << "FFFFFFFF";
        QTest::newRow("address value") << "deviceTab"
                                       << "lE_addr"
                                       << "999";
        QTest::newRow("coordinate value") << "deviceTab"
                                          << "lE_A3Z"
                                          << "-99.99";
        QTest::newRow("disc size value") << "systemTab"
                                         << "tag_size"
                                         << "0.12345";
        QTest::newRow("x offset caption") << "floorPlanTab"
                                          << "label_3" << QString();
        QTest::newRow("y offset caption") << "floorPlanTab"
                                          << "label_4" << QString();
        QTest::newRow("x scale unit") << "floorPlanTab"
                                      << "label_10" << QString();
        QTest::newRow("y scale unit") << "floorPlanTab"
                                      << "label_9" << QString();
    }

    void panelTextsFit()
    {
        QFETCH(QString, tab);
        QFETCH(QString, widget);
        QFETCH(QString, value);

        auto *page = child<QWidget>(tab);
        QVERIFY(page);
        showTab(page);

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
        // clipped by the panel's edge, and clear of its neighbours: the
        // widgets the form lays out on the page and in its groups, apart
        // from the groups that hold the widget.
        const QRect onPage = inkOnPage(w, page);
        const QList<QWidget *> neighbours = page->findChildren<QWidget *>();
        for (QWidget *other : neighbours) {
            const bool laidOutByTheForm
                = other->parentWidget() == page || qobject_cast<QGroupBox *>(other->parentWidget());
            if (other == w || !other->isVisible() || !laidOutByTheForm || other->isAncestorOf(w)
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
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        QVERIFY(scene);
        auto *table = scene->findChild<QTableView *>(QStringLiteral("tagTable"));
        QVERIFY(table);
        const quint64 tagId = 0x1a2b;
        scene->applyTagUpdate(tagReport::position(tagId, 1.0, 2.0, 0.0));
        scene->applyTagUpdate(tagReport::stats(tagId, 1.0, 2.0, 0.0, r95));

        const int r95Column = 5;
        const QString cut = cellCut(table, r95Column, shown);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // The tag table's first cell shows a tag's default label whole next to
    // its check box ("Tag …" once stood for "Tag 101").
    void labelCellShowsTheWholeLabel_data()
    {
        QTest::addColumn<quint64>("tagId");
        QTest::newRow("Tag 101") << quint64(101);
        QTest::newRow("Tag 20480") << quint64(20480);
    }

    void labelCellShowsTheWholeLabel()
    {
        QFETCH(quint64, tagId);
        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        auto *table = scene->findChild<QTableView *>(QStringLiteral("tagTable"));
        QVERIFY(table);
        scene->applyTagUpdate(tagReport::position(tagId, 1.0, 2.0, 0.0));
        const QString cut = cellCut(table, 0, QStringLiteral("Tag %1").arg(tagId));
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // The replay speed list shows every entry whole, also when the replay
    // bar is squeezed: the position slider gives way, not the list ("As
    // fast as possibl" once).
    void replaySpeedsFit_data()
    {
        QTest::addColumn<int>("barWidth");
        QTest::newRow("roomy") << 900;
        QTest::newRow("squeezed") << 360;
    }

    void replaySpeedsFit()
    {
        QFETCH(int, barWidth);
        ReplayBar bar;
        bar.resize(barWidth, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QComboBox *speed = bar.speedBox();
        QCOMPARE(speed->count(), ReplayBar::speeds().size());
        for (int i = 0; i < speed->count(); ++i) {
            speed->setCurrentIndex(i);
            const Fit fit = fitOf(speed, speed->itemText(i));
            QVERIFY2(fit.needed <= fit.available,
                     qPrintable(describe(QStringLiteral("speed"), speed->itemText(i), fit)));
        }
    }

    // A message box of the panel with a short text shows its whole title:
    // the box is wider than the title plus a title bar's icon and buttons.
    void aShortMessageKeepsItsTitle()
    {
        int width = 0;
        ModalAnswer answer([&width](QWidget *modal) {
            width = modal->width();
            modal->close();
        });
        showPanelMessage(panel(), QMessageBox::Information, QStringLiteral("Information"),
                         QStringLiteral("Set Success!"));
        QCOMPARE(answer.answered(), 1);
        const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                              .horizontalAdvance(QStringLiteral("Information"));
        QVERIFY2(width >= title + 120,
                 qPrintable(QStringLiteral("box %1 px, title %2 px").arg(width).arg(title)));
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
        showTab(child<QWidget>(QStringLiteral("systemTab")));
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

    // Every caption of every tab is shown whole: no label, button, check box
    // or radio button narrower than its text needs (its own size hint, at
    // the desktop font and the station's style), and every entry of every
    // drop-down list fits the closed list, with nothing to scroll sideways.
    // At the width the panel opens with on a full HD screen, and at its
    // narrowest on a 1024 x 700 screen.
    void everyCaptionFits_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("narrowest");
        QTest::newRow("first start, 1920 x 1080") << QSize(1920, 1080) << false;
        QTest::newRow("narrowest, 1024 x 700") << QSize(1024, 700) << true;
    }

    void everyCaptionFits()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, narrowest);
        const int width
            = narrowest ? panel()->minimumSizeHint().width() : panel()->sizeHint().width();
        QVERIFY(placePanel(screen, width));
        QStringList cut;
        for (QWidget *tab : tabs()) {
            showTab(tab);
            int looked = 0;
            for (QWidget *w : tab->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(tab))
                    continue;
                if (auto *label = qobject_cast<QLabel *>(w)) {
                    // File names can be longer than any panel, and wrapped
                    // texts take more lines instead.
                    if (label->text().isEmpty() || label->wordWrap()
                        || label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
                        continue;
                    ++looked;
                    const Fit fit = fitOf(label, label->text());
                    if (fit.needed > fit.available)
                        cut << describe(label->objectName(), label->text(), fit);
                } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                    if (button->text().isEmpty())
                        continue;
                    ++looked;
                    Fit fit;
                    fit.needed = button->sizeHint().width();
                    fit.available = button->width();
                    if (fit.needed > fit.available)
                        cut << describe(button->objectName(), button->text(), fit);
                } else if (auto *box = qobject_cast<QComboBox *>(w)) {
                    for (int i = 0; i < box->count(); ++i) {
                        ++looked;
                        const Fit fit = fitOf(box, box->itemText(i));
                        if (fit.needed > fit.available)
                            cut << describe(box->objectName(), box->itemText(i), fit);
                    }
                }
            }
            // The walk reaches the tab's captions, and they are all in view
            // across: the page does not scroll sideways.
            QVERIFY2(looked >= 10, qPrintable(tab->objectName()));
            QVERIFY2(pageOf(tab)->horizontalScrollBar()->maximum() == 0,
                     qPrintable(tab->objectName()));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // On a 1024 x 700 screen the System tab is taller than the panel: it
    // scrolls, from the connection at the top to the Publish group at the
    // bottom, and never sideways.
    void systemTabScrollsAt1024x700()
    {
        QVERIFY(placePanel(QSize(1024, 700), panel()->sizeHint().width()));
        QWidget *system = child<QWidget>(QStringLiteral("systemTab"));
        QScrollArea *page = pageOf(system);
        QVERIFY(page);
        showTab(system);
        QCOMPARE(page->horizontalScrollBar()->maximum(), 0);
        QVERIFY(page->verticalScrollBar()->maximum() > 0);

        auto inView = [page](QWidget *w) {
            return page->viewport()->rect().contains(
                QRect(w->mapTo(page->viewport(), QPoint(0, 0)), w->size()));
        };
        auto *publish = child<QWidget>(QStringLiteral("publishButton"));
        QVERIFY(publish);
        page->verticalScrollBar()->setValue(0);
        QVERIFY(inView(child<QWidget>(QStringLiteral("comPort"))));
        QVERIFY(!inView(publish));
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        QVERIFY(inView(publish));
        QVERIFY(!inView(child<QWidget>(QStringLiteral("comPort"))));
    }

    // The wheel turned over a drop-down list on its way down the page
    // scrolls the page and leaves the list's choice alone; once the user has
    // clicked into the list, the wheel changes it as usual.
    void wheelOverAListScrollsThePage()
    {
        QVERIFY(placePanel(QSize(1024, 700), panel()->sizeHint().width()));
        QWidget *system = child<QWidget>(QStringLiteral("systemTab"));
        QScrollArea *page = pageOf(system);
        showTab(system);
        auto *solver = child<QComboBox>(QStringLiteral("solver_cb"));
        QVERIFY(solver && solver->count() > 1);
        page->verticalScrollBar()->setValue(0);
        page->ensureWidgetVisible(solver, 0, 0);
        QCoreApplication::processEvents();
        const int choice = solver->currentIndex();
        const int scrolled = page->verticalScrollBar()->value();
        QVERIFY(scrolled < page->verticalScrollBar()->maximum());
        auto turnDown = [solver] {
            const QPoint centre = solver->rect().center();
            QWheelEvent wheel(centre, solver->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(solver, &wheel);
        };

        turnDown();
        QCOMPARE(solver->currentIndex(), choice);
        QVERIFY(page->verticalScrollBar()->value() > scrolled);

        QApplication::setActiveWindow(window());
        solver->setFocus();
        QTRY_VERIFY(solver->hasFocus());
        turnDown();
        QVERIFY(solver->currentIndex() != choice);
        solver->setCurrentIndex(choice);
    }

    // Each control of each tab, brought into view as the panel scrolls to
    // it, lies wholly inside the visible part of the page and is what a
    // click at its centre reaches, on a 1024 x 700 screen.
    void everyControlIsReachableAt1024x700_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::newRow("System") << "systemTab";
        QTest::newRow("Device") << "deviceTab";
        QTest::newRow("Floor Plan") << "floorPlanTab";
    }

    void everyControlIsReachableAt1024x700()
    {
        QFETCH(QString, tab);
        QVERIFY(placePanel(QSize(1024, 700), panel()->sizeHint().width()));
        QWidget *shown = child<QWidget>(tab);
        QScrollArea *page = pageOf(shown);
        QVERIFY(page);
        showTab(shown);
        page->verticalScrollBar()->setValue(0);
        const QList<QWidget *> controls = controlsOf(shown);
        QVERIFY(controls.size() >= 10);
        for (QWidget *control : controls) {
            page->ensureWidgetVisible(control);
            QCoreApplication::processEvents();
            const QRect inViewport(control->mapTo(page->viewport(), QPoint(0, 0)), control->size());
            QVERIFY2(page->viewport()->rect().contains(inViewport),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is not inside the %6x%7 view")
                                    .arg(control->objectName())
                                    .arg(inViewport.x())
                                    .arg(inViewport.y())
                                    .arg(inViewport.width())
                                    .arg(inViewport.height())
                                    .arg(page->viewport()->width())
                                    .arg(page->viewport()->height())));
            QWidget *hit = window()->childAt(control->mapTo(window(), control->rect().center()));
            QVERIFY2(hit == control || control->isAncestorOf(hit),
                     qPrintable(QStringLiteral("a click on %1 reaches %2")
                                    .arg(control->objectName(),
                                         hit ? hit->objectName() : QStringLiteral("nothing"))));
        }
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
