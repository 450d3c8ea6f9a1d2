/*
 * Counts admissions in one-minute windows, each opened by the first call after the last ran out.
 */
#include "writelimit.h"

namespace velkari::server {

bool AnonymousWriteLimit::admit(uint32_t address, int64_t nowMs)
{
    // A clock set back also opens a new window; otherwise the old one would last until time caught
    // up.
    if (nowMs - m_minuteStartMs >= 60000 || nowMs < m_minuteStartMs) {
        m_minuteStartMs = nowMs;
        m_admitted = 0;
        m_perAddress.clear();
    }
    // Tested before the map is touched, so refused newcomers add no entries.
    if (m_admitted >= m_limits.overall) {
        ++m_refused;
        return false;
    }
    int& fromAddress = m_perAddress[address];
    if (fromAddress >= m_limits.perAddress) {
        ++m_refused;
        return false;
    }
    ++fromAddress;
    ++m_admitted;
    return true;
}

} // namespace velkari::server
