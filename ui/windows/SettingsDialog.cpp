/*
 * Lets the user edit the settings and hands them over once the entries pass their tests. Tables
 * bind control ids to members of the settings struct, and the same tables serve to fill the
 * window, test the numbers and collect the values. The constructor builds the controls, fills the
 * model list and then shows the settings; when the list cannot be filled, exec returns at once.
 * Choosing the gateway model starts a search on a worker thread, whose result comes back as a
 * queued call. Stored bytes that are not UTF-8 survive an edit elsewhere in their text.
 */
#include "ui/windows/SettingsDialog.h"

#include "core/DriverFactory.h"
#include "resources/Artwork.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "ui/windows/MessageBoxes.h"
#include "ui/windows/TextColours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace dialogs;

namespace {

using V = SSettingsValues;

// The check boxes and the settings they show; ticked means on.
struct SCheckBox
{
    int id;
    // A pointer to member, so one loop can read and write whichever setting the row names.
    int V::*member;
};
constexpr SCheckBox kCheckBoxes[] = {
    {IDC_ALWAYS_ON_TOP, &V::alwaysOnTop},
    {IDC_AUTO_LOAD, &V::autoLoad},
    {IDC_MAINTAIN_HISTORY, &V::maintainHistory},
    {IDC_RESTART_HOUR, &V::routerRestartHour},
    {IDC_RESTART_MEGABYTE, &V::routerRestartMegabyte},
    {IDC_SHOW_KILOBITS, &V::showKilobitsPerSecond},
    {IDC_SHOW_TRAY_ICON, &V::showSystemTrayIcon},
    {IDC_SAMPLES_LOG, &V::samplesLog},
    {IDC_NOTIFICATIONS, &V::notifications},
    {IDC_AUTO_RECONNECT, &V::autoReconnect},
};

// The text edits and the settings they show.
struct STextEdit
{
    int id;
    std::string V::*member;
};
constexpr STextEdit kTextEdits[] = {
    {IDC_ADDRESS_EDIT, &V::address},
    {IDC_USERNAME_EDIT, &V::username},
    {IDC_PASSWORD_EDIT, &V::password},
};

// The number edits, tested on OK in this order against their settings' ranges: the first three
// before the texts, the extras after them.
struct SNumberEdit
{
    int id;
    int V::*member;
    // Becomes the edit's maximum length; it limits typing, while the range itself is tested on OK.
    int digits;
    unsigned rangeMessage;
    // Picks the pass of TestNumbers that tests this row, and so which message comes first when
    // several fields are wrong.
    bool afterTexts;
};
constexpr SNumberEdit kNumberEdits[] = {
    {IDC_SECONDS_EDIT, &V::timerInterval, CSettingsDialog::kSecondsDigits,
     strings::IDS_RANGE_SECONDS, false},
    {IDC_HOURS_EDIT, &V::hourLimit, CSettingsDialog::kHoursDigits, strings::IDS_RANGE_HOURS, false},
    {IDC_MEGABYTES_EDIT, &V::megabyteLimit, CSettingsDialog::kMegabytesDigits,
     strings::IDS_RANGE_MEGABYTES, false},
    {IDC_DAYS_KEPT_EDIT, &V::samplesDaysKept, CSettingsDialog::kDaysKeptDigits,
     strings::IDS_RANGE_DAYS_KEPT, true},
    {IDC_ALLOWANCE_EDIT, &V::monthlyAllowanceGB, CSettingsDialog::kAllowanceDigits,
     strings::IDS_RANGE_ALLOWANCE, true},
    {IDC_BILLING_DAY_EDIT, &V::billingDay, CSettingsDialog::kBillingDayDigits,
     strings::IDS_RANGE_BILLING_DAY, true},
};

// A restart check box and the number edit it enables.
struct SRestart
{
    int boxId;
    const SNumberEdit& edit;
};
// The indexes pick the hours and megabytes rows by position, so a row put in before them in
// kNumberEdits must be matched here.
constexpr SRestart kRestarts[] = {{IDC_RESTART_HOUR, kNumberEdits[1]},
                                  {IDC_RESTART_MEGABYTE, kNumberEdits[2]}};

const SSettingsValues kDefaults{};

// The stored setting of `member`.
const CSettings::SField& FieldOf(int V::*member)
{
    // Found by comparing member pointers, so the low and high bounds are kept in one place, the
    // settings' field table.
    for (const CSettings::SField& field : CSettings::Fields()) {
        if (field.number == member) {
            return field;
        }
    }
    throw std::logic_error("a number edit without its setting");
}

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
std::size_t Utf8Length(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // For example C3 A9 gives 2, while a lone E9 at the end of the text gives 0 and is then shown
    // as Latin-1. The caller must pass a position inside the text.
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size is compared first, so a sequence cut off by the end of the text is refused before
    // its second byte is read.
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = at + 2; i < at + length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

QString FromBytes(const std::string& text)
{
    return CSettingsDialog::TextOfBytes(text);
}

std::string ToBytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Puts `text` where a list that keeps itself sorted would, ignoring letter case; its position.
int AddSorted(QComboBox& list, const QString& text)
{
    // Steps past names that compare equal as well, so a name that differs only in case lands after
    // the one already there.
    int position = 0;
    while (position < list.count() &&
           QString::compare(list.itemText(position), text, Qt::CaseInsensitive) <= 0) {
        ++position;
    }
    list.insertItem(position, text);
    // Reads the item back; a mismatch gives -1, which makes FillModelList fail.
    return list.itemText(position) == text ? position : -1;
}

// The message text with its two "%d" replaced by the bounds.
QString WithBounds(const std::string& format, int low, int high)
{
    QString text = FromBytes(format);
    // Each pass replaces the first "%d" still left, so low must come before high: "%d to %d" with
    // 1 and 60 becomes "1 to 60". A format with fewer marks is left with fewer numbers.
    for (int bound : {low, high}) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at >= 0) {
            text.replace(at, 2, QString::number(bound));
        }
    }
    return text;
}

