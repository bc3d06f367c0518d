// The exposition text of the exporter's metrics, byte for byte.
#include "tools/exporter/MetricsExposition.h"
#include "tools/exporter/SelfMetrics.h"

#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// A router whose PPP link is up, with every figure known.
SRouterStatus Online()
{
    SRouterStatus router;
    router.name = "home";
    router.model = "SAR703";
    router.up = true;
    // A reference, so the figures set through it land in the router that is returned; a copy would
    // leave its readings at their defaults.
    CRouterInfo& info = router.readings;
    info.connected = true;
    info.lineState = CRouterInfo::ELineState::Up;
    // The record counts 1024 bits to the kilobit: 8128 x 1024 = 8323072. The expected text says
    // 1016000, which is 8128 x 1000 / 8, so rendering has to take the 1024 out before it applies
    // the SI factor. Dividing the stored figure by 8 alone would give 1040384.
    info.downRate = 8323072; // "8128 Kbps", as the record keeps it
    // 832 x 1024 by the same rule, shown as 832 x 1000 / 8 = 104000.
    info.upRate = 851968;
    info.bytesDown = 123567429;
    info.bytesUp = 12356742;
    info.connectionDuration = 3725;
    info.uptime = 93600;
    // Loads are whole percentages here and ratios in the text: 12 becomes 0.12, and the 3 below
    // becomes 0.03.
    info.networkLoad = 12;
    info.processorLoad = 3;
    // This and the half second in the timestamp below are exact in binary, so the expected
    // decimals do not depend on rounding.
    router.pollDurationSeconds = 0.25;
    router.lastPollTimestampSeconds = 1798085208.5;
    // Counted by position, in the order in which the reasons appear in the expected text: the 2 in
    // second place comes out as connect_failed.
    router.failures = {0, 2, 0, 0, 0, 0};
    return router;
}

// A router that answers with its line up and its PPP link down: no rates, counters or
// connection age, and a model that reports no utilisation.
SRouterStatus OfflineWithUnknowns()
{
    SRouterStatus router;
    router.name = "office";
    router.model = "NetGear DM602";
    // The connected flag is not set here; its default has to render as a corvalink_ppp_up of 0,
    // which is a known state and not a missing one.
    router.up = true;
    router.readings.lineState = CRouterInfo::ELineState::Up;
    // Known although the link is down, so the router's uptime must appear without a connection age
    // beside it.
    router.readings.uptime = 5000;
    router.pollDurationSeconds = 0.125;
    router.lastPollTimestampSeconds = 1798085209;
    return router;
}

// A router that cannot be reached and was never polled.
SRouterStatus Down()
{
    // The up flag, the readings and the poll times all stay at their defaults. Of this router only
    // corvalink_up 0 and its failure counts may appear.
    SRouterStatus router;
    router.name = "attic";
    router.model = "SAR715";
    // The first and the last reason are the ones that count, which pins both ends of the order:
    // login_failed 1 and timeout 3.
    router.failures = {1, 0, 0, 0, 0, 3};
    return router;
}

