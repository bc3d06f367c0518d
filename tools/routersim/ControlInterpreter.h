#pragma once

#include "tools/routersim/FaultSet.h"
#include "tools/routersim/RouterState.h"

#include <cstdint>
#include <string>

struct SControlResult
{
    enum EAction
    {
        None,
        Quit,
        Restart,
    };
    bool ok = true;
    std::string error;
    EAction action = None;

    // The answer line on standard output: "ok" or "error: ...".
    std::string Text() const { return ok ? "ok" : "error: " + error; }
};

// Control commands that change the running router: from standard input and scenario files.
class CControlInterpreter
{
public:
    CControlInterpreter(CRouterState& state, CFaultSet& faults);
    SControlResult Apply(const std::string& line);
    static const char* Help();

    // A decimal number without sign or separators, at most `max`.
    static bool ParseCount(const std::string& text, uint64_t max, uint64_t& value);
    static bool ParseUpDown(const std::string& text, bool& up);

private:
    SControlResult Set(const std::string& key, const std::string& value);

    CRouterState& state;
    CFaultSet& faults;
};
