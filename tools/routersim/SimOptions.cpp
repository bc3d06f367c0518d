/*
 * Turns the command line into a filled SSimOptions and builds the help and version texts. Parse
 * puts defaults in place, then walks the arguments once, and a table maps each option that takes a
 * value to a function that checks and stores it. Model, login form and faults are kept as text
 * during that walk and judged after it, because the accepted form names depend on the model's
 * dialect. Parsing stops at the first problem with a message in `error`, and by then options read
 * earlier have already been stored.
 */
#include "tools/routersim/SimOptions.h"

#include "tools/routersim/ControlInterpreter.h"
#include "tools/routersim/FaultSet.h"

#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>

namespace {

const std::string kDefaultModel = "ASUS AAM6000EV";
const std::string kDefaultUser = "admin";
const std::string kDefaultPassword = "admin";
// Upper limits handed to ParseCount. Each one fits the type its option is cast to, so the casts in
// the table lose nothing.
constexpr uint64_t kMaxPort = 65535;
constexpr uint64_t kMaxSessions = 65536;
constexpr uint64_t kMaxRate = 1000000;
// 2^62 leaves three quarters of the uint64_t range for growth: even at kMaxSpeed a counter
// starting here needs over 43 years to wrap.
constexpr uint64_t kMaxBytes = 1ULL << 62;
constexpr uint64_t kMaxSpeed = 10000000000ULL;
// 100 years of 365 days, 3153600000 seconds. That is more than a 32-bit int holds, so the ULL
// makes the product 64-bit and the targets are int64_t.
constexpr uint64_t kMaxSeconds = 100ULL * 365 * 86400;
constexpr uint64_t kMaxPercent = 100;
constexpr uint64_t kMaxMilliseconds = 3600000;
// 2^32 - 1, the largest value a 32-bit unsigned seed can take.
constexpr uint64_t kMaxSeed = 4294967295ULL;

// Reads "YYYY-MM-DD HH:MM:SS" as local time of the host's time zone. `clock` is written only once
// the fields have passed the range checks.
bool ParseClock(const std::string& text, time_t& clock)
{
    tm local{};
    char end = 0;
    // The final %c catches trailing text: sscanf returns 6 when the input ends after the seconds,
    // but 7 for "2024-05-01 12:00:00x", which is refused.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &end) != 6)
        return false;
    // These limits apply to the numbers as typed, so they must come before the shift to tm's own
    // counting below. A second of 60 is let through because tm allows for a leap second.
    if (local.tm_year < 1971 || local.tm_mon < 1 || local.tm_mon > 12 || local.tm_mday < 1 ||
        local.tm_mday > 31 || local.tm_hour > 23 || local.tm_min > 59 || local.tm_sec > 60)
        return false;
    // tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // A negative value makes mktime work out for itself whether daylight saving time applies on
    // that date.
    local.tm_isdst = -1;
    clock = mktime(&local);
    return clock != static_cast<time_t>(-1);
}

} // namespace

