// The UPnP driver's pure parts: counters as totals, HTTP answers as their bytes come, device
// descriptions and SOAP answers through the library, and the figures of a reading.
#include "tests/upnp/FakeGateway.h"
#include "upnp/CounterUnwrap.h"
#include "upnp/GatewayDescription.h"
#include "upnp/HttpAnswer.h"
#include "upnp/IgdDriver.h"
#include "upnp/SoapMessage.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One more than a 32-bit counter can hold, and so the amount lost each time such a counter wraps.
// Cases are written relative to it: k4GiB - 100 stands 100 bytes before the wrap, while 5 * k4GiB
// can only come from a wider counter.
constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

// One counter's life as a list of polls. Both lists need the same length, since the test compares
// the totals as whole vectors.
struct SCounterCase
{
    // Becomes part of the test's name, so it has to be unique among the cases and hold only
    // characters GoogleTest allows there: no spaces or dashes.
    const char* name;
    // Raw readings and whether the connection went on before each (the first one's is unused).
    std::vector<std::pair<std::uint64_t, bool>> readings;
    // The running total expected after each reading, in the same order.
    std::vector<std::int64_t> totals;
};

class CounterUnwrapTest : public testing::TestWithParam<SCounterCase>
{
};

TEST_P(CounterUnwrapTest, TotalsNeverGoDownAndNeverJumpByTheWrap)
{
    // One counter serves the whole sequence, because each total builds on the readings before it.
    CCounterUnwrap counter;
    std::vector<std::int64_t> totals;
    for (const auto& [raw, same] : GetParam().readings)
        totals.push_back(counter.Next(raw, same));
    EXPECT_EQ(totals, GetParam().totals);
}

// Eight of these make 4 GiB, so in the TwoWraps case a raw reading is the total's count of halves
// modulo 8: totals of 6, 9, 12, 15 and 18 halves show as 6, 1, 4, 7 and 2.
constexpr std::uint64_t kHalfGiB = std::uint64_t{1} << 29;
// The same step in the signed type of the totals.
constexpr auto kHalf = static_cast<std::int64_t>(kHalfGiB);

// A drop while the connection goes on can mean two things, and the cases pin down which is taken.
// From high in the 32-bit range it is a wrap, and the way through 4 GiB is added: 3 GiB down to
// 0.5 GiB counts as 1.5 GiB more. From a low figure, or from one wider than 32 bits, it is a reset
// and the new reading itself is added: 1000000 then 300 gives 1000300. Without the same connection
// the total starts afresh from the raw reading and may go down.
INSTANTIATE_TEST_SUITE_P(
    Cases, CounterUnwrapTest,
    testing::Values(
        SCounterCase{
            "Rising", {{0, false}, {100, true}, {100, true}, {5000, true}}, {0, 100, 100, 5000}},
        // 100 bytes before the top, 50 after it: 150 more.
        SCounterCase{"WrapAtFourGiB",
                     {{k4GiB - 100, false}, {50, true}, {1000, true}},
                     {static_cast<std::int64_t>(k4GiB - 100), static_cast<std::int64_t>(k4GiB + 50),
                      static_cast<std::int64_t>(k4GiB + 1000)}},
        // Steps of 1.5 GiB between polls, passing the top twice.
        SCounterCase{"TwoWraps",
                     {{6 * kHalfGiB, false},
                      {kHalfGiB, true},
                      {4 * kHalfGiB, true},
                      {7 * kHalfGiB, true},
                      {2 * kHalfGiB, true}},
                     {6 * kHalf, 9 * kHalf, 12 * kHalf, 15 * kHalf, 18 * kHalf}},
        // A new connection: the gateway's figure stands as it is.
        SCounterCase{"DropWithNewConnection",
                     {{k4GiB - 100, false}, {50, false}, {80, true}},
                     {static_cast<std::int64_t>(k4GiB - 100), 50, 80}},
        // Far from the top: the counter was set back to 0 and counts what came since, not 4 GiB.
        SCounterCase{"ResetFarFromTheTop",
                     {{1000000, false}, {300, true}, {400, true}},
                     {1000000, 1000300, 1000400}},
        // Wide counters are kept as they are; a drop of one is a reset, not a wrap.
        SCounterCase{"WideCounter",
                     {{5 * k4GiB, false}, {6 * k4GiB, true}, {100, true}},
                     {static_cast<std::int64_t>(5 * k4GiB), static_cast<std::int64_t>(6 * k4GiB),
                      static_cast<std::int64_t>(6 * k4GiB + 100)}},
        SCounterCase{"LargestFigureStaysAtTheTop", {{UINT64_MAX, false}}, {INT64_MAX}},
        // A hostile gateway's jumps never carry the total past its top and round to a small one.
        SCounterCase{"HugeStepsStayAtTheTop",
                     {{0, false}, {UINT64_MAX / 2 + 10, true}, {UINT64_MAX, true}, {5, true}},
                     {0, INT64_MAX, INT64_MAX, INT64_MAX}}),
    [](const testing::TestParamInfo<SCounterCase>& param) { return param.param.name; });

