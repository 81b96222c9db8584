#include "display/scene_values.h"

namespace {
float g_tagSize = 0.0f;
double g_tagHue = 0.1;
GraphicsWidget *g_currentGraphicsWidget = nullptr;
GraphicsWidget *g_mainGraphicsWidget = nullptr;
}

float tagSize()
{
    return g_tagSize;
}

void setTagSize(float size)
{
    g_tagSize = size;
}

double tagHue()
{
    return g_tagHue;
}

void setTagHue(double hue)
{
    g_tagHue = hue;
}

GraphicsWidget *currentGraphicsWidget()
{
    return g_currentGraphicsWidget;
}

void setCurrentGraphicsWidget(GraphicsWidget *widget)
{
    g_currentGraphicsWidget = widget;
}

GraphicsWidget *mainGraphicsWidget()
{
    return g_mainGraphicsWidget;
}

void setMainGraphicsWidget(GraphicsWidget *widget)
{
    g_mainGraphicsWidget = widget;
}

QString tagIdString(quint64 id)
{
    return QStringLiteral("0x") + QString::number(id, 16);
}
