/*
 * Splits a client's telnet byte stream into events with a byte-wise state machine, and also names
 * and encodes commands. The state, the pending command and the collected subnegotiation live in
 * the object, so a sequence cut between two Feed calls goes on in the next. One parser therefore
 * belongs to one connection and must get its bytes in order. Plain data is not held back: each
 * call returns what it has read.
 */
#include "tools/routersim/TelnetParser.h"

namespace {

// The option byte counts towards the limit, so at most 63 bytes of content reach the event.
constexpr size_t kMaxSubnegotiation = 64;

bool IsOptionCommand(unsigned char command)
{
    // WILL, WONT, DO and DONT are the consecutive values 251 to 254, so a range test covers them.
    return command >= telnet::kWill && command <= telnet::kDont;
}

} // namespace

// Extends the last event while it is data, so a run of text between two commands arrives as one
// event. A new one starts after any other kind.
void CTelnetParser::AddData(std::vector<STelnetEvent>& events, char byte)
{
    if (events.empty() || events.back().kind != STelnetEvent::Data)
        events.push_back({STelnetEvent::Data, 0, 0, {}});
    events.back().bytes += byte;
}

std::vector<STelnetEvent> CTelnetParser::Feed(const char* data, size_t size)
{
    std::vector<STelnetEvent> events;
    for (size_t i = 0; i < size; ++i) {
        // Where char is signed, byte 255 would read as -1 and never equal kIac.
        const auto byte = static_cast<unsigned char>(data[i]);
        switch (state) {
        case EState::Data:
            if (byte == telnet::kIac)
                state = EState::Iac;
            else
                AddData(events, data[i]);
            break;
        case EState::Iac:
            // A doubled IAC stands for one data byte 255 and joins the data around it.
            if (byte == telnet::kIac) {
                AddData(events, data[i]);
                state = EState::Data;
            } else if (IsOptionCommand(byte)) {
                command = byte;
                state = EState::Option;
            } else if (byte == telnet::kSb) {
                sub.clear();
                state = EState::Sub;
            } else {
                // These commands end with this byte. An SE with no subnegotiation open also lands
                // here.
                events.push_back({STelnetEvent::Command, byte, 0, {}});
                state = EState::Data;
            }
            break;
        case EState::Option:
            // The byte after the command is the option whatever its value, so 255 is not taken as
            // an IAC here.
            events.push_back({STelnetEvent::Option, command, byte, {}});
            state = EState::Data;
            break;
        case EState::Sub:
            // Bytes over the limit are dropped, but IAC is still looked for, so the end is found
            // and the data after it is read correctly.
            if (byte == telnet::kIac)
                state = EState::SubIac;
            else if (sub.size() < kMaxSubnegotiation)
                sub += data[i];
            break;
        case EState::SubIac:
            if (byte == telnet::kSe) {
                // The first collected byte is the option and the rest its content: IAC SB 31 0 80
                // 0 24 IAC SE gives option 31 with the bytes 0 80 0 24. With nothing collected the
                // option is 0.
                const unsigned char option = sub.empty() ? 0 : static_cast<unsigned char>(sub[0]);
                events.push_back({STelnetEvent::Subnegotiation, telnet::kSb, option,
                                  sub.empty() ? sub : sub.substr(1)});
                state = EState::Data;
            } else {
                // A doubled IAC is a content byte 255. Any other byte is dropped along with its
                // IAC, and the subnegotiation stays open.
                if (byte == telnet::kIac && sub.size() < kMaxSubnegotiation)
                    sub += data[i];
                state = EState::Sub;
            }
            break;
        }
    }
    return events;
}

std::string CTelnetParser::OptionName(unsigned char option)
{
    switch (option) {
    case telnet::kBinary:
        return "BINARY";
    case telnet::kEcho:
        return "ECHO";
    case telnet::kSga:
        return "SGA";
    case telnet::kStatus:
        return "STATUS";
    case telnet::kTimingMark:
        return "TIMING-MARK";
    case telnet::kTtype:
        return "TTYPE";
    case telnet::kNaws:
        return "NAWS";
    case telnet::kTspeed:
        return "TSPEED";
    case telnet::kLflow:
        return "LFLOW";
    case telnet::kLinemode:
        return "LINEMODE";
    case telnet::kXdisploc:
        return "XDISPLOC";
    case telnet::kOldEnviron:
        return "OLD-ENVIRON";
    case telnet::kAuthentication:
        return "AUTHENTICATION";
    case telnet::kEncrypt:
        return "ENCRYPT";
    case telnet::kNewEnviron:
        return "NEW-ENVIRON";
    default:
        // The byte is promoted to int, so it prints as a number, such as "option 200".
        return "option " + std::to_string(option);
    }
}

std::string CTelnetParser::CommandName(unsigned char command)
{
    switch (command) {
    case telnet::kWill:
        return "WILL";
    case telnet::kWont:
        return "WONT";
    case telnet::kDo:
        return "DO";
    case telnet::kDont:
        return "DONT";
    case telnet::kSb:
        return "SB";
    case telnet::kSe:
        return "SE";
    case telnet::kNop:
        return "NOP";
    case telnet::kAyt:
        return "AYT";
    case telnet::kGa:
        return "GA";
    default:
        return "command " + std::to_string(command);
    }
}

std::string CTelnetParser::Encode(unsigned char command, unsigned char option)
{
    // The braces build a string of exactly three chars, so option 0 (BINARY) is kept as a byte and
    // does not end the string.
    return {static_cast<char>(telnet::kIac), static_cast<char>(command), static_cast<char>(option)};
}
