/*
 * Turns one line of text into a change of the simulated router or of its faults. Apply splits off
 * the verb and then acts on the shared state and faults at once, hands a setting to Set, or
 * returns an action for the caller to carry out, as with quit and restart. Set checks a value
 * completely before it calls a setter, so a refused line changes nothing. Success and failure both
 * come back as a result, with the error text filled on failure.
 */
#include "tools/routersim/ControlInterpreter.h"

#include "tools/routersim/SimText.h"

#include <functional>
#include <map>

namespace {

constexpr uint64_t kMaxRate = 1000000;                 // kbps
constexpr uint64_t kMaxBytes = 1ULL << 62;             // far beyond any counter a link reaches
constexpr uint64_t kMaxSpeed = 10000000000ULL;         // bytes per second
// The ULL keeps the product in 64 bits: it is 3153600000, more than a 32-bit int holds, and still
// fits the int64_t that Set casts to.
constexpr uint64_t kMaxSeconds = 100ULL * 365 * 86400; // a century
constexpr uint64_t kMaxPercent = 100;

SControlResult Failure(const std::string& error)
{
    return {false, error, SControlResult::None};
}

} // namespace

CControlInterpreter::CControlInterpreter(CRouterState& state, CFaultSet& faults)
    : state(state), faults(faults)
{
}

bool CControlInterpreter::ParseCount(const std::string& text, uint64_t max, uint64_t& value)
{
    // Nineteen digits at most: 9999999999999999999 is still below 2^64, so stoull cannot overflow
    // and throw. Leading zeros count towards the length.
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    // The number is stored even when it is above max, so callers may use it only after a true
    // result.
    return value <= max;
}

bool CControlInterpreter::ParseUpDown(const std::string& text, bool& up)
{
    if (text != "up" && text != "down")
        return false;
    up = text == "up";
    return true;
}

SControlResult CControlInterpreter::Apply(const std::string& line)
{
    const std::string command = CSimText::NormaliseCommand(line);
    // For "set uptime 60" the verb is "set" and rest is "uptime 60", which the set branch splits
    // again into "uptime" and "60".
    const auto blank = command.find(' ');
    const std::string verb = command.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : command.substr(blank + 1);
    if (verb == "set") {
        const auto split = rest.find(' ');
        if (split == std::string::npos)
            return Failure("set needs a name and a value");
        return Set(rest.substr(0, split), rest.substr(split + 1));
    }
    // The set branch has already returned, so of the verbs below only fault may carry text; "quit
    // now" is refused and does not end the simulator.
    if (!rest.empty() && verb != "fault")
        return Failure("'" + verb + "' takes no argument");
    if (verb == "reconnect") {
        state.Reconnect();
        return {};
    }
    // The router state is left alone here; the caller has to act on the returned action.
    if (verb == "restart")
        return {true, {}, SControlResult::Restart};
    if (verb == "fault") {
        std::string error;
        if (!faults.Add(rest, error))
            return Failure(error);
        return {};
    }
    if (verb == "clear-faults") {
        faults.Clear();
        return {};
    }
    if (verb == "quit")
        return {true, {}, SControlResult::Quit};
    return Failure("unknown command '" + verb + "'");
}

SControlResult CControlInterpreter::Set(const std::string& key, const std::string& value)
{
    using Setter = std::function<void(uint64_t)>;
    struct SNumber
    {
        uint64_t max;
        Setter set;
    };
    // Each limit belongs to its setter: it keeps rates and loads small enough for the cast to int,
    // and seconds for the cast to int64_t. Raise a limit only with the cast in mind.
    const std::map<std::string, SNumber> numbers = {
        {"down-rate", {kMaxRate, [this](uint64_t v) { state.SetDownRate(static_cast<int>(v)); }}},
        {"up-rate", {kMaxRate, [this](uint64_t v) { state.SetUpRate(static_cast<int>(v)); }}},
        {"bytes-down", {kMaxBytes, [this](uint64_t v) { state.SetBytesDown(v); }}},
        {"bytes-up", {kMaxBytes, [this](uint64_t v) { state.SetBytesUp(v); }}},
        {"down-speed", {kMaxSpeed, [this](uint64_t v) { state.SetDownSpeed(v); }}},
        {"up-speed", {kMaxSpeed, [this](uint64_t v) { state.SetUpSpeed(v); }}},
        {"connected-seconds",
         {kMaxSeconds, [this](uint64_t v) { state.SetConnectedSeconds(static_cast<int64_t>(v)); }}},
        {"uptime", {kMaxSeconds, [this](uint64_t v) { state.SetUptime(static_cast<int64_t>(v)); }}},
        {"network",
         {kMaxPercent, [this](uint64_t v) { state.SetNetworkLoad(static_cast<int>(v)); }}},
        {"processor",
         {kMaxPercent, [this](uint64_t v) { state.SetProcessorLoad(static_cast<int>(v)); }}},
    };
    if (key == "line" || key == "ppp") {
        bool up = false;
        if (!ParseUpDown(value, up))
            return Failure(key + " is up or down");
        if (key == "line")
            state.SetLine(up);
        else
            state.SetPpp(up);
        return {};
    }
    if (key == "ip") {
        if (!CRouterState::IsDottedAddress(value))
            return Failure("ip needs a dotted address such as 203.0.113.45");
        state.SetIp(value);
        return {};
    }
    const auto found = numbers.find(key);
    if (found == numbers.end())
        return Failure("unknown setting '" + key + "'");
    uint64_t number = 0;
    // For "set network 101" the number becomes 101, but ParseCount returns false and the setter is
    // not reached.
    if (!ParseCount(value, found->second.max, number))
        return Failure(key + " needs a whole number from 0 to " +
                       std::to_string(found->second.max));
    found->second.set(number);
    return {};
}

const char* CControlInterpreter::Help()
{
    // This list is kept by hand: a new verb in Apply or a new key in Set needs its line here as
    // well.
    return "  set line up|down          the DSL line (down takes the PPP link with it)\n"
           "  set ppp up|down           the PPP link; coming up starts a new connection\n"
           "  set down-rate N           line rates in kbps\n"
           "  set up-rate N\n"
           "  set bytes-down N          PPP byte counters now\n"
           "  set bytes-up N\n"
           "  set down-speed N          how fast the counters grow, bytes per second\n"
           "  set up-speed N\n"
           "  set connected-seconds N   age of the PPP connection now\n"
           "  set uptime N              seconds since the router booted\n"
           "  set network N             network and processor load, percent\n"
           "  set processor N\n"
           "  set ip A.B.C.D            address of the PPP link\n"
           "  reconnect                 the PPP link drops and comes back at once\n"
           "  restart                   the router reboots, as on its restart command\n"
           "  fault FAULT               add a fault, as --fault above\n"
           "  clear-faults              remove every fault\n"
           "  quit                      end the simulator\n";
}
