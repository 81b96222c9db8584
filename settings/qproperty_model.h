#pragma once

#include <QAbstractItemModel>
#include <QMap>
#include <QMetaProperty>
#include <QStringList>

// Shows one QObject as a table of one row with one column per property of
// its class (inherited ones included, column i holding the property with
// index i, so column 0 is objectName). Reading a cell reads the property,
// writing a cell writes it, and a property's notify signal reports its cell
// as changed.
//
// The property tables are built once per process from the class of the
// first observed object and shared by every model, so all models of a
// process must observe objects of one class.
class QPropertyModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    QPropertyModel(QObject *observed, QObject *parent = nullptr);

    QMap<int, QMetaProperty> properties() const;
    QStringList propertyNames() const;
    // Column of the property called name (case-sensitive), or -1.
    int columnForProperty(const QString &name) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    virtual bool isIndexValid(const QModelIndex &index) const;

protected slots:
    // Connected to every notify signal of the observed object.
    void propertyChanged();

private:
    void buildTables() const;

    QObject *m_observed = nullptr;
    // Method index of a notify signal -> column of its property.
    QMap<int, int> m_signalColumns;
};