// The model beyond the thirteen consoles: listed after them, whatever its name's place.
bool IsGatewayModel(const std::string& name)
{
    return name == CStringTable::Get(strings::IDS_MODEL_UPNP_IGD);
}

} // namespace

CSettingsDialog::CSettingsDialog(IDriverFactory& models, CSettings& settings, QWidget* parent,
                                 GatewaySearch search)
    : QDialog(parent), models(models), settings(settings), gatewaySearch(std::move(search))
{
    // Without a search handed in, the real network discovery is used.
    if (!gatewaySearch) {
        gatewaySearch = [] { return CGatewayDiscovery::Search(CGatewayDiscovery::kSearchMs, -1); };
    }
    controls = CDialogBuilder::Build(SettingsDialogTemplate(), *this);
    setWindowIcon(CArtwork::Icon(artwork::IDI_ACTIVE));
    // Group titles are dark red, every label and check box dark blue.
    for (const SControlTemplate& control : SettingsDialogTemplate().controls) {
        if (control.kind == EControlKind::GroupBox) {
            CDialogBuilder::SetLegibleTextColour(controls.Control(control.id),
                                                 text_colours::kDarkRed);
        } else if (control.kind == EControlKind::Label || control.kind == EControlKind::CheckBox) {
            CDialogBuilder::SetLegibleTextColour(controls.Control(control.id),
                                                 text_colours::kDarkBlue);
        }
    }
    for (const SNumberEdit& edit : kNumberEdits) {
        controls.Get<QLineEdit>(edit.id)->setMaxLength(edit.digits);
    }

    connect(controls.Get<QPushButton>(IDC_OK), &QPushButton::clicked, this,
            &CSettingsDialog::accept);
    connect(controls.Get<QPushButton>(IDC_CANCEL), &QPushButton::clicked, this,
            &CSettingsDialog::reject);
    for (const SRestart& restart : kRestarts) {
        const CSettings::SField& field = FieldOf(restart.edit.member);
        // The clicked signal comes from the user and not from setChecked, so ShowSettings can tick
        // the boxes without flipping their edits. The captured row lies in a static table and
        // outlives the connection.
        connect(controls.Get<QCheckBox>(restart.boxId), &QCheckBox::clicked, this,
                [this, &restart, &field] {
                    OnRestartToggled(restart.boxId, restart.edit.id, kDefaults.*restart.edit.member,
                                     field.low, field.high);
                });
    }

    // Leaves the window without settings shown and without the model and gateway connections; exec
    // then reports ResultFailed instead of opening it.
    if (!FillModelList()) {
        initFailed = true;
        return;
    }
    ShowSettings();
    // Connected after the list is filled and the settings are shown, so the selection changes made
    // while filling do not reach OnModelChosen. The call at the end of the constructor makes up
    // for them once, and may start the first search.
    connect(controls.Get<QComboBox>(IDC_MODEL_LIST), &QComboBox::currentIndexChanged, this,
            &CSettingsDialog::OnModelChosen);
    connect(controls.Get<QPushButton>(IDC_GATEWAY_SEARCH), &QPushButton::clicked, this,
            &CSettingsDialog::StartGatewaySearch);
    // The activated signal is sent for the user's picks, not for setCurrentIndex, so ShowGateways
    // can select an entry without writing the address edit.
    connect(controls.Get<QComboBox>(IDC_GATEWAY_LIST), &QComboBox::activated, this,
            &CSettingsDialog::OnGatewayPicked);
    OnModelChosen();
}

