#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/rtls_display_application.h"

// main() for tests that need the whole station: the real application object
// with its engine, connection manager and main window. It runs in a fresh
// temporary working folder (the station reads and writes its configuration
// files in the working folder) with its own per-user settings store, so a
// test never touches the developer's files.
#define VELA_STATION_TEST_MAIN(TestClass) \
    int main(int argc, char *argv[]) \
    { \
        QTemporaryDir stationFolder; \
        if (!stationFolder.isValid()) \
            return 2; \
        qputenv("XDG_CONFIG_HOME", stationFolder.filePath("config").toLocal8Bit()); \
        QDir::setCurrent(stationFolder.path()); \
        QDir().mkpath("Logs"); \
        int result = 0; \
        { \
            RTLSDisplayApplication app(argc, argv); \
            TestClass test; \
            result = QTest::qExec(&test, argc, argv); \
        } \
        return result; \
    }