// An answer as it comes off the wire and what the parser should make of it. Status and body are
// compared only when the expected state is Complete; elsewhere 0 and an empty string just fill the
// fields.
struct SAnswerCase
{
    const char* name;
    std::string bytes;
    // Whether the peer closes after the last byte. This decides the outcome for an answer with
    // neither a length nor chunks, whose body ends only at the close.
    bool closeAfter;
    CHttpAnswer::EState state;
    int status;
    std::string body;
};

class HttpAnswerTest : public testing::TestWithParam<SAnswerCase>
{
};

// Fed whole and fed a byte at a time, the answer reads the same.
TEST_P(HttpAnswerTest, ReadsTheSameInOnePieceAndByteByByte)
{
    const SAnswerCase& c = GetParam();
    // A piece longer than the answer hands it over in a single Feed; a piece of 1 splits it at
    // every possible place, such as between a CR and its LF or inside a chunk size.
    for (const std::size_t piece : {c.bytes.size() + 1, std::size_t{1}}) {
        CHttpAnswer answer;
        // Feeding stops once the state is settled. Byte by byte, the "+extra" of the Length case
        // is therefore never fed, while in one piece it arrives with the rest and must still stay
        // out of the body.
        for (std::size_t at = 0;
             at < c.bytes.size() && answer.State() == CHttpAnswer::EState::Incomplete; at += piece)
            answer.Feed(c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
        if (c.closeAfter)
            answer.Close();
        EXPECT_EQ(answer.State(), c.state) << "piece " << piece;
        if (c.state == CHttpAnswer::EState::Complete) {
            EXPECT_EQ(answer.Status(), c.status);
            EXPECT_EQ(answer.Body(), c.body);
        }
    }
}

// In the Chunked case the extension after the semicolon is dropped, the chunks of 5 and 1 bytes
// join to "hello!", and the chunk of size 0 ends the body; header name and value match in any
// letter case. In ChunkWithoutItsLineEnd the size 2 covers "he", so "ll" stands where the CRLF
// belongs. Both cases with a declared size beyond the limit are refused on the figure alone,
// before any body byte arrives.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpAnswerTest,
    testing::Values(
        SAnswerCase{"Length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello+extra", false,
                    CHttpAnswer::EState::Complete, 200, "hello"},
        SAnswerCase{"LengthCutShortByTheClose", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhi",
                    true, CHttpAnswer::EState::Malformed, 0, ""},
        SAnswerCase{"UntilClose", "HTTP/1.0 500 Internal Server Error\r\nServer: x\r\n\r\nfault",
                    true, CHttpAnswer::EState::Complete, 500, "fault"},
        SAnswerCase{"UntilCloseStillOpen", "HTTP/1.0 200 OK\r\n\r\nmore to come", false,
                    CHttpAnswer::EState::Incomplete, 0, ""},
        SAnswerCase{"Chunked",
                    "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n"
                    "5;ext=1\r\nhello\r\n1\r\n!\r\n0\r\n\r\n",
                    false, CHttpAnswer::EState::Complete, 200, "hello!"},
        SAnswerCase{"ChunkWithoutItsLineEnd",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n", false,
                    CHttpAnswer::EState::Malformed, 0, ""},
        SAnswerCase{"ChunkSizeNoFigure",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
                    CHttpAnswer::EState::Malformed, 0, ""},
        SAnswerCase{"ChunkBeyondTheLimit",
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n", false,
                    CHttpAnswer::EState::TooLarge, 0, ""},
        SAnswerCase{"LengthBeyondTheLimit", "HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n",
                    false, CHttpAnswer::EState::TooLarge, 0, ""},
        SAnswerCase{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", false, CHttpAnswer::EState::Malformed, 0,
                    ""},
        SAnswerCase{"HeaderWithoutColon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", false,
                    CHttpAnswer::EState::Malformed, 0, ""},
        SAnswerCase{"EndlessHeaders",
                    "HTTP/1.1 200 OK\r\n" + std::string(CHttpAnswer::kMaxHeaderBytes, 'a'), false,
                    CHttpAnswer::EState::TooLarge, 0, ""},
        SAnswerCase{"ClosedBeforeAnything", "", true, CHttpAnswer::EState::Malformed, 0, ""}),
    [](const testing::TestParamInfo<SAnswerCase>& param) { return param.param.name; });