// Each family has its HELP and TYPE lines once, followed by its samples in the order in which the
// routers were passed. A router without a value has no sample in that family, while the failure
// counter lists all six reasons for every router, zeros included. Adjacent literals are joined by
// the compiler, so only \n ends a line of the output; a break in the source does not.
const char* const kExpected =
    "# HELP corvalink_up 1 when the last poll of the router succeeded, else 0.\n"
    "# TYPE corvalink_up gauge\n"
    "corvalink_up{router=\"home\",model=\"SAR703\"} 1\n"
    "corvalink_up{router=\"office\",model=\"NetGear DM602\"} 1\n"
    "corvalink_up{router=\"attic\",model=\"SAR715\"} 0\n"
    "# HELP corvalink_line_up 1 when the DSL line is up, 0 when it is down; left out where the "
    "model does not tell the line from the PPP link.\n"
    "# TYPE corvalink_line_up gauge\n"
    "corvalink_line_up{router=\"home\",model=\"SAR703\"} 1\n"
    "corvalink_line_up{router=\"office\",model=\"NetGear DM602\"} 1\n"
    "# HELP corvalink_ppp_up 1 when the PPP link is up, 0 when it is down.\n"
    "# TYPE corvalink_ppp_up gauge\n"
    "corvalink_ppp_up{router=\"home\",model=\"SAR703\"} 1\n"
    "corvalink_ppp_up{router=\"office\",model=\"NetGear DM602\"} 0\n"
    "# HELP corvalink_line_rate_bytes_per_second Line rate of the DSL connection (SI: the "
    "router's kbps x 1000 / 8).\n"
    "# TYPE corvalink_line_rate_bytes_per_second gauge\n"
    "corvalink_line_rate_bytes_per_second{router=\"home\",model=\"SAR703\",direction=\"down\"} "
    "1016000\n"
    "corvalink_line_rate_bytes_per_second{router=\"home\",model=\"SAR703\",direction=\"up\"} "
    "104000\n"
    "# HELP corvalink_transferred_bytes_total Bytes carried by the PPP link, as the router counts "
    "them.\n"
    "# TYPE corvalink_transferred_bytes_total counter\n"
    "corvalink_transferred_bytes_total{router=\"home\",model=\"SAR703\",direction=\"down\"} "
    "123567429\n"
    "corvalink_transferred_bytes_total{router=\"home\",model=\"SAR703\",direction=\"up\"} "
    "12356742\n"
    "# HELP corvalink_connection_seconds Age of the PPP connection.\n"
    "# TYPE corvalink_connection_seconds gauge\n"
    "corvalink_connection_seconds{router=\"home\",model=\"SAR703\"} 3725\n"
    "# HELP corvalink_router_uptime_seconds Time since the router started.\n"
    "# TYPE corvalink_router_uptime_seconds gauge\n"
    "corvalink_router_uptime_seconds{router=\"home\",model=\"SAR703\"} 93600\n"
    "corvalink_router_uptime_seconds{router=\"office\",model=\"NetGear DM602\"} 5000\n"
    "# HELP corvalink_network_load_ratio Network utilisation that the router reports (1 = 100 %).\n"
    "# TYPE corvalink_network_load_ratio gauge\n"
    "corvalink_network_load_ratio{router=\"home\",model=\"SAR703\"} 0.12\n"
    "# HELP corvalink_processor_load_ratio Processor utilisation that the router reports (1 = 100 "
    "%).\n"
    "# TYPE corvalink_processor_load_ratio gauge\n"
    "corvalink_processor_load_ratio{router=\"home\",model=\"SAR703\"} 0.03\n"
    "# HELP corvalink_poll_duration_seconds Time the last successful poll took.\n"
    "# TYPE corvalink_poll_duration_seconds gauge\n"
    "corvalink_poll_duration_seconds{router=\"home\",model=\"SAR703\"} 0.25\n"
    "corvalink_poll_duration_seconds{router=\"office\",model=\"NetGear DM602\"} 0.125\n"
    "# HELP corvalink_poll_failures_total Sessions with the router that ended in a failure, by "
    "reason.\n"
    "# TYPE corvalink_poll_failures_total counter\n"
    "corvalink_poll_failures_total{router=\"home\",model=\"SAR703\",reason=\"login_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"home\",model=\"SAR703\",reason=\"connect_failed\"} 2\n"
    "corvalink_poll_failures_total{router=\"home\",model=\"SAR703\",reason=\"connection_lost\"} 0\n"
    "corvalink_poll_failures_total{router=\"home\",model=\"SAR703\",reason=\"init_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"home\",model=\"SAR703\",reason=\"update_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"home\",model=\"SAR703\",reason=\"timeout\"} 0\n"
    "corvalink_poll_failures_total{router=\"office\",model=\"NetGear "
    "DM602\",reason=\"login_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"office\",model=\"NetGear "
    "DM602\",reason=\"connect_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"office\",model=\"NetGear "
    "DM602\",reason=\"connection_lost\"} 0\n"
    "corvalink_poll_failures_total{router=\"office\",model=\"NetGear "
    "DM602\",reason=\"init_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"office\",model=\"NetGear "
    "DM602\",reason=\"update_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"office\",model=\"NetGear DM602\",reason=\"timeout\"} "
    "0\n"
    "corvalink_poll_failures_total{router=\"attic\",model=\"SAR715\",reason=\"login_failed\"} 1\n"
    "corvalink_poll_failures_total{router=\"attic\",model=\"SAR715\",reason=\"connect_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"attic\",model=\"SAR715\",reason=\"connection_lost\"} "
    "0\n"
    "corvalink_poll_failures_total{router=\"attic\",model=\"SAR715\",reason=\"init_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"attic\",model=\"SAR715\",reason=\"update_failed\"} 0\n"
    "corvalink_poll_failures_total{router=\"attic\",model=\"SAR715\",reason=\"timeout\"} 3\n"
    "# HELP corvalink_last_poll_timestamp_seconds Time of the last successful poll, in seconds "
    "since the epoch.\n"
    "# TYPE corvalink_last_poll_timestamp_seconds gauge\n"
    "corvalink_last_poll_timestamp_seconds{router=\"home\",model=\"SAR703\"} 1798085208.5\n"
    "corvalink_last_poll_timestamp_seconds{router=\"office\",model=\"NetGear DM602\"} "
    "1798085209\n";

