#pragma once

#include <QString>
#include <memory>

#include "link/link.h"
#include "sim/sim_options.h"

class DeviceSimulator;
class InProcessTransport;

// The simulated device (with its tags, its command protocol and its fault
// plan) as a link inside the station's process: no terminal, no socket. It
// reads and writes like the serial link: the device answers "$rboot" with
// its configuration dump and then streams reports, or streams at once with
// the "stream now" option. A device that ends by itself (its report count
// reached, a break-off of its fault plan) closes the link and says so with
// vanished(), as a pulled adapter does.
class SimulatedDeviceLink : public Link
{
    Q_OBJECT
public:
    explicit SimulatedDeviceLink(const SimOptions &options, QObject *parent = nullptr);
    ~SimulatedDeviceLink() override;

    // Starts the device; false with the reason when it cannot (a truth
    // file or a recording to replay that cannot be opened).
    bool open(QString *error);
    bool write(const QByteArray &bytes) override;
    void close() override;

    // A name for the device, as a port name would be shown.
    static QString displayName() { return QStringLiteral("simulated device"); }

signals:
    // The device ended by itself and the link closed.
    void vanished();

private:
    void deviceClosed();

    SimOptions m_options;
    std::unique_ptr<InProcessTransport> m_transport;
    std::unique_ptr<DeviceSimulator> m_device;
    bool m_closing = false;
};
