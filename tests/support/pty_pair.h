#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the test holds the master side and plays the
// device; the code under test opens the slave side by its path as a serial
// port. Raw mode, so bytes pass unchanged.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes all bytes to the master side; false on error.
    bool write(const QByteArray &bytes);
    // Reads what the code under test wrote, waiting up to timeoutMs for the
    // first byte and then collecting whatever follows without waiting.
    QByteArray read(int timeoutMs);
    // Closes the master side: the slave side sees the device vanish.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so the slave exists until the test ends
    QString m_slavePath;
};
