// corvalink-exporter's command line: each option, each refusal and its exit status.
#include "tests/exporter/ProgramProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// The status of a refused command line or a refused configuration. A failure to listen ends with 1
// instead, so the two kinds stay distinguishable.
constexpr int kUsage = 2;
const std::string kRouter = "[router home]\nmodel = SAR703\naddress = 127.0.0.1:2323\n"
                            "password = hunter2\n";

struct SRun
{
    int exitCode;
    std::string output;
};

// Waits for the exit before taking the log, so the output is that of a finished run. A program
// that ended without exiting, by a signal for instance, has no exit status: the expectation fails
// and -1 is returned, which equals none of the expected statuses.
SRun RunExporter(const std::vector<std::string>& arguments)
{
    CProgramProcess program(CORVALINK_EXPORTER_PATH, arguments);
    const int status = program.WaitForExit();
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, program.Log()};
}

// Long and short forms alike; the help ends with the model names a section may give.
TEST(CommandLineTest, HelpAndVersionNeedNoConfiguration)
{
    for (const char* option : {"--help", "-h"}) {
        const SRun help = RunExporter({option});
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means that the output begins with this text.
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.output.rfind("Usage: corvalink-exporter --config PATH "
                                    "[--web.listen-address ADDR:PORT] [--check]\n",
                                    0),
                  0u)
            << help.output;
        // The line ends around each name make it match as a whole line; the first entry also pins
        // its place directly under the heading.
        for (const char* model : {"\nModels:\n  ASUS AAM6000BI\n", "\n  SAR703\n",
                                  "\n  NetGear DM602\n", "\n  Efficient Networks 5861\n"})
            EXPECT_NE(help.output.find(model), std::string::npos) << model << help.output;
    }
    for (const char* option : {"--version", "-V"}) {
        const SRun version = RunExporter({option});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.output, std::string("corvalink-exporter ") + CORVALINK_VERSION + "\n");
    }
}

TEST(CommandLineTest, CheckReadsTheConfigurationAndEnds)
{
    CTempDir folder;
    const std::string path = folder.File("exporter.ini");
    CTempDir::WriteFile(path, kRouter);
    const SRun good = RunExporter({"--config", path, "--check"});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.output, path + ": 1 router, listening on 127.0.0.1:9860\n");
    // Both spellings of the option replace the default address, and a host name is reported as the
    // address it resolves to. All three stay on the loopback, so none needs allow_remote.
    const struct
    {
        std::vector<std::string> option;
        std::string listening;
    } overrides[] = {
        {{"--listen", "127.0.0.2:9000"}, "127.0.0.2:9000"},
        {{"--web.listen-address", "[::1]:9000"}, "[::1]:9000"},
        {{"--web.listen-address", "localhost:9000"}, "127.0.0.1:9000"},
    };
    for (const auto& o : overrides) {
        std::vector<std::string> arguments = {"--config", path, "--check"};
        // The override comes after --check, which therefore must not cut short the reading of
        // later options.
        arguments.insert(arguments.end(), o.option.begin(), o.option.end());
        EXPECT_EQ(RunExporter(arguments).output,
                  path + ": 1 router, listening on " + o.listening + "\n");
    }

    // Zero is just below the accepted range of 1 to 3600.
    CTempDir::WriteFile(path, kRouter + "interval = 0\n");
    const SRun bad = RunExporter({"--config", path, "--check"});
    EXPECT_EQ(bad.exitCode, kUsage);
    EXPECT_EQ(bad.output, "corvalink-exporter: " + path +
                              ":5: interval is whole seconds from 1 to 3600, got \"0\"\n");
    // The comparison above doesn't stop the test on failure, so this still tells whether the
    // password leaked when the wording has changed.
    EXPECT_EQ(bad.output.find("hunter2"), std::string::npos);
}

TEST(CommandLineTest, MistakesEndWithTheUsage)
{
    CTempDir folder;
    const std::string path = folder.File("exporter.ini");
    CTempDir::WriteFile(path, kRouter);
    // The messages name --web.listen-address even where --listen was given. An address without a
    // host, as in ":9860", counts as reaching beyond the machine, just like 0.0.0.0.
    const struct
    {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "--config PATH is required"},
        {{"--config"}, "--config needs a value"},
        {{"--config", path, "--verbose"}, "unknown option --verbose"},
        {{"--config", path, "--listen", "9860"},
         "--web.listen-address wants ADDRESS:PORT, HOST:PORT, [IPV6]:PORT or :PORT, got "
         "\"9860\""},
        {{"--config", path, "--web.listen-address", ":9860"},
         "--web.listen-address :9860 reaches beyond this machine; the configuration must say "
         "allow_remote = yes (or --web.config.file give TLS and basic auth)"},
        {{"--config", path, "--listen", "0.0.0.0:9860"},
         "--web.listen-address 0.0.0.0:9860 reaches beyond this machine; the configuration must "
         "say allow_remote = yes (or --web.config.file give TLS and basic auth)"},
    };
    for (const auto& c : cases) {
        const SRun run = RunExporter(c.arguments);
        EXPECT_EQ(run.exitCode, kUsage) << c.message;
        // Only the first line is held to the exact text; what follows it may change freely.
        EXPECT_EQ(run.output.rfind("corvalink-exporter: " + c.message + "\n", 0), 0u) << run.output;
    }
}

TEST(CommandLineTest, AListenAddressInUseEndsTheExporter)
{
    CTempDir folder;
    const std::string path = folder.File("exporter.ini");
    CTempDir::WriteFile(path, kRouter);
    CExporterProcess first(path);
    // Port 0 would let the second exporter bind to any free port, so there would be no clash to
    // test.
    ASSERT_NE(first.Port(), 0);
    const SRun second =
        RunExporter({"--config", path, "--listen", "127.0.0.1:" + std::to_string(first.Port())});
    // The arguments themselves are valid here, hence 1 and not kUsage.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())),
              std::string::npos)
        << second.output;
}

} // namespace