bool CSimOptions::Parse(int argc, char** argv, SSimOptions& options, std::string& error)
{
    std::string model = kDefaultModel;
    std::string form;
    // Set before the loop so that --user and --password simply overwrite them.
    options.session.console.user = kDefaultUser;
    options.session.console.password = kDefaultPassword;
    SRouterSetup& router = options.router;

    // Options that take a whole number, with their upper limits.
    const auto count = [&](uint64_t max, std::function<void(uint64_t)> store) {
        // `max` and `store` are captured by value because they are parameters of `count` and are
        // gone when the table calls this function. `store` runs only after a successful parse, so
        // a refused number leaves the option as it was.
        return std::function<bool(const std::string&)>([max, store](const std::string& value) {
            uint64_t number = 0;
            if (!CControlInterpreter::ParseCount(value, max, number))
                return false;
            store(number);
            return true;
        });
    };
    const auto text = [](std::string& target) {
        // Captures the target itself by reference. That works because the targets, locals of Parse
        // or members of `options`, outlive the table.
        return std::function<bool(const std::string&)>([&target](const std::string& value) {
            target = value;
            return true;
        });
    };
    const auto upDown = [](bool& target) {
        return std::function<bool(const std::string&)>([&target](const std::string& value) {
            return CControlInterpreter::ParseUpDown(value, target);
        });
    };
    // Each function returns false to refuse a value, and the loop below then words the error. A
    // new option with a value needs an entry here and a line in Help().
    const std::map<std::string, std::function<bool(const std::string&)>> valued = {
        {"--model", text(model)},
        {"--login-form", text(form)},
        {"--user", text(options.session.console.user)},
        {"--password", text(options.session.console.password)},
        {"--bind",
         [&](const std::string& value) {
             in_addr address{};
             options.bind = value;
             // inet_pton returns 1 only for a dotted IPv4 address, so host names are refused.
             return inet_pton(AF_INET, value.c_str(), &address) == 1;
         }},
        {"--port", count(kMaxPort, [&](uint64_t v) { options.port = static_cast<int>(v); })},
        {"--max-sessions",
         count(kMaxSessions, [&](uint64_t v) { options.maxSessions = static_cast<size_t>(v); })},
        {"--line", upDown(router.lineUp)},
        {"--ppp", upDown(router.pppUp)},
        {"--down-rate",
         count(kMaxRate, [&](uint64_t v) { router.downRate = static_cast<int>(v); })},
        {"--up-rate", count(kMaxRate, [&](uint64_t v) { router.upRate = static_cast<int>(v); })},
        {"--bytes-down", count(kMaxBytes, [&](uint64_t v) { router.bytesDown = v; })},
        {"--bytes-up", count(kMaxBytes, [&](uint64_t v) { router.bytesUp = v; })},
        {"--down-speed", count(kMaxSpeed, [&](uint64_t v) { router.downSpeed = v; })},
        {"--up-speed", count(kMaxSpeed, [&](uint64_t v) { router.upSpeed = v; })},
        {"--connected-seconds",
         count(kMaxSeconds,
               [&](uint64_t v) { router.connectedSeconds = static_cast<int64_t>(v); })},
        {"--uptime-seconds",
         count(kMaxSeconds, [&](uint64_t v) { router.uptimeSeconds = static_cast<int64_t>(v); })},
        {"--network-load",
         count(kMaxPercent, [&](uint64_t v) { router.networkLoad = static_cast<int>(v); })},
        {"--processor-load",
         count(kMaxPercent, [&](uint64_t v) { router.processorLoad = static_cast<int>(v); })},
        {"--ip",
         [&](const std::string& value) {
             router.ip = value;
             return CRouterState::IsDottedAddress(value);
         }},
        {"--reconnect-every",
         count(kMaxSeconds, [&](uint64_t v) { router.reconnectEvery = static_cast<int64_t>(v); })},
        {"--clock", [&](const std::string& value) { return ParseClock(value, router.clock); }},
        {"--telnet-offers",
         [&](const std::string& value) {
             return CTelnetNegotiation::ParseProfile(value, options.session.offers);
         }},
        {"--negotiation-timeout-ms",
         count(kMaxMilliseconds,
               [&](uint64_t v) { options.session.negotiationTimeoutMs = static_cast<int>(v); })},
        {"--restart-downtime-ms",
         count(kMaxMilliseconds,
               [&](uint64_t v) { options.restartDowntimeMs = static_cast<int>(v); })},
        {"--fault",
         [&](const std::string& value) {
             // Appends where the other options overwrite, so --fault can be repeated. The text is
             // checked after the loop.
             options.faults.push_back(value);
             return true;
         }},
        {"--seed",
         count(kMaxSeed, [&](uint64_t v) { options.session.seed = static_cast<unsigned>(v); })},
        {"--log", text(options.logPath)},
        {"--scenario", text(options.scenarioPath)},
    };

    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // Returns at once: later arguments are not looked at and the model is not resolved, so the
        // caller has to test `help` and `version` before using the rest.
        if (name == "--help" || name == "-h") {
            options.help = true;
            return true;
        }
        if (name == "--version") {
            options.version = true;
            return true;
        }
        if (name == "--frozen") {
            router.frozen = true;
            continue;
        }
        if (name == "--quit-on-eof") {
            options.quitOnEof = true;
            continue;
        }
        std::string value;
        bool valueInline = false;
        const auto equals = name.find('=');
        // Splits "--name=value" at the first '=' only, so "--fault=drop-after=3" gives the name
        // "--fault" and the value "drop-after=3".
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
            // Tells "--user=", an inline value that is empty, from "--user", which takes the next
            // argument.
            valueInline = true;
        }
        const auto option = valued.find(name);
        if (option == valued.end()) {
            error = "unknown option '" + name + "' (see --help)";
            return false;
        }
        if (!valueInline) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, even with leading dashes, and the
            // increment keeps the loop from reading it again as an option.
            value = argv[++i];
        }
        if (!option->second(value)) {
            error = "bad value '" + value + "' for " + name + " (see --help)";
            return false;
        }
    }

    // Looked up after the loop so that --model and --login-form may come in either order.
    const SModel* found = CModelCatalog::Find(model);
    if (found == nullptr) {
        error = "unknown model '" + model + "' (see --help for the model names)";
        return false;
    }
    options.session.console.model = *found;
    // The dialect's default form goes in first; ParseForm replaces it only when a form was given.
    options.session.console.form = CModelCatalog::DefaultForm(found->dialect);
    if (!form.empty() &&
        !CModelCatalog::ParseForm(found->dialect, form, options.session.console.form)) {
        error = "the login form of '" + model +
                "' is one of: " + CModelCatalog::FormNames(found->dialect);
        return false;
    }
    for (const std::string& fault : options.faults) {
        // A scratch set, new for each fault, used only to test the wording. `options.faults` keeps
        // the text for the caller to apply.
        CFaultSet check;
        if (!check.Add(fault, error))
            return false;
    }
    return true;
}

