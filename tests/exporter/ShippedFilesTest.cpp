// What ships beside the exporter: its alert rules under `promtool test rules`, and its systemd
// units (the user unit without what a user manager cannot honour, the system unit's
// sandboxing rated by `systemd-analyze security`).
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kPromtool = "/usr/bin/promtool";
const std::string kSystemdAnalyze = "/usr/bin/systemd-analyze";
const std::string kSource = CORVALINK_SOURCE_DIR;

struct SRun
{
    int exitCode;
    std::string output;
};

// `command` through the shell, its standard output and error together.
SRun RunShell(const std::string& command)
{
    CTempDir folder;
    const std::string output = folder.File("output.txt");
    const int status = std::system((command + " > " + output + " 2>&1").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, CTempDir::ReadFile(output)};
}

// The unit as `cmake --install` writes it for a prefix of /usr.
std::string InstalledUnit(const std::string& source, const CTempDir& folder)
{
    std::string text = CTempDir::ReadFile(kSource + "/tools/exporter/" + source);
    const std::string placeholder = "@CORVALINK_EXPORTER_PROGRAM@";
    text.replace(text.find(placeholder), placeholder.size(), "/usr/bin/corvalink-exporter");
    const std::string path = folder.File("corvalink-exporter.service");
    CTempDir::WriteFile(path, text);
    return path;
}

TEST(ShippedFilesTest, TheAlertRulesPassTheirPromtoolTests)
{
    ASSERT_EQ(access(kPromtool.c_str(), X_OK), 0) << kPromtool << " is missing: run scripts/setup";
    const SRun check = RunShell(kPromtool + " check rules " + kSource +
                                "/tools/exporter/corvalink-exporter.rules.yml");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("SUCCESS: 6 rules found"), std::string::npos) << check.output;
    // promtool reads the rule file relative to the test file's folder.
    const SRun test = RunShell("cd " + kSource + "/tests/exporter && " + kPromtool +
                               " test rules rules-test.yml");
    EXPECT_EQ(test.exitCode, 0) << test.output;
    EXPECT_NE(test.output.find("SUCCESS"), std::string::npos) << test.output;
}

// A user manager has no network-online.target and cannot take the namespace settings; both
// units reload with SIGHUP.
TEST(ShippedFilesTest, TheUserUnitHoldsOnlyWhatAUserManagerHonours)
{
    const std::string user =
        CTempDir::ReadFile(kSource + "/tools/exporter/corvalink-exporter.service.in");
    const std::string system =
        CTempDir::ReadFile(kSource + "/tools/exporter/corvalink-exporter-system.service.in");
    for (const char* line : {"\nAfter=network-online.target", "\nWants=network-online.target",
                             "\nProtectSystem=", "\nPrivateTmp=", "\nDynamicUser="})
        EXPECT_EQ(user.find(line), std::string::npos) << line;
    for (const std::string* unit : {&user, &system}) {
        EXPECT_NE(unit->find("\nExecReload=/bin/kill -HUP $MAINPID\n"), std::string::npos);
        EXPECT_NE(unit->find("\nNoNewPrivileges=yes\n"), std::string::npos);
        EXPECT_NE(unit->find("\nRestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n"),
                  std::string::npos);
    }
    for (const char* line :
         {"\nDynamicUser=yes\n", "\nProtectSystem=strict\n", "\nProtectHome=yes\n",
          "\nPrivateTmp=yes\n", "\nCapabilityBoundingSet=\n",
          " --config /etc/corvalink/exporter.ini\n"})
        EXPECT_NE(system.find(line), std::string::npos) << line;
}

TEST(ShippedFilesTest, TheSystemUnitIsRatedOkBySystemdAnalyze)
{
    if (access(kSystemdAnalyze.c_str(), X_OK) != 0)
        GTEST_SKIP() << kSystemdAnalyze << " is not installed";
    CTempDir folder;
    const std::string unit = InstalledUnit("corvalink-exporter-system.service.in", folder);
    // --threshold is in tenths: any exposure above 2.0 fails.
    const SRun security =
        RunShell(kSystemdAnalyze + " security --offline=yes --threshold=20 " + unit);
    std::smatch level;
    const std::regex overall("Overall exposure level for corvalink-exporter.service: ([0-9.]+) ");
    ASSERT_TRUE(std::regex_search(security.output, level, overall)) << security.output;
    EXPECT_LE(std::stod(level[1]), 2.0) << security.output;
    EXPECT_EQ(security.exitCode, 0) << security.output;
}

} // namespace
