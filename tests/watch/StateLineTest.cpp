/*
 * Checks FillPattern against a table of patterns, then FormatStateLine and
 * FormatReconnectCountdown against whole expected lines. Those lines rest on the wording in the
 * string table, so a reworded text has to be changed here too.
 */
#include "watch/StateLine.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "watch/TextPattern.h"

#include <gtest/gtest.h>

TEST(TextPatternTest, FillsEachMarkerWithTheNextValue)
{
    struct Case
    {
        const char* pattern;
        std::initializer_list<std::string> values;
        const char* expected;
    };
    // Fourth case: the values "%d" and "%s" go in as they are and are not scanned again, so only
    // the pattern's own markers take values. A lone "%" at the end stays.
    const Case cases[] = {
        {"Reconnecting in %d s", {"20"}, "Reconnecting in 20 s"},
        {"%s, %s down, %s up", {"a", "b", "c"}, "a, b down, c up"},
        {"100%% of %s", {"it"}, "100% of it"},
        {"a value %s that reads %s%d as text", {"%d", "%s"}, "a value %d that reads %s%d as text"},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillPattern(c.pattern, c.values), c.expected) << c.pattern;
}

TEST(StateLineTest, TellsTheStateWithTheSpeedsAsTheWindowShowsThem)
{
    SDisplayTexts texts = PlaceholderDisplayTexts();
    texts.currentDownText = "40.1 KB/s";
    texts.currentUpText = "4.0 KB/s";
    EXPECT_EQ(FormatStateLine(texts, true, std::nullopt), "Connected, 40.1 KB/s down, 4.0 KB/s up");
    EXPECT_EQ(FormatStateLine(texts, false, std::nullopt), "Disconnected");
    // A countdown outranks the connection flag: true here and false further down give the same
    // line.
    EXPECT_EQ(FormatStateLine(texts, true, 20), "Reconnecting in 20 s");
    EXPECT_EQ(FormatReconnectCountdown(1), "Reconnecting in 1 s");
    EXPECT_EQ(FormatStateLine(PlaceholderDisplayTexts(), true, std::nullopt),
              "Connected, ------- down, ------- up");
    // A flapping link says so, up or down; the countdown stays as it is.
    EXPECT_EQ(FormatStateLine(texts, true, std::nullopt, true),
              "Connected, unstable, 40.1 KB/s down, 4.0 KB/s up");
    EXPECT_EQ(FormatStateLine(texts, false, std::nullopt, true), "Disconnected, unstable");
    EXPECT_EQ(FormatStateLine(texts, false, 20, true), "Reconnecting in 20 s");
}

TEST(StateLineTest, AMissingTextGivesAnEmptyLine)
{
    // Only this one text is missing while the object lives, so the disconnected line still comes
    // out.
    CStringTable::CScopedMissing missing(strings::IDS_STATE_RECONNECTING);
    EXPECT_EQ(FormatReconnectCountdown(5), "");
    EXPECT_EQ(FormatStateLine(PlaceholderDisplayTexts(), false, std::nullopt), "Disconnected");
}
