// The telnet channel at byte level, over scripted arrivals.
#include "tests/core/ChannelDriver.h"
#include "tests/support/ScriptedSocket.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

// Checks how the telnet channel reads and sends, byte by byte. Each test queues arrivals on a
// scripted socket, calls ReadUntil, ReadBanner or SendText through a driver whose dialogue steps
// just return true, then compares the reply, the bytes sent back (wire) and, where waiting
// matters, the script's elapsed time. What one read leaves unfinished stays in the driver's
// pending text and opens the next read, so the order of arrivals and calls is part of most cases.
// Tests that need a fresh conversation attach a socket and driver of their own instead of the
// fixture's pair.
const std::string IAC = "\xff";
// The bytes are strings so that + joins them: IAC + DO + ECHO is ff fd 01. Joining also keeps a
// hex escape from swallowing a following letter such as b, which is a hex digit too.
const std::string DO = "\xfd";
const std::string DONT = "\xfe";
const std::string WILL = "\xfb";
const std::string WONT = "\xfc";
const std::string GA = "\xf9";
const std::string SB = "\xfa";
const std::string ECHO = "\x01";
const std::string SGA = "\x03";
const std::string NAWS = "\x1f";

class ChannelTest : public ::testing::Test
{
protected:
    void SetUp() override { driver.Attach(&socket); }

    // Each attempt stands for a pause of 50 ms, so the default of 3 attempts waits at most 150 ms.
    bool Read(std::string& reply, const std::string& expected, unsigned attempts = 3)
    {
        return driver.ReadUntil(reply, expected, attempts, 50);
    }

    // The driver is given only the address, so the socket must exist for as long as the driver
    // reads or sends.
    CScriptedSocket socket;
    CChannelDriver driver;
};

struct SNegotiationCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits only.
    const char* name;
    std::string received;
    std::string reply;   // what ReadUntil gives, commands removed
    std::string answers; // what the channel sent back
};

// The fixture already derives from Test, so only the parameter interface is added to it.
class NegotiationTest : public ChannelTest, public ::testing::WithParamInterface<SNegotiationCase>
{
};

// Every received text ends in the prompt, so the read ends by finding it and not by running out of
// time.
TEST_P(NegotiationTest, RemovesCommandsAndRefusesEveryOption)
{
    const SNegotiationCase& c = GetParam();
    socket.Arrive(c.received);
    std::string reply;
    ASSERT_TRUE(Read(reply, "> "));
    EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(socket.wire, c.answers);
}

// An offer is refused with its opposite: DO gets WONT, WILL gets DONT. DONT and WONT are refusals
// already and get no answer. A doubled ff is one data byte, so four of them become two. The
// literal after "a\xff" is split because the b would otherwise count as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Channel, NegotiationTest,
    ::testing::Values(
        SNegotiationCase{"DoIsAnsweredWont", IAC + DO + ECHO + "> ", "> ", IAC + WONT + ECHO},
        SNegotiationCase{"WillIsAnsweredDont", IAC + WILL + SGA + "> ", "> ", IAC + DONT + SGA},
        SNegotiationCase{"DontAndWontAreNotAnswered",
                         "a" + IAC + DONT + ECHO + IAC + WONT + SGA + "b> ", "ab> ", ""},
        SNegotiationCase{"GoAheadIsRemoved", "x" + IAC + GA + "> ", "x> ", ""},
        SNegotiationCase{"SameOfferTwiceIsAnsweredOnce", IAC + DO + NAWS + IAC + DO + NAWS + "> ",
                         "> ", IAC + WONT + NAWS},
        SNegotiationCase{
            "TwoOffersAreBothAnswered",
            IAC + DO + ECHO + IAC + DO + NAWS + IAC + WILL + ECHO + IAC + WILL + SGA + "login> ",
            "login> ",
            IAC + WONT + ECHO + IAC + WONT + NAWS + IAC + DONT + ECHO + IAC + DONT + SGA},
        SNegotiationCase{"EscapedDataByteIsUndoubled", "a" + IAC + IAC + "b> ",
                         "a\xff"
                         "b> ",
                         ""},
        SNegotiationCase{"FourEscapesBecomeTwo", IAC + IAC + IAC + IAC + "> ", "\xff\xff> ", ""}),
    [](const ::testing::TestParamInfo<SNegotiationCase>& test) { return test.param.name; });

