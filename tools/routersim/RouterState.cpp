/*
 * Keeps the figures of a simulated router and works out at each Read what they have become by now.
 * Nothing ticks in the background: counters, ages and periodic reconnects are computed from stored
 * bases and a millisecond time that is 0 when the object is built, so earlier moments are
 * negative. Read and the members that change state take the mutex; the private helpers expect it
 * to be held and must not lock it again.
 */
#include "tools/routersim/RouterState.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr int64_t kMsPerSecond = 1000;
const std::string kNoAddress = "0.0.0.0";

// Rounds towards minus infinity, where plain division would round towards zero. Moments before the
// start are negative: -1500 ms gives -((1500 + 999) / 1000) = -2, not -1.
int64_t FloorSeconds(int64_t ms)
{
    return ms >= 0 ? ms / kMsPerSecond : -((-ms + kMsPerSecond - 1) / kMsPerSecond);
}

int64_t HostClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The far end of a PPP link sits in the same /24 as the local address.
std::string PeerOf(const std::string& address)
{
    const auto last = address.rfind('.');
    if (last == std::string::npos)
        return kNoAddress;
    return address.substr(0, last) + (address.substr(last + 1) == "1" ? ".254" : ".1");
}

} // namespace

// Places the setup's ages before time 0: connectedSeconds 3723 becomes linkStartMs -3723000.
CRouterState::CRouterState(const SRouterSetup& setup)
    : start(std::chrono::steady_clock::now()), frozen(setup.frozen),
      reconnectEveryMs(setup.reconnectEvery * kMsPerSecond),
      clockOriginMs(setup.clock != 0 ? static_cast<int64_t>(setup.clock) * kMsPerSecond
                                     : HostClockMs()),
      lineUp(setup.lineUp), pppUp(setup.pppUp), downRate(setup.downRate),
      upRate(setup.upRate), down{setup.bytesDown, 0, setup.downSpeed}, up{setup.bytesUp, 0,
                                                                          setup.upSpeed},
      linkStartMs(-setup.connectedSeconds * kMsPerSecond),
      bootMs(-setup.uptimeSeconds * kMsPerSecond), networkLoad(setup.networkLoad),
      processorLoad(setup.processorLoad), ip(setup.ip)
{
    if (frozen)
        clockOriginMs = FloorSeconds(clockOriginMs) * kMsPerSecond; // whole seconds, exact figures
}

