#pragma once

#include <array>
#include <string>

class CRouterInfo;

// The nineteen texts the main window shows: its labels, the tray tip and the clipboard copies.
struct SDisplayTexts
{
    std::string uptimeText;
    std::string statusText;
    std::string addressText;
    std::string durationText;
    std::string networkLoadText;
    std::string processorLoadText;
    std::string rateDownText;
    std::string rateUpText;
    std::string dataDownText;
    std::string dataUpText;
    std::string averageDownText;
    std::string averageUpText;
    std::string currentDownText;
    std::string currentUpText;
    std::string minimumDownText;
    std::string minimumUpText;
    std::string maximumDownText;
    std::string maximumUpText;
    std::string statsDurationText;
};

// The texts of one reading as the window shows them: speeds in `speedUnit` (as the formatters
// take it), both durations without seconds from one day upward.
SDisplayTexts FormatDisplayTexts(const CRouterInfo& info, int speedUnit);
// The texts of successive readings, each field formatted again only when the value it shows
// (or the speed unit) has changed since the last reading; the rest are kept.
class CDisplayFormatter
{
public:
    enum class EFields
    {
        All,
        TrayTip, // the data received and sent, and the current speeds of the tip's state line
    };
    CDisplayFormatter();
    // The texts with `fields` made from `info`; the others stay as the last Format of them made
    // them (the placeholder before any).
    const SDisplayTexts& Format(const CRouterInfo& info, int speedUnit,
                                EFields fields = EFields::All);
    // The next Format formats every field.
    void Forget() { formatted.fill(false); }
    // How many fields the last Format formatted.
    int FieldsFormatted() const { return fieldsFormatted; }

private:
    static constexpr int kFields = 19;
    SDisplayTexts texts;
    std::array<std::string, kFields> shownValues; // what each field's text was made from
    std::array<bool, kFields> formatted{};        // each field's text is made from its value
    int fieldsFormatted = 0;
};

// Every text the placeholder, as before any reading.
SDisplayTexts PlaceholderDisplayTexts();
// The eight speed texts back to the placeholder, until readings in a new unit arrive.
void ClearSpeedTexts(SDisplayTexts& texts);
