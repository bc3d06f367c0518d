#include "core/RouterDriver.h"

#include "core/RouterSocket.h"

#include <chrono>
#include <memory>
#include <new>
#include <thread>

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

void RealSleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

CRouterDriver::CRouterDriver() : socket(nullptr), sleep(RealSleep) {}

CRouterDriver::~CRouterDriver() = default;

void CRouterDriver::Attach(CRouterSocket* connectedSocket)
{
    socket = connectedSocket;
}

void CRouterDriver::SetSleep(SleepFunction sleepFunction)
{
    sleep = sleepFunction ? std::move(sleepFunction) : SleepFunction(RealSleep);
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

bool CRouterDriver::ReadUntil(std::string& reply, const std::string& expected, unsigned attempts,
                              unsigned delayMs)
{
    reply = pending;
    pending.clear();
    for (unsigned pass = 0;;) {
        if (!ReceiveAvailable(reply))
            return false;
        if (!reply.empty() && !HandleTelnetCommands(reply))
            return false;
        if (!expected.empty() && reply.find(expected) != std::string::npos)
            return FinishReply(reply);
        ++pass;
        if (pass > attempts)
            return expected.empty() ? FinishReply(reply) : false;
        sleep(delayMs);
    }
}

bool CRouterDriver::ReceiveAvailable(std::string& reply)
{
    if (socket == nullptr)
        return false;
    std::size_t count = 0;
    if (!socket->GetAvailable(count))
        return false;
    if (count == 0)
        return true;
    if (count > kMaxReplyBytes || reply.size() > kMaxReplyBytes - count)
        return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[count + 1]);
    if (!buffer)
        return false;
    if (socket->Receive(buffer.get(), count) != static_cast<long>(count))
        return false;
    reply.append(buffer.get(), count);
    return true;
}

bool CRouterDriver::HandleTelnetCommands(std::string& text)
{
    std::size_t i = text.find(static_cast<char>(IAC));
    if (i == std::string::npos)
        return true;
    std::string data(text, 0, i);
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
    data.append(text, i, std::string::npos);
    text.swap(data);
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsByte(text, i, IAC))
            continue;
        if (IsByte(text, i + 1, IAC)) {
            ++i; // step over the escaped pair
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
