#pragma once

#include <mutex>
#include <string>
#include <vector>

// The faults a test asked for; read by every connection each time it answers.
struct SFaults
{
    bool chunked = false;                   // answers in small pieces with pauses
    bool wrongPassword = false;             // every password is refused
    int dropAfter = -1;                     // close after this many commands; -1 = never
    std::vector<std::string> missingLabels; // lines holding one of these are left out
    std::vector<std::string> silentPrompts; // commands not followed by their prompt
    std::vector<std::string> garbage;       // commands answered with random bytes

    bool IsSilentPrompt(const std::string& command) const;
    bool IsGarbage(const std::string& command) const;
    // The text without its lines (a line ends after "\n") that hold a missing label.
    std::string WithoutMissingLabels(const std::string& text) const;
};

class CFaultSet
{
public:
    // Adds one fault written as on the command line ("chunked", "drop-after=3", ...).
    bool Add(const std::string& written, std::string& error);
    void Clear();
    SFaults Get() const;
    // One line per fault name with its meaning, for --help.
    static const char* Help();

private:
    mutable std::mutex lock;
    SFaults faults;
};
