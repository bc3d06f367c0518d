// The one parser of ports, decimal numbers and blanks that the router's address, the exporter's
// configuration and its listen address share.
#include "platform/TextParsing.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace text_parsing;

TEST(TextParsingTest, APortIsDigitsOnlyUpToTheHighest)
{
    const struct
    {
        const char* text;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {"23", 23},
        {"0", 0},
        {"65535", 65535},
        {"00080", 80},
        {"000000000023", 23},
        {"65536", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+23", std::nullopt},
        {"-1", std::nullopt},
        {" 23", std::nullopt},
        {"23 ", std::nullopt},
        {"2x3", std::nullopt},
        {"0x17", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePort(c.text), c.port) << '"' << c.text << '"';
}

TEST(TextParsingTest, ADecimalIsWithinItsBounds)
{
    EXPECT_EQ(ParseDecimal("1", 1, 86400), 1ul);
    EXPECT_EQ(ParseDecimal("86400", 1, 86400), 86400ul);
    EXPECT_EQ(ParseDecimal("0", 1, 86400), std::nullopt);
    EXPECT_EQ(ParseDecimal("86401", 1, 86400), std::nullopt);
    // However many digits: no overflow wraps a huge figure into the range.
    EXPECT_EQ(ParseDecimal("18446744073709551617", 1, 86400), std::nullopt);
}

TEST(TextParsingTest, TrimTakesTheGivenBlanksFromBothEnds)
{
    EXPECT_EQ(Trim(" \t key = value \r\n"), "key = value");
    EXPECT_EQ(Trim(" \t\r\n\v\f"), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim(" value\n", " \t\r"), "value\n");
}
