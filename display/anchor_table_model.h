#pragma once

#include <QAbstractTableModel>
#include <QString>

// The anchor table's cells: one row per anchor slot 0 to 7 (the row is the
// anchor's id), empty until the anchor is first announced. Column 0 holds
// the id and the box that shows the anchor, columns 1 to 3 its coordinates
// and 4 to 11 its corrections for tags 0 to 7, all of these the user may
// edit. The scene writes cells (no signal but dataChanged); the user's
// edits and ticks come back as signals naming the anchor.
class AnchorTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kRows = 8;
    enum Column {
        IdColumn = 0,
        XColumn = 1,
        YColumn = 2,
        ZColumn = 3,
        FirstCorrectionColumn = 4,
        LastCorrectionColumn = 11,
        ColumnCount = 12
    };

    explicit AnchorTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Fills the anchor's row: coordinates with two decimals (none: empty),
    // its corrections (null: zeros) and whether its box is ticked.
    void setAnchor(int anchor, double x, double y, double z, const qint32 *corrections, bool shown);
    bool hasAnchor(int anchor) const;
    QString text(int anchor, int column) const;
    // Writes one cell of an announced anchor; a change is reported as
    // dataChanged, never as the user's edit.
    void setText(int anchor, int column, const QString &text);
    bool isTicked(int anchor) const;

signals:
    // The user typed `text` into a coordinate or correction cell.
    void edited(int anchor, int column, const QString &text);
    // The user ticked or cleared the anchor's box.
    void shownToggled(int anchor, bool shown);

private:
    struct Row
    {
        bool present = false;
        bool ticked = false;
        QString text[ColumnCount];
    };
    Row m_rows[kRows];
};
