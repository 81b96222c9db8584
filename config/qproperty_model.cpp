/*
 * Reads and writes go straight through to the observed object by property name, so the model
 * caches no values. The constructor first builds the column tables and then links notify signals
 * to one shared slot, which works out from the signal's index which cell to report. Edits take the
 * same route back: the object's own signal announces them, or setData() does when the property has
 * none. A null object gives a model with no columns.
 */
#include "config/qproperty_model.h"

#include <QDebug>
#include <QMetaMethod>
#include "config/config_logging.h"

QPropertyModel::QPropertyModel(QObject *observed, QObject *parent)
    : QAbstractItemModel(parent)
    , m_observed(observed)
{
    buildTables();
    if (!m_observed)
        return;

    // The slot is looked up by its signature text, so renaming propertyChanged() or giving it
    // parameters must be matched here. Having no parameters lets it accept notify signals whatever
    // arguments they carry.
    const int slotIndex = metaObject()->indexOfSlot("propertyChanged()");
    const QMetaMethod slot = metaObject()->method(slotIndex);
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        const QMetaProperty &property = it.value();
        if (!property.hasNotifySignal())
            continue;
        m_signalColumns.insert(property.notifySignalIndex(), it.key());
        connect(m_observed, property.notifySignal(), this, slot, Qt::AutoConnection);
    }
}

void QPropertyModel::buildTables()
{
    if (!m_observed)
        return;
    const QMetaObject *meta = m_observed->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        m_properties.insert(i, meta->property(i));
        m_propertyNames.append(QString::fromLatin1(meta->property(i).name()));
    }
}

QMap<int, QMetaProperty> QPropertyModel::properties() const
{
    return m_properties;
}

QStringList QPropertyModel::propertyNames() const
{
    return m_propertyNames;
}

int QPropertyModel::columnForProperty(const QString &name) const
{
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        if (QLatin1String(it.value().name()) == name)
            return it.key();
    }
    qCDebug(lcConfig, "No property \"%s\" found!", name.toLocal8Bit().constData());
    return -1;
}

void QPropertyModel::propertyChanged()
{
    const int signal = senderSignalIndex();
    // Called other than through a signal, senderSignalIndex() gives -1, which has no column, so
    // nothing is emitted.
    const int column = m_signalColumns.value(signal, -1);
    if (column == -1)
        return;
    const QModelIndex cell = index(0, column);
    // The empty role list tells views that all roles may have changed.
    emit dataChanged(cell, cell, QVector<int>());
}

QModelIndex QPropertyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex QPropertyModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int QPropertyModel::rowCount(const QModelIndex &) const
{
    return 1;
}

int QPropertyModel::columnCount(const QModelIndex &) const
{
    return m_properties.size();
}

bool QPropertyModel::isIndexValid(const QModelIndex &index) const
{
    // A default-constructed index has row and column -1, which hasIndex() refuses.
    const QModelIndex parentIndex = index.model() ? index.parent() : QModelIndex();
    return hasIndex(index.row(), index.column(), parentIndex);
}

QVariant QPropertyModel::data(const QModelIndex &index, int) const
{
    // The role is ignored, so every role yields the property's value.
    if (!isIndexValid(index) || !m_observed)
        return QVariant();
    return m_observed->property(m_properties.value(index.column()).name());
}

bool QPropertyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isIndexValid(index) || !m_observed)
        return QAbstractItemModel::setData(index, value, role);
    const QMetaProperty property = m_properties.value(index.column());
    if (!m_observed->setProperty(property.name(), value))
        return false;
    // A property with a notify signal reports its own change.
    if (property.hasNotifySignal())
        return true;
    // Without a notify signal nothing else would tell the views to refresh this cell.
    emit dataChanged(index, index, QVector<int>());
    return true;
}

Qt::ItemFlags QPropertyModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsEditable;
}
