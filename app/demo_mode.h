#pragma once

#include <QString>

class MainWindow;

// Demo start-up, used only when the demo command names a simulated device:
// once the window is up, it does what a new user would do by hand — picks
// that port in the settings panel and presses "Connect", and ticks anchors 0
// to 3 in the anchor table so they are drawn. Without the demo command the
// station starts exactly as usual.
void startDemoMode(MainWindow *window, const QString &portPath);