// Frozen time is always 0, so setters still work but nothing grows between them. The steady clock
// keeps ages right when the host's clock is changed.
int64_t CRouterState::NowMs() const
{
    if (frozen)
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Adds the whole reconnect periods that have passed to the stored start. With a start of -3723000
// and a period of 3600000, the result at time 0 is -123000. A period of 0 or less switches this
// off, which also avoids dividing by zero.
int64_t CRouterState::LinkStartMs(int64_t now) const
{
    if (reconnectEveryMs <= 0 || now - linkStartMs < reconnectEveryMs)
        return linkStartMs;
    return linkStartMs + (now - linkStartMs) / reconnectEveryMs * reconnectEveryMs;
}

uint64_t CRouterState::CounterAt(const SCounter& counter, int64_t now) const
{
    const int64_t linkStart = LinkStartMs(now);
    // A periodic reconnect after the counter was last set starts it again from zero.
    if (linkStart > counter.baseMs)
        return counter.speed * static_cast<uint64_t>(now - linkStart) / kMsPerSecond;
    // 40000 bytes per second over 2500 ms adds 100000; multiplying before dividing keeps the half
    // second.
    return counter.base +
           counter.speed * static_cast<uint64_t>(now - counter.baseMs) / kMsPerSecond;
}

SRouterReadings CRouterState::Read() const
{
    std::lock_guard<std::mutex> guard(lock);
    // One moment serves every figure, so the clock, ages and counters of a reading agree with each
    // other.
    const int64_t now = NowMs();
    SRouterReadings readings;
    readings.lineUp = lineUp;
    readings.linkUp = LinkUp();
    readings.downRate = lineUp ? downRate : 0;
    readings.upRate = lineUp ? upRate : 0;
    readings.uptimeSeconds = FloorSeconds(now - bootMs);
    readings.networkLoad = networkLoad;
    readings.processorLoad = processorLoad;
    readings.clock = static_cast<time_t>(FloorSeconds(clockOriginMs + now));
    readings.bootTime = static_cast<time_t>(FloorSeconds(clockOriginMs + bootMs));
    readings.ip = readings.linkUp ? ip : kNoAddress;
    readings.peer = readings.linkUp ? PeerOf(ip) : kNoAddress;
    if (readings.linkUp) {
        const int64_t linkStart = LinkStartMs(now);
        readings.connectedSeconds = FloorSeconds(now - linkStart);
        readings.bytesDown = CounterAt(down, now);
        readings.bytesUp = CounterAt(up, now);
        readings.linkSince = static_cast<time_t>(FloorSeconds(clockOriginMs + linkStart));
    } else {
        readings.linkSince = readings.clock;
    }
    return readings;
}

// Folds the growth so far into the base, so that a later change of speed does not apply to time
// already past.
void CRouterState::Rebase(SCounter& counter, int64_t now)
{
    counter.base = CounterAt(counter, now);
    counter.baseMs = now;
}

void CRouterState::RestartLink(int64_t now)
{
    linkStartMs = now;
    down.base = up.base = 0;
    down.baseMs = up.baseMs = now;
}

void CRouterState::SetLine(bool upNow)
{
    std::lock_guard<std::mutex> guard(lock);
    const bool wasUp = LinkUp();
    lineUp = upNow;
    // Only the change from down to up starts a new connection; repeating "up" keeps the age and
    // counters. While PPP is down the line alone brings no link.
    if (!wasUp && LinkUp())
        RestartLink(NowMs());
}

void CRouterState::SetPpp(bool upNow)
{
    std::lock_guard<std::mutex> guard(lock);
    const bool wasUp = LinkUp();
    pppUp = upNow;
    if (!wasUp && LinkUp())
        RestartLink(NowMs());
}

void CRouterState::SetDownRate(int kbps)
{
    std::lock_guard<std::mutex> guard(lock);
    downRate = kbps;
}

void CRouterState::SetUpRate(int kbps)
{
    std::lock_guard<std::mutex> guard(lock);
    upRate = kbps;
}

void CRouterState::SetBytesDown(uint64_t bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    const int64_t now = NowMs();
    linkStartMs = LinkStartMs(now);
    down.base = bytes;
    down.baseMs = now;
}

void CRouterState::SetBytesUp(uint64_t bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    const int64_t now = NowMs();
    linkStartMs = LinkStartMs(now);
    up.base = bytes;
    up.baseMs = now;
}

void CRouterState::SetDownSpeed(uint64_t bytesPerSecond)
{
    std::lock_guard<std::mutex> guard(lock);
    const int64_t now = NowMs();
    Rebase(down, now);
    down.speed = bytesPerSecond;
}

void CRouterState::SetUpSpeed(uint64_t bytesPerSecond)
{
    std::lock_guard<std::mutex> guard(lock);
    const int64_t now = NowMs();
    Rebase(up, now);
    up.speed = bytesPerSecond;
}

void CRouterState::SetConnectedSeconds(int64_t seconds)
{
    std::lock_guard<std::mutex> guard(lock);
    const int64_t now = NowMs();
    // The counters keep their figures; only the age of the connection changes.
    Rebase(down, now);
    Rebase(up, now);
    linkStartMs = now - seconds * kMsPerSecond;
    // With the counters based no earlier than the new start, CounterAt does not take that start
    // for a reconnect and clear them.
    down.baseMs = up.baseMs = std::max(now, linkStartMs);
}

void CRouterState::SetUptime(int64_t seconds)
{
    std::lock_guard<std::mutex> guard(lock);
    bootMs = NowMs() - seconds * kMsPerSecond;
}

void CRouterState::SetNetworkLoad(int percent)
{
    std::lock_guard<std::mutex> guard(lock);
    networkLoad = percent;
}

void CRouterState::SetProcessorLoad(int percent)
{
    std::lock_guard<std::mutex> guard(lock);
    processorLoad = percent;
}

void CRouterState::SetIp(const std::string& address)
{
    std::lock_guard<std::mutex> guard(lock);
    ip = address;
}

void CRouterState::Reconnect()
{
    std::lock_guard<std::mutex> guard(lock);
    RestartLink(NowMs());
}

void CRouterState::Reboot()
{
    std::lock_guard<std::mutex> guard(lock);
    const int64_t now = NowMs();
    bootMs = now;
    RestartLink(now);
}

bool CRouterState::IsDottedAddress(const std::string& text)
{
    std::istringstream in(text);
    std::string part;
    int parts = 0;
    while (std::getline(in, part, '.')) {
        // The length and digit checks come first so that std::stoi cannot throw.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
            return false;
        ++parts;
    }
    // std::getline yields no empty part after a final dot, so "1.2.3.4." also counts four parts
    // and needs the second test. Empty text has no parts, so back() is not reached.
    return parts == 4 && text.back() != '.';
}
