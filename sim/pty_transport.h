#pragma once

#include "sim/sim_transport.h"

class QSocketNotifier;

// The device end of a pseudo-terminal: the station opens the slave side by
// its path as a serial port; this object reads and writes the master side.
// The slave side is held open here as well, so the station may close and
// re-open its port without the link breaking.
class PtyTransport : public SimTransport
{
    Q_OBJECT
public:
    explicit PtyTransport(QObject *parent = nullptr);
    ~PtyTransport() override;

    // Creates the pseudo-terminal in raw mode; false with a message on error.
    bool open(QString *error);
    QString slavePath() const { return m_slavePath; }

    void write(const QByteArray &bytes) override;
    qint64 pendingBytes() const override { return m_output.size() - m_outputOffset; }
    qint64 unreadBytes() const override;
    bool carriesCommands() const override { return true; }
    void close() override;

private:
    void readAvailable();
    void flushOutput();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_output;
    int m_outputOffset = 0;
};
