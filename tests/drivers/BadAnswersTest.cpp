// Random, truncated and spliced router answers to every line of every golden session: the poll
// either reports (exactly once) or leaves the record exactly as it was, and nothing breaks.
#include "core/RouterModels.h"
#include "tests/drivers/DriverChecks.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct SSession
{
    const char* fixture;
    const char* model;
};

const SSession kSessions[] = {
    {"menu_console_line_up.txt", "ASUS AAM6000BI"},
    {"menu_console_password_only.txt", "ASUS AAM6000EV"},
    {"menu_console_no_password.txt", "ASUS AAM6000VI"},
    {"home_shell_line_up.txt", "SAR703"},
    {"console_enable_line_up.txt", "SAR705"},
    {"port_atm_line_up.txt", "SAR715-PV"},
    {"remote_stats_connected.txt", "Efficient Networks 5861"},
    {"remote_stats_username_form.txt", "Efficient Networks 5861"},
    {"get_command_online.txt", "NetGear DM602"},
    {"get_command_interface_error.txt", "SAR130"},
};

constexpr int kVariantsPerAnswer = 64;

class CMangler
{
public:
    explicit CMangler(unsigned seed) : random(seed) {}

    std::string Mangle(const std::string& answer)
    {
        switch (Below(6)) {
        case 0: // cut off anywhere
            return answer.substr(0, Below(answer.size() + 1));
        case 1: // random bytes of any value
            return RandomBytes(Below(64));
        case 2: { // a few bytes overwritten, telnet bytes included
            std::string out = answer;
            for (std::size_t n = Below(4) + 1; n > 0 && !out.empty(); --n)
                out[Below(out.size())] = RandomByte();
            return out;
        }
        case 3: { // a stretch removed
            const std::size_t at = Below(answer.size() + 1);
            return answer.substr(0, at) + answer.substr(std::min(answer.size(), at + Below(16)));
        }
        case 4: { // random bytes spliced in
            const std::size_t at = Below(answer.size() + 1);
            return answer.substr(0, at) + RandomBytes(Below(12)) + answer.substr(at);
        }
        default: { // digits made long enough to overflow any number
            std::string out = answer;
            for (std::size_t at = out.find_first_of("0123456789"); at != std::string::npos;
                 at = out.find_first_of("0123456789", at + 20))
                out.insert(at, "99999999999999999");
            return out;
        }
        }
    }

    std::size_t Below(std::size_t bound)
    {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    }

private:
    char RandomByte() { return static_cast<char>(Below(256)); }

    std::string RandomBytes(std::size_t count)
    {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += RandomByte();
        return out;
    }

    std::mt19937 random;
};

class BadAnswers : public testing::TestWithParam<SSession>
{
};

TEST_P(BadAnswers, LeaveTheRecordAloneUnlessTheReportAcceptedThem)
{
    const CAnswerFile::Answers golden = CAnswerFile::Load(GetParam().fixture);
    CMangler mangler(20250314);
    int reported = 0;
    int refused = 0;
    for (std::size_t target = 0; target < golden.size(); ++target) {
        for (int variant = 0; variant < kVariantsPerAnswer; ++variant) {
            CScriptedSocket router;
            router.SetPieceSize(1 + mangler.Below(64));
            for (std::size_t i = 0; i < golden.size(); ++i) {
                const std::string answer =
                    i == target ? mangler.Mangle(golden[i].second) : golden[i].second;
                if (golden[i].first.empty())
                    router.Greet(answer);
                else
                    router.Answer(golden[i].first, answer);
            }
            CRouterModels models;
            CRouterDriver* driver = models.CreateDriver(GetParam().model);
            driver->Attach(&router);
            CRouterInfo info = RecordWithReadings();
            CCountingListener listener;
            info.SetListener(&listener);
            const CRouterInfo before = info;

            if (!driver->ReadBanner() || !driver->Login("admin", "secret") ||
                !driver->EnterCommandMode())
                continue;
            const std::size_t linesBeforePoll = router.lines.size();
            if (driver->ReadRouterInfo(info)) {
                ++reported;
                EXPECT_EQ(1, listener.updated);
            } else {
                ++refused;
                SCOPED_TRACE("answer to \"" + golden[target].first + "\", variant " +
                             std::to_string(variant));
                ExpectSameRecord(before, info);
                EXPECT_EQ(0, listener.updated);
                EXPECT_EQ(0, listener.ended);
            }
            // A poll never sends more lines than the longest poll of its dialect.
            EXPECT_LE(router.lines.size() - linesBeforePoll, 6u);
        }
    }
    // Both ways out were taken, so the loop tested something.
    EXPECT_GT(reported, 0);
    EXPECT_GT(refused, 0);
}

// Each line of the poll in turn cannot be sent: the poll ends there, sends nothing more and
// leaves the record alone.
TEST_P(BadAnswers, LineThatCannotBeSentEndsThePoll)
{
    for (std::size_t failing = 0;; ++failing) {
        CScriptedSocket router;
        CAnswerFile::Script(router, GetParam().fixture);
        CRouterModels models;
        CRouterDriver* driver = models.CreateDriver(GetParam().model);
        driver->Attach(&router);
        ASSERT_TRUE(driver->Login("admin", "secret"));
        ASSERT_TRUE(driver->EnterCommandMode());
        const std::size_t loginLines = router.lines.size();
        router.FailSendsAfter(loginLines + failing);
        CRouterInfo info = RecordWithReadings();
        const CRouterInfo before = info;
        if (driver->ReadRouterInfo(info)) {
            EXPECT_GT(failing, 0u); // every line of the poll was sent
            break;
        }
        EXPECT_EQ(loginLines + failing, router.lines.size());
        ExpectSameRecord(before, info);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, BadAnswers, testing::ValuesIn(kSessions),
                         [](const testing::TestParamInfo<SSession>& test) {
                             std::string name = test.param.fixture;
                             return name.erase(name.find('.'));
                         });

} // namespace
