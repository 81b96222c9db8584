#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the event loop (through a
// socket pair written by the signal handler), so the program ends cleanly.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool install();

signals:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
