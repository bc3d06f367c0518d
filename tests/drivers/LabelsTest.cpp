// Labels with counted blanks and dots are easy to get wrong: each is checked against its words
// and counts, built here independently.
#include "drivers/ConsoleDriver.h"
#include "drivers/ConsoleEnableDriver.h"
#include "drivers/GetCommandDriver.h"
#include "drivers/HomeShellDriver.h"
#include "drivers/MenuConsoleDriver.h"
#include "drivers/PortAtmDriver.h"
#include "drivers/RemoteStatsDriver.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Compares text constants of the driver classes with strings put together from words and counted
// runs of blanks or dots. Blanks and Dots turn each run into a number in the table, so nobody has
// to count characters by eye. The single test walks kLabels and checks the text and the total
// length of each constant.
std::string Blanks(std::size_t n)
{
    return std::string(n, ' ');
}

std::string Dots(std::size_t n)
{
    return std::string(n, '.');
}

struct SLabelCase
{
    const char* constant;
    std::string expected;
    // Typed by hand rather than computed from the expected text, so a wrong count there shows up
    // too. For the received label, 15 characters of words, 12 blanks and a colon make 28.
    std::size_t length;
};

// The PPP time and byte labels need 6, 12 and 9 blanks because their words differ in length, yet
// each ends at 28. CR and LF count as one character each, which makes "to internet\r\n" 13 long. A
// new label is checked only once it has a row here.
const SLabelCase kLabels[] = {
    {CConsoleDriver::kConnectedTimeLabel, "PPP 1: Connected time" + Blanks(6) + ":", 28},
    {CConsoleDriver::kReceivedLabel, "PPP 1: Received" + Blanks(12) + ":", 28},
    {CConsoleDriver::kTransmittedLabel, "PPP 1: Transmitted" + Blanks(9) + ":", 28},
    {CConsoleDriver::kLocalAddressLabel, "PPP 1: IPCP: local options : IP address=", 40},
    {CConsoleDriver::kDownstreamRateLabel, "Downstream Bit Rate :", 21},
    {CConsoleDriver::kUpstreamRateLabel, "Upstream" + Blanks(3) + "Bit Rate :", 21},
    {CConsoleDriver::kUptimeLabel, "up ", 3},
    {CConsoleDriver::kConsolePrompt, "> ", 2},
    {CConsoleEnableDriver::kLineDownText, "DSL is not connect", 18},
    {CHomeShellDriver::kLineDownText, "ADSL is NOT connected", 21},
    {CMenuConsoleDriver::kMenuPrompt, "Enter Your Selection[1-9]:", 26},
    {CMenuConsoleDriver::kModemConnected, "MODEM CONNECT.", 14},
    {CPortAtmDriver::kReceiveRateLabel, "RxBitRate" + Blanks(42) + "=", 52},
    {CPortAtmDriver::kTransmitRateLabel, "TxBitRate" + Blanks(42) + "=", 52},
    {CRemoteStatsDriver::kSecondRateLabel, "to internet\r\n", 13},
    {CRemoteStatsDriver::kPortTimeLabel, "On port ATM-VC/2" + Dots(21) + " ", 38},
    {CRemoteStatsDriver::kTotalTimeLabel, "Total connect time" + Dots(19), 37},
    {CRemoteStatsDriver::kBytesInLabel, "Total bytes in" + Dots(23), 37},
    {CRemoteStatsDriver::kBytesOutLabel, "Total bytes out" + Dots(22), 37},
    {CGetCommandDriver::kUptimeLabel, "UpTime(HH:MM:SS):", 17},
    {CGetCommandDriver::kPaddedUptimeLabel, "UpTime(HH:MM:SS)" + Blanks(5) + ":", 22},
    {CGetCommandDriver::kReceivedLabel, "Bytes Received count" + Blanks(5) + ": ", 27},
    {CGetCommandDriver::kTransmittedLabel, "Bytes Transmitted count" + Blanks(2) + ": ", 27},
    {CGetCommandDriver::kLastResetLabel, "Last Reset Time(sec)" + Blanks(5) + ":", 26},
    {CGetCommandDriver::kInterfaceUpText, "Operational Status" + Blanks(9) + ": Up", 31},
    {CGetCommandDriver::kLastChangeLabel, "Time since Last Change(sec): ", 29},
    {CGetCommandDriver::kAddressLabel, "Self Ip Address : ", 18},
};

TEST(Labels, EachHasItsWordsAndItsCount)
{
    for (const SLabelCase& label : kLabels) {
        // The expected side is a std::string, so this compares characters and not pointers. EXPECT
        // lets the loop go on, so one run reports every wrong label.
        EXPECT_EQ(label.expected, label.constant);
        EXPECT_EQ(label.length, std::strlen(label.constant)) << label.expected;
    }
}

} // namespace
