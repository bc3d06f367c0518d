/*
 * Builds clipboard text from already formatted display values, adding titles, labels and unit
 * words from the string table. A single value goes through FindFieldCopy, whose row supplies the
 * arguments for BuildFieldText; the full text comes from Report by way of BuildReport. The two
 * builders turn a CResourceException into false and leave the caller's string unchanged in that
 * case. Report has its own layout and does not read the click table, so a new reading has to be
 * added in both places.
 */
#include "ui/clipboard/ClipboardReport.h"

#include "resources/MainDialogTemplate.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

using namespace dialogs;
using namespace strings;

namespace {

using T = SDisplayTexts;

// Paired rows share a label and differ in the unit word, which here tells the direction. The
// pointer to member picks the text from whichever SDisplayTexts is passed later, so the table
// itself holds no values.
const SFieldCopy kFieldCopies[] = {
    {IDC_UPTIME_VALUE, IDS_CLIP_UPTIME, 0, &T::uptimeText},
    {IDC_STATUS_VALUE, IDS_CLIP_STATUS, 0, &T::statusText},
    {IDC_ADDRESS_VALUE, IDS_CLIP_ADDRESS, 0, &T::addressText},
    {IDC_DURATION_VALUE, IDS_CLIP_DURATION, 0, &T::durationText},
    {IDC_NETWORK_VALUE, IDS_CLIP_NETWORK, 0, &T::networkLoadText},
    {IDC_PROCESSOR_VALUE, IDS_CLIP_PROCESSOR, 0, &T::processorLoadText},
    {IDC_RATE_DOWN_VALUE, IDS_CLIP_CONNECTION_RATE, IDS_CLIP_DOWNSTREAM, &T::rateDownText},
    {IDC_RATE_UP_VALUE, IDS_CLIP_CONNECTION_RATE, IDS_CLIP_UPSTREAM, &T::rateUpText},
    {IDC_DATA_DOWN_VALUE, IDS_CLIP_DATA_TRANSFERRED, IDS_CLIP_DOWNSTREAM, &T::dataDownText},
    {IDC_DATA_UP_VALUE, IDS_CLIP_DATA_TRANSFERRED, IDS_CLIP_UPSTREAM, &T::dataUpText},
    {IDC_AVERAGE_DOWN_VALUE, IDS_CLIP_AVERAGE_SPEED, IDS_CLIP_DOWNSTREAM, &T::averageDownText},
    {IDC_AVERAGE_UP_VALUE, IDS_CLIP_AVERAGE_SPEED, IDS_CLIP_UPSTREAM, &T::averageUpText},
    {IDC_CURRENT_DOWN_VALUE, IDS_CLIP_CURRENT_SPEED, IDS_CLIP_DOWNSTREAM, &T::currentDownText},
    {IDC_CURRENT_UP_VALUE, IDS_CLIP_CURRENT_SPEED, IDS_CLIP_UPSTREAM, &T::currentUpText},
    {IDC_MINIMUM_DOWN_VALUE, IDS_CLIP_MINIMUM_SPEED, IDS_CLIP_DOWNSTREAM, &T::minimumDownText},
    {IDC_MINIMUM_UP_VALUE, IDS_CLIP_MINIMUM_SPEED, IDS_CLIP_UPSTREAM, &T::minimumUpText},
    {IDC_MAXIMUM_DOWN_VALUE, IDS_CLIP_MAXIMUM_SPEED, IDS_CLIP_DOWNSTREAM, &T::maximumDownText},
    {IDC_MAXIMUM_UP_VALUE, IDS_CLIP_MAXIMUM_SPEED, IDS_CLIP_UPSTREAM, &T::maximumUpText},
    {IDC_STATS_DURATION_VALUE, IDS_CLIP_DURATION, 0, &T::statsDurationText},
};

// The activity lines of the report: label, downstream and upstream text.
struct SActivityLine
{
    unsigned label;
    std::string T::*down;
    std::string T::*up;
};

// The order here is the order of the lines in the report.
const SActivityLine kActivityLines[] = {
    {IDS_CLIP_CONNECTION_RATE, &T::rateDownText, &T::rateUpText},
    {IDS_CLIP_DATA_TRANSFERRED, &T::dataDownText, &T::dataUpText},
    {IDS_CLIP_AVERAGE_SPEED, &T::averageDownText, &T::averageUpText},
    {IDS_CLIP_CURRENT_SPEED, &T::currentDownText, &T::currentUpText},
    {IDS_CLIP_MINIMUM_SPEED, &T::minimumDownText, &T::minimumUpText},
    {IDS_CLIP_MAXIMUM_SPEED, &T::maximumDownText, &T::maximumUpText},
};

constexpr char kCrLf[] = "\r\n";
constexpr char kItem[] = "\r\n - "; // ends one item line and starts the next
// Ends the section title, leaves a blank line and already opens the first item, so kItem belongs
// only between items.
constexpr char kHeading[] = ":\r\n\r\n - ";

std::string S(unsigned id)
{
    return CStringTable::Get(id);
}

std::string Title()
{
    // The second line break after the underline gives the blank line before the content.
    return S(IDS_CLIP_TITLE) + kCrLf + S(IDS_CLIP_UNDERLINE) + kCrLf + kCrLf;
}

std::string Item(unsigned label, const std::string& value)
{
    return S(label) + ":\t" + value;
}

std::string Report(const T& texts)
{
    std::string report = Title();
    // The first line break ends the item and the second leaves a blank line before the next
    // section.
    report += S(IDS_CLIP_SYSTEM_INFO) + kHeading + Item(IDS_CLIP_UPTIME, texts.uptimeText) + kCrLf +
              kCrLf;
    report += S(IDS_CLIP_CONNECTION_INFO) + kHeading + Item(IDS_CLIP_STATUS, texts.statusText) +
              kItem + Item(IDS_CLIP_ADDRESS, texts.addressText) + kItem +
              Item(IDS_CLIP_DURATION, texts.durationText) + kCrLf + kCrLf;
    report += S(IDS_CLIP_UTILISATION_INFO) + kHeading +
              Item(IDS_CLIP_NETWORK, texts.networkLoadText) + kItem +
              Item(IDS_CLIP_PROCESSOR, texts.processorLoadText) + kCrLf + kCrLf;
    report += S(IDS_CLIP_ACTIVITY_INFO) + kHeading;
    const std::string downstream = " " + S(IDS_CLIP_DOWNSTREAM);
    const std::string upstream = " " + S(IDS_CLIP_UPSTREAM);
    bool first = true;
    for (const SActivityLine& line : kActivityLines) {
        // kHeading has already written the first dash; another kItem here would leave an empty
        // item at the top.
        if (!first) {
            report += kItem;
        }
        first = false;
        // With "12" down and "3" up, the line is the label, a colon, a tab, then "12 <downstream>,
        // 3 <upstream>".
        report +=
            Item(line.label, texts.*line.down) + downstream + ", " + texts.*line.up + upstream;
    }
    // Written out instead of using Item because this line takes two tabs after the colon. It
    // closes the report with a single line break.
    report += kItem + S(IDS_CLIP_DURATION) + ":\t\t" + texts.statsDurationText + kCrLf;
    return report;
}

} // namespace

std::span<const SFieldCopy> FieldCopyTable()
{
    // The span views a static array, so it stays valid for the whole run and callers free nothing.
    return kFieldCopies;
}

const SFieldCopy* FindFieldCopy(int valueLabelId)
{
    for (const SFieldCopy& field : kFieldCopies) {
        if (field.valueLabelId == valueLabelId) {
            return &field;
        }
    }
    return nullptr;
}

// The unit comes before the label here, the reverse of their order in SFieldCopy. Both are
// unsigned, so the compiler does not notice swapped arguments.
bool BuildFieldText(unsigned unitString, unsigned labelString, const std::string& displayText,
                    std::string& text)
{
    try {
        std::string built = Title() + S(labelString) + ":  " + displayText;
        if (unitString != 0) {
            built += " " + S(unitString);
        }
        // Assigned only after every string has loaded, which keeps `text` untouched on failure.
        text = built + kCrLf;
        return true;
    } catch (const CResourceException&) {
        return false;
    }
}

bool BuildReport(const SDisplayTexts& texts, std::string& text)
{
    try {
        // Report returns a new string, so an exception inside it happens before `text` is changed.
        text = Report(texts);
        return true;
    } catch (const CResourceException&) {
        return false;
    }
}
