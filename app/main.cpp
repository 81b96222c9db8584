#include "app/demo_mode.h"
#include "app/rtls_display_application.h"
#include "app/station_startup.h"

int main(int argc, char *argv[])
{
    prepareStationToolkit();

    RTLSDisplayApplication app(argc, argv);

    startStation(app);

    // Set only by the demo command, which starts a simulated device.
    const QString demoPort = qEnvironmentVariable("VELA_DEMO_PORT");
    if (!demoPort.isEmpty())
        startDemoMode(app.mainWindow(), demoPort);
    return app.exec();
}
