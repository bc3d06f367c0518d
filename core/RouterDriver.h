#pragma once

#include <cstddef>
#include <functional>
#include <string>

class CRouterInfo;
class CRouterSocket;

// Base of the six router drivers: the telnet channel and the response-parsing helpers. A driver
// talks to the router only through ReadBanner, ReadUntil and SendText.
class CRouterDriver
{
public:
    using SleepFunction = std::function<void(unsigned milliseconds)>;

    // Every prompt wait: 300 attempts 50 ms apart, about 15 seconds.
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

    // Channel.
    void Attach(CRouterSocket* connectedSocket);
    bool ReadBanner();
    bool ReadUntil(std::string& reply, const std::string& expected, unsigned attempts,
                   unsigned delayMs);
    bool SendText(std::string text, bool addCrLf, bool crLfTwice, bool raw, bool drainFirst);
    bool HandleTelnetCommands(std::string& text);
    bool FinishReply(std::string& text);

    // Replaces the sleep between read attempts (tests run the 15-second waits in milliseconds).
    void SetSleep(SleepFunction sleepFunction);

    // Parsing helpers.
    static bool ExtractField(std::string text, std::string& value, const std::string& startLabel,
                             const std::string& endLabel);
    static int ParseNumber(const std::string& text);
    static int ParseClockDuration(const std::string& text);
    static int ParseWordDuration(const std::string& text);

protected:
    // The forms in which every driver sends and awaits (one line, a menu key, a prompt wait).
    bool SendLine(const std::string& line);
    bool SendLineWithEmptyLine(const std::string& line);
    bool SendKey(const std::string& key);
    bool Await(std::string& reply, const std::string& prompt);

    CRouterSocket* socket;            // not owned
    std::string lastNegotiationReply; // the last option answer sent
    std::string pending;              // received, kept for the next ReadUntil

private:
    bool ReceiveAvailable(std::string& reply);
    // Adds the refusal of an offer to `answers`, unless it repeats the last one.
    void AnswerNegotiation(unsigned char verb, unsigned char option, std::string& answers);

    SleepFunction sleep;
};