// Three routers in one call show the grouping by family, which a single router could not: samples
// of one router are spread over the families, not kept together.
TEST(ExpositionTest, OnlineOfflineAndUnreachableRoutersGiveTheExactText)
{
    EXPECT_EQ(CMetricsExposition::Render({Online(), OfflineWithUnknowns(), Down()}), kExpected);
}

TEST(ExpositionTest, UnknownValuesAreLeftOutNeverMinusOne)
{
    SRouterStatus router = Online();
    // Puts every reading back to its default, the line state included. The connected flag has to
    // be set after this, or the assignment would wipe it.
    router.readings = CRouterInfo();
    router.readings.connected = true; // a PPP link up whose figures could not be read
    const std::string text = CMetricsExposition::Render({router});
    // The space before and the newline after tie the match to a whole sample value, so a -1 inside
    // a longer number or a label does not count.
    EXPECT_EQ(text.find(" -1\n"), std::string::npos) << text;
    // A load of 255 would come out as 2.55 after the division by 100 that turns 12 into 0.12.
    EXPECT_EQ(text.find(" 2.55\n"), std::string::npos) << text;
    // The brace limits the search to samples. In HELP and TYPE lines a space follows the name, so
    // this check says nothing about those headers.
    EXPECT_EQ(text.find("corvalink_line_rate_bytes_per_second{"), std::string::npos);
    EXPECT_EQ(text.find("corvalink_network_load_ratio{"), std::string::npos);
    EXPECT_NE(text.find("corvalink_ppp_up{router=\"home\",model=\"SAR703\"} 1\n"),
              std::string::npos);
    // A model that does not tell the line apart from the link: no line_up at all.
    EXPECT_EQ(text.find("corvalink_line_up{"), std::string::npos) << text;
}

// The line's own state, never the link's under another name: a line that is down says 0.
TEST(ExpositionTest, LineUpIsTheLinesStateApartFromTheLinks)
{
    // Each row gives a line state, a link state and the end of the line_up sample expected for
    // them. The end includes its space and newline, so " 1\n" cannot match a longer number.
    const struct
    {
        CRouterInfo::ELineState line;
        bool ppp;
        const char* lineUp; // nullptr: left out
    } cases[] = {
        {CRouterInfo::ELineState::Up, true, " 1\n"},
        {CRouterInfo::ELineState::Up, false, " 1\n"},
        {CRouterInfo::ELineState::Down, false, " 0\n"},
        {CRouterInfo::ELineState::Unknown, true, nullptr},
        {CRouterInfo::ELineState::Unknown, false, nullptr},
    };
    for (const auto& c : cases) {
        SRouterStatus router = OfflineWithUnknowns();
        router.readings.lineState = c.line;
        router.readings.connected = c.ppp;
        const std::string text = CMetricsExposition::Render({router});
        // Name and labels without a value, so that for a nullptr row any line_up sample of this
        // router fails the test, whatever it says.
        const std::string series = "corvalink_line_up{router=\"office\",model=\"NetGear DM602\"}";
        if (c.lineUp == nullptr)
            EXPECT_EQ(text.find(series), std::string::npos) << text;
        else
            EXPECT_NE(text.find(series + c.lineUp), std::string::npos) << text;
        // The link's sample must follow the connected flag in every row, also where the line's
        // state is unknown and line_up is left out.
        EXPECT_NE(text.find(std::string("corvalink_ppp_up{router=\"office\",model=\"NetGear "
                                        "DM602\"} ") +
                            (c.ppp ? "1" : "0")),
                  std::string::npos);
    }
}

