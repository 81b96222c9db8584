#include "display/graphics_widget.h"

#include "app/rtls_display_application.h"

GraphicsWidget::GraphicsWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("graphicsWidget"));
    RTLSDisplayApplication::connectReady(this, "onReady()");
}

void GraphicsWidget::onReady() {}
void GraphicsWidget::anchPos(quint64, double, double, double, bool, bool) {}
void GraphicsWidget::tagPos(quint64, double, double, double) {}
void GraphicsWidget::tagStats(quint64, double, double, double, double) {}
void GraphicsWidget::tagRange(quint64, quint64, double, double) {}
void GraphicsWidget::centerOnAnchors() {}
