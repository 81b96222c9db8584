// The input framing's restart (the rest is inline: it runs for every byte).
#include "location/report_framing.h"

void ReportFraming::restart()
{
    m_ring.clear();
    m_assembler.clear();
    m_reportsParsed = 0;
    m_linesDiscarded = 0;
}
