/*
 * Plays the server's side of the telnet option dialogue. The profile fixes the batches of offers
 * at construction; Send turns a batch into bytes and marks its offers as waiting, and
 * OnClientOption clears a mark when the client answers. The state is kept per option in two maps,
 * one for our side and one for the client's, so WILL ECHO and DO ECHO are tracked apart. Nothing
 * here touches a socket: methods return the bytes to send and append their log lines to the
 * caller's list.
 */
#include "tools/routersim/TelnetNegotiation.h"

#include "tools/routersim/TelnetParser.h"

using namespace telnet;

namespace {

std::string Describe(unsigned char command, unsigned char option)
{
    return CTelnetParser::CommandName(command) + " " + CTelnetParser::OptionName(option);
}

} // namespace

CTelnetNegotiation::CTelnetNegotiation(EProfile profile) : profile(profile)
{
    switch (profile) {
    case EProfile::None:
        break;
    case EProfile::Default:
        batches = {{{{kWill, kEcho}, {kWill, kSga}, {kDo, kNaws}}, true}};
        break;
    case EProfile::Busybox:
        batches = {{{{kDo, kEcho}, {kDo, kNaws}, {kWill, kEcho}, {kWill, kSga}}, false}};
        break;
    case EProfile::Inetutils:
        // The second batch asks for no wait, so it forms one round with the third. AllAnswered
        // looks at every offer made so far, so the wait after the third covers the second's offers
        // as well.
        batches = {
            {{{kWill, kAuthentication},
              {kWill, kEncrypt},
              {kDo, kTtype},
              {kDo, kTspeed},
              {kDo, kXdisploc},
              {kDo, kNewEnviron},
              {kDo, kOldEnviron}},
             true},
            {{{kWill, kSga},
              {kDo, kEcho},
              {kDo, kLinemode},
              {kDo, kNaws},
              {kWill, kStatus},
              {kDo, kLflow}},
             false},
            {{{kWill, kEcho}, {kDo, kTimingMark}, {kDo, kBinary}}, true},
        };
        break;
    }
}

// The match is exact, case included. On an unknown name the caller's profile is left untouched.
bool CTelnetNegotiation::ParseProfile(const std::string& name, EProfile& profile)
{
    static const std::map<std::string, EProfile> names = {{"none", EProfile::None},
                                                          {"default", EProfile::Default},
                                                          {"busybox", EProfile::Busybox},
                                                          {"inetutils", EProfile::Inetutils}};
    const auto found = names.find(name);
    if (found == names.end())
        return false;
    profile = found->second;
    return true;
}

// Whatever is not WILL is booked on the client's side, so this must be called with WILL or DO
// only. An earlier enabled value stays until the new answer arrives.
std::string CTelnetNegotiation::Offer(unsigned char command, unsigned char option,
                                      std::vector<std::string>& log)
{
    (command == kWill ? ours : theirs)[option].waiting = true;
    log.push_back("telnet sent " + Describe(command, option));
    return CTelnetParser::Encode(command, option);
}

std::string CTelnetNegotiation::Send(const SBatch& batch, std::vector<std::string>& log)
{
    std::string bytes;
    for (const SOffer& offer : batch.offers)
        bytes += Offer(offer.command, offer.option, log);
    return bytes;
}

bool CTelnetNegotiation::AllAnswered() const
{
    return Unanswered().empty();
}

// Lists our side first, then the client's, each by ascending option number and not in the order
// sent. Entries stay in the maps once answered, so the waiting flag decides, not their presence.
std::vector<std::string> CTelnetNegotiation::Unanswered() const
{
    std::vector<std::string> open;
    for (const auto& [option, side] : ours)
        if (side.waiting)
            open.push_back(Describe(kWill, option));
    for (const auto& [option, side] : theirs)
        if (side.waiting)
            open.push_back(Describe(kDo, option));
    return open;
}

// DO and DONT speak about our side, WILL and WONT about the client's. After our WILL ECHO, a DO
// ECHO finds the side waiting, switches it on and gets no reply; a later DONT ECHO finds it on,
// switches it off and is answered with WONT ECHO.
std::string CTelnetNegotiation::OnClientOption(unsigned char command, unsigned char option,
                                               std::vector<std::string>& log)
{
    const bool aboutOurs = command == kDo || command == kDont;
    const bool positive = command == kDo || command == kWill;
    // An option not seen before gets a fresh entry with both flags off, so an unasked DO goes on
    // to the refusal and an unasked WONT counts as no change.
    SSide& side = (aboutOurs ? ours : theirs)[option];
    const unsigned char offered = aboutOurs ? kWill : kDo;
    const std::string received = "telnet received " + Describe(command, option);
    if (side.waiting) {
        side.waiting = false;
        side.enabled = positive;
        log.push_back(received + (positive ? " (accepts " : " (refuses ") +
                      Describe(offered, option) + ")");
        return {};
    }
    // Staying silent when nothing changes keeps the two ends from acknowledging each other without
    // end.
    if (positive == side.enabled) {
        log.push_back(received + " (no change)");
        return {};
    }
    // A request of the client's own, or it takes back what it accepted: the answer is the
    // negative form, which also ends an option we had on.
    side.enabled = false;
    const unsigned char answer = aboutOurs ? kWont : kDont;
    log.push_back(received + ", answered " + Describe(answer, option));
    return CTelnetParser::Encode(answer, option);
}

std::string CTelnetNegotiation::AfterFirstLine(std::vector<std::string>& log)
{
    // Later calls return nothing, so the caller may call this after every line.
    if (profile != EProfile::Inetutils || reoffered)
        return {};
    reoffered = true;
    // Both options become waiting again, so the client's next DO for them is logged as an answer
    // and not as "(no change)".
    return Offer(kWill, kSga, log) + Offer(kWill, kEcho, log);
}