TEST_F(ChannelTest, CommandCutAtTheEndOfAReadIsCarriedToTheNextRead)
{
    // The two places where a three-byte command can be cut: after IAC, and after the verb but
    // before the option.
    for (const std::string& cut : {IAC, IAC + DO}) {
        CScriptedSocket split;
        CChannelDriver reader;
        reader.Attach(&split);
        split.Arrive("first> " + cut);
        std::string reply;
        // With no attempts and no pause the read takes only what is already there. The prompt
        // precedes the cut command, so the read succeeds and the loose bytes go to pending instead
        // of into the reply.
        ASSERT_TRUE(reader.ReadUntil(reply, "> ", 0, 0));
        EXPECT_EQ(reply, "first> ");
        EXPECT_EQ(reader.Pending(), cut);
        EXPECT_EQ(split.wire, "");

        // Completes the same IAC DO ECHO in both rounds: two bytes are owed after a lone IAC, one
        // after IAC DO.
        const std::string rest = cut.size() == 1 ? DO + ECHO : ECHO;
        split.Arrive(rest + "second> ");
        ASSERT_TRUE(reader.ReadUntil(reply, "> ", 0, 0));
        EXPECT_EQ(reply, "second> ");
        EXPECT_EQ(split.wire, IAC + WONT + ECHO) << "answered once its last byte arrived";
    }
}

// Here the cut falls before the prompt, so a single ReadUntil has to hold IAC WILL back and finish
// it with the SGA that opens the second arrival.
TEST_F(ChannelTest, OptionByteMissingWaitsForTheNextChunk)
{
    socket.Arrive("abc" + IAC + WILL);
    socket.Arrive(SGA + "> ");
    std::string reply;
    ASSERT_TRUE(Read(reply, "> "));
    EXPECT_EQ(reply, "abc> ");
    EXPECT_EQ(socket.wire, IAC + DONT + SGA);
}

TEST_F(ChannelTest, UnknownTelnetCommandFailsTheRead)
{
    // The prompt follows in the same arrival, so a false result comes from the command and not
    // from a prompt that never came.
    for (const std::string& command :
         {IAC + SB + "\x18\x01" + IAC + "\xf0", IAC + "\xf1", IAC + "\xf6"}) {
        CScriptedSocket peer;
        CChannelDriver reader;
        reader.Attach(&peer);
        peer.Arrive("hello" + command + "> ");
        std::string reply;
        EXPECT_FALSE(reader.ReadUntil(reply, "> ", 3, 50));
    }
}

TEST_F(ChannelTest, ZeroAttemptsAndNoExpectedTextIsOneReadThatSucceeds)
{
    // Filled beforehand to show that a read replaces the caller's text even when nothing arrives.
    std::string reply = "caller's text";
    EXPECT_TRUE(Read(reply, "", 0));
    EXPECT_EQ(reply, "");
    EXPECT_EQ(socket.receives, 1);
    EXPECT_EQ(socket.waits, 0);
}

TEST_F(ChannelTest, TheWaitLastsTheAttemptsTimesThePause)
{
    std::string reply;
    // 4 attempts of 50 ms make the 200 ms expected below.
    EXPECT_FALSE(Read(reply, "> ", 4));
    EXPECT_EQ(socket.Elapsed().count(), 200);
    EXPECT_EQ(socket.receives, 1) << "nothing came: one look, at the deadline";

    // With no expected text the whole time is read and the read succeeds.
    CChannelDriver reader;
    CScriptedSocket quiet;
    reader.Attach(&quiet);
    quiet.Arrive("one ");
    quiet.Quiet();
    quiet.Arrive("two");
    // With no text to look for, nothing ends the read early: it runs its full 3 times 50 ms
    // although "two" came before that, and gathers both pieces across the quiet moment.
    ASSERT_TRUE(reader.ReadUntil(reply, "", 3, 50));
    EXPECT_EQ(reply, "one two");
    EXPECT_EQ(quiet.Elapsed().count(), 150);
}

TEST_F(ChannelTest, ExpectedTextAcrossChunksAndInPendingIsFound)
{
    // The expected ": " comes only after a quiet moment, so the search has to cover the joined
    // text and the wait has to go on past an empty look.
    socket.Arrive("Password");
    socket.Quiet();
    socket.Arrive(": ");
    std::string reply;
    ASSERT_TRUE(Read(reply, ": "));
    EXPECT_EQ(reply, "Password: ");

    // The counter runs on over the socket's life, so the second read is judged by its difference.
    const int waitsBefore = socket.waits;
    driver.SetPending("banner\r\nlogin: ");
    ASSERT_TRUE(Read(reply, ": "));
    EXPECT_EQ(reply, "banner\r\nlogin: ");
    EXPECT_EQ(socket.waits, waitsBefore) << "found on the first pass";
}

