/*
 * Prepares Qt in two steps: process-wide scaling first, then codec, style and sheet before the
 * main window first appears.
 */
#include "app/station_startup.h"

#include <QFile>
#include <QGuiApplication>
#include <QStyleFactory>
#include <QTextCodec>

#include "app/main_window.h"
#include "app/rtls_display_application.h"

void prepareStationToolkit()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
    // Keeps fractional scale factors: a 150% display is drawn at 1.5, not rounded to 2.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void startStation(RTLSDisplayApplication &app)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));

    QFile styleSheet(QStringLiteral(":/qss/Ubuntu.qss"));
    if (styleSheet.open(QFile::ReadOnly)) {
        const QByteArray bytes = styleSheet.readAll();
        // The sheet ends at its first NUL byte; without one, indexOf gives -1 and all bytes are
        // used.
        const int nul = bytes.indexOf('\0');
        app.setStyleSheet(QString::fromLatin1(nul >= 0 ? bytes.left(nul) : bytes));
        styleSheet.close();
    }

    app.mainWindow()->setWindowState(Qt::WindowMaximized);
    app.mainWindow()->show();
}
