#pragma once

#include <QString>
#include <QtGlobal>

class GraphicsWidget;

// Process-wide values of the scene, shared by every graphics widget, the tag
// configuration file and the settings panel.

// Diameter in metres of every tag disc and every anchor disc. 0 until the tag
// configuration file has been read.
float tagSize();
void setTagSize(float size);

// Disc diameter used when the tag configuration file gives none (missing
// file, unreadable XML, no "tag_cfg" element). A size written in the file,
// even 0, is used as written.
constexpr float kDefaultTagSize = 0.3f;

// Hue accumulator for tag colours; each new tag advances it (0.1 at start).
double tagHue();
void setTagHue(double hue);

// The most recently constructed graphics widget (the device parameter panel
// reads the anchor table through it); null once that widget is gone.
GraphicsWidget *currentGraphicsWidget();
void setCurrentGraphicsWidget(GraphicsWidget *widget);

// The station's main graphics widget, the one in its main window; set by the
// main window and null when there is none. One per process, like the main
// window and the application object that owns it.
GraphicsWidget *mainGraphicsWidget();
void setMainGraphicsWidget(GraphicsWidget *widget);

// Display text of a tag or anchor id: "0x" and lower-case hexadecimal
// without leading zeros (419 gives "0x1a3").
QString tagIdString(quint64 id);
