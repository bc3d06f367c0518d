/*
 * Checks that looking up a number yields its exact text, padding included, and that a missing
 * number makes Load return false and Get throw.
 */
#include "resources/StringTable.h"

#include "resources/ResourceException.h"
#include "resources/StringIds.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTableTest, LooksUpTextsByNumber)
{
    std::string text;
    ASSERT_TRUE(CStringTable::Load(strings::IDS_QUESTION_LOAD_RETRY, text));
    EXPECT_EQ(text, "Loading Corvalink failed.  Retry?");
    ASSERT_TRUE(CStringTable::Load(strings::IDS_HISTORY_STATS_DURATION, text));
    EXPECT_EQ(text, "Stats Duration:     ");
    ASSERT_TRUE(CStringTable::Load(strings::IDS_APP_TITLE, text));
    EXPECT_EQ(text, "Corvalink");
    EXPECT_EQ(CStringTable::Get(strings::IDS_MODEL_SAR715_PV_W), "SAR715-PV-W");
}

TEST(StringTableTest, AMissingNumberIsReportedRecognisably)
{
    // The old content proves that a failed Load empties the text.
    std::string text = "stale";
    EXPECT_FALSE(CStringTable::Load(99999, text));
    EXPECT_TRUE(text.empty());
    EXPECT_THROW(CStringTable::Get(1), CResourceException);
    {
        CStringTable::CScopedMissing missing(strings::IDS_UNIT_MB);
        EXPECT_FALSE(CStringTable::Load(strings::IDS_UNIT_MB, text));
        {
            // The inner guard ends first and must not bring the text back while the outer one
            // still hides the same number.
            CStringTable::CScopedMissing again(strings::IDS_UNIT_MB);
        }
        EXPECT_FALSE(CStringTable::Load(strings::IDS_UNIT_MB, text)) << "still missing";
    }
    EXPECT_TRUE(CStringTable::Load(strings::IDS_UNIT_MB, text));
}

} // namespace