TEST(HttpAnswerLimitTest, ABodyBeyondTheLimitIsTooLargeWithoutBeingKept)
{
    CHttpAnswer answer;
    // No length and no chunks are announced, so only the count of bytes received can show that the
    // body is too large.
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    answer.Feed(head.data(), head.size());
    const std::string block(64 * 1024, 'x');
    std::size_t fed = head.size();
    // The 20 MiB bound lets the test fail instead of running forever if the parser never leaves
    // Incomplete.
    while (answer.State() == CHttpAnswer::EState::Incomplete && fed < 20 * 1024 * 1024) {
        answer.Feed(block.data(), block.size());
        fed += block.size();
    }
    EXPECT_EQ(answer.State(), CHttpAnswer::EState::TooLarge);
    // The state is looked at only between blocks, so the feed may overshoot the limit by up to one
    // block.
    EXPECT_LE(fed, CHttpAnswer::kMaxBytes + block.size());
}

// The address the description is taken to come from. Control paths in the document are resolved
// against its host and port, and a control URL on another host is refused.
const SGatewayUrl kLocation{"192.168.1.1", 5000, "/rootDesc.xml"};

TEST(GatewayDescriptionTest, FindsTheServicesAndNamesOfAnIpAndAPppGateway)
{
    for (const std::string service : {"urn:schemas-upnp-org:service:WANIPConnection:1",
                                      "urn:schemas-upnp-org:service:WANPPPConnection:1",
                                      "urn:schemas-upnp-org:service:WANIPConnection:2"}) {
        SGatewayDescription description;
        ASSERT_EQ(
            SGatewayDescription::Parse(CFakeGateway::Description(service), kLocation, description),
            SGatewayDescription::EParse::Ok)
            << service;
        EXPECT_EQ(description.friendlyName, "Fake Gateway");
        EXPECT_EQ(description.modelName, "FG-1");
        EXPECT_EQ(description.connection.type, service);
        // The document gives only the path /ctl/Conn; host and port come from kLocation.
        EXPECT_EQ(description.connection.control, (SGatewayUrl{"192.168.1.1", 5000, "/ctl/Conn"}));
        EXPECT_EQ(description.interfaceConfig.type,
                  "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1");
        EXPECT_EQ(description.interfaceConfig.control.path, "/ctl/CmnIfCfg");
    }
}

// A document that must be refused, and the kind of refusal: NotAGateway when it cannot be read or
// offers no connection service, Unsafe when the service is there but its control URL or type must
// not be used.
struct SBadDescription
{
    const char* name;
    std::string document;
    SGatewayDescription::EParse result;
};

class BadDescriptionTest : public testing::TestWithParam<SBadDescription>
{
};

TEST_P(BadDescriptionTest, GivesAClearResult)
{
    SGatewayDescription description;
    EXPECT_EQ(SGatewayDescription::Parse(GetParam().document, kLocation, description),
              GetParam().result);
}

// Changes the first occurrence only, in a copy, so kGood stays as it is. The text to replace has
// to be present: otherwise find returns npos and replace throws std::out_of_range, so a case
// cannot quietly run on the unchanged document.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// A description that parses as Ok; most bad cases differ from it in one place, so the refusal can
// be put down to that change.
const std::string kGood =
    CFakeGateway::Description("urn:schemas-upnp-org:service:WANIPConnection:1");

