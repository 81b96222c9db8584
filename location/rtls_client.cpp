// Placeholder bodies so the engine links while the input side is written.
#include "location/rtls_client.h"

#include <QFile>

double latestRanges[kAnchorSlots] = {};

RTLSClient::RTLSClient(QObject *parent)
    : QObject(parent)
{
    m_filterNames << QStringLiteral("None") << QStringLiteral("Moving Average")
                  << QStringLiteral("Moving Avg. Ex");
}

RTLSClient::~RTLSClient()
{
    qDeleteAll(m_tags);
}

void RTLSClient::newSocketData() {}
void RTLSClient::feedBytes(const char *, qint64) {}
void RTLSClient::assembleLines() {}
void RTLSClient::parseReport(const char *, int) {}
int RTLSClient::processRanges(quint64, const qint32 *, int, int, int, int) { return -1; }
void RTLSClient::resetReceiveState() {}
void RTLSClient::onReady() {}
void RTLSClient::onConnected(QString, QString) {}
void RTLSClient::newData() {}
void RTLSClient::connectionStateChanged(SerialConnection::ConnectionState) {}
void RTLSClient::readAllFrom(QIODevice *) {}
