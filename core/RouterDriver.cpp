#include "core/RouterDriver.h"

#include "core/RouterSocket.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr unsigned char IAC = 255;
constexpr unsigned char DONT = 254;
constexpr unsigned char DO = 253;
constexpr unsigned char WONT = 252;
constexpr unsigned char WILL = 251;
constexpr unsigned char GA = 249;

bool IsByte(const std::string& text, std::size_t i, unsigned char value)
{
    return i < text.size() && static_cast<unsigned char>(text[i]) == value;
}

bool IsNegotiationVerb(unsigned char c)
{
    return c == WILL || c == WONT || c == DO || c == DONT;
}

// Appends the data from `i` up to the next IAC to `data` and leaves `i` on that IAC; false,
// with `i` at the end, when no IAC follows. Data runs are copied whole, once: erasing each
// command in place would make a reply full of commands quadratic.
bool CopyDataRun(const std::string& text, std::size_t& i, std::string& data)
{
    const std::size_t next = text.find(static_cast<char>(IAC), i);
    const std::size_t end = next == std::string::npos ? text.size() : next;
    data.append(text, i, end - i);
    i = end;
    return next != std::string::npos;
}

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
    const unsigned pauseMs = pause ? pause(delayMs) : delayMs;
    const auto deadline =
        socket->Now() + std::chrono::milliseconds(static_cast<long long>(attempts) * pauseMs);
    std::size_t scanned = 0;  // telnet commands are handled before this
    std::size_t searched = 0; // the expected text does not begin before this
    // A wait with time to run looks at what is kept first and then waits: right after a command
    // nothing has come yet, and the wait ends at once when something has.
    for (bool receive = socket->Now() >= deadline;; receive = true) {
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
        const auto now = socket->Now();
        if (closed || now >= deadline) {
            lastWaitTimedOut = !closed && !expected.empty();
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
    const std::size_t start = text.find(static_cast<char>(IAC), scanned);
    if (start == std::string::npos) {
        scanned = text.size();
        return true;
    }
    std::size_t i = start;
    std::string data; // the text from `start` on, commands removed
    std::string answers;
    while (CopyDataRun(text, i, data)) {
        if (i + 1 >= text.size())
            break; // the rest of the command has not arrived yet
        const auto c = static_cast<unsigned char>(text[i + 1]);
        if (IsNegotiationVerb(c)) {
            if (i + 2 >= text.size())
                break; // the option byte has not arrived yet
            const auto option = static_cast<unsigned char>(text[i + 2]);
            i += 3;
            if (c == DO || c == WILL)
                AnswerNegotiation(c, option, answers);
        } else if (c == GA) {
            i += 2;
        } else if (c == IAC) {
            data.append(text, i, 2); // an escaped data byte, undoubled by FinishReply
            i += 2;
        } else {
            return false; // subnegotiation and every other command are not spoken here
        }
    }
    scanned = start + data.size();
    data.append(text, i, std::string::npos);
    text.replace(start, std::string::npos, data);
    // One send for all the answers of a run: a peer streaming offers would otherwise cost a
    // system call for every three bytes it sends, and stretch the prompt wait far past its limit.
    // Sent without draining first: a drain here would throw away router output that arrived
    // meanwhile, such as the login prompt that a server sends right after the negotiation.
    return answers.empty() || SendText(answers, false, false, true, false);
}

void CRouterDriver::AnswerNegotiation(unsigned char verb, unsigned char option,
                                      std::string& answers)
{
    std::string answer{static_cast<char>(IAC), static_cast<char>(verb == DO ? WONT : DONT),
                       static_cast<char>(option)};
    if (answer == lastNegotiationReply)
        return;
    lastNegotiationReply = answer;
    answers += answer;
}

bool CRouterDriver::FinishReply(std::string& text)
{
    for (std::size_t i = text.find(static_cast<char>(IAC)); i != std::string::npos;
         i = text.find(static_cast<char>(IAC), i)) {
        if (IsByte(text, i + 1, IAC)) {
            i += 2; // step over the escaped pair
            continue;
        }
        if (i + 1 == text.size()) {
            pending += text.substr(i);
            text.erase(i);
        } else if (IsNegotiationVerb(static_cast<unsigned char>(text[i + 1]))) {
            pending += text.substr(i, 2);
            text.erase(i, 2);
        }
        break;
    }
    std::size_t i = text.find(static_cast<char>(IAC));
    if (i == std::string::npos)
        return true;
    std::string data(text, 0, i);
    while (CopyDataRun(text, i, data)) {
        data += static_cast<char>(IAC);
        i += IsByte(text, i + 1, IAC) ? 2 : 1; // keep one byte of a pair
    }
    text.swap(data);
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
    if (!raw) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (IsByte(text, i, IAC))
                text.insert(++i, 1, static_cast<char>(IAC));
        }
    }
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
