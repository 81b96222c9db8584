#pragma once

#include "sim/sim_transport.h"

#include <QFile>

// Reports written straight into a file, or into standard output, for use
// without a station (recordings, input for vela-locate). It carries no
// commands; every write goes out at once, so nothing is ever pending.
class FileTransport : public SimTransport
{
    Q_OBJECT
public:
    explicit FileTransport(QObject *parent = nullptr);

    // Creates or empties the file; "-" is standard output. False with the
    // reason in `error` when the file cannot be opened for writing.
    bool open(const QString &path, QString *error);

    void write(const QByteArray &bytes) override;
    qint64 pendingBytes() const override { return 0; }
    bool carriesCommands() const override { return false; }
    void close() override;

private:
    void fail();

    QFile m_file;
    QString m_name;
    bool m_failed = false;
};
