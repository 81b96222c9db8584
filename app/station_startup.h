#pragma once

class RTLSDisplayApplication;

// The station's start-up steps around the application object, shared by the
// program's entry point and by the tests that run the whole station.

// Toolkit settings that must be made before the application object exists:
// high-DPI scaling for this process and the scale-factor rounding policy.
void prepareStationToolkit();

// Everything after the application object's construction up to the event
// loop: UTF-8 as the locale's codec, the "fusion" style, the compiled-in style
// sheet (skipped when it cannot be opened), and the main window shown
// maximised.
void startStation(RTLSDisplayApplication &app);
