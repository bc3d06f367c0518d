#pragma once

#include <functional>
#include <map>
#include <string>

// Reads the "--name value" pairs of a benchmark program's command line, handing each value to
// the setter of its name; false on a name without a setter or a name without a value.
inline bool ReadBenchOptions(int argc, char** argv,
                             const std::map<std::string, std::function<void(const char*)>>& setters)
{
    if (argc % 2 == 0)
        return false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto setter = setters.find(argv[i]);
        if (setter == setters.end())
            return false;
        setter->second(argv[i + 1]);
    }
    return true;
}