// Joining is needed because destroying a joinable std::thread ends the program, and because the
// worker still uses `this` to post its result. Closing the window during a search therefore waits
// for the search to end.
CSettingsDialog::~CSettingsDialog()
{
    // The search ends within its wait; its result is not delivered to a window that is gone.
    if (searchThread.joinable())
        searchThread.join();
}

bool CSettingsDialog::GatewayModelChosen() const
{
    const auto* list = controls.Get<QComboBox>(IDC_MODEL_LIST);
    return list->currentIndex() >= 0 && IsGatewayModel(ToBytes(list->currentText()));
}

void CSettingsDialog::OnModelChosen()
{
    const bool gateway = GatewayModelChosen();
    const QString notUsed = FromBytes(CStringTable::Get(strings::IDS_UPNP_NOT_USED));
    for (const int id : {IDC_USERNAME_EDIT, IDC_PASSWORD_EDIT}) {
        auto* edit = controls.Get<QLineEdit>(id);
        // Disabling keeps the text in place, and accept still collects it, so the user name and
        // password are not lost by choosing the gateway model.
        edit->setEnabled(!gateway);
        edit->setToolTip(gateway ? notUsed : QString());
    }
    controls.Control(IDC_GATEWAY_NOTE)->setVisible(gateway);
    controls.Get<QComboBox>(IDC_GATEWAY_LIST)->setEnabled(gateway && !gateways.empty());
    controls.Get<QPushButton>(IDC_GATEWAY_SEARCH)->setEnabled(gateway && !searching);
    // The gateways are looked for as soon as the model that uses them is chosen.
    if (gateway && !searched)
        StartGatewaySearch();
}

void CSettingsDialog::StartGatewaySearch()
{
    if (searching)
        return;
    // The earlier worker has posted its result by now, so this wait is short. It can't be left
    // out: assigning to a thread that is still joinable ends the program.
    if (searchThread.joinable())
        searchThread.join();
    searching = true;
    // Set even if nothing will be found, so choosing the model again does not repeat the search;
    // the button does.
    searched = true;
    auto* list = controls.Get<QComboBox>(IDC_GATEWAY_LIST);
    list->clear();
    list->setPlaceholderText(FromBytes(CStringTable::Get(strings::IDS_UPNP_SEARCHING)));
    list->setEnabled(false);
    controls.Get<QPushButton>(IDC_GATEWAY_SEARCH)->setEnabled(false);
    const QPointer<CSettingsDialog> window(this);
    // The worker takes its own copy of the search function and touches no controls; widgets may be
    // used on the window's thread only.
    searchThread = std::thread([this, window, search = gatewaySearch] {
        std::vector<SFoundGateway> found = search();
        // Delivered on the window's thread; dropped when the window is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, window, found] {
                if (window)
                    ShowGateways(found);
            },
            Qt::QueuedConnection);
    });
}

