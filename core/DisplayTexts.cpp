/*
 * Builds the full set of window texts from one reading by walking a table that pairs each text
 * member with the formatter that fills it. The same table drives the placeholder set, so both
 * results cover the same members. A shorter list names the texts that depend on the speed unit,
 * and clearing resets just those in a set the caller already holds. Nothing is kept between calls.
 */
#include "core/DisplayTexts.h"

#include "core/ReadingFormat.h"
#include "core/RouterInfo.h"

namespace {

// Durations are shown without seconds from one day upward.
constexpr bool kWithSeconds = false;

// Every display text with the reading it shows.
struct SDisplayFormat
{
    // A pointer to member picks the text in whichever set it is applied to, so one constant table
    // serves every set.
    std::string SDisplayTexts::*text;
    // A lambda converts to this plain function pointer only while it captures nothing, so whatever
    // a row needs must come in as an argument.
    std::string (*format)(const CRouterInfo& info, int unit);
};

// A text added to SDisplayTexts needs a row here, or it stays an empty string in both the
// formatted and the placeholder set, with no compile error. Row order is free, as each row writes
// its own member.
const SDisplayFormat kDisplayFormats[] = {
    {&SDisplayTexts::uptimeText, [](const CRouterInfo& i, int) { return i.FormatUptime(); }},
    {&SDisplayTexts::statusText, [](const CRouterInfo& i, int) { return i.FormatStatus(); }},
    {&SDisplayTexts::addressText, [](const CRouterInfo& i, int) { return i.FormatAddress(); }},
    {&SDisplayTexts::durationText,
     [](const CRouterInfo& i, int) { return i.FormatConnectionDuration(kWithSeconds); }},
    {&SDisplayTexts::networkLoadText,
     [](const CRouterInfo& i, int) { return i.FormatNetworkLoad(); }},
    {&SDisplayTexts::processorLoadText,
     [](const CRouterInfo& i, int) { return i.FormatProcessorLoad(); }},
    {&SDisplayTexts::rateDownText, [](const CRouterInfo& i, int) { return i.FormatDownRate(); }},
    {&SDisplayTexts::rateUpText, [](const CRouterInfo& i, int) { return i.FormatUpRate(); }},
    {&SDisplayTexts::dataDownText, [](const CRouterInfo& i, int) { return i.FormatBytesDown(); }},
    {&SDisplayTexts::dataUpText, [](const CRouterInfo& i, int) { return i.FormatBytesUp(); }},
    {&SDisplayTexts::averageDownText,
     [](const CRouterInfo& i, int u) { return i.FormatAvgDownSpeed(u); }},
    {&SDisplayTexts::averageUpText,
     [](const CRouterInfo& i, int u) { return i.FormatAvgUpSpeed(u); }},
    {&SDisplayTexts::currentDownText,
     [](const CRouterInfo& i, int u) { return i.FormatCurDownSpeed(u); }},
    {&SDisplayTexts::currentUpText,
     [](const CRouterInfo& i, int u) { return i.FormatCurUpSpeed(u); }},
    {&SDisplayTexts::minimumDownText,
     [](const CRouterInfo& i, int u) { return i.FormatMinDownSpeed(u); }},
    {&SDisplayTexts::minimumUpText,
     [](const CRouterInfo& i, int u) { return i.FormatMinUpSpeed(u); }},
    {&SDisplayTexts::maximumDownText,
     [](const CRouterInfo& i, int u) { return i.FormatMaxDownSpeed(u); }},
    {&SDisplayTexts::maximumUpText,
     [](const CRouterInfo& i, int u) { return i.FormatMaxUpSpeed(u); }},
    {&SDisplayTexts::statsDurationText,
     [](const CRouterInfo& i, int) { return i.FormatStatsDuration(kWithSeconds); }},
};

// These are the rows above whose lambda uses its unit argument. The line rates are absent because
// their formatters take no unit and stay valid when it changes.
constexpr std::string SDisplayTexts::*kSpeedTexts[] = {
    &SDisplayTexts::averageDownText, &SDisplayTexts::averageUpText,
    &SDisplayTexts::currentDownText, &SDisplayTexts::currentUpText,
    &SDisplayTexts::maximumDownText, &SDisplayTexts::maximumUpText,
    &SDisplayTexts::minimumDownText, &SDisplayTexts::minimumUpText,
};

} // namespace

SDisplayTexts FormatDisplayTexts(const CRouterInfo& info, int speedUnit)
{
    SDisplayTexts texts;
    for (const SDisplayFormat& field : kDisplayFormats)
        texts.*field.text = field.format(info, speedUnit);
    return texts;
}

SDisplayTexts PlaceholderDisplayTexts()
{
    SDisplayTexts texts;
    for (const SDisplayFormat& field : kDisplayFormats)
        texts.*field.text = reading_format::kPlaceholder;
    return texts;
}

void ClearSpeedTexts(SDisplayTexts& texts)
{
    for (std::string SDisplayTexts::*text : kSpeedTexts)
        texts.*text = reading_format::kPlaceholder;
}
