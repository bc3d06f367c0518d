// The window's texts of successive readings: the same as formatting every field anew, with only
// the fields whose values changed formatted again.
#include "core/DisplayTexts.h"
#include "core/ReadingFormat.h"
#include "core/RouterInfo.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks a formatter that keeps its texts between calls against FormatDisplayTexts, which formats
// every field anew from the same record. AllTexts puts the nineteen texts into one vector, so a
// single comparison covers them and a field left out here would go unchecked. In each test a
// record is updated, Format is called, and FieldsFormatted then tells how many fields that latest
// call made, so the count has to be read before the next Format.
std::vector<std::string> AllTexts(const SDisplayTexts& t)
{
    return {t.uptimeText,      t.statusText,        t.addressText,      t.durationText,
            t.networkLoadText, t.processorLoadText, t.rateDownText,     t.rateUpText,
            t.dataDownText,    t.dataUpText,        t.averageDownText,  t.averageUpText,
            t.currentDownText, t.currentUpText,     t.minimumDownText,  t.minimumUpText,
            t.maximumDownText, t.maximumUpText,     t.statsDurationText};
}

struct SStep
{
    const char* what;
    // Changes the shared record in place; an empty body leaves the reading as the previous step
    // left it.
    std::function<void(CRouterInfo&)> apply;
    int speedUnit;
    int fieldsFormatted; // -1: not counted
};

TEST(DisplayFormatterTest, SuccessiveReadingsGiveTheTextsOfEachAndFormatOnlyWhatChanged)
{
    // The steps build on each other, because one record and one formatter go through them all.
    // Moving or inserting a step changes the counts that follow.
    const std::vector<SStep> steps = {
        {"first reading",
         [](CRouterInfo& i) {
             i.UpdateOnline(100, 100, "640", "256", "1048576", "524288", "10.0.0.1", "5", "7",
                            3600);
         },
         0, 19},
        {"the same reading again", [](CRouterInfo&) {}, 0, 0},
        {"10 s later, the counters grown",
         [](CRouterInfo& i) {
             // Both counters grow by 10240 bytes in 10 seconds, so the current speeds become 1024
             // bytes per second and read "1.0 KB/s" in unit 0. The next step can then switch the
             // unit of known speeds: average, current, minimum and maximum, down and up, are its 8
             // fields.
             i.UpdateOnline(110, 110, "640", "256", "1058816", "534528", "10.0.0.1", "5", "7",
                            3610);
         },
         0, -1},
        {"the speeds in the other unit", [](CRouterInfo&) {}, 1, 8},
        {"offline, uptime and loads as before",
         [](CRouterInfo& i) { i.UpdateOffline("5", "7", 3610); }, 1, -1},
        {"online with a new address",
         [](CRouterInfo& i) {
             i.UpdateOnline(5, 5, "512", "128", "1000", "2000", "198.51.100.7", "9", "2", 3625);
         },
         1, -1},
    };
    CRouterInfo info;
    CDisplayFormatter formatter;
    for (const SStep& step : steps) {
        step.apply(info);
        const std::vector<std::string> kept = AllTexts(formatter.Format(info, step.speedUnit));
        EXPECT_EQ(kept, AllTexts(FormatDisplayTexts(info, step.speedUnit))) << step.what;
        if (step.fieldsFormatted >= 0)
            EXPECT_EQ(formatter.FieldsFormatted(), step.fieldsFormatted) << step.what;
        else
            EXPECT_GT(formatter.FieldsFormatted(), 0) << step.what;
    }
}

TEST(DisplayFormatterTest, AfterForgetEveryFieldIsFormattedAgain)
{
    CRouterInfo info;
    info.UpdateOnline(100, 100, "640", "256", "1048576", "524288", "10.0.0.1", "5", "7", 3600);
    CDisplayFormatter formatter;
    formatter.Format(info, 0);
    // Without this call the second Format would find nothing changed and count 0, as the repeated
    // reading does in the test above.
    formatter.Forget();
    formatter.Format(info, 0);
    EXPECT_EQ(formatter.FieldsFormatted(), 19);
}

// A hidden window makes only the tip's texts; the rest keep the placeholder (or their last
// texts) until every field is asked for, which then formats the rest alone.
TEST(DisplayFormatterTest, TheTrayTipsFieldsAloneLeaveTheOthersForLater)
{
    CRouterInfo info;
    info.UpdateOnline(100, 100, "640", "256", "1048576", "524288", "10.0.0.1", "5", "7", 3600);
    CDisplayFormatter formatter;
    // Held as a copy, so the full Format further down cannot alter the texts being compared.
    const SDisplayTexts tip = formatter.Format(info, 0, CDisplayFormatter::EFields::TrayTip);
    EXPECT_EQ(formatter.FieldsFormatted(), 4);
    const SDisplayTexts all = FormatDisplayTexts(info, 0);
    EXPECT_EQ(tip.dataDownText, all.dataDownText);
    EXPECT_EQ(tip.dataUpText, all.dataUpText);
    EXPECT_EQ(tip.currentDownText, all.currentDownText);
    EXPECT_EQ(tip.currentUpText, all.currentUpText);
    EXPECT_EQ(tip.uptimeText, reading_format::kPlaceholder);
    EXPECT_EQ(tip.addressText, reading_format::kPlaceholder);

    EXPECT_EQ(AllTexts(formatter.Format(info, 0)), AllTexts(all));
    // The four tip fields are still current, which leaves 19 - 4 = 15 to make.
    EXPECT_EQ(formatter.FieldsFormatted(), 15);

    // The received amount moves from "1.00 MB" to "1.01 MB" (1058816 / 1048576 = 1.0098), so a
    // stale tip text would show.
    info.UpdateOnline(110, 110, "640", "256", "1058816", "534528", "10.0.0.1", "5", "7", 3610);
    const SDisplayTexts later = formatter.Format(info, 0, CDisplayFormatter::EFields::TrayTip);
    EXPECT_EQ(later.dataDownText, FormatDisplayTexts(info, 0).dataDownText);
    EXPECT_EQ(later.uptimeText, all.uptimeText); // made from the reading before
    EXPECT_EQ(AllTexts(formatter.Format(info, 0)), AllTexts(FormatDisplayTexts(info, 0)));
}

} // namespace
