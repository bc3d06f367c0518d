#include "ui/clipboard/ClipboardReport.h"

#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

using namespace strings;

namespace {

using T = SDisplayTexts;

const SFieldCopy kFieldCopies[] = {
    {1070, IDS_CLIP_UPTIME, 0, &T::uptimeText},
    {1052, IDS_CLIP_STATUS, 0, &T::statusText},
    {1053, IDS_CLIP_ADDRESS, 0, &T::addressText},
    {1054, IDS_CLIP_DURATION, 0, &T::durationText},
    {1055, IDS_CLIP_NETWORK, 0, &T::networkLoadText},
    {1056, IDS_CLIP_PROCESSOR, 0, &T::processorLoadText},
    {1057, IDS_CLIP_CONNECTION_RATE, IDS_CLIP_DOWNSTREAM, &T::rateDownText},
    {1063, IDS_CLIP_CONNECTION_RATE, IDS_CLIP_UPSTREAM, &T::rateUpText},
    {1058, IDS_CLIP_DATA_TRANSFERRED, IDS_CLIP_DOWNSTREAM, &T::dataDownText},
    {1064, IDS_CLIP_DATA_TRANSFERRED, IDS_CLIP_UPSTREAM, &T::dataUpText},
    {1059, IDS_CLIP_AVERAGE_SPEED, IDS_CLIP_DOWNSTREAM, &T::averageDownText},
    {1065, IDS_CLIP_AVERAGE_SPEED, IDS_CLIP_UPSTREAM, &T::averageUpText},
    {1060, IDS_CLIP_CURRENT_SPEED, IDS_CLIP_DOWNSTREAM, &T::currentDownText},
    {1066, IDS_CLIP_CURRENT_SPEED, IDS_CLIP_UPSTREAM, &T::currentUpText},
    {1061, IDS_CLIP_MINIMUM_SPEED, IDS_CLIP_DOWNSTREAM, &T::minimumDownText},
    {1067, IDS_CLIP_MINIMUM_SPEED, IDS_CLIP_UPSTREAM, &T::minimumUpText},
    {1062, IDS_CLIP_MAXIMUM_SPEED, IDS_CLIP_DOWNSTREAM, &T::maximumDownText},
    {1068, IDS_CLIP_MAXIMUM_SPEED, IDS_CLIP_UPSTREAM, &T::maximumUpText},
    {1072, IDS_CLIP_DURATION, 0, &T::statsDurationText},
};

// The activity lines of the report: label, downstream and upstream text.
struct SActivityLine
{
    unsigned label;
    std::string T::*down;
    std::string T::*up;
};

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
constexpr char kHeading[] = ":\r\n\r\n - ";

std::string S(unsigned id)
{
    return CStringTable::Get(id);
}

std::string Title()
{
    return S(IDS_CLIP_TITLE) + kCrLf + S(IDS_CLIP_UNDERLINE) + kCrLf + kCrLf;
}

std::string Item(unsigned label, const std::string& value)
{
    return S(label) + ":\t" + value;
}

std::string Report(const T& texts)
{
    std::string report = Title();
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
        if (!first) {
            report += kItem;
        }
        first = false;
        report +=
            Item(line.label, texts.*line.down) + downstream + ", " + texts.*line.up + upstream;
    }
    report += kItem + S(IDS_CLIP_DURATION) + ":\t\t" + texts.statsDurationText + kCrLf;
    return report;
}

} // namespace

std::span<const SFieldCopy> FieldCopyTable()
{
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

bool BuildFieldText(unsigned unitString, unsigned labelString, const std::string& displayText,
                    std::string& text)
{
    try {
        std::string built = Title() + S(labelString) + ":  " + displayText;
        if (unitString != 0) {
            built += " " + S(unitString);
        }
        text = built + kCrLf;
        return true;
    } catch (const CResourceException&) {
        return false;
    }
}

bool BuildReport(const SDisplayTexts& texts, std::string& text)
{
    try {
        text = Report(texts);
        return true;
    } catch (const CResourceException&) {
        return false;
    }
}