void CSettingsDialog::ShowGateways(const std::vector<SFoundGateway>& found)
{
    // Must be cleared before OnModelChosen runs below, which enables the search button again only
    // when no search is running.
    searching = false;
    // Kept in the same order as the list's items, because OnGatewayPicked uses the list index as
    // the index here.
    gateways = found;
    auto* list = controls.Get<QComboBox>(IDC_GATEWAY_LIST);
    list->clear();
    for (const SFoundGateway& gateway : gateways)
        list->addItem(FromBytes(gateway.Label()));
    list->setPlaceholderText(
        gateways.empty() ? FromBytes(CStringTable::Get(strings::IDS_UPNP_NONE_FOUND)) : QString());
    // The one whose address the window shows is the one picked.
    const std::string address = ToBytes(controls.Get<QLineEdit>(IDC_ADDRESS_EDIT)->text());
    // Stays -1 when no gateway has the address, which leaves the list on no entry. Among gateways
    // with the same address the last one is selected.
    int shown = -1;
    for (std::size_t i = 0; i < gateways.size(); ++i) {
        if (gateways[i].descriptionUrl == address)
            shown = static_cast<int>(i);
    }
    list->setCurrentIndex(shown);
    // Brings the list and the button up to date with the new result; `searched` is already set, so
    // this starts no further search.
    OnModelChosen();
}

void CSettingsDialog::OnGatewayPicked(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= gateways.size())
        return;
    controls.Get<QLineEdit>(IDC_ADDRESS_EDIT)
        ->setText(FromBytes(gateways[static_cast<std::size_t>(index)].descriptionUrl));
}

int CSettingsDialog::exec()
{
    if (initFailed) {
        return ResultFailed;
    }
    return QDialog::exec();
}

bool CSettingsDialog::FillModelList()
{
    std::vector<std::string> names;
    try {
        models.GetModelNames(names);
    } catch (const CResourceException&) {
        return false;
    }
    auto* list = controls.Get<QComboBox>(IDC_MODEL_LIST);
    const std::string model = settings.GetModel();
    bool matched = false;
    // The consoles keep their sorted order; the gateway model follows them.
    std::stable_partition(names.begin(), names.end(),
                          [](const std::string& name) { return !IsGatewayModel(name); });
    for (const std::string& name : names) {
        // The gateway model is appended, so its position is the last one. Since it was moved
        // behind the consoles above, AddSorted never has to compare a console with it.
        const int position = IsGatewayModel(name)
                                 ? (list->addItem(FromBytes(name)), list->count() - 1)
                                 : AddSorted(*list, FromBytes(name));
        if (position < 0) {
            return false;
        }
        // The list keeps the selection on its item while later names go in before it.
        if (name == model) {
            list->setCurrentIndex(position);
            matched = true;
        }
    }
    // A combo box selects the first item put into it by itself. Clearing that keeps a stored model
    // that is not in the list from appearing as another one; OK then asks for a choice.
    if (!matched) {
        list->setCurrentIndex(-1);
    }
    return true;
}

void CSettingsDialog::ShowSettings()
{
    // Kept for as long as the window lives: EditBytes compares the edits with these bytes to find
    // out what the user changed.
    opened = settings.GetValues();
    for (const STextEdit& edit : kTextEdits) {
        controls.Get<QLineEdit>(edit.id)->setText(FromBytes(opened.*edit.member));
    }
    for (const SCheckBox& box : kCheckBoxes) {
        controls.Get<QCheckBox>(box.id)->setChecked(opened.*box.member != 0);
    }
    for (const SNumberEdit& edit : kNumberEdits) {
        controls.Get<QLineEdit>(edit.id)->setText(QString::number(opened.*edit.member));
    }
    // Sets the starting state that OnRestartToggled flips from, so box and edit have to agree
    // here.
    controls.Get<QLineEdit>(IDC_HOURS_EDIT)->setEnabled(opened.routerRestartHour != 0);
    controls.Get<QLineEdit>(IDC_MEGABYTES_EDIT)->setEnabled(opened.routerRestartMegabyte != 0);
}

