/*
 * Turns a router reading into the window's texts by walking one table, whose rows pair a text
 * member with a function that formats it and one that yields the bytes it is made from.
 * CDisplayFormatter compares those bytes with the ones kept from the row's last formatting and
 * calls the formatting function only on a difference. Its two arrays are indexed by table row, so
 * the table and the arrays must have the same length. FormatDisplayTexts uses a fresh formatter
 * and therefore formats every field.
 */
#include "core/DisplayTexts.h"

#include "core/ReadingFormat.h"
#include "core/RouterInfo.h"

namespace {

// Durations are shown without seconds from one day upward.
constexpr bool kWithSeconds = false;

// The bytes of a reading's value (and of the unit it is shown in): equal bytes, equal text.
template <typename T> std::string ValueBytes(const T& value, int unit = 0)
{
    // This copies the raw object bytes, so T must be a plain value type. A std::string would
    // contribute its internal pointer instead of its characters, hence the address row returns
    // ipAddress itself. Floating-point values compare by bits: 0.0 and -0.0 differ, which costs no
    // more than one extra formatting.
    std::string bytes(reinterpret_cast<const char*>(&value), sizeof value);
    bytes.append(reinterpret_cast<const char*>(&unit), sizeof unit);
    return bytes;
}

// The unnamed int gives this the signature of SpeedValue, so that both fit the table's `value`
// pointer.
template <auto member> std::string FieldValue(const CRouterInfo& info, int)
{
    return ValueBytes(info.*member);
}
// A speed's text depends on the unit it is shown in too.
template <auto member> std::string SpeedValue(const CRouterInfo& info, int unit)
{
    return ValueBytes(info.*member, unit);
}

// Every display text with the reading it shows and the value that text is made from.
struct SDisplayFormat
{
    std::string SDisplayTexts::*text;
    std::string (*format)(const CRouterInfo& info, int unit);
    // Must cover whatever can change the text that `format` makes: an input left out here would
    // leave an outdated text on display.
    std::string (*value)(const CRouterInfo& info, int unit);
};

// A row's position is its index in shownValues and formatted. The lambdas capture nothing, which
// is what lets them convert to plain function pointers.
const SDisplayFormat kDisplayFormats[] = {
    {&SDisplayTexts::uptimeText, [](const CRouterInfo& i, int) { return i.FormatUptime(); },
     &FieldValue<&CRouterInfo::uptime>},
    {&SDisplayTexts::statusText, [](const CRouterInfo& i, int) { return i.FormatStatus(); },
     &FieldValue<&CRouterInfo::connected>},
    {&SDisplayTexts::addressText, [](const CRouterInfo& i, int) { return i.FormatAddress(); },
     [](const CRouterInfo& i, int) { return i.ipAddress; }},
    {&SDisplayTexts::durationText,
     [](const CRouterInfo& i, int) { return i.FormatConnectionDuration(kWithSeconds); },
     &FieldValue<&CRouterInfo::connectionDuration>},
    {&SDisplayTexts::networkLoadText,
     [](const CRouterInfo& i, int) { return i.FormatNetworkLoad(); },
     &FieldValue<&CRouterInfo::networkLoad>},
    {&SDisplayTexts::processorLoadText,
     [](const CRouterInfo& i, int) { return i.FormatProcessorLoad(); },
     &FieldValue<&CRouterInfo::processorLoad>},
    {&SDisplayTexts::rateDownText, [](const CRouterInfo& i, int) { return i.FormatDownRate(); },
     &FieldValue<&CRouterInfo::downRate>},
    {&SDisplayTexts::rateUpText, [](const CRouterInfo& i, int) { return i.FormatUpRate(); },
     &FieldValue<&CRouterInfo::upRate>},
    {&SDisplayTexts::dataDownText, [](const CRouterInfo& i, int) { return i.FormatBytesDown(); },
     &FieldValue<&CRouterInfo::bytesDown>},
    {&SDisplayTexts::dataUpText, [](const CRouterInfo& i, int) { return i.FormatBytesUp(); },
     &FieldValue<&CRouterInfo::bytesUp>},
    {&SDisplayTexts::averageDownText,
     [](const CRouterInfo& i, int u) { return i.FormatAvgDownSpeed(u); },
     &SpeedValue<&CRouterInfo::avgDownSpeed>},
    {&SDisplayTexts::averageUpText,
     [](const CRouterInfo& i, int u) { return i.FormatAvgUpSpeed(u); },
     &SpeedValue<&CRouterInfo::avgUpSpeed>},
    {&SDisplayTexts::currentDownText,
     [](const CRouterInfo& i, int u) { return i.FormatCurDownSpeed(u); },
     &SpeedValue<&CRouterInfo::curDownSpeed>},
    {&SDisplayTexts::currentUpText,
     [](const CRouterInfo& i, int u) { return i.FormatCurUpSpeed(u); },
     &SpeedValue<&CRouterInfo::curUpSpeed>},
    {&SDisplayTexts::minimumDownText,
     [](const CRouterInfo& i, int u) { return i.FormatMinDownSpeed(u); },
     &SpeedValue<&CRouterInfo::minDownSpeed>},
    {&SDisplayTexts::minimumUpText,
     [](const CRouterInfo& i, int u) { return i.FormatMinUpSpeed(u); },
     &SpeedValue<&CRouterInfo::minUpSpeed>},
    {&SDisplayTexts::maximumDownText,
     [](const CRouterInfo& i, int u) { return i.FormatMaxDownSpeed(u); },
     &SpeedValue<&CRouterInfo::maxDownSpeed>},
    {&SDisplayTexts::maximumUpText,
     [](const CRouterInfo& i, int u) { return i.FormatMaxUpSpeed(u); },
     &SpeedValue<&CRouterInfo::maxUpSpeed>},
    {&SDisplayTexts::statsDurationText,
     [](const CRouterInfo& i, int) { return i.FormatStatsDuration(kWithSeconds); },
     &FieldValue<&CRouterInfo::statsDuration>},
};

// The members ClearSpeedTexts resets. A further speed row in kDisplayFormats needs an entry here
// too, or its text would keep the old unit after a reset.
constexpr std::string SDisplayTexts::*kSpeedTexts[] = {
    &SDisplayTexts::averageDownText, &SDisplayTexts::averageUpText,
    &SDisplayTexts::currentDownText, &SDisplayTexts::currentUpText,
    &SDisplayTexts::maximumDownText, &SDisplayTexts::maximumUpText,
    &SDisplayTexts::minimumDownText, &SDisplayTexts::minimumUpText,
};

// What the tray's tip shows: the data, and the current speeds on its state line.
constexpr std::string SDisplayTexts::*kTrayTipTexts[] = {
    &SDisplayTexts::dataDownText,
    &SDisplayTexts::dataUpText,
    &SDisplayTexts::currentDownText,
    &SDisplayTexts::currentUpText,
};

bool IsTrayTipText(std::string SDisplayTexts::*text)
{
    for (std::string SDisplayTexts::*tipText : kTrayTipTexts) {
        if (text == tipText)
            return true;
    }
    return false;
}

} // namespace

