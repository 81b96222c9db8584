#include "app/demo_mode.h"
#include "app/rtls_display_application.h"
#include "app/station_startup.h"
#include "app/working_folder_lock.h"

#include <QDir>

int main(int argc, char *argv[])
{
    prepareStationToolkit();

    RTLSDisplayApplication app(argc, argv);

    // Held until the station ends. A station that is not to run here quits
    // before it has shown or saved anything.
    WorkingFolderLock folderLock(QDir::currentPath());
    if (!confirmWorkingFolder(folderLock))
        return 0;

    startStation(app);

    // Set only by the demo command, which starts a simulated device.
    const QString demoPort = qEnvironmentVariable("VELA_DEMO_PORT");
    if (!demoPort.isEmpty())
        startDemoMode(app.mainWindow(), demoPort);
    return app.exec();
}
