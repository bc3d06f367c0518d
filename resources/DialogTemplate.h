#pragma once

#include <cstddef>
#include <span>

// The program's dialogs as tables: one row per control, places in dialog units. Plain data, so
// the tables can be read and checked without a toolkit; resources/DialogBuilder makes widgets.
namespace dialogs {

enum class EControlKind
{
    GroupBox,
    Label,
    Picture,      // text is unused; the window sets the picture
    DropDownList, // a list the user picks from, not editable
    Edit,
    CheckBox, // toggles itself when clicked
    PushButton,
    DefaultPushButton,
};

// Style flags of a control (combine with |).
enum EControlStyle : unsigned
{
    StyleNone = 0,
    StyleNotify = 1 << 0,      // a label that reports clicks
    StyleCentre = 1 << 1,      // text centred horizontally
    StyleRight = 1 << 2,       // text right-aligned
    StyleVCentre = 1 << 3,     // text centred vertically
    StylePassword = 1 << 4,    // an edit that hides its characters
    StyleDigits = 1 << 5,      // an edit that takes digits only
    StyleAutoHScroll = 1 << 6, // an edit that scrolls sideways instead of stopping at its end
    StyleSorted = 1 << 7,      // a list that keeps its items sorted
    StyleVScroll = 1 << 8,     // a list with a vertical scroll bar
    StyleTransparent = 1 << 9, // a label without its own background
};

// Style flags of a dialog.
enum EDialogStyle : unsigned
{
    DialogCaption = 1 << 0,
    DialogSystemMenu = 1 << 1,
    DialogModalFrame = 1 << 2,
    DialogMinimizeBox = 1 << 3,
    DialogVisible = 1 << 4,
};

enum class EDialogFont
{
    SansSerif, // the desktop's sans-serif face
    Serif,     // a serif face
};

struct SControlTemplate
{
    int id;
    EControlKind kind;
    const char* text; // nullptr: none
    int x, y, width, height;
    unsigned style;
    unsigned textId = 0; // a string-table text shown instead of `text`; 0: none
};

struct SDialogTemplate
{
    int id;
    const char* caption;
    int width, height;
    EDialogFont font;
    int pointSize;
    unsigned style;
    std::span<const SControlTemplate> controls;

    // The row of control `id`, nullptr when the dialog has none.
    const SControlTemplate* Find(int controlId) const;
};

// Results of a dialog's modal run.
enum EDialogResult : int
{
    ResultFailed = -1, // the dialog could not be shown
    ResultOk = 1,
    ResultCancel = 2,
    ResultAbort = 3,
};

// Dialog numbers.
constexpr int IDD_SETTINGS = 129;
constexpr int IDD_HIDDEN = 143;
constexpr int IDD_ABOUT = 145;

// Controls of the Settings window (129).
constexpr int IDC_ROUTER_GROUP = 1015;
constexpr int IDC_MODEL_LIST = 1016;
constexpr int IDC_MODEL_LABEL = 1017;
constexpr int IDC_ADDRESS_EDIT = 1018;
constexpr int IDC_ADDRESS_LABEL = 1019;
constexpr int IDC_USERNAME_EDIT = 1020;
constexpr int IDC_PASSWORD_EDIT = 1021;
constexpr int IDC_USERNAME_LABEL = 1022;
constexpr int IDC_PASSWORD_LABEL = 1023;
constexpr int IDC_OPTIONS_GROUP = 1024;
constexpr int IDC_MAINTAIN_HISTORY = 1025;
constexpr int IDC_RESTART_MEGABYTE = 1026;
constexpr int IDC_SECONDS_EDIT = 1027;
constexpr int IDC_SECONDS_LABEL = 1028;
constexpr int IDC_CONFIGURATION_GROUP = 1029;
constexpr int IDC_MEGABYTES_EDIT = 1030;
constexpr int IDC_SECONDS_UNIT = 1031;
constexpr int IDC_MEGABYTES_UNIT = 1032;
constexpr int IDC_RESTART_HOUR = 1033;
constexpr int IDC_HOURS_EDIT = 1034;
constexpr int IDC_HOURS_UNIT = 1035;
constexpr int IDC_AUTO_LOAD = 1073;
constexpr int IDC_SHOW_TRAY_ICON = 1074;
constexpr int IDC_ALWAYS_ON_TOP = 1081;
constexpr int IDC_SHOW_KILOBITS = 1084;
constexpr int IDC_OK = 1;
constexpr int IDC_CANCEL = 2;
// The group of extras below the buttons.
constexpr int IDC_EXTRAS_GROUP = 1090;
constexpr int IDC_SAMPLES_LOG = 1091;
constexpr int IDC_DAYS_KEPT_LABEL = 1092;
constexpr int IDC_DAYS_KEPT_EDIT = 1093;
constexpr int IDC_ALLOWANCE_LABEL = 1094;
constexpr int IDC_ALLOWANCE_EDIT = 1095;
constexpr int IDC_NOTIFICATIONS = 1096;
constexpr int IDC_AUTO_RECONNECT = 1097;
constexpr int IDC_BILLING_DAY_LABEL = 1098;
constexpr int IDC_BILLING_DAY_EDIT = 1099;
// The gateways on the network, for the UPnP IGD model, below the extras.
constexpr int IDC_GATEWAY_GROUP = 1110;
constexpr int IDC_GATEWAY_LIST = 1111;
constexpr int IDC_GATEWAY_SEARCH = 1112;
constexpr int IDC_GATEWAY_NOTE = 1113;

// Controls of the About window (145).
constexpr int IDC_EMAIL_LABEL = 1075;
constexpr int IDC_EMAIL_LINK = 1076;
constexpr int IDC_NOTICE = 1077;
constexpr int IDC_LOGO = 1078;
constexpr int IDC_WEB_LABEL = 1079;
constexpr int IDC_WEB_LINK = 1080;
constexpr int IDC_VERSION = 1082;

const SDialogTemplate& SettingsDialogTemplate(); // 129 "Corvalink: Settings"
const SDialogTemplate& HiddenDialogTemplate();   // 143, never shown; also hosts the tray menu
const SDialogTemplate& AboutDialogTemplate();    // 145 "Corvalink: About"

} // namespace dialogs