std::string CSimOptions::Version()
{
    // Starting from a std::string makes each + a string concatenation.
    return std::string("corvalink-routersim ") + CORVALINK_VERSION + "\n";
}

std::string CSimOptions::Help()
{
    std::string models;
    // Built from the catalogue, so a model added there appears in the help with its login forms.
    for (const SModel& model : CModelCatalog::All())
        models += "  \"" + model.name +
                  "\"  (login forms: " + CModelCatalog::FormNames(model.dialect) + ")\n";
    // The default model, user and password come from the constants above, but the other defaults
    // are typed into the text. When one changes in SRouterSetup or SSessionSetup, such as the
    // rates 8128 and 832, it must be changed here too.
    return "Usage: corvalink-routersim [options]\n"
           "A router console over telnet, for trying and testing Corvalink without a router.\n"
           "Prints \"PORT <n>\" on standard output once it listens; then reads control commands\n"
           "there, one a line, answering \"ok\" or \"error: ...\".\n"
           "\n"
           "Router and login:\n"
           "  --model NAME                 the router model (default \"" +
           kDefaultModel +
           "\")\n"
           "  --login-form FORM            how the console asks for credentials (first = default)\n"
           "  --user NAME                  user name it accepts (default \"" +
           kDefaultUser +
           "\")\n"
           "  --password TEXT              password it accepts (default \"" +
           kDefaultPassword +
           "\")\n"
           "Network:\n"
           "  --bind ADDRESS               IPv4 address to listen on (default 127.0.0.1)\n"
           "  --port N                     TCP port (default 2323; 0 = a free port)\n"
           "  --max-sessions N             connections served at once, a thread each (default\n"
           "                               32); more are closed as they come\n"
           "  --telnet-offers PROFILE      options offered at connect: none, default (WILL ECHO,\n"
           "                               WILL SGA, DO NAWS), busybox or inetutils\n"
           "  --negotiation-timeout-ms N   wait this long for answers to the offers (default "
           "1000)\n"
           "  --restart-downtime-ms N      refuse connections this long after a restart (3000)\n"
           "State (all can be changed later by control commands):\n"
           "  --line up|down               the DSL line (default up)\n"
           "  --ppp up|down                the PPP link (default up)\n"
           "  --down-rate N, --up-rate N   line rates in kbps (8128, 832)\n"
           "  --bytes-down N, --bytes-up N PPP byte counters at start\n"
           "  --down-speed N, --up-speed N counter growth in bytes per second (40000, 4000)\n"
           "  --connected-seconds N        age of the PPP connection at start (3723)\n"
           "  --uptime-seconds N           router uptime at start (93784)\n"
           "  --network-load N             network utilisation, percent (12)\n"
           "  --processor-load N           processor utilisation, percent (3)\n"
           "  --ip A.B.C.D                 address of the PPP link (203.0.113.45)\n"
           "  --reconnect-every SECONDS    the PPP link reconnects at this period (0 = never)\n"
           "  --clock \"YYYY-MM-DD HH:MM:SS\" the router's local clock at start (default: host's)\n"
           "  --frozen                     time stands still: figures stay exactly as set\n"
           "Faults and testing:\n"
           "  --fault FAULT                add a fault; may be given several times:\n" +
           CFaultSet::Help() +
           "  --seed N                     seed for chunk sizes and garbage bytes (default 1)\n"
           "  --log FILE                   log every input and telnet negotiation step\n"
           "  --quit-on-eof                end when standard input closes (the controlling\n"
           "                               program has gone)\n"
           "  --scenario FILE              lines \"<seconds> <control command>\" applied in time\n"
           "  --help                       this text\n"
           "  --version                    the version\n"
           "\n"
           "Control commands:\n" +
           CControlInterpreter::Help() +
           "\n"
           "Models:\n" +
           models;
}
