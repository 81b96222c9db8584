#pragma once

#include <QWidget>

class GraphicsView;

// The floor-plan scene with its tag and anchor tables. This first version
// only carries the signals and slots the application object wires; the
// scene arrives with the display.
class GraphicsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GraphicsWidget(QWidget *parent = nullptr);

    GraphicsView *graphicsView() { return nullptr; }

signals:
    void updateAnchorXYZ(int id, int x, double value);
    void updateTagCorrection(int aid, int tid, int value);
    void setTagHistory(int h);

public slots:
    void onReady();
    void anchPos(quint64 anchId, double x, double y, double z, bool show, bool updateTable);
    void tagPos(quint64 tagId, double x, double y, double z);
    void tagStats(quint64 tagId, double x, double y, double z, double r95);
    void tagRange(quint64 tagId, quint64 aId, double range, double rssi);
    void centerOnAnchors();
};
