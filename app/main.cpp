#include <QFile>
#include <QStyleFactory>
#include <QTextCodec>

#include "app/demo_mode.h"
#include "app/main_window.h"
#include "app/rtls_display_application.h"

int main(int argc, char *argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    RTLSDisplayApplication app(argc, argv);

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));

    QFile styleSheet(QStringLiteral(":/qss/Ubuntu.qss"));
    if (styleSheet.open(QFile::ReadOnly)) {
        const QByteArray bytes = styleSheet.readAll();
        const int nul = bytes.indexOf('\0');
        app.setStyleSheet(QString::fromLatin1(nul >= 0 ? bytes.left(nul) : bytes));
        styleSheet.close();
    }

    app.mainWindow()->setWindowState(Qt::WindowMaximized);
    app.mainWindow()->show();

    // Set only by the demo command, which starts a simulated device.
    const QString demoPort = qEnvironmentVariable("VELA_DEMO_PORT");
    if (!demoPort.isEmpty())
        startDemoMode(app.mainWindow(), demoPort);
    return app.exec();
}
