// The telnet filter alone: bytes in, the data, the refusals to send and what it keeps between
// calls out, without a socket.
#include "core/TelnetFilter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string IAC = "\xff";
const std::string DONT = "\xfe";
const std::string DO = "\xfd";
const std::string WONT = "\xfc";
const std::string WILL = "\xfb";
const std::string SB = "\xfa";
const std::string ECHO = "\x01";
const std::string SGA = "\x03";

// The reads of one reply, each scanned as it comes, then the reply finished.
struct SCase
{
    const char* name;
    std::vector<std::string> reads;
    std::string data;     // the finished reply
    std::string refusals; // sent over the whole reply
    std::string held;     // kept for the next reply
};

} // namespace

TEST(TelnetFilterTest, ReadsBecomeDataRefusalsAndWhatIsKept)
{
    const SCase cases[] = {
        {"plain text passes", {"login: "}, "login: ", "", ""},
        {"offers and requests are refused",
         {"a" + IAC + WILL + ECHO + "b" + IAC + DO + SGA + "> "},
         "ab> ",
         IAC + DONT + ECHO + IAC + WONT + SGA,
         ""},
        {"a repeated offer is refused once",
         {IAC + WILL + ECHO + IAC + WILL + ECHO + "> "},
         "> ",
         IAC + DONT + ECHO,
         ""},
        {"a command cut between two reads",
         {"x" + IAC, WILL + ECHO + "y"},
         "xy",
         IAC + DONT + ECHO,
         ""},
        {"an escaped 255 is one data byte", {"a" + IAC + IAC + "b"}, "a" + IAC + "b", "", ""},
        {"a command cut at the reply's end is kept", {"Welcome" + IAC}, "Welcome", "", IAC},
        {"refusals of refusals are not answered",
         {IAC + DONT + ECHO + IAC + WONT + SGA + "ok"},
         "ok",
         "",
         ""},
    };
    for (const SCase& c : cases) {
        CTelnetFilter filter;
        std::string reply;
        std::string refusals;
        std::size_t scanned = 0;
        for (const std::string& read : c.reads) {
            reply += read;
            ASSERT_TRUE(filter.Scan(reply, scanned, refusals)) << c.name;
        }
        std::string held;
        CTelnetFilter::Finish(reply, held);
        EXPECT_EQ(reply, c.data) << c.name;
        EXPECT_EQ(refusals, c.refusals) << c.name;
        EXPECT_EQ(held, c.held) << c.name;
    }
}

TEST(TelnetFilterTest, TheLastRefusalIsKeptFromOneReplyToTheNext)
{
    CTelnetFilter filter;
    std::string refusals;
    for (int reply = 0; reply < 2; ++reply) {
        std::string text = IAC + WILL + ECHO + "> ";
        std::size_t scanned = 0;
        ASSERT_TRUE(filter.Scan(text, scanned, refusals));
    }
    EXPECT_EQ(refusals, IAC + DONT + ECHO);
    EXPECT_EQ(filter.LastRefusal(), IAC + DONT + ECHO);
}

TEST(TelnetFilterTest, SubnegotiationIsNotSpoken)
{
    CTelnetFilter filter;
    std::string text = "a" + IAC + SB + ECHO;
    std::string refusals;
    std::size_t scanned = 0;
    EXPECT_FALSE(filter.Scan(text, scanned, refusals));
}

TEST(TelnetFilterTest, DataToSendHasEach255Doubled)
{
    std::string text = "a" + IAC + "b" + IAC;
    CTelnetFilter::Escape(text);
    EXPECT_EQ(text, "a" + IAC + IAC + "b" + IAC + IAC);
}
