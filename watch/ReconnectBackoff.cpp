/*
 * Hands out growing waits between reconnection attempts, each varied at random, until a reset
 * starts the schedule over.
 */
#include "watch/ReconnectBackoff.h"

#include <algorithm>
#include <memory>
#include <random>

namespace {

std::function<double()> SeededRandom()
{
    // Copies of the returned function share this engine, so they draw from one sequence.
    auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

} // namespace

CReconnectBackoff::CReconnectBackoff(std::function<double()> random)
    : m_random(random ? std::move(random) : SeededRandom())
{
}

std::chrono::milliseconds CReconnectBackoff::NextWait()
{
    const auto scheduled = m_scheduled;
    // The schedule runs 10, 20, 40, 80, 160, then 300 s, untouched by the random spread.
    m_scheduled = std::min(m_scheduled * 2, kLongestWait);
    ++m_attempts;
    // Spread symmetrically around the schedule: [1 - spread, 1 + spread).
    const double factor = 1.0 + kSpread * (2.0 * m_random() - 1.0);
    return std::chrono::milliseconds(static_cast<long long>(scheduled.count() * factor));
}

void CReconnectBackoff::Reset()
{
    m_scheduled = kFirstWait;
    m_attempts = 0;
}
