/*
 * Checks the telnet layer under the login dialogue: which option offers go out, how long they hold
 * back the banner, and how commands and line ends mixed into typed input are handled. Each test
 * starts its own simulator on the ConsoleEnable console and judges it by three views: the raw
 * bytes, the text left after the client strips commands, and the simulator's log. The client
 * either refuses each offer by itself or stays silent, as its second constructor argument says,
 * and that choice decides whether the banner comes at once or after a wait.
 */
#include "tests/routersim/SimConsoles.h"
#include "tests/routersim/TelnetTestClient.h"
#include "tests/support/SimulatorProcess.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace simtest;

namespace {

// Ties a profile to the bytes it must send first. The profile also serves as the test name, so it
// may hold only letters, digits and underscores.
struct SOfferCase
{
    std::string profile;
    std::string firstOffers; // exactly what arrives before anything else
    bool bannerWaits;        // nothing more until the offers are answered
};

const SOfferCase kOfferCases[] = {
    {"default", "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f", true},
    {"busybox", "\xff\xfd\x01\xff\xfd\x1f\xff\xfb\x01\xff\xfb\x03", false},
    {"inetutils",
     "\xff\xfb\x25\xff\xfb\x26\xff\xfd\x18\xff\xfd\x20\xff\xfd\x23\xff\xfd\x27\xff\xfd\x24", true},
    {"none", "", false},
};

class TelnetOffers : public testing::TestWithParam<SOfferCase>
{
};

} // namespace

