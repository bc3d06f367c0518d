/*
 * Keeps the faults a test has switched on and answers questions about them. CFaultSet guards its
 * one shared record with a mutex: Add and Clear change it, and Get hands out a copy, so a
 * connection can work through an answer without holding the lock. Commands are normalised both
 * when Add stores them and when a lookup compares them, so spellings that NormaliseCommand makes
 * equal match each other.
 */
#include "tools/routersim/FaultSet.h"

#include "tools/routersim/SimText.h"

#include <algorithm>

namespace {

const std::string kChunked = "chunked";
const std::string kWrongPassword = "wrong-password";
const std::string kDropAfter = "drop-after=";
const std::string kMissingLabel = "missing-label=";
const std::string kSilentPrompt = "silent-prompt=";
const std::string kGarbage = "garbage=";
constexpr int kMaxDropAfter = 1000000;

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares as unequal, so no length check is needed first.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::vector<std::string>& commands, const std::string& command)
{
    const std::string wanted = CSimText::NormaliseCommand(command);
    return std::find(commands.begin(), commands.end(), wanted) != commands.end();
}

} // namespace

bool SFaults::IsSilentPrompt(const std::string& command) const
{
    return Contains(silentPrompts, command);
}

bool SFaults::IsGarbage(const std::string& command) const
{
    return Contains(garbage, command);
}

std::string SFaults::WithoutMissingLabels(const std::string& text) const
{
    if (missingLabels.empty())
        return text;
    std::string out;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        // Moves end past the newline, so the line keeps it; a last line without one runs to the
        // end of the text. "a\nb" is cut into "a\n" and "b".
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(begin, end - begin);
        const bool missing =
            std::any_of(missingLabels.begin(), missingLabels.end(), [&](const std::string& label) {
                return line.find(label) != std::string::npos;
            });
        if (!missing)
            out += line;
        begin = end;
    }
    return out;
}

bool CFaultSet::Add(const std::string& written, std::string& error)
{
    std::lock_guard<std::mutex> guard(lock);
    if (written == kChunked) {
        faults.chunked = true;
    } else if (written == kWrongPassword) {
        faults.wrongPassword = true;
    } else if (StartsWith(written, kDropAfter)) {
        const std::string count = written.substr(kDropAfter.size());
        // The order of the tests matters: stoi sees only one to seven digits, at most 9999999,
        // which fits an int. A count of 1000000 passes, 1000001 is refused, and 0 is accepted.
        if (count.empty() || count.size() > 7 ||
            count.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(count) > kMaxDropAfter) {
            error = "drop-after needs a count of commands";
            return false;
        }
        faults.dropAfter = std::stoi(count);
    } else if (StartsWith(written, kMissingLabel) && written.size() > kMissingLabel.size()) {
        // The size test keeps out an empty label, which would be found in every line and remove
        // the whole answer; a bare "missing-label=" ends as an unknown fault.
        faults.missingLabels.push_back(written.substr(kMissingLabel.size()));
    } else if (StartsWith(written, kSilentPrompt) && written.size() > kSilentPrompt.size()) {
        faults.silentPrompts.push_back(
            CSimText::NormaliseCommand(written.substr(kSilentPrompt.size())));
    } else if (StartsWith(written, kGarbage) && written.size() > kGarbage.size()) {
        faults.garbage.push_back(CSimText::NormaliseCommand(written.substr(kGarbage.size())));
    } else {
        error = "unknown fault '" + written + "'";
        return false;
    }
    return true;
}

void CFaultSet::Clear()
{
    std::lock_guard<std::mutex> guard(lock);
    // A fresh SFaults empties the lists and also puts dropAfter back to -1.
    faults = SFaults{};
}

SFaults CFaultSet::Get() const
{
    std::lock_guard<std::mutex> guard(lock);
    return faults;
}

const char* CFaultSet::Help()
{
    return "      chunked                 answers cut into pieces of 1-7 bytes, 1-20 ms apart\n"
           "      missing-label=TEXT      leave out every line that holds TEXT\n"
           "      silent-prompt=COMMAND   print no prompt after COMMAND (a line or a menu key)\n"
           "      drop-after=N            close the connection once N commands were answered\n"
           "      wrong-password          refuse every password\n"
           "      garbage=COMMAND         answer COMMAND with random bytes (no telnet commands)\n";
}