SDisplayTexts FormatDisplayTexts(const CRouterInfo& info, int speedUnit)
{
    // Format returns a reference into the temporary formatter; it is copied into the result before
    // the temporary is destroyed.
    return CDisplayFormatter().Format(info, speedUnit);
}

// Starting from placeholders matters when the first Format is for TrayTip: the skipped fields then
// show the placeholder instead of an empty text.
CDisplayFormatter::CDisplayFormatter() : texts(PlaceholderDisplayTexts()) {}

// The returned reference is to the formatter's own member, so the next Format changes what it
// shows. Formatting the same reading twice in the same unit leaves FieldsFormatted at 0 the second
// time.
const SDisplayTexts& CDisplayFormatter::Format(const CRouterInfo& info, int speedUnit,
                                               EFields fields)
{
    static_assert(std::size(kDisplayFormats) == kFields);
    fieldsFormatted = 0;
    for (std::size_t i = 0; i < std::size(kDisplayFormats); ++i) {
        const SDisplayFormat& field = kDisplayFormats[i];
        // A skipped row keeps its text and its remembered value together, so a later Format of all
        // fields still compares against what that text was made from.
        if (fields == EFields::TrayTip && !IsTrayTipText(field.text))
            continue;
        std::string value = field.value(info, speedUnit);
        // The flag is needed besides the comparison: an empty address equals the initially empty
        // shownValues entry, and without the flag its row would never be formatted.
        if (formatted[i] && value == shownValues[i])
            continue;
        // The value is remembered only after the text is made. If formatting throws, the row still
        // describes its old text and the next Format tries again.
        texts.*field.text = field.format(info, speedUnit);
        shownValues[i] = std::move(value);
        formatted[i] = true;
        ++fieldsFormatted;
    }
    return texts;
}

SDisplayTexts PlaceholderDisplayTexts()
{
    SDisplayTexts texts;
    for (const SDisplayFormat& field : kDisplayFormats)
        texts.*field.text = reading_format::kPlaceholder;
    return texts;
}

// Changes only the object passed in, not the values a CDisplayFormatter remembers. After a unit
// change its speed rows are formatted again anyway, because the unit is part of their value.
void ClearSpeedTexts(SDisplayTexts& texts)
{
    for (std::string SDisplayTexts::*text : kSpeedTexts)
        texts.*text = reading_format::kPlaceholder;
}
