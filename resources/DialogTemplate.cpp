/*
 * Holds the layout of three dialogs as constant tables and hands them out by reference. A control
 * table lists the rows, a dialog record adds caption, size, font and style and views the rows
 * through a span, and an accessor returns the record. Find then looks a row up by control id.
 * Nothing here creates widgets or changes after start-up, so callers share the same records. The
 * span copies no rows, so the tables must live as long as the records, which static storage gives
 * them.
 */
#include "resources/DialogTemplate.h"

#include "resources/StringIds.h"

#include <iterator>

namespace dialogs {

// Scans the rows in table order, so if two rows shared an id the first would be returned. The
// pointer leads into the table itself and must not be freed.
const SControlTemplate* SDialogTemplate::Find(int controlId) const
{
    // The loop variable has to be a reference: with a copy, the address returned below would point
    // at a local that is gone after the return.
    for (const SControlTemplate& control : controls) {
        if (control.id == controlId) {
            return &control;
        }
    }
    // Also the answer for a dialog without rows, such as the hidden one, so callers need a null
    // check.
    return nullptr;
}

namespace {

using K = EControlKind;
using namespace strings;

// The number fields share this pair, so a change here reaches the seconds, hours, megabytes, days,
// allowance and billing day fields together.
constexpr unsigned kDigitEdit = StyleDigits | StyleAutoHScroll;

// Row order is tab order, so a row's place matters as much as its coordinates. Each group starts 4
// units below the one before: the first ends at 4 + 86 = 90 and the next begins at 94. A taller
// group therefore means moving every row below it, the buttons and the dialog height: 412 + 14 =
// 426, plus a margin of 7, gives 433. Rows with a null text and a ninth value take their caption
// from the string table.
const SControlTemplate kSettingsControls[] = {
    {IDC_ROUTER_GROUP, K::GroupBox, "Router Information", 7, 4, 191, 86, StyleNone},
    {IDC_MODEL_LABEL, K::Label, "Model", 14, 18, 20, 8, StyleNone},
    {IDC_MODEL_LIST, K::DropDownList, nullptr, 56, 16, 134, 59, StyleSorted | StyleVScroll},
    {IDC_ADDRESS_LABEL, K::Label, "Address", 14, 36, 26, 8, StyleNone},
    {IDC_ADDRESS_EDIT, K::Edit, nullptr, 56, 34, 134, 12, StyleAutoHScroll},
    {IDC_USERNAME_LABEL, K::Label, "Username", 14, 54, 33, 8, StyleNone},
    {IDC_USERNAME_EDIT, K::Edit, nullptr, 56, 52, 134, 12, StyleAutoHScroll},
    {IDC_PASSWORD_LABEL, K::Label, "Password", 14, 72, 32, 8, StyleNone},
    {IDC_PASSWORD_EDIT, K::Edit, nullptr, 56, 70, 134, 12, StylePassword | StyleAutoHScroll},
    {IDC_CONFIGURATION_GROUP, K::GroupBox, "Corvalink Configuration", 7, 94, 191, 32, StyleNone},
    {IDC_SECONDS_LABEL, K::Label, "Update Connection Information Every", 14, 108, 119, 8,
     StyleTransparent},
    {IDC_SECONDS_EDIT, K::Edit, nullptr, 136, 106, 19, 12, kDigitEdit},
    {IDC_SECONDS_UNIT, K::Label, "Second(s)", 158, 108, 33, 8, StyleNone},
    {IDC_OPTIONS_GROUP, K::GroupBox, "Corvalink Options", 7, 130, 191, 118, StyleNone},
    {IDC_AUTO_LOAD, K::CheckBox, nullptr, 14, 142, 146, 10, StyleNone, IDS_OPTION_AUTO_LOAD},
    {IDC_MAINTAIN_HISTORY, K::CheckBox, "&Maintain Internet Connection History", 14, 157, 130, 10,
     StyleNone},
    {IDC_ALWAYS_ON_TOP, K::CheckBox, "&Corvalink Is Always On Top", 14, 172, 109, 10, StyleNone},
    {IDC_RESTART_HOUR, K::CheckBox, "&Restart Router After", 14, 187, 79, 10, StyleNone},
    {IDC_HOURS_EDIT, K::Edit, nullptr, 93, 186, 31, 12, kDigitEdit},
    {IDC_HOURS_UNIT, K::Label, "Hour(s) Online", 128, 187, 46, 8, StyleVCentre},
    {IDC_RESTART_MEGABYTE, K::CheckBox, "R&estart Router After", 14, 202, 79, 10, StyleNone},
    {IDC_MEGABYTES_EDIT, K::Edit, nullptr, 93, 201, 31, 12, kDigitEdit},
    {IDC_MEGABYTES_UNIT, K::Label, "Megabyte(s)", 128, 202, 40, 10, StyleVCentre},
    {IDC_SHOW_TRAY_ICON, K::CheckBox, "&Show Corvalink Icon In System Tray", 14, 217, 137, 10,
     StyleNone},
    {IDC_SHOW_KILOBITS, K::CheckBox, "S&how Speeds In Kilobits Per Second (Kbps)", 14, 232, 153, 10,
     StyleNone},
    // Extras, below everything above, which keeps its place.
    {IDC_EXTRAS_GROUP, K::GroupBox, nullptr, 7, 252, 191, 102, StyleNone, IDS_EXTRAS_GROUP},
    {IDC_SAMPLES_LOG, K::CheckBox, nullptr, 14, 264, 146, 10, StyleNone, IDS_OPTION_SAMPLES_LOG},
    {IDC_DAYS_KEPT_LABEL, K::Label, nullptr, 14, 279, 119, 8, StyleNone, IDS_LABEL_DAYS_KEPT},
    {IDC_DAYS_KEPT_EDIT, K::Edit, nullptr, 136, 277, 31, 12, kDigitEdit},
    {IDC_ALLOWANCE_LABEL, K::Label, nullptr, 14, 294, 119, 8, StyleNone,
     IDS_LABEL_MONTHLY_ALLOWANCE},
    {IDC_ALLOWANCE_EDIT, K::Edit, nullptr, 136, 292, 31, 12, kDigitEdit},
    {IDC_BILLING_DAY_LABEL, K::Label, nullptr, 14, 309, 119, 8, StyleNone, IDS_LABEL_BILLING_DAY},
    {IDC_BILLING_DAY_EDIT, K::Edit, nullptr, 136, 307, 19, 12, kDigitEdit},
    {IDC_NOTIFICATIONS, K::CheckBox, nullptr, 14, 324, 146, 10, StyleNone,
     IDS_OPTION_NOTIFICATIONS},
    {IDC_AUTO_RECONNECT, K::CheckBox, nullptr, 14, 339, 146, 10, StyleNone,
     IDS_OPTION_AUTO_RECONNECT},
    // The gateways that the search finds, for the UPnP IGD model; below the extras.
    {IDC_GATEWAY_GROUP, K::GroupBox, nullptr, 7, 358, 191, 50, StyleNone, IDS_UPNP_GATEWAYS},
    {IDC_GATEWAY_LIST, K::DropDownList, nullptr, 14, 371, 130, 59, StyleVScroll},
    {IDC_GATEWAY_SEARCH, K::PushButton, nullptr, 148, 370, 43, 14, StyleNone, IDS_UPNP_SEARCH},
    {IDC_GATEWAY_NOTE, K::Label, nullptr, 14, 390, 177, 8, StyleNone, IDS_UPNP_NOT_USED},
    // The buttons stay the window's last row, where users look for them, and last in the tab
    // order.
    {IDC_OK, K::DefaultPushButton, "&OK", 89, 412, 50, 14, StyleNone},
    {IDC_CANCEL, K::PushButton, "&Cancel", 148, 412, 50, 14, StyleNone},
};

// The logo, both links and the version have neither a text nor a string number, so the table
// leaves them blank. These units belong to the 9-point serif font and give other pixel sizes than
// equal numbers in the Settings table.
const SControlTemplate kAboutControls[] = {
    {IDC_LOGO, K::Picture, nullptr, 14, 14, 134, 40, StyleNone},
    {IDC_EMAIL_LABEL, K::Label, "Email:", 14, 64, 20, 10, StyleNone},
    {IDC_EMAIL_LINK, K::Label, nullptr, 52, 64, 98, 10, StyleNotify},
    {IDC_WEB_LABEL, K::Label, "Web Site:", 14, 77, 34, 10, StyleNone},
    {IDC_WEB_LINK, K::Label, nullptr, 52, 77, 98, 10, StyleNotify},
    {IDC_NOTICE, K::Label, "(c) 2026 Corvalink Software", 7, 99, 92, 8, StyleNone},
    {IDC_VERSION, K::Label, nullptr, 127, 99, 32, 8, StyleRight},
};

// Shared by all three dialogs. DialogVisible and DialogMinimizeBox are left out.
constexpr unsigned kModalStyle = DialogCaption | DialogSystemMenu | DialogModalFrame;

// 275 high without the extras, whose group goes between the options and the buttons.
const SDialogTemplate kSettingsDialog = {IDD_SETTINGS, "Corvalink: Settings",  205,
                                         433,          EDialogFont::SansSerif, 8,
                                         kModalStyle,  kSettingsControls};

// The empty braces make an empty span, so loops over the controls run zero times.
const SDialogTemplate kHiddenDialog = {
    IDD_HIDDEN, "Corvalink: Hidden Dialog", 111, 9, EDialogFont::SansSerif, 8, kModalStyle, {}};

const SDialogTemplate kAboutDialog = {
    IDD_ABOUT, "Corvalink: About", 165, 114, EDialogFont::Serif, 9, kModalStyle, kAboutControls};

} // namespace

// The record is built from constant expressions, so it is ready even for code that runs during
// static initialisation.
const SDialogTemplate& SettingsDialogTemplate()
{
    return kSettingsDialog;
}

const SDialogTemplate& HiddenDialogTemplate()
{
    return kHiddenDialog;
}

const SDialogTemplate& AboutDialogTemplate()
{
    return kAboutDialog;
}

} // namespace dialogs
