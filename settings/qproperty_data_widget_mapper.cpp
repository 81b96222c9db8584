/*
 * Binds widgets to an object's properties by name, translating each name into a column of the
 * model and leaving the mapping itself to QDataWidgetMapper.
 */
#include "settings/qproperty_data_widget_mapper.h"

#include "config/qproperty_model.h"

QPropertyDataWidgetMapper::QPropertyDataWidgetMapper(QObject *observed, QObject *parent)
    : QDataWidgetMapper(parent)
{
    setModel(new QPropertyModel(observed, parent));
}

// The cast also fails when setModel() has since installed another kind of model, and the answer is
// then -1.
int QPropertyDataWidgetMapper::columnFor(const QString &property) const
{
    const auto *propertyModel = qobject_cast<const QPropertyModel *>(model());
    if (!propertyModel)
        return -1;
    return propertyModel->columnForProperty(property);
}

void QPropertyDataWidgetMapper::addMapping(QWidget *widget, const QString &property)
{
    const int column = columnFor(property);
    // An unknown name leaves the widget unmapped without any message.
    if (column >= 0)
        QDataWidgetMapper::addMapping(widget, column);
}

void QPropertyDataWidgetMapper::addMapping(QWidget *widget, const QString &property,
                                           const QByteArray &propertyName)
{
    const int column = columnFor(property);
    if (column >= 0)
        QDataWidgetMapper::addMapping(widget, column, propertyName);
}
