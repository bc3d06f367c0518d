#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A timed list of control commands: lines "<seconds> <command>", seconds after the simulator
// started listening (fractions allowed). Blank lines and lines starting with '#' are skipped.
class CScenario
{
public:
    struct SStep
    {
        int64_t atMs;
        std::string command;
        int lineNumber;
    };

    bool Load(const std::string& path, std::string& error);
    // The steps in time order (steps for the same moment keep their file order).
    const std::vector<SStep>& Steps() const { return steps; }

private:
    std::vector<SStep> steps;
};
