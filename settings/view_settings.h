#pragma once

#include <QObject>

// How the floor-plan view is drawn. Grows its properties with the display.
class ViewSettings : public QObject
{
    Q_OBJECT
public:
    explicit ViewSettings(QObject *parent = nullptr);
};
