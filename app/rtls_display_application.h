#pragma once

#include <QApplication>

#include <functional>

class ViewSettings;
class SerialConnection;
class RTLSClient;
class MainWindow;
class GraphicsWidget;
class GraphicsView;
class StationContext;

// The application object: owns the four long-lived objects, gives everyone
// static access to them, wires the subsystems and announces with ready()
// that all of them exist.
class RTLSDisplayApplication : public QApplication
{
    Q_OBJECT
public:
    RTLSDisplayApplication(int &argc, char **argv);
    ~RTLSDisplayApplication() override;

    static RTLSDisplayApplication *instance();
    static ViewSettings *viewSettings();
    static SerialConnection *serialConnection();
    static RTLSClient *client();
    static MainWindow *mainWindow();
    static GraphicsWidget *graphicsWidget();
    static GraphicsView *graphicsView();

    // Runs receiver's `slot` on ready(), or at once when ready() has
    // already been emitted.
    template <typename Receiver>
    static void connectReady(Receiver *receiver, void (Receiver::*slot)(),
                             Qt::ConnectionType type = Qt::AutoConnection)
    {
        connectReady(static_cast<QObject *>(receiver), std::function<void()>([receiver, slot] { (receiver->*slot)(); }),
                     type);
    }
    static void connectReady(QObject *receiver, std::function<void()> slot,
                             Qt::ConnectionType type = Qt::AutoConnection);

    // Desktop size read at start-up.
    int desktopWidth() const { return m_desktopWidth; }
    int desktopHeight() const { return m_desktopHeight; }

signals:
    void ready();

private:
    StationContext *m_context = nullptr;
    ViewSettings *m_viewSettings = nullptr;
    SerialConnection *m_serialConnection = nullptr;
    RTLSClient *m_client = nullptr;
    MainWindow *m_mainWindow = nullptr;
    bool m_ready = false;
    int m_desktopWidth = 0;
    int m_desktopHeight = 0;
};
