#pragma once

#include <map>
#include <string>
#include <vector>

// The option offers a console makes at connect, and its side of the option dialogue after them.
// The simulator enables nothing the client asks for: it refuses every request of its own.
class CTelnetNegotiation
{
public:
    enum class EProfile
    {
        None,      // no offers at all
        Default,   // WILL ECHO, WILL SGA, DO NAWS, then the banner once they are answered
        Busybox,   // DO ECHO, DO NAWS, WILL ECHO, WILL SGA, and the banner at once
        Inetutils, // two rounds of offers, each answered before the next (and before the banner)
    };
    struct SOffer
    {
        unsigned char command; // WILL or DO
        unsigned char option;
    };
    struct SBatch
    {
        std::vector<SOffer> offers;
        bool waitForAnswers;
    };

    explicit CTelnetNegotiation(EProfile profile);
    static bool ParseProfile(const std::string& name, EProfile& profile);

    const std::vector<SBatch>& Batches() const { return batches; }
    // The bytes of one batch; its offers count as waiting for an answer from now on.
    std::string Send(const SBatch& batch, std::vector<std::string>& log);
    bool AllAnswered() const;
    std::vector<std::string> Unanswered() const;
    // Handles one WILL/WONT/DO/DONT from the client: logs it and returns what to answer (often
    // nothing: answers to our offers need none, and requests are refused once).
    std::string OnClientOption(unsigned char command, unsigned char option,
                               std::vector<std::string>& log);
    // Inetutils offers WILL SGA and WILL ECHO once more after the first line it reads.
    std::string AfterFirstLine(std::vector<std::string>& log);

private:
    // One side of one option: ours (WILL/WONT) or the client's (DO/DONT).
    struct SSide
    {
        bool waiting = false; // offered, no answer yet
        bool enabled = false;
    };
    std::string Offer(unsigned char command, unsigned char option, std::vector<std::string>& log);

    EProfile profile;
    std::vector<SBatch> batches;
    std::map<unsigned char, SSide> ours;
    std::map<unsigned char, SSide> theirs;
    bool reoffered = false;
};