QString CSettingsDialog::TextOfBytes(const std::string& bytes)
{
    QString text;
    // Bytes 41 E9 42 give three characters, A, é and B: E9 would need two continuation bytes, 42
    // is not one, so E9 is taken alone and reading goes on at 42.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8Length(bytes, at);
        if (length == 0) {
            text += QChar(QLatin1Char(bytes[at]));
            ++at;
        } else {
            text += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
            at += length;
        }
    }
    return text;
}

// Keeps the longest unchanged start, then the longest unchanged end, and encodes only what lies
// between. With stored bytes 63 61 66 E9, shown as "café", and the edit "cafés", all four pieces
// match at the start, "s" is what was typed, and the result is 63 61 66 E9 73.
std::string CSettingsDialog::EditedBytes(const std::string& opened, const QString& edited)
{
    // Each shown character (or surrogate pair) with the bytes it came from.
    struct SPiece
    {
        QString text;
        std::size_t at;
        std::size_t length;
    };
    std::vector<SPiece> pieces;
    // One byte outside UTF-8 is enough to have the typed text written as Latin-1, where it fits.
    bool latin1 = false;
    for (std::size_t at = 0; at < opened.size();) {
        const std::size_t length = Utf8Length(opened, at);
        if (length == 0) {
            pieces.push_back({QString(QChar(QLatin1Char(opened[at]))), at, 1});
            latin1 = true;
            ++at;
        } else {
            pieces.push_back({QString::fromUtf8(opened.data() + at, static_cast<qsizetype>(length)),
                              at, length});
            at += length;
        }
    }
    // The pieces kept at the start and at the end.
    std::size_t head = 0;
    qsizetype headChars = 0;
    while (head < pieces.size() && edited.mid(headChars).startsWith(pieces[head].text)) {
        headChars += pieces[head].text.size();
        ++head;
    }
    std::size_t tail = 0;
    qsizetype tailChars = 0;
    // The size test keeps the end from claiming characters the start already holds. For "aa" cut
    // to "a", the start takes the one character, 1 - 0 - 1 is below 1, and the end takes none;
    // otherwise that character would be written twice.
    while (tail < pieces.size() - head &&
           edited.size() - tailChars - pieces[pieces.size() - 1 - tail].text.size() >= headChars &&
           edited.left(edited.size() - tailChars).endsWith(pieces[pieces.size() - 1 - tail].text)) {
        tailChars += pieces[pieces.size() - 1 - tail].text.size();
        ++tail;
    }
    const QString typed = edited.mid(headChars, edited.size() - headChars - tailChars);
    const bool fitsLatin1 =
        std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    const std::size_t headBytes = head == 0 ? 0 : pieces[head - 1].at + pieces[head - 1].length;
    // With no piece kept at the end this is the full size, so the last substr adds nothing.
    const std::size_t tailBytes = tail == 0 ? opened.size() : pieces[pieces.size() - tail].at;
    return opened.substr(0, headBytes) +
           (latin1 && fitsLatin1 ? typed.toLatin1().toStdString() : ToBytes(typed)) +
           opened.substr(tailBytes);
}

std::string CSettingsDialog::EditBytes(int editId, const std::string& openedBytes) const
{
    const QString text = controls.Get<QLineEdit>(editId)->text();
    return text == FromBytes(openedBytes) ? openedBytes : EditedBytes(openedBytes, text);
}

bool CSettingsDialog::ParseEditNumber(const QString& text, int& number)
{
    number = 0;
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        // Decimal digits of other scripts pass too and count by their value. A sign, a blank or a
        // point makes the whole text fail, so negative numbers can't be entered.
        if (!c.isDigit() || c.digitValue() < 0) {
            number = 0;
            return false;
        }
        // The test below is made before multiplying, so the int can't overflow: at 214748364 a
        // further 7 still gives 2147483647, while an 8 goes to INT_MAX.
        const int digit = c.digitValue();
        // The fields hold five digits at most; a longer number stays at the largest one.
        number = number > (INT_MAX - digit) / 10 ? INT_MAX : number * 10 + digit;
    }
    return true;
}