TEST(ExpositionTest, AnUnreachableRouterShowsNoStaleReadings)
{
    SRouterStatus router = Online();
    // Only the flag changes; the readings are still filled in. If the families below are missing,
    // it is because rendering looks at the flag, not because there was nothing to show.
    router.up = false; // the readings of a session that has failed since
    const std::string text = CMetricsExposition::Render({router});
    EXPECT_NE(text.find("corvalink_up{router=\"home\",model=\"SAR703\"} 0\n"), std::string::npos);
    for (const char* family :
         {"corvalink_line_up{", "corvalink_ppp_up{", "corvalink_line_rate_bytes_per_second{",
          "corvalink_transferred_bytes_total{", "corvalink_router_uptime_seconds{"})
        EXPECT_EQ(text.find(family), std::string::npos) << family;
    // What the exporter itself measured stays: the last good poll and the failures.
    EXPECT_NE(text.find("corvalink_last_poll_timestamp_seconds{"), std::string::npos);
}

// The process_* figures of this very process, against what the system says of it.
TEST(ExpositionTest, TheProcessFiguresAreThisProcesssOwn)
{
    // Five extra descriptors, so that the count has to follow what is really open. They are closed
    // only after both counts are taken; closing them in between would make the two differ.
    std::vector<int> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(dup(0));
    const CSelfMetrics::SProcess process = CSelfMetrics::ReadProcess();
    // Starting at -1 takes off the descriptor that opendir adds to the listing. With eight
    // descriptors open beforehand the folder shows nine, and -1 + 9 = 8.
    int open = -1; // the folder's own descriptor while it is read
    DIR* folder = opendir("/proc/self/fd");
    // The names are descriptor numbers, apart from "." and "..", which the test of the first
    // character leaves out. The comparison adds 1 or 0.
    while (const dirent* entry = readdir(folder))
        open += entry->d_name[0] != '.';
    closedir(folder);
    for (const int fd : held)
        close(fd);
    EXPECT_EQ(process.openFds, open);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // The soft limit is the one expected, not the hard limit in rlim_max.
    EXPECT_EQ(process.maxFds, static_cast<double>(files.rlim_cur));
    // Wall clock seconds since the epoch, to be comparable with the start time; a steady clock has
    // another zero point. The second of slack below allows for a start time that is rounded.
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Started before this test and not long before (a test binary runs for minutes at most).
    EXPECT_LE(process.startTimeSeconds, now + 1);
    EXPECT_GT(process.startTimeSeconds, now - 600);
    // Zero is allowed, as a process that has just begun may not have used a measurable amount yet.
    EXPECT_GE(process.cpuSeconds, 0);
    // More than 1048576 also catches a wrong unit: 20 MiB would be 20480 if given in KiB, or 5120
    // in pages of 4 KiB, and both fall short.
    EXPECT_GT(process.residentBytes, 1 << 20);
    EXPECT_GT(process.virtualBytes, process.residentBytes);

    const std::string text = CSelfMetrics::Render();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the build information.
    EXPECT_EQ(text.rfind(std::string("# HELP corvalink_exporter_build_info "), 0), 0u) << text;
    EXPECT_NE(text.find(std::string("corvalink_exporter_build_info{version=\"") +
                        CORVALINK_VERSION + "\",compiler=\""),
              std::string::npos)
        << text;
    // The newline in front demands a sample at the start of a line, which a HELP or TYPE line
    // cannot satisfy, and the space behind demands that it has no labels.
    for (const char* family :
         {"\nprocess_cpu_seconds_total ", "\nprocess_resident_memory_bytes ", "\nprocess_open_fds ",
          "\nprocess_max_fds ", "\nprocess_start_time_seconds "})
        EXPECT_NE(text.find(family), std::string::npos) << family;
}

TEST(ExpositionTest, LabelValuesAreEscaped)
{
    // Read without the C++ escapes, the seven characters a, backslash, b, quote, c, newline, d
    // become ten: each of the three special ones turns into two, the newline into a backslash and
    // an n. Backslashes added for the quote or the newline must not be doubled again.
    EXPECT_EQ(CMetricsExposition::EscapeLabel("a\\b\"c\nd"), "a\\\\b\\\"c\\nd");
}

TEST(ExpositionTest, ValuesAreTheShortestExactDecimals)
{
    // Whole numbers carry no decimal point. The timestamp needs 13 significant digits; a stream's
    // default of six would print 1.79809e+09 and lose the time of the poll.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"}, {1.0, "1"}, {0.12, "0.12"}, {2.54, "2.54"}, {1798085208.125, "1798085208.125"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CMetricsExposition::FormatValue(value), text);
}

} // namespace
