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
// Each model builds its property table from the class of its own observed
// object when it is created; models of different classes can live side by
// side.
class QPropertyModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    QPropertyModel(QObject *observed, QObject *parent = nullptr);

    QMap<int, QMetaProperty> properties() const;
    QStringList propertyNames() const;
    // Column of the property called name (case-sensitive), or -1.
    int columnForProperty(const QString &name) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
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
    void buildTables();

    QObject *m_observed = nullptr;
    // Property index (column) -> property, and the names in column order.
    QMap<int, QMetaProperty> m_properties;
    QStringList m_propertyNames;
    // Method index of a notify signal -> column of its property.
    QMap<int, int> m_signalColumns;
};