// ReadBanner answers and removes the offer but keeps the text in pending. The login prompt can
// therefore be found later with no attempts at all, without anything new arriving.
TEST_F(ChannelTest, ReadBannerKeepsTheBannerForTheNextRead)
{
    socket.Arrive(IAC + DO + ECHO + "Welcome\r\nlogin: ");
    ASSERT_TRUE(driver.ReadBanner());
    EXPECT_EQ(driver.Pending(), "Welcome\r\nlogin: ");
    std::string reply;
    ASSERT_TRUE(Read(reply, "login: ", 0));
    EXPECT_EQ(reply, "Welcome\r\nlogin: ");
}

// The order in pending matters: with the loose IAC in front, the next read would take it and the W
// of the banner for one command.
TEST_F(ChannelTest, ReadBannerPutsTheBannerBeforeAnIncompleteCommand)
{
    socket.Arrive("Welcome" + IAC);
    ASSERT_TRUE(driver.ReadBanner());
    EXPECT_EQ(driver.Pending(), "Welcome" + IAC);
}

TEST_F(ChannelTest, SendTextFormsOfACommandLine)
{
    // Unless raw is set, a data byte ff is doubled so that the peer does not take it for a
    // command. Raw text goes out unchanged, which is what a negotiation answer needs.
    struct SCase
    {
        std::string text;
        bool addCrLf, crLfTwice, raw;
        std::string wire;
    } cases[] = {
        {"uptime", true, false, false, "uptime\r\n"},
        {"console enable", true, true, false, "console enable\r\n\r\n"},
        {"9", false, false, false, "9"},
        {"9", false, true, false, "9"}, // twice has no effect without a line end
        {"pa\xffss", true, false, false, "pa\xff\xffss\r\n"},
        {IAC + WONT + ECHO, false, false, true, IAC + WONT + ECHO},
        {"\xff\xff", false, false, false, "\xff\xff\xff\xff"},
    };
    for (const SCase& c : cases) {
        // The wire collects everything sent, so it is emptied before each case.
        socket.wire.clear();
        ASSERT_TRUE(driver.SendText(c.text, c.addCrLf, c.crLfTwice, c.raw, false));
        EXPECT_EQ(socket.wire, c.wire);
    }
}

// The drain has to discard two things: the banner held in pending and the output that the socket
// has not handed over yet. Otherwise the old "login: " would satisfy the search for ": " meant for
// the password prompt.
TEST_F(ChannelTest, SendTextDrainsPendingInputFirst)
{
    socket.Arrive("Welcome\r\nlogin: ");
    ASSERT_TRUE(driver.ReadBanner());
    socket.Arrive("stray output");
    ASSERT_TRUE(driver.SendText("admin", true, false, false, true));
    EXPECT_EQ(driver.Pending(), "");
    socket.Arrive("password: ");
    std::string reply;
    ASSERT_TRUE(Read(reply, ": "));
    EXPECT_EQ(reply, "password: ") << "the banner and the stray output were thrown away";
}

TEST_F(ChannelTest, FailuresOfTheSocketFailTheOperation)
{
    std::string reply;
    socket.failReceive = true;
    EXPECT_FALSE(Read(reply, "> "));
    EXPECT_FALSE(driver.SendText("x", true, false, false, true)) << "the drain failed";
    EXPECT_EQ(socket.wire, "") << "nothing is sent after a failed drain";

    CScriptedSocket broken;
    CChannelDriver reader;
    reader.Attach(&broken);
    broken.Arrive("abc> ");
    // The prompt is queued, yet the failed receive decides the result.
    broken.failReceive = true;
    EXPECT_FALSE(reader.ReadUntil(reply, "> ", 0, 0));

    CScriptedSocket refusing;
    // The same driver moves to another socket. The drain is off in the call below, so its failure
    // is that of the send alone.
    reader.Attach(&refusing);
    refusing.failSend = true;
    EXPECT_FALSE(reader.SendText("x", true, false, false, false));
}

// The prompt has arrived as well, but a refusal that cannot be sent outweighs it.
TEST_F(ChannelTest, NegotiationAnswerThatCannotBeSentFailsTheRead)
{
    socket.failSend = true;
    socket.Arrive(IAC + DO + ECHO + "> ");
    std::string reply;
    EXPECT_FALSE(Read(reply, "> "));
}