TEST_P(TelnetOffers, ComeFirstAndHoldTheBannerUntilAnsweredOrTimedOut)
{
    const SOfferCase& offers = GetParam();
    CSimulatorProcess sim(
        RouterArguments(ConsoleNamed("ConsoleEnable"),
                        {"--telnet-offers", offers.profile, "--negotiation-timeout-ms", "400"}),
        true);
    ASSERT_TRUE(sim.Running());
    // With false the client leaves offers unanswered, which is what makes the simulator wait.
    CTelnetTestClient silent(sim.Port(), false);
    ASSERT_TRUE(silent.Connected());

    // Ends well before the 400 ms negotiation timeout, so a profile that holds its banner can have
    // sent nothing but its offers by now.
    silent.ReadFor(150);
    // Compares only the beginning, because a profile that does not wait may already have sent its
    // banner. For "none" both sides are empty.
    EXPECT_EQ(silent.Raw().substr(0, offers.firstOffers.size()), offers.firstOffers);
    if (offers.bannerWaits) {
        EXPECT_EQ(silent.Raw(), offers.firstOffers);
        // A client that never answers still gets its login prompt once the wait is over.
        EXPECT_TRUE(silent.WaitFor("Login: ", 1500));
        // Only two profiles in the table wait, so whatever is not "default" here is "inetutils".
        EXPECT_TRUE(sim.WaitForLog(
            "telnet no answer to " +
            std::string(offers.profile == "default" ? "WILL ECHO" : "WILL AUTHENTICATION")));
    } else {
        EXPECT_TRUE(silent.WaitFor("Login: ", 300));
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, TelnetOffers, testing::ValuesIn(kOfferCases),
                         [](const auto& test) { return test.param.profile; });

TEST(TelnetNegotiation, RefusalsOfTheDefaultOffersAreLogged)
{
    CSimulatorProcess sim(RouterArguments(ConsoleNamed("ConsoleEnable")), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    ASSERT_TRUE(client.WaitFor("Login: "));
    // Read after the banner, which this profile holds back until its offers are settled, so the
    // refusals are in the log by then.
    const std::string log = sim.Log();
    for (const char* line : {"telnet sent WILL ECHO", "telnet sent WILL SGA", "telnet sent DO NAWS",
                             "telnet received DONT ECHO (refuses WILL ECHO)",
                             "telnet received DONT SGA (refuses WILL SGA)",
                             "telnet received WONT NAWS (refuses DO NAWS)"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " missing from\n" << log;
    // The banner must have been released by the refusals and not by the timeout.
    EXPECT_EQ(log.find("no answer"), std::string::npos) << log;
}

TEST(TelnetNegotiation, InetutilsOffersASecondRoundAfterTheFirstIsAnswered)
{
    CSimulatorProcess sim(
        RouterArguments(ConsoleNamed("ConsoleEnable"), {"--telnet-offers", "inetutils"}), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    ASSERT_TRUE(client.WaitFor("Login: "));
    // Searches the raw bytes, because the client removes commands from the text that WaitFor sees.
    EXPECT_NE(
        client.Raw().find("\xff\xfb\x03\xff\xfd\x01\xff\xfd\x22\xff\xfd\x1f\xff\xfb\x05\xff\xfd"
                          "\x21\xff\xfb\x01\xff\xfd\x06\xff\xfd\x00"),
        std::string::npos);
    // The banner comes after every offer.
    EXPECT_EQ(client.Raw().find('\xff', client.Raw().find("Login: ")), std::string::npos);
    EXPECT_TRUE(sim.WaitForLog("telnet received WONT BINARY (refuses DO BINARY)"));
    // After the first line it offers SGA and ECHO once more.
    client.Send(kUser + "\r\n");
    ASSERT_TRUE(client.WaitFor("Password: "));
    // In the second round other offers stand between these two, so finding them side by side means
    // that they were sent again.
    EXPECT_NE(client.Raw().rfind("\xff\xfb\x03\xff\xfb\x01"), std::string::npos);
}

TEST(TelnetNegotiation, CommandsInsideInputAreStrippedAndRequestsRefused)
{
    CSimulatorProcess sim(RouterArguments(ConsoleNamed("ConsoleEnable")), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    ASSERT_TRUE(client.WaitFor("Login: "));
    // A request of the client's own (DO TTYPE) in the middle of the user name.
    client.Send("u\xff\xfd\x18");
    // Completes the name to "u1". If the request before it leaked into the input, the log check
    // for the user name would fail.
    client.Send("1\r\n");
    ASSERT_TRUE(client.WaitFor("Password: "));
    // A window size report split over two sends, inside the password.
    client.Send(std::string("p\xff\xfa\x1f\x00\x50", 6));
    // The pause makes it likely that the halves arrive in separate reads, so the simulator has to
    // remember an unfinished report.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The lengths are given because the report contains zero bytes, at which a plain literal would
    // end. The "1" is a literal of its own, as a hex escape would otherwise take it in as a
    // further digit. Together with the "p" sent before, it makes the password "p1".
    client.Send(std::string("\x00\x18\xff\xf0", 4) + "1\r\n");
    EXPECT_TRUE(client.WaitFor("SAR705> "));
    EXPECT_NE(client.Raw().find("\xff\xfc\x18"), std::string::npos); // WONT TTYPE
    EXPECT_TRUE(sim.WaitForLog("telnet received DO TTYPE, answered WONT TTYPE"));
    EXPECT_TRUE(sim.WaitForLog("telnet received SB NAWS 80x24"));
    EXPECT_TRUE(sim.WaitForLog("user name \"u1\""));
    EXPECT_TRUE(sim.WaitForLog("password accepted"));
}

namespace {

struct SEnterCase
{
    std::string name;
    std::string enter;
    bool split; // the Enter's second byte comes in a later segment
};

class EnterKey : public testing::TestWithParam<SEnterCase>
{
};

} // namespace

TEST_P(EnterKey, EndsExactlyOneLine)
{
    const SEnterCase& enter = GetParam();
    CSimulatorProcess sim(RouterArguments(ConsoleNamed("ConsoleEnable")), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    // Sends a line with the Enter under test. For CrLfSplit, "u1" goes out as "u1\r" and, 30 ms
    // later, "\n", so the simulator has to act on the first byte and still swallow the second.
    const auto sendLine = [&](const std::string& line) {
        if (!enter.split) {
            client.Send(line + enter.enter);
            return;
        }
        client.Send(line + enter.enter.substr(0, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        client.Send(enter.enter.substr(1));
    };
    ASSERT_TRUE(client.WaitFor("Login: "));
    sendLine(kUser);
    ASSERT_TRUE(client.WaitFor("Password: "));
    sendLine(kPassword);
    ASSERT_TRUE(client.WaitFor("SAR705> "));
    // Removes the prompt of the login, so the count below starts with the answers to the two
    // commands.
    client.Take();
    // An Enter that counted twice would add an empty command, and with it one more prompt, after
    // each line.
    sendLine("adsl show rate");
    sendLine("adsl show rate");
    ASSERT_TRUE(client.WaitFor("Kbps\r\nSAR705> adsl show rate\r\n"));
    ASSERT_TRUE(client.WaitFor("Kbps\r\nSAR705> "));
    // Gives a surplus prompt time to arrive before the count.
    client.ReadFor(100);
    const std::string answers = client.Take();
    size_t prompts = 0;
    for (size_t at = answers.find("SAR705> "); at != std::string::npos;
         at = answers.find("SAR705> ", at + 1))
        ++prompts;
    // Each of the two commands is followed by one prompt.
    EXPECT_EQ(prompts, 2u) << answers;
    EXPECT_EQ(sim.Log().find("command \"\""), std::string::npos) << sim.Log();
}

// The pairs with a zero byte carry their length, or the string would end after the carriage
// return. Single-byte Enters have no second byte to delay, so they are not split.
INSTANTIATE_TEST_SUITE_P(LineEnds, EnterKey,
                         testing::Values(SEnterCase{"CrLf", "\r\n", false},
                                         SEnterCase{"CrLfSplit", "\r\n", true},
                                         SEnterCase{"LoneCr", "\r", false},
                                         SEnterCase{"CrNul", std::string("\r\0", 2), false},
                                         SEnterCase{"CrNulSplit", std::string("\r\0", 2), true},
                                         SEnterCase{"Lf", "\n", false}),
                         [](const auto& test) { return test.param.name; });

TEST(TelnetNegotiation, InputTypedBeforeTheBannerIsKeptForTheLogin)
{
    CSimulatorProcess sim(RouterArguments(ConsoleNamed("ConsoleEnable")));
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port(), false);
    // Typed while the simulator still waits for answers to its offers, as this client gives none
    // by itself.
    client.Send(kUser + "\r\n");
    client.ReadFor(50);
    // The offers have been stripped from the text, so empty means that neither the banner nor an
    // echo has come yet.
    EXPECT_EQ(client.Take(), "");
    client.Send("\xff\xfe\x01\xff\xfe\x03\xff\xfc\x1f"); // DONT ECHO, DONT SGA, WONT NAWS
    // The name is not sent again: it must be echoed behind the late prompt and lead straight on to
    // the password.
    EXPECT_TRUE(client.WaitFor("Login: " + kUser + "\r\nPassword: ")) << client.Take();
}
