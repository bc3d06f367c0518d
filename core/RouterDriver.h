#pragma once

#include "core/TelnetFilter.h"
#include "platform/Clock.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRouterInfo;
class CRouterSocket;

// Base of the six router drivers: the telnet channel and the response-parsing helpers. A driver
// talks to the router only through ReadBanner, ReadUntil and SendText.
class CRouterDriver
{
public:
    // Every prompt wait: 300 attempts of 50 ms, 15 seconds on the socket's clock.
    static constexpr unsigned kPromptAttempts = 300;
    static constexpr unsigned kPromptDelayMs = 50;
    // A real answer is a few kilobytes; a peer that streams without the expected text is cut off.
    static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

    CRouterDriver();
    virtual ~CRouterDriver();
    CRouterDriver(const CRouterDriver&) = delete;
    CRouterDriver& operator=(const CRouterDriver&) = delete;

    virtual bool Login(const std::string& userName, const std::string& password) = 0;
    virtual bool EnterCommandMode() = 0;
    virtual bool RestartRouter() = 0;
    virtual bool ReadRouterInfo(CRouterInfo& info) = 0;

    // How the session reaches the router. A console driver talks over the one telnet connection
    // that the session opens and watches; a driver that connects per exchange opens a connection
    // of its own over the attached socket for each request, and the session watches none.
    virtual bool ConnectsPerExchange() const { return false; }
    // For a driver that connects per exchange: finds the router from the address setting as the
    // user typed it, in place of the connect, the banner and the login.
    virtual bool Locate(const std::string& address);
    // After a failed RestartRouter: the router said that it does not take restarts, so there is
    // nothing to record and the session goes on.
    virtual bool RestartRefused() const { return false; }

    // Channel.
    void Attach(CRouterSocket* connectedSocket);
    bool ReadBanner();
    bool ReadUntil(std::string& reply, const std::string& expected, unsigned attempts,
                   unsigned delayMs);
    bool SendText(std::string text, bool addCrLf, bool crLfTwice, bool raw, bool drainFirst);
    bool HandleTelnetCommands(std::string& text);
    bool FinishReply(std::string& text);

    // The clock whose pauses each attempt of a wait lasts (the deadlines are on the socket's
    // clock). Test seam: a clock of shorter pauses runs the 15-second waits in milliseconds.
    void SetClock(CClock newClock) { clock = std::move(newClock); }
    // The last prompt wait ended at its deadline without a byte from the router: it stopped
    // answering (rather than answering wrong or closing).
    bool LastWaitTimedOut() const { return lastWaitTimedOut; }

    // Parsing helpers.
    static bool ExtractField(const std::string& text, std::string& value,
                             std::string_view startLabel, std::string_view endLabel);
    static int ParseNumber(const std::string& text);
    static int ParseClockDuration(const std::string& text);
    static int ParseWordDuration(const std::string& text);

protected:
    // An answer string lent by the driver for one exchange: its capacity stays with the driver
    // for the next command and poll, so a large answer is not allocated and faulted in anew.
    class CAnswer
    {
    public:
        explicit CAnswer(CRouterDriver& lender);
        ~CAnswer();
        CAnswer(const CAnswer&) = delete;
        CAnswer& operator=(const CAnswer&) = delete;

        operator std::string&() { return text; }
        operator const std::string&() const { return text; }

    private:
        CRouterDriver& driver;
        std::string text;
    };

    // The forms in which every driver sends and awaits (one line, a menu key, a prompt wait).
    bool SendLine(const std::string& line);
    bool SendLineWithEmptyLine(const std::string& line);
    bool SendKey(const std::string& key);
    bool Await(std::string& reply, const std::string& prompt);
    // How long a prompt wait lasts with the clock's pauses (15 seconds in the product).
    std::chrono::milliseconds PromptWait() const;

    CRouterSocket* socket; // not owned
    CTelnetFilter telnet;  // the commands of what is received, and the refusals of options
    std::string pending;   // received, kept for the next ReadUntil

private:
    // Reads into the reply what the socket holds now, within the reply's limit.
    bool ReceiveAvailable(std::string& reply, bool& closed);
    // HandleTelnetCommands from `scanned` on (what lies before it has been handled); leaves
    // `scanned` where an incomplete command begins, or at the end. The filter's refusals are
    // sent at once.
    bool ScanTelnetCommands(std::string& text, std::size_t& scanned);

    CClock clock;
    bool lastWaitTimedOut = false;
    std::vector<std::string> spareAnswers; // strings of ended exchanges, emptied, capacity kept
};