void CSettingsDialog::OnRestartToggled(int, int editId, int defaultValue, int low, int high)
{
    auto* edit = controls.Get<QLineEdit>(editId);
    // The field follows its own state, so every click flips it.
    if (!edit->isEnabled()) {
        edit->setEnabled(true);
        return;
    }
    int number = 0;
    // Both bounds are themselves valid. A field about to be disabled gets its default back if its
    // number would fail the test on OK, where the user could no longer correct it.
    if (!ParseEditNumber(edit->text(), number) || number < low || number > high) {
        edit->setText(QString::number(defaultValue));
    }
    edit->setEnabled(false);
}

void CSettingsDialog::ShowMessage(unsigned stringId)
{
    CMessageBoxes::ShowErrorId(this, stringId);
}

void CSettingsDialog::ShowRangeMessage(unsigned stringId, int low, int high)
{
    std::string format;
    // Without the message text nothing is shown, but TestNumber still fails and the window stays
    // open.
    if (!CStringTable::Load(stringId, format)) {
        return;
    }
    CMessageBoxes::ShowError(this, WithBounds(format, low, high));
}

bool CSettingsDialog::TestNumber(int editId, int low, int high, unsigned rangeMessage, int& number)
{
    // The number is written to the caller even when the range test then fails, so the caller must
    // drop its values on false, as accept does by working on a copy.
    if (!ParseEditNumber(controls.Get<QLineEdit>(editId)->text(), number)) {
        ShowMessage(strings::IDS_INCOMPLETE_SETTINGS);
        return false;
    }
    if (number < low || number > high) {
        ShowRangeMessage(rangeMessage, low, high);
        return false;
    }
    return true;
}

bool CSettingsDialog::Checked(int id) const
{
    return controls.Get<QCheckBox>(id)->isChecked();
}

bool CSettingsDialog::TestNumbers(bool afterTexts, SSettingsValues& values)
{
    for (const SNumberEdit& edit : kNumberEdits) {
        // Rows of the other pass are skipped without a message; the first failing row of this pass
        // ends the loop, so the user sees one message at a time.
        const CSettings::SField& field = FieldOf(edit.member);
        if (edit.afterTexts == afterTexts &&
            !TestNumber(edit.id, field.low, field.high, edit.rangeMessage, values.*edit.member)) {
            return false;
        }
    }
    return true;
}

// Everything is gathered in a local copy, and Update is reached after the last test. An early
// return leaves the window open and the settings untouched.
void CSettingsDialog::accept()
{
    // Settings that the window does not show keep what they hold now.
    SSettingsValues values = settings.GetValues();
    // Disabled fields are tested too: unticking a box leaves a valid number in its field.
    if (!TestNumbers(false, values)) {
        return;
    }
    for (const STextEdit& edit : kTextEdits) {
        // Starts from the bytes shown at opening, not from those in `values`, because the edit's
        // text was made from them.
        values.*edit.member = EditBytes(edit.id, opened.*edit.member);
    }
    auto* list = controls.Get<QComboBox>(IDC_MODEL_LIST);
    // With no model selected the name is empty, which the next test refuses.
    values.model = list->currentIndex() >= 0 ? ToBytes(list->currentText()) : "";
    // A gateway is found by the search when its address is left empty.
    if ((values.address.empty() && !IsGatewayModel(values.model)) || values.model.empty()) {
        ShowMessage(strings::IDS_INCOMPLETE_SETTINGS);
        return;
    }
    if (!TestNumbers(true, values)) {
        return;
    }
    for (const SCheckBox& box : kCheckBoxes) {
        // The bool is stored as 0 or 1; ShowSettings takes any value but 0 as ticked.
        values.*box.member = Checked(box.id);
    }
    settings.Update(values);
    done(ResultOk);
}

void CSettingsDialog::reject()
{
    done(ResultCancel);
}
