/*
 * Describes the main window as constant data: shared positions first, then one row per control,
 * then the dialog record whose span refers to those rows. Other code gets the record through the
 * accessor at the end and can look up a row by control id. Captions carry their text in the table,
 * while value labels start with none. Positions are absolute, so inserting a row means shifting
 * the rows below it, the group frames and the window height by hand.
 */
#include "resources/MainDialogTemplate.h"

namespace dialogs {

namespace {

// Rows of the caption labels and their values, in dialog units.
constexpr int kCaptionX = 13;
// Captions end at 13 + 68 = 81, one unit before the Downstream column starts at 82, so a wider
// caption needs that column moved as well.
constexpr int kCaptionWidth = 68;
// Rows in a group start 11 units apart, for example 43, 54 and 65 in Connection, which leaves 3
// units between texts 8 units high.
constexpr int kRowHeight = 8;
constexpr int kValueX = 100;
// Single values end at 100 + 105 = 205, inside the group frames, whose right edge is 7 + 201 =
// 208.
constexpr int kValueWidth = 105;
constexpr int kDownX = 82;
constexpr int kUpX = 151;
// The columns span 82 to 132 and 151 to 201. Headings and values share these constants, so a
// column moves as a whole.
constexpr int kColumnWidth = 50;

constexpr unsigned kValue = StyleNotify;
// Centred like the column headings, so that a figure of any length stays under its heading.
constexpr unsigned kColumnValue = StyleNotify | StyleCentre;

// Each row follows the member order of SControlTemplate and leaves out textId, which is then 0, so
// the literal text is the one that applies. The array has static storage, which kMainDialog needs
// because a span refers to the rows without copying them.
constexpr SControlTemplate kControls[] = {
    {IDC_SYSTEM_GROUP, EControlKind::GroupBox, "System", 7, 3, 201, 25, StyleNone},
    {IDC_UPTIME_CAPTION, EControlKind::Label, "Uptime:", kCaptionX, 14, kCaptionWidth, kRowHeight,
     StyleNone},
    {IDC_UPTIME_VALUE, EControlKind::Label, nullptr, kValueX, 14, kValueWidth, kRowHeight, kValue},

    {IDC_CONNECTION_GROUP, EControlKind::GroupBox, "Connection", 7, 32, 201, 47, StyleNone},
    {IDC_STATUS_CAPTION, EControlKind::Label, "Status:", kCaptionX, 43, kCaptionWidth, kRowHeight,
     StyleNone},
    {IDC_STATUS_VALUE, EControlKind::Label, nullptr, kValueX, 43, kValueWidth, kRowHeight, kValue},
    {IDC_ADDRESS_CAPTION, EControlKind::Label, "Address:", kCaptionX, 54, kCaptionWidth, kRowHeight,
     StyleNone},
    {IDC_ADDRESS_VALUE, EControlKind::Label, nullptr, kValueX, 54, kValueWidth, kRowHeight, kValue},
    {IDC_DURATION_CAPTION, EControlKind::Label, "Duration:", kCaptionX, 65, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_DURATION_VALUE, EControlKind::Label, nullptr, kValueX, 65, kValueWidth, kRowHeight,
     kValue},

    {IDC_UTILISATION_GROUP, EControlKind::GroupBox, "Utilisation", 7, 83, 201, 36, StyleNone},
    {IDC_NETWORK_CAPTION, EControlKind::Label, "Network:", kCaptionX, 94, kCaptionWidth, kRowHeight,
     StyleNone},
    {IDC_NETWORK_VALUE, EControlKind::Label, nullptr, kValueX, 94, kValueWidth, kRowHeight, kValue},
    {IDC_PROCESSOR_CAPTION, EControlKind::Label, "Processor:", kCaptionX, 105, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_PROCESSOR_VALUE, EControlKind::Label, nullptr, kValueX, 105, kValueWidth, kRowHeight,
     kValue},

    {IDC_ACTIVITY_GROUP, EControlKind::GroupBox, "Activity", 7, 123, 201, 91, StyleNone},
    {IDC_DOWNSTREAM_HEADING, EControlKind::Label, "Downstream", kDownX, 134, kColumnWidth,
     kRowHeight, StyleCentre},
    {IDC_UPSTREAM_HEADING, EControlKind::Label, "Upstream", kUpX, 134, kColumnWidth, kRowHeight,
     StyleCentre},
    {IDC_RATE_CAPTION, EControlKind::Label, "Connection Rate:", kCaptionX, 145, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_RATE_DOWN_VALUE, EControlKind::Label, nullptr, kDownX, 145, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_RATE_UP_VALUE, EControlKind::Label, nullptr, kUpX, 145, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_DATA_CAPTION, EControlKind::Label, "Data Transferred:", kCaptionX, 156, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_DATA_DOWN_VALUE, EControlKind::Label, nullptr, kDownX, 156, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_DATA_UP_VALUE, EControlKind::Label, nullptr, kUpX, 156, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_AVERAGE_CAPTION, EControlKind::Label, "Average Speed:", kCaptionX, 167, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_AVERAGE_DOWN_VALUE, EControlKind::Label, nullptr, kDownX, 167, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_AVERAGE_UP_VALUE, EControlKind::Label, nullptr, kUpX, 167, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_CURRENT_CAPTION, EControlKind::Label, "Current Speed:", kCaptionX, 178, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_CURRENT_DOWN_VALUE, EControlKind::Label, nullptr, kDownX, 178, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_CURRENT_UP_VALUE, EControlKind::Label, nullptr, kUpX, 178, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_MINIMUM_CAPTION, EControlKind::Label, "Minimum Speed:", kCaptionX, 189, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_MINIMUM_DOWN_VALUE, EControlKind::Label, nullptr, kDownX, 189, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_MINIMUM_UP_VALUE, EControlKind::Label, nullptr, kUpX, 189, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_MAXIMUM_CAPTION, EControlKind::Label, "Maximum Speed:", kCaptionX, 200, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_MAXIMUM_DOWN_VALUE, EControlKind::Label, nullptr, kDownX, 200, kColumnWidth, kRowHeight,
     kColumnValue},
    {IDC_MAXIMUM_UP_VALUE, EControlKind::Label, nullptr, kUpX, 200, kColumnWidth, kRowHeight,
     kColumnValue},

    {IDC_STATS_GROUP, EControlKind::GroupBox, nullptr, 7, 209, 201, 23, StyleNone},
    {IDC_STATS_DURATION_CAPTION, EControlKind::Label, "Duration:", kCaptionX, 218, kCaptionWidth,
     kRowHeight, StyleNone},
    {IDC_STATS_DURATION_VALUE, EControlKind::Label, nullptr, kValueX, 218, kValueWidth, kRowHeight,
     kValue},
};

// The width is 7 + 201 + 7 = 215, the frames plus equal margins, and the height is the bottom of
// the last frame, 209 + 23 = 232, plus 6. The span takes its length from the array, so a new row
// needs no count changed here.
constexpr SDialogTemplate kMainDialog = {
    IDD_MAIN,
    "Corvalink",
    215,
    238,
    EDialogFont::SansSerif,
    8,
    DialogCaption | DialogSystemMenu | DialogMinimizeBox,
    kControls,
};

} // namespace

// The reference stays valid for the whole run, since it names a constant built at compile time;
// for the same reason it can be used during the static initialisation of other files.
const SDialogTemplate& MainDialogTemplate()
{
    return kMainDialog;
}

} // namespace dialogs
