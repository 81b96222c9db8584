#pragma once

#include <QObject>

class QSocketNotifier;

// SIGHUP, SIGINT and SIGTERM end the run cleanly instead of killing the program:
// the handler only writes a byte into a pipe. Readers that block outside
// the event loop wait on readFd() next to their input; inside the event
// loop the pipe's notifier emits terminationRequested().
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Installs the handlers; false (with a message on standard error) when
    // the pipe or a handler cannot be set up.
    bool install();

    // Readable once a termination signal has arrived.
    int readFd() const;
    static bool requested();
    // The shell's status for a run ended by the signal that arrived last:
    // 129 for SIGHUP, 130 for SIGINT, 143 for SIGTERM; 0 while none has
    // arrived.
    static int exitStatus();

    // Ends the run as a signal would, but as its normal end: readers stop
    // at their next look at readFd() (terminationRequested() follows in the
    // event loop), and requested() stays false.
    void endRun();

signals:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
