#include "core/RouterDriver.h"

#include "core/RouterSocket.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <utility>

namespace {

// What one receive takes at most; a reply is read in as few calls as this allows.
constexpr std::size_t kReceiveChunk = 64 * 1024;

} // namespace

CRouterDriver::CRouterDriver() : socket(nullptr) {}

CRouterDriver::~CRouterDriver() = default;

CRouterDriver::CAnswer::CAnswer(CRouterDriver& lender) : driver(lender)
{
    if (!driver.spareAnswers.empty()) {
        text.swap(driver.spareAnswers.back());
        driver.spareAnswers.pop_back();
    }
}

CRouterDriver::CAnswer::~CAnswer()
{
    // A string grown past the reply cap by an answer cut off at it is not kept.
    if (text.capacity() > kMaxReplyBytes)
        return;
    text.clear();
    driver.spareAnswers.push_back(std::move(text));
}

void CRouterDriver::Attach(CRouterSocket* connectedSocket)
{
    socket = connectedSocket;
}

bool CRouterDriver::Locate(const std::string&)
{
    return false; // a console driver is reached through the session's connection
}

std::chrono::milliseconds CRouterDriver::PromptWait() const
{
    return kPromptAttempts * clock.Pause(std::chrono::milliseconds(kPromptDelayMs));
}

bool CRouterDriver::ReadBanner()
{
    std::string banner;
    if (!ReadUntil(banner, std::string(), 0, 0))
        return false;
    // What is left in pending is at most an incomplete telnet command, which follows the banner.
    pending = banner + pending;
    return true;
}

// Waits in the socket until bytes come, the peer closes, the session quits or the deadline of
// `attempts` pauses passes; each time scans and searches only what is new.
bool CRouterDriver::ReadUntil(std::string& reply, const std::string& expected, unsigned attempts,
                              unsigned delayMs)
{
    reply = pending;
    pending.clear();
    lastWaitTimedOut = false;
    if (socket == nullptr)
        return false;
    const std::size_t kept = reply.size(); // what came before this wait
    const auto start = socket->Now();
    const auto deadline = start + attempts * clock.Pause(std::chrono::milliseconds(delayMs));
    std::size_t scanned = 0;  // telnet commands are handled before this
    std::size_t searched = 0; // the expected text does not begin before this
    // A wait with time to run looks at what is kept first and then waits: right after a command
    // nothing has come yet, and the wait ends at once when something has. The clock is read
    // again only where it can tell something: not after that first look, which reads nothing,
    // nor in a wait with no time at all (a drain), which ends after its one read.
    for (bool receive = start >= deadline;; receive = true) {
        bool closed = false;
        if (receive && !ReceiveAvailable(reply, closed))
            return false;
        if (!reply.empty() && !ScanTelnetCommands(reply, scanned))
            return false;
        if (!expected.empty()) {
            if (reply.find(expected, searched) != std::string::npos)
                return FinishReply(reply);
            // What lies before `scanned` stays as it is; the text may begin just before it.
            searched = scanned >= expected.size() ? scanned - expected.size() + 1 : 0;
        }
        // A closed connection sends nothing more: the wait ends now, as it would at its end.
        const auto now = receive && start < deadline ? socket->Now() : start;
        if (closed || now >= deadline) {
            // Silence: a router that answers, even wrongly, is no router that stopped answering.
            lastWaitTimedOut = !closed && !expected.empty() && reply.size() == kept;
            return expected.empty() ? FinishReply(reply) : false;
        }
        // A quit of the session ends the wait at once, like a failure.
        const CRouterSocket::EWaitResult waited = socket->WaitReadable(deadline - now);
        if (waited == CRouterSocket::EWaitResult::Failed ||
            waited == CRouterSocket::EWaitResult::Quit)
            return false;
    }
}

bool CRouterDriver::ReceiveAvailable(std::string& reply, bool& closed)
{
    // One buffer for every session of a thread: a read copies out of it at once, so sessions
    // that take turns on one thread (the exporter's) need no buffer each.
    thread_local std::unique_ptr<char[]> receiveBuffer;
    if (!receiveBuffer) {
        receiveBuffer.reset(new (std::nothrow) char[kReceiveChunk]);
        if (!receiveBuffer)
            return false;
    }
    for (;;) {
        // One byte beyond the limit is enough to tell that the reply is too long.
        const std::size_t room =
            reply.size() < kMaxReplyBytes ? kMaxReplyBytes - reply.size() + 1 : 1;
        const std::size_t wanted = std::min(room, kReceiveChunk);
        std::size_t got = 0;
        switch (socket->Receive(receiveBuffer.get(), wanted, got)) {
        case CRouterSocket::EReceiveResult::Failed:
            return false;
        case CRouterSocket::EReceiveResult::Closed:
            closed = true;
            return true;
        case CRouterSocket::EReceiveResult::Nothing:
            return true;
        case CRouterSocket::EReceiveResult::Data:
            break;
        }
        if (reply.size() + got > kMaxReplyBytes)
            return false;
        reply.append(receiveBuffer.get(), got);
        // A short read took all there was: asking again would only find nothing.
        if (got < wanted)
            return true;
    }
}

bool CRouterDriver::HandleTelnetCommands(std::string& text)
{
    std::size_t scanned = 0;
    return ScanTelnetCommands(text, scanned);
}

bool CRouterDriver::ScanTelnetCommands(std::string& text, std::size_t& scanned)
{
    std::string refusals;
    if (!telnet.Scan(text, scanned, refusals))
        return false;
    // One send for all the answers of a run: a peer streaming offers would otherwise cost a
    // system call for every three bytes it sends, and stretch the prompt wait far past its limit.
    // Sent without draining first: a drain here would throw away router output that arrived
    // meanwhile, such as the login prompt that a server sends right after the negotiation.
    return refusals.empty() || SendText(refusals, false, false, true, false);
}

bool CRouterDriver::FinishReply(std::string& text)
{
    CTelnetFilter::Finish(text, pending);
    return true;
}

bool CRouterDriver::SendText(std::string text, bool addCrLf, bool crLfTwice, bool raw,
                             bool drainFirst)
{
    if (addCrLf) {
        text += "\r\n";
        if (crLfTwice)
            text += "\r\n";
    }
    if (!raw)
        CTelnetFilter::Escape(text);
    if (drainFirst) {
        std::string discarded;
        if (!ReadUntil(discarded, std::string(), 0, 0))
            return false;
    }
    if (socket == nullptr)
        return false;
    return socket->Send(text.data(), text.size()) == text.size();
}

bool CRouterDriver::SendLine(const std::string& line)
{
    return SendText(line, true, false, false, true);
}

bool CRouterDriver::SendLineWithEmptyLine(const std::string& line)
{
    return SendText(line, true, true, false, true);
}

bool CRouterDriver::SendKey(const std::string& key)
{
    return SendText(key, false, false, false, true);
}

bool CRouterDriver::Await(std::string& reply, const std::string& prompt)
{
    return ReadUntil(reply, prompt, kPromptAttempts, kPromptDelayMs);
}
