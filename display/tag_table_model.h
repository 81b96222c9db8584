#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QHash>
#include <QString>
#include <QVector>

// The tag table's cells: one row per tag, found by the tag's id through a
// hash, in the order the tags first reported. The scene writes the values
// (position, ranges, R95, accuracy, whether the tag has gone quiet); a
// write that changes a cell reports that cell alone (dataChanged), so a
// view repaints only what changed. The user's edits (the label) and ticks
// (label, ranging circles, R95 circle, accuracy circle) come back as
// signals naming the tag.
class TagTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        LabelColumn = 0,
        XColumn = 1,
        YColumn = 2,
        ZColumn = 3,
        RangeCircleColumn = 4,
        R95Column = 5,
        FirstRangeColumn = 6, // anchors 0 to 7: columns 6 to 13
        RxPowerColumn = 14,
        IdColumn = 15, // the id as the scene writes it ("0x1a3"), hidden
        AccuracyColumn = 16,
        ColumnCount = 17
    };
    static constexpr int kRangeColumns = 8;

    explicit TagTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The row of a tag, or -1 when it has none.
    int rowOf(quint64 tagId) const { return m_rowOf.value(tagId, -1); }
    // The tag of a row; false when the row does not exist.
    bool tagAt(int row, quint64 *tagId) const;

    // Appends the tag's row with its label and the ticks of its label and
    // R95 boxes; returns the row (the existing one when the tag has a row).
    int addTag(quint64 tagId, const QString &label, bool labelTicked, bool r95Ticked);
    // Takes a tag's row out; the rows below move up and stay found by id.
    void removeTag(quint64 tagId);
    void clear();

    void setPosition(quint64 tagId, double x, double y, double z);
    void setR95(quint64 tagId, double r95);
    // A range in metres to the anchor in `slot` (0 to 7) with the report's
    // received power (800 or more: none); a negative range shows " - " and
    // leaves the power as it is.
    void setRange(quint64 tagId, int slot, double range, double power);
    void setAccuracy(quint64 tagId, double accuracy);
    // A quiet tag's row is drawn in `colour` with `toolTip` on every cell;
    // a live one in the view's own colours, without a tooltip.
    void setQuiet(quint64 tagId, bool quiet, const QColor &colour, const QString &toolTip);

    QString text(int row, int column) const;
    bool isTicked(int row, int column) const;

signals:
    // The user typed a new label for the tag.
    void labelEdited(quint64 tagId, const QString &label);
    // The user ticked or cleared one of the tag's boxes (LabelColumn,
    // RangeCircleColumn, R95Column or AccuracyColumn).
    void boxToggled(quint64 tagId, int column, bool ticked);

private:
    struct Row
    {
        quint64 tagId = 0;
        QString text[ColumnCount];
        bool ticked[ColumnCount] = {};
        bool quiet = false;
        QBrush quietBrush;
        QString toolTip;
    };
    static bool isCheckColumn(int column);
    // Writes a cell's text and reports the change when there is one.
    void setText(int row, int column, const QString &text);

    QVector<Row> m_rows;
    QHash<quint64, int> m_rowOf;
};
