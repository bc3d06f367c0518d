/*
 * Reads a scenario file into steps sorted by time, stopping at the first malformed line with an
 * error that names the file and line.
 */
#include "tools/routersim/Scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

constexpr double kMaxSeconds = 365.0 * 86400;

} // namespace

bool CScenario::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the scenario file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const auto blank = line.find_first_of(" \t", first);
        const std::string time =
            line.substr(first, blank == std::string::npos ? blank : blank - first);
        const auto command =
            blank == std::string::npos ? blank : line.find_first_not_of(" \t", blank);
        char* end = nullptr;
        const double seconds = std::strtod(time.c_str(), &end);
        // The range test is written so that NaN, which std::strtod accepts, fails it too. A time
        // without a command is an error as well.
        if (time.empty() || *end != '\0' || !(seconds >= 0 && seconds <= kMaxSeconds) ||
            command == std::string::npos) {
            error = path + ":" + std::to_string(number) + ": expected '<seconds> <command>'";
            return false;
        }
        // A line "2.5 line down" becomes atMs 2500 with the command "line down". Rounding keeps a
        // product just below a whole millisecond from losing one.
        steps.push_back(
            {static_cast<int64_t>(std::llround(seconds * 1000)), line.substr(command), number});
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const SStep& a, const SStep& b) { return a.atMs < b.atMs; });
    return true;
}
