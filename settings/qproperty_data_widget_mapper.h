#pragma once

#include <QByteArray>
#include <QDataWidgetMapper>
#include <QString>

// A data widget mapper over a QPropertyModel of one object: widgets are
// mapped to the object's properties by name instead of by column.
class QPropertyDataWidgetMapper : public QDataWidgetMapper
{
    Q_OBJECT
public:
    // Creates the property model over observed as a child of parent (not of
    // the mapper) and uses it as the mapper's model.
    QPropertyDataWidgetMapper(QObject *observed, QObject *parent = nullptr);

    // Maps the widget's user property (e.g. a spin box's value).
    void addMapping(QWidget *widget, const QString &property);
    // Maps the widget property propertyName (e.g. "checked").
    void addMapping(QWidget *widget, const QString &property, const QByteArray &propertyName);

private:
    // Column of the property, or -1 (no property model, or no such name).
    int columnFor(const QString &property) const;
};
