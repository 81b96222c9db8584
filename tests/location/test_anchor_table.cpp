// The anchor table on its own: what a replacement announces, and what the
// station's edits change.
#include <QtTest>

#include <QSignalSpy>

#include "location/anchor_table.h"

namespace {

AnchorFileEntry entry(int id, double x, double y, double z)
{
    AnchorFileEntry e;
    e.id = id;
    e.x = x;
    e.y = y;
    e.z = z;
    return e;
}

} // namespace

class TestAnchorTable : public QObject
{
    Q_OBJECT

private slots:
    // Each slot is announced once, by its final state (a slot named twice
    // by its later entry), the named ones first in entry order, then the
    // slots that keep their default place; the replacement comes last.
    void applyAnnouncesEverySlotOnceThenTheReplacement()
    {
        AnchorTable table;
        QVector<QVariantList> events;
        QObject context;
        connect(&table, &AnchorTable::anchorChanged, &context,
                [&events](quint64 id, double x, double y, double z, bool configured) {
                    events << QVariantList{id, x, y, z, configured};
                });
        connect(&table, &AnchorTable::anchorsReplaced, &context,
                [&events] { events << QVariantList{QStringLiteral("replaced")}; });

        table.apply({entry(5, 1, 2, 3), entry(1, 4, 5, 6), entry(5, 7, 8, 9)});

        QCOMPARE(events.size(), kAnchorSlots + 1);
        QCOMPARE(events.at(0), (QVariantList{quint64(1), 4.0, 5.0, 6.0, true}));
        QCOMPARE(events.at(1), (QVariantList{quint64(5), 7.0, 8.0, 9.0, true}));
        QCOMPARE(events.at(2), (QVariantList{quint64(0), 0.0, 0.0, 3.0, false}));
        QCOMPARE(events.at(7), (QVariantList{quint64(7), 15.0, 5.0, 3.0, false}));
        QCOMPARE(events.last(), (QVariantList{QStringLiteral("replaced")}));
        QCOMPARE(table.anchor(5).x, 7.0);
        QCOMPARE(&table.anchorSlots()[5], &table.anchor(5));
    }

    // Edits change one slot and say nothing; an unknown slot or axis
    // changes nothing.
    void editsChangeOnlyWhatTheyName()
    {
        AnchorTable table;
        table.apply({});
        QSignalSpy changed(&table, &AnchorTable::anchorChanged);
        QVERIFY(table.setCoordinate(2, 3, 1.5));
        QVERIFY(!table.setCoordinate(8, 1, 9.0));
        QVERIFY(!table.setCoordinate(-1, 1, 9.0));
        QVERIFY(table.setCoordinate(3, 4, 9.0));
        table.setTagCorrection(4, 13, 25); // tag slot 13 & 7 = 5
        table.setTagCorrection(8, 0, 99);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(table.anchor(2).z, 1.5);
        QCOMPARE(table.anchor(3).x, 5.0);
        QCOMPARE(table.anchor(3).y, 5.0);
        QCOMPARE(table.anchor(3).z, 3.0);
        QCOMPARE(table.correction(4, 5), 25);
        QCOMPARE(table.correction(4, 13), 0);
    }
};

QTEST_GUILESS_MAIN(TestAnchorTable)
#include "test_anchor_table.moc"
