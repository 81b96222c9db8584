// Placeholder bodies so the engine links while tracking is written.
#include "location/rtls_client.h"

void RTLSClient::processPosition(quint64, int, int) {}
void RTLSClient::updateTagStats(int, double, double, double) {}
int RTLSClient::solvePosition(Point3 &, const qint32 *) const { return -1; }
void RTLSClient::setStatsEnabled(bool enabled) { m_statsEnabled = enabled; }
void RTLSClient::setLocationFilter(int filter) { m_locationFilter = filter; }
void RTLSClient::setAutomaticFilterSwitch(bool allowed) { m_automaticFilterSwitch = allowed; }
void RTLSClient::runFilter(TagState &) {}