TEST_F(ChannelTest, WithoutASocketNothingIsReadOrSent)
{
    CChannelDriver unattached;
    std::string reply;
    // The same call with a socket attached succeeds even when nothing arrives, so false here means
    // that there is no socket.
    EXPECT_FALSE(unattached.ReadUntil(reply, "", 0, 0));
    EXPECT_FALSE(unattached.SendText("x", true, false, false, false));
}

// A peer that never sends the prompt must not make the reply grow without end. Twenty chunks of
// 65,536 characters are queued, and the 100 attempts alone would not stop the read early enough.
TEST_F(ChannelTest, ReplyThatGrowsWithoutTheExpectedTextIsCutOff)
{
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 20; ++i)
        socket.Arrive(chunk);
    std::string reply;
    EXPECT_FALSE(Read(reply, "> ", 100));
    EXPECT_LE(socket.receives, 18) << "the read stops once past the limit";

    CScriptedSocket huge;
    CChannelDriver reader;
    reader.Attach(&huge);
    // One byte over the limit fails even a read for no particular text, which would otherwise
    // succeed.
    huge.Arrive(std::string(CRouterDriver::kMaxReplyBytes + 1, 'y'));
    EXPECT_FALSE(reader.ReadUntil(reply, "", 0, 0));
}

TEST_F(ChannelTest, OutputThatArrivesWhileNegotiatingIsKept)
{
    // A server that sends its prompt right after the answers to its offers (as inetutils telnetd
    // does): the answer must not throw that prompt away.
    socket.Arrive("\xff\xfd\x18" + IAC + "\xfb\x03");
    // The last offer and the prompt share an arrival, so answering the offer must leave the rest
    // of that arrival in place.
    socket.Arrive(IAC + "\xfb\x01Test console\r\nlogin: ");
    std::string reply;
    ASSERT_TRUE(Read(reply, "login: "));
    EXPECT_EQ(reply, "Test console\r\nlogin: ");
    EXPECT_EQ(socket.wire, IAC + "\xfc\x18" + IAC + "\xfe\x03" + IAC + "\xfe\x01");
}

TEST_F(ChannelTest, OffersThatArriveTogetherAreAnsweredInOneSend)
{
    // A peer streaming offers must not cost a send for every three bytes it sends.
    std::string offers;
    std::string answers;
    // Each option from 0 to 39 is offered once, even ones with DO and odd ones with WILL, so no
    // answer is dropped as a repeat: 40 answers of three bytes, 120 bytes in one send. The code is
    // built from a char because a literal for option 0 would end at its zero byte.
    for (int option = 0; option < 40; ++option) {
        const std::string code(1, static_cast<char>(option));
        offers += IAC + (option % 2 == 0 ? DO : WILL) + code;
        answers += IAC + (option % 2 == 0 ? WONT : DONT) + code;
    }
    socket.Arrive(offers + "> ");
    std::string reply;
    ASSERT_TRUE(Read(reply, "> "));
    EXPECT_EQ(reply, "> ");
    EXPECT_EQ(socket.wire, answers);
    EXPECT_EQ(socket.sends, 1);
}

TEST_F(ChannelTest, EndlessNewOffersNeitherRecurseWithoutBoundNorHang)
{
    // The two options alternate, so no offer equals the one just before it and the prompt never
    // comes. The read has to end by its own bounds.
    for (int i = 0; i < 5000; ++i)
        socket.Arrive(IAC + DO + std::string(1, static_cast<char>(i % 2 == 0 ? 24 : 31)));
    std::string reply;
    EXPECT_FALSE(Read(reply, "> ", 300));
    EXPECT_FALSE(socket.wire.empty());
}

} // namespace

// ---- The wait: its deadline, and what ends it before the deadline

using std::chrono::milliseconds;

