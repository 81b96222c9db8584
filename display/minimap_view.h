#pragma once

#include <QGraphicsView>

class QGraphicsScene;

// First version: the minimap's place in the main window's dock; drawing the
// floor plan and steering the main view come with the display.
class MinimapView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MinimapView(QWidget *parent = nullptr);

protected slots:
    void onReady();

private:
    QGraphicsScene *m_scene = nullptr;
};
