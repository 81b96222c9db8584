// Placeholder bodies so the engine links while the anchor file is written.
#include "location/rtls_client.h"

void RTLSClient::loadAnchorConfig(const QString &) {}
void RTLSClient::saveAnchorConfig(const QString &) {}
const qint32 *RTLSClient::tagCorrections(int anchorSlot) const { return m_anchors[anchorSlot].corrections; }
void RTLSClient::applyAnchorDefaults() {}
void RTLSClient::updateAnchorXYZ(int, int, double) {}
void RTLSClient::updateTagCorrection(int, int, int) {}
