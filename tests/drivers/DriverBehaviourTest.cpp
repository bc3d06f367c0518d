#include "core/RouterModels.h"
#include "drivers/MenuConsoleDriver.h"
#include "drivers/RemoteStatsDriver.h"
#include "tests/drivers/DriverChecks.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const char* const kAllModels[] = {
    "ASUS AAM6000BI", "ASUS AAM6000EV", "ASUS AAM6000VI", "Efficient Networks 5861",
    "NetGear DM602",  "SAR110",         "SAR130",         "SAR703",
    "SAR705",         "SAR715",         "SAR715-PW",      "SAR715-PV",
    "SAR715-PV-W",
};

// A second EnterCommandMode shows what the console password has become: the password-only
// console asks for it again and gets what the driver still holds.
TEST(MenuConsoleDriver, ForgetsTheConsolePasswordAfterCommandMode)
{
    TScriptedDriver<CMenuConsoleDriver> menu;
    CAnswerFile::Script(menu.router, "menu_console_password_only.txt");
    ASSERT_TRUE(menu.driver.Login("admin", "secret"));
    ASSERT_TRUE(menu.driver.EnterCommandMode());
    EXPECT_EQ((Lines{"secret", "9", "secret", "home"}), menu.router.lines);

    EXPECT_FALSE(menu.driver.EnterCommandMode());
    EXPECT_EQ((Lines{"secret", "9", "secret", "home", "9", ""}), menu.router.lines);
}

TEST(MenuConsoleDriver, ForgetsTheConsolePasswordWhenCommandModeFails)
{
    TScriptedDriver<CMenuConsoleDriver> menu;
    CAnswerFile::Script(menu.router, "menu_console_password_only.txt");
    menu.router.Reanswer("9", "9\r\nPress a key: ");
    menu.router.Answer("9", "9\r\nEnter PASSWORD: ");
    ASSERT_TRUE(menu.driver.Login("admin", "secret"));
    EXPECT_FALSE(menu.driver.EnterCommandMode()); // no "Enter PASSWORD": nothing more is sent
    EXPECT_EQ((Lines{"secret", "9"}), menu.router.lines);

    EXPECT_FALSE(menu.driver.EnterCommandMode());
    EXPECT_EQ((Lines{"secret", "9", "9", ""}), menu.router.lines);
}

// The first wait ends at the first ": " anywhere; a banner line with one, read before the
// prompt has arrived, leaves a login that recognises nothing.
TEST(MenuConsoleDriver, BannerColonBeforeThePromptArrivesFailsTheLogin)
{
    TScriptedDriver<CMenuConsoleDriver> menu;
    menu.router.Greet("Service: AAM6000\r\nEnter User Name: ");
    menu.router.SetPieceSize(9); // "Service: " alone arrives first
    EXPECT_FALSE(menu.driver.Login("admin", "secret"));
    EXPECT_TRUE(menu.router.lines.empty());
}

TEST(MenuConsoleDriver, MenuKeyIsSentWithoutALineEnd)
{
    TScriptedDriver<CMenuConsoleDriver> menu;
    CAnswerFile::Script(menu.router, "menu_console_line_up.txt");
    ASSERT_TRUE(menu.driver.Login("admin", "secret"));
    ASSERT_TRUE(menu.driver.EnterCommandMode());
    EXPECT_EQ("admin\r\nsecret\r\n9home\r\n", menu.router.sent);
}

struct SRestartCase
{
    const char* model;
    const char* bytes;
};

const SRestartCase kRestarts[] = {
    {"ASUS AAM6000BI", "restart\r\n"},
    {"ASUS AAM6000EV", "restart\r\n"},
    {"ASUS AAM6000VI", "restart\r\n"},
    {"Efficient Networks 5861", "reboot\r\n"},
    {"NetGear DM602", "reboot\r\n"},
    {"SAR110", "reboot\r\n"},
    {"SAR130", "reboot\r\n"},
    {"SAR703", "restart\r\n"},
    {"SAR705", "system restart\r\n"},
    {"SAR715", "system restart\r\n"},
    {"SAR715-PW", "system restart\r\n"},
    {"SAR715-PV", "system restart\r\n"},
    {"SAR715-PV-W", "system restart\r\n"},
};

// The router goes down on the restart command, so nothing is awaited after it.
TEST(RouterDrivers, RestartSendsOneCommandLineAndAwaitsNothing)
{
    for (const SRestartCase& restart : kRestarts) {
        CRouterModels models;
        CScriptedSocket router;
        CRouterDriver* driver = models.CreateDriver(restart.model);
        driver->Attach(&router);
        EXPECT_TRUE(driver->RestartRouter()) << restart.model;
        EXPECT_EQ(restart.bytes, router.sent) << restart.model;
        EXPECT_EQ(0, router.Elapsed().count()) << restart.model;
    }
}

