#pragma once

#include <QPointer>

#include "display/abstract_tool.h"

class ViewSettings;

// One click on the floor plan makes the image point under it the scene
// origin: the floor-plan offsets become that image pixel, and the tool's view
// moves by the same amount so the plan keeps its place on screen while the
// coordinates under it change. Started by the settings panel's origin button.
class OriginTool : public AbstractTool
{
    Q_OBJECT
public:
    // The tool sets the floor plan's offsets in `settings` (which outlive
    // the tool).
    explicit OriginTool(ViewSettings *settings, QObject *parent = nullptr);

    QCursor cursor() const override;
    void clicked(const QPointF &scenePos) override;

private:
    QPointer<ViewSettings> m_settings;
};
