// The replay bar's speed list shows every entry whole, also when the bar is
// squeezed: the position slider gives way, not the list ("As fast as
// possibl" once).
#include <QApplication>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QtTest>

#include "display/replay_bar.h"

namespace {
// Width a closed combo box has for its current entry: its edit field as the
// style lays it out, less the label's one-pixel inset.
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
} // namespace

class TestReplayBarTexts : public QObject
{
    Q_OBJECT
private slots:
    void everySpeedFits_data()
    {
        QTest::addColumn<int>("barWidth");
        QTest::newRow("roomy") << 900;
        QTest::newRow("squeezed") << 360;
    }

    void everySpeedFits()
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
            const QString text = speed->itemText(i);
            const int needed = speed->fontMetrics().horizontalAdvance(text);
            QVERIFY2(needed <= comboTextWidth(speed),
                     qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3 px")
                                    .arg(text)
                                    .arg(needed)
                                    .arg(comboTextWidth(speed))));
        }
    }
};

QTEST_MAIN(TestReplayBarTexts)
#include "test_replay_bar_texts.moc"