// The Unsafe cases concern text that ends up in a request. A CRLF in the control path would end
// the request line and start a header of the document's choosing, and a quote in the service type
// would close the xmlns:u attribute of the SOAP envelope.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescriptionTest,
    testing::Values(
        SBadDescription{"Empty", "", SGatewayDescription::EParse::NotAGateway},
        SBadDescription{"NotXml", std::string(5000, '<'), SGatewayDescription::EParse::NotAGateway},
        SBadDescription{"CutInHalf", kGood.substr(0, kGood.size() / 2),
                        SGatewayDescription::EParse::NotAGateway},
        SBadDescription{"NoConnectionService",
                        Replaced(kGood, "WANIPConnection:1", "Layer3Forwarding:1"),
                        SGatewayDescription::EParse::NotAGateway},
        SBadDescription{"ControlOnAnotherHost",
                        Replaced(kGood, "<controlURL>/ctl/Conn", "<controlURL>http://10.9.9.9/c"),
                        SGatewayDescription::EParse::Unsafe},
        SBadDescription{"ControlUrlBreaksTheRequestLine",
                        Replaced(kGood, "<controlURL>/ctl/Conn", "<controlURL>/c\r\nX: y"),
                        SGatewayDescription::EParse::Unsafe},
        SBadDescription{"ServiceTypeWithAQuote",
                        Replaced(kGood, "WANIPConnection:1<", "WANIPConnection:1\"x<"),
                        SGatewayDescription::EParse::Unsafe}),
    [](const testing::TestParamInfo<SBadDescription>& param) { return param.param.name; });

TEST(SoapMessageTest, ReadsValuesFaultsAndWhatIsNeither)
{
    const SSoapMessage values = SSoapMessage::Read(
        200, CFakeGateway::SoapValues("GetTotalBytesSent", "urn:x", {{"NewTotalBytesSent", "42"}}));
    std::string sent;
    EXPECT_EQ(values.outcome, SSoapMessage::EOutcome::Values);
    EXPECT_TRUE(values.Value("NewTotalBytesSent", sent));
    EXPECT_EQ(sent, "42");

    // The code 606 is read from the fault in the body, not from the HTTP status 500.
    const SSoapMessage fault = SSoapMessage::Read(500, CFakeGateway::SoapFault(606));
    EXPECT_EQ(fault.outcome, SSoapMessage::EOutcome::Fault);
    EXPECT_EQ(fault.faultCode, 606);

    // Without SOAP in the body the HTTP status decides: 401 still counts as a fault, while a
    // redirect is unusable.
    EXPECT_EQ(SSoapMessage::Read(401, "no soap").outcome, SSoapMessage::EOutcome::Fault);
    EXPECT_EQ(SSoapMessage::Read(302, "").outcome, SSoapMessage::EOutcome::Unusable);
    // The request names the action and its service in the body and the header.
    EXPECT_NE(SSoapMessage::Envelope("urn:x:1", "GetStatusInfo")
                  .find("<u:GetStatusInfo xmlns:u=\"urn:x:1\">"),
              std::string::npos);
    EXPECT_EQ(SSoapMessage::ActionHeader("urn:x:1", "GetStatusInfo"), "urn:x:1#GetStatusInfo");
}

TEST(IgdFiguresTest, LinkRatesBecomeKilobitsWithinWhatTheRecordHolds)
{
    // Figures are divided by 1000 and rounded down, so 999 gives 0; blanks around them are ignored
    // and text that is no number gives 0. The top is 2097151: 4294967295 would give 4294967 and is
    // cut to it, and a figure too long for 64 bits also gives the top rather than 0.
    const std::pair<const char*, const char*> cases[] = {
        {"8192000", "8192"}, // SI: 1000 bit/s to the kilobit
        {"0", "0"},
        {"", "0"},
        {"fast", "0"},
        {"4294967295", "2097151"}, // beyond the record: its top
        {"99999999999999999999999", "2097151"},
        {" 1024 ", "1"},
        {" 999 ", "0"},
    };
    for (const auto& [bits, kilobits] : cases)
        EXPECT_EQ(CIgdDriver::RateText(bits), kilobits) << bits;
}

TEST(GatewayUrlTest, TakesHttpUrlsOfSafeBytesOnly)
{
    SGatewayUrl url;
    ASSERT_TRUE(SGatewayUrl::Parse("http://192.168.1.1:5000/rootDesc.xml", url));
    EXPECT_EQ(url, (SGatewayUrl{"192.168.1.1", 5000, "/rootDesc.xml"}));
    ASSERT_TRUE(SGatewayUrl::Parse("http://router.lan/", url));
    // A URL without a port gets HTTP's default.
    EXPECT_EQ(url.port, 80);
    // Besides a missing or different scheme and a missing host, a blank or a line break anywhere
    // in the URL is refused, since either would break up the request line built from it.
    for (const char* bad :
         {"", "ftp://x/", "http://", "http://a b/", "http://a/\r\n", "192.168.1.1"})
        EXPECT_FALSE(SGatewayUrl::Parse(bad, url)) << bad;
}

} // namespace
