#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Telnet command bytes (RFC 854) and the options the simulator talks about.
namespace telnet {
constexpr unsigned char kSe = 240;
constexpr unsigned char kNop = 241;
constexpr unsigned char kAyt = 246;
constexpr unsigned char kGa = 249;
constexpr unsigned char kSb = 250;
constexpr unsigned char kWill = 251;
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;
constexpr unsigned char kIac = 255;

constexpr unsigned char kBinary = 0;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSga = 3;
constexpr unsigned char kStatus = 5;
constexpr unsigned char kTimingMark = 6;
constexpr unsigned char kTtype = 24;
constexpr unsigned char kNaws = 31;
constexpr unsigned char kTspeed = 32;
constexpr unsigned char kLflow = 33;
constexpr unsigned char kLinemode = 34;
constexpr unsigned char kXdisploc = 35;
constexpr unsigned char kOldEnviron = 36;
constexpr unsigned char kAuthentication = 37;
constexpr unsigned char kEncrypt = 38;
constexpr unsigned char kNewEnviron = 39;
} // namespace telnet

struct STelnetEvent
{
    enum EKind
    {
        Data,           // `bytes` are data (IAC IAC already undoubled)
        Option,         // `command` is WILL, WONT, DO or DONT for `option`
        Subnegotiation, // IAC SB `option` `bytes` IAC SE
        Command,        // any other IAC `command` (NOP, AYT, GA, ...)
    } kind;
    unsigned char command = 0;
    unsigned char option = 0;
    std::string bytes;
};

// Splits what a client sends into data and telnet commands. Commands cut across two reads are
// carried over; a subnegotiation longer than a fixed limit is cut short.
class CTelnetParser
{
public:
    std::vector<STelnetEvent> Feed(const char* data, size_t size);

    static std::string OptionName(unsigned char option);
    static std::string CommandName(unsigned char command);
    static std::string Encode(unsigned char command, unsigned char option);

private:
    enum class EState
    {
        Data,
        Iac,
        Option,
        Sub,
        SubIac,
    };
    void AddData(std::vector<STelnetEvent>& events, char byte);

    EState state = EState::Data;
    unsigned char command = 0;
    std::string sub;
};
