// Placeholder bodies so the engine links while the log file is written.
#include "location/rtls_client.h"

#include <QFile>

bool RTLSClient::startLogging(const QString &) { return false; }
void RTLSClient::stopLogging() {}
bool RTLSClient::isLogging() const { return false; }
void RTLSClient::setLogDirectory(const QString &directory) { m_logDirectory = directory; }
void RTLSClient::writeLogLine(const QByteArray &, const QByteArray &) {}
void RTLSClient::writeAnchorLine(const QByteArray &, int) {}
