#include "protocol/reconnectschedule.h"

#include <algorithm>
#include <memory>
#include <random>

namespace velkari {

namespace {

std::function<double()> systemUniform()
{
    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    return [generator] { return std::uniform_real_distribution<double>(0.0, 1.0)(*generator); };
}

} // namespace

ReconnectSchedule::ReconnectSchedule() : m_uniform(systemUniform()) {}

ReconnectSchedule::ReconnectSchedule(std::function<double()> uniform)
    : m_uniform(std::move(uniform))
{
}

int64_t ReconnectSchedule::nextPauseMs()
{
    // 2 s doubled once per unanswered attempt before this one; the shift stops
    // growing long before it could overflow.
    const int doublings = std::min(m_unanswered, 8);
    const int64_t base = std::min(kFirstPauseMs << doublings, kLongestPauseMs);
    ++m_unanswered;
    const double u = std::clamp(m_uniform(), 0.0, 1.0);
    return base - static_cast<int64_t>(static_cast<double>(base) * 0.25 * u);
}

} // namespace velkari