std::string ModelName(const testing::TestParamInfo<const char*>& info)
{
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class AnyModel : public testing::TestWithParam<const char*>
{
protected:
    CRouterDriver* Driver()
    {
        CRouterDriver* driver = models.CreateDriver(GetParam());
        driver->Attach(&router);
        return driver;
    }

    CRouterModels models;
    CScriptedSocket router;
};

TEST_P(AnyModel, RestartFailsWhenTheLineCannotBeSent)
{
    router.FailSendsAfter(0);
    EXPECT_FALSE(Driver()->RestartRouter());
}

TEST_P(AnyModel, SilentRouterFailsTheLoginAfterAboutFifteenSecondsWithoutSending)
{
    EXPECT_FALSE(Driver()->Login("admin", "secret"));
    EXPECT_EQ(15000, router.Elapsed().count());
    EXPECT_EQ("", router.sent);
}

INSTANTIATE_TEST_SUITE_P(Models, AnyModel, testing::ValuesIn(kAllModels), ModelName);

// Routers whose prompt follows the login need no step, not even on a silent line.
class PromptAfterLoginModel : public AnyModel
{
};

TEST_P(PromptAfterLoginModel, CommandModeSendsNothing)
{
    EXPECT_TRUE(Driver()->EnterCommandMode());
    EXPECT_EQ("", router.sent);
    EXPECT_EQ(0, router.Elapsed().count());
}

INSTANTIATE_TEST_SUITE_P(Models, PromptAfterLoginModel,
                         testing::Values("Efficient Networks 5861", "NetGear DM602", "SAR110",
                                         "SAR130", "SAR705", "SAR715", "SAR715-PW", "SAR715-PV",
                                         "SAR715-PV-W"),
                         ModelName);

// Every model with a fixed prompt (the remote-stats prompt is chosen by its login, below).
class FixedPromptModel : public AnyModel
{
};

TEST_P(FixedPromptModel, PollOnASilentRouterFailsAfterItsFirstCommand)
{
    CRouterDriver* driver = Driver();
    CRouterInfo info = RecordWithReadings();
    const CRouterInfo before = info;
    EXPECT_FALSE(driver->ReadRouterInfo(info));
    EXPECT_EQ(1u, router.lines.size());
    EXPECT_EQ(15000, router.Elapsed().count());
    ExpectSameRecord(before, info);
}

INSTANTIATE_TEST_SUITE_P(Models, FixedPromptModel,
                         testing::Values("ASUS AAM6000BI", "NetGear DM602", "SAR703", "SAR705",
                                         "SAR715-PV"),
                         ModelName);

TEST(RemoteStatsDriver, PollBeforeTheLoginChoseThePromptFailsAtOnce)
{
    TScriptedDriver<CRemoteStatsDriver> remote;
    remote.router.Answer("ifs", "ifs\r\nATM-VC/2 8000kb\r\n#");
    CRouterInfo info = RecordWithReadings();
    const CRouterInfo before = info;
    EXPECT_FALSE(remote.driver.ReadRouterInfo(info));
    EXPECT_EQ("", remote.router.sent);
    EXPECT_EQ(0, remote.router.Elapsed().count());
    ExpectSameRecord(before, info);
}

// The prompt chosen by a login form stays even when that login fails afterwards.
TEST(RemoteStatsDriver, KeepsThePromptOfTheRecognisedLoginForm)
{
    TScriptedDriver<CRemoteStatsDriver> remote;
    remote.router.Greet("Username: ");
    remote.router.Answer("admin", "admin\r\npassword: ");
    remote.router.Answer("time", "time\r\nBoot Time: 1/1/2025 0:00:00\r\n"
                                 "Current time: 1/1/2025 0:01:00\r\n->");
    remote.router.Answer("ifs", "ifs\r\n->");
    EXPECT_FALSE(remote.driver.Login("admin", "secret"));
    CRouterInfo info;
    EXPECT_TRUE(remote.driver.ReadRouterInfo(info));
    EXPECT_EQ(60, info.uptime);
    EXPECT_EQ((Lines{"admin", "ifs", "time"}), remote.router.lines);
}

// A router may offer telnet options in the middle of an answer: they are refused on the way and
// the answer reads as if they were not there.
TEST(ConsoleDriver, OptionOffersInsideAnAnswerAreRefusedAndRemoved)
{
    CRouterModels models;
    CScriptedSocket router;
    CAnswerFile::Script(router, "home_shell_line_up.txt");
    const std::string doEcho = "\xff\xfd\x01";
    router.Reanswer("adsl show rate",
                    "adsl show rate\r\nDownstream Bit" + doEcho +
                        " Rate : 8128 Kbps\r\nUpstream   Bit Rate : 800 Kbps\r\nSAR703> ");
    CRouterDriver* driver = models.CreateDriver("SAR703");
    driver->Attach(&router);
    CRouterInfo info;
    ASSERT_TRUE(driver->Login("", "secret"));
    ASSERT_TRUE(driver->EnterCommandMode());
    ASSERT_TRUE(driver->ReadRouterInfo(info));
    EXPECT_EQ("\xff\xfc\x01", router.telnetAnswers);
    EXPECT_EQ(8128 * 1024, info.downRate);
}

// A 255 in a password travels doubled, as telnet data must.
TEST(ConsoleDriver, PasswordByte255IsSentDoubled)
{
    CRouterModels models;
    CScriptedSocket router;
    router.Greet("Enter password: ");
    CRouterDriver* driver = models.CreateDriver("SAR703");
    driver->Attach(&router);
    EXPECT_FALSE(driver->Login("", "a\xff"
                                   "b"));
    EXPECT_EQ("a\xff\xff"
              "b\r\n",
              router.sent);
}

} // namespace