// The deadline counts from the start of the read, so a byte every 100 ms does not extend it. A
// prompt that comes exactly at 15000 ms still counts.
TEST_F(ChannelTest, ATricklingRouterFailsAtTheDeadlineNotSoonerNorLater)
{
    struct SCase
    {
        const char* name;
        int promptAtMs; // when the prompt comes after a byte every 100 ms (-1: never)
        bool found;
    } cases[] = {{"PromptJustBeforeTheDeadline", 14950, true},
                 {"PromptAtTheDeadline", 15000, true},
                 {"PromptJustAfterTheDeadline", 15050, false},
                 {"NoPrompt", -1, false}};
    for (const SCase& c : cases) {
        CScriptedSocket trickle;
        CChannelDriver reader;
        reader.Attach(&trickle);
        // The last multiple of 100 before the prompt: 14950 and 15000 both give 14900, 15050 gives
        // 15000. Subtracting 1 keeps a filler byte from falling on the prompt's own moment.
        // Without a prompt the bytes run on to 20000, well past the deadline.
        const int lastByteMs = c.promptAtMs < 0 ? 20000 : (c.promptAtMs - 1) / 100 * 100;
        for (int at = 100; at <= lastByteMs; at += 100)
            trickle.Arrive("x", milliseconds(100));
        if (c.promptAtMs >= 0)
            trickle.Arrive("> ", milliseconds(c.promptAtMs - lastByteMs));
        std::string reply;
        EXPECT_EQ(reader.ReadUntil(reply, "> ", CRouterDriver::kPromptAttempts,
                                   CRouterDriver::kPromptDelayMs),
                  c.found)
            << c.name;
        EXPECT_EQ(trickle.Elapsed().count(), c.found ? c.promptAtMs : 15000) << c.name;
    }
}

TEST_F(ChannelTest, ACloseDuringAWaitEndsItAtOnceWithTheClosesResult)
{
    socket.Arrive("half an answ");
    socket.PeerCloses(milliseconds(200));
    std::string reply;
    EXPECT_FALSE(Read(reply, "> ", 300)) << "the prompt can never come";
    EXPECT_EQ(socket.Elapsed().count(), 200);

    // A read for no text in particular gets what came before the close, as at its deadline.
    CScriptedSocket closing;
    CChannelDriver reader;
    reader.Attach(&closing);
    closing.Arrive("bye");
    closing.PeerCloses(milliseconds(300));
    ASSERT_TRUE(reader.ReadUntil(reply, "", 300, 50));
    EXPECT_EQ(reply, "bye");
    EXPECT_EQ(closing.Elapsed().count(), 300);
}

// Unlike a close, a quit fails even the read for no particular text. The prompt queued afterwards
// is never reached, and the elapsed time stays at 400 ms.
TEST_F(ChannelTest, AQuitDuringAWaitEndsItAtOnce)
{
    socket.Arrive("half an answ");
    socket.Quit(milliseconds(400));
    std::string reply;
    EXPECT_FALSE(Read(reply, "> ", 300));
    EXPECT_EQ(socket.Elapsed().count(), 400);
    // The signal stays raised: the next wait ends at once too, an empty read as well.
    socket.Arrive("> ", milliseconds(100));
    EXPECT_FALSE(Read(reply, "> ", 300));
    EXPECT_FALSE(Read(reply, "", 300));
    EXPECT_EQ(socket.Elapsed().count(), 400);
}

TEST_F(ChannelTest, APromptSplitAcrossTwoReadsIsFoundAtEveryCut)
{
    // Commands, an escaped byte and the prompt itself cut at every position.
    const std::string received =
        "a" + IAC + IAC + "b\r\n" + IAC + DO + ECHO + "Pass" + IAC + GA + "word: ";
    // Both pieces are never empty, and the prompt's last byte is always in the second. The read
    // can therefore succeed only when that piece comes, 10 ms in, whatever the cut splits.
    for (std::size_t cut = 1; cut < received.size(); ++cut) {
        CScriptedSocket split;
        CChannelDriver reader;
        reader.Attach(&split);
        split.Arrive(received.substr(0, cut));
        split.Arrive(received.substr(cut), milliseconds(10));
        std::string reply;
        ASSERT_TRUE(reader.ReadUntil(reply, "Password: ", 300, 50)) << "cut at " << cut;
        EXPECT_EQ(reply, "a\xff"
                         "b\r\nPassword: ")
            << "cut at " << cut;
        EXPECT_EQ(split.wire, IAC + WONT + ECHO) << "cut at " << cut;
        EXPECT_EQ(split.Elapsed().count(), 10) << "found when the second piece came";
    }
}

// One-byte pieces split every doubled ff and every line end. The default 150 ms must not be spent
// on pieces that are already there, or the long answer would run out of time.
TEST_F(ChannelTest, AnAnswerInOneBytePiecesReadsWhole)
{
    std::string answer;
    for (int i = 0; i < 200; ++i)
        answer += "line " + std::to_string(i) + " " + IAC + IAC + "\r\n";
    socket.SetPieceSize(1);
    socket.Greet(answer + "> ");
    std::string reply;
    ASSERT_TRUE(Read(reply, "> "));
    EXPECT_EQ(socket.Elapsed().count(), 0) << "pieces that are there take no time";
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += "line " + std::to_string(i) + " \xff\r\n";
    EXPECT_EQ(reply, expected + "> ");
}
