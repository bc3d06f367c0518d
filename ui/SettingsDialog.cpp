/*
 * Lets the user edit the router and program settings in a modal form. The constructor builds the
 * controls, fills the model list and copies the stored values in; if the list cannot be filled,
 * initFailed makes exec() return ResultFailed without showing the window. After that the edits
 * live in the controls alone. accept() checks them and hands them over in a single
 * settings.Update() call, while reject() closes without touching the settings. Texts pass between
 * the settings' byte strings and Qt through FromBytes() and ToBytes(), both using the locale's
 * encoding.
 */
#include "ui/SettingsDialog.h"

#include "core/DriverFactory.h"
#include "resources/Artwork.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <climits>
#include <string>
#include <vector>

using namespace dialogs;

namespace {

const QColor kDarkRed(100, 0, 0);
const QColor kDarkBlue(0, 0, 100);

constexpr int kGroupBoxes[] = {IDC_ROUTER_GROUP, IDC_OPTIONS_GROUP, IDC_CONFIGURATION_GROUP};
constexpr int kBlueTexts[] = {IDC_MODEL_LABEL,    IDC_ADDRESS_LABEL,    IDC_USERNAME_LABEL,
                              IDC_PASSWORD_LABEL, IDC_MAINTAIN_HISTORY, IDC_RESTART_MEGABYTE,
                              IDC_SECONDS_LABEL,  IDC_SECONDS_UNIT,     IDC_MEGABYTES_UNIT,
                              IDC_RESTART_HOUR,   IDC_HOURS_UNIT,       IDC_AUTO_LOAD,
                              IDC_SHOW_TRAY_ICON, IDC_ALWAYS_ON_TOP,    IDC_SHOW_KILOBITS};

QString FromBytes(const std::string& text)
{
    // The length is passed along, so a zero byte inside the text does not cut it short.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text)
{
    // Characters that the locale's encoding lacks do not survive this, so such a text is stored
    // changed.
    return text.toLocal8Bit().toStdString();
}

// Puts `text` where a list that keeps itself sorted would, ignoring letter case; its position.
int AddSorted(QComboBox& list, const QString& text)
{
    int position = 0;
    // An equal name counts as smaller, so the new one goes after it: "a1" put into "A1", "b2"
    // passes "A1", stops at "b2" and lands at position 1.
    while (position < list.count() &&
           QString::compare(list.itemText(position), text, Qt::CaseInsensitive) <= 0) {
        ++position;
    }
    list.insertItem(position, text);
    // A combo box that is full ignores the insertion without an error; reading the item back is
    // how that is noticed, and -1 reports it.
    return list.itemText(position) == text ? position : -1;
}

// The message text with its two "%d" replaced by the bounds.
QString WithBounds(const std::string& format, int low, int high)
{
    QString text = FromBytes(format);
    // Each round replaces the first "%d" still left, so low must come before high: "%d to %d" with
    // 1 and 60 becomes "1 to %d", then "1 to 60". A missing placeholder is skipped.
    for (int bound : {low, high}) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at >= 0) {
            text.replace(at, 2, QString::number(bound));
        }
    }
    return text;
}

} // namespace

CSettingsDialog::CSettingsDialog(IDriverFactory& models, CSettings& settings, QWidget* parent)
    : QDialog(parent), models(models), settings(settings)
{
    controls = CDialogBuilder::Build(SettingsDialogTemplate(), *this);
    setWindowIcon(CArtwork::Icon(artwork::IDI_ACTIVE));
    for (int id : kGroupBoxes) {
        CDialogBuilder::SetLegibleTextColour(controls.Control(id), kDarkRed);
    }
    for (int id : kBlueTexts) {
        CDialogBuilder::SetLegibleTextColour(controls.Control(id), kDarkBlue);
    }
    // The lengths are set before ShowSettings() runs, so they also cut a stored number that has
    // too many digits.
    controls.Get<QLineEdit>(IDC_HOURS_EDIT)->setMaxLength(kHoursDigits);
    controls.Get<QLineEdit>(IDC_MEGABYTES_EDIT)->setMaxLength(kMegabytesDigits);
    controls.Get<QLineEdit>(IDC_SECONDS_EDIT)->setMaxLength(kSecondsDigits);

    connect(controls.Get<QPushButton>(IDC_OK), &QPushButton::clicked, this,
            &CSettingsDialog::accept);
    connect(controls.Get<QPushButton>(IDC_CANCEL), &QPushButton::clicked, this,
            &CSettingsDialog::reject);
    // clicked is emitted for the user's clicks but not for setChecked(), so filling the boxes in
    // ShowSettings() does not flip the fields.
    connect(controls.Get<QCheckBox>(IDC_RESTART_HOUR), &QCheckBox::clicked, this, [this] {
        OnRestartToggled(IDC_RESTART_HOUR, IDC_HOURS_EDIT, kDefaultHours, kMinHours, kMaxHours);
    });
    connect(controls.Get<QCheckBox>(IDC_RESTART_MEGABYTE), &QCheckBox::clicked, this, [this] {
        OnRestartToggled(IDC_RESTART_MEGABYTE, IDC_MEGABYTES_EDIT, kDefaultMegabytes, kMinMegabytes,
                         kMaxMegabytes);
    });

    // A constructor cannot return a result, so the failure is kept for exec() and the fields stay
    // unfilled.
    if (!FillModelList()) {
        initFailed = true;
        return;
    }
    ShowSettings();
}

int CSettingsDialog::exec()
{
    if (initFailed) {
        return ResultFailed;
    }
    return QDialog::exec();
}

// False when the names cannot be loaded or the list does not take one of them. The stored model is
// compared exactly, although the sorting ignores letter case.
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
    for (const std::string& name : names) {
        const int position = AddSorted(*list, FromBytes(name));
        if (position < 0) {
            return false;
        }
        // The list keeps the selection on its item while later names go in before it.
        if (name == model) {
            list->setCurrentIndex(position);
            matched = true;
        }
    }
    // Qt selects the first item put into an empty combo box by itself. Without this, a stored
    // model that is not in the list would appear as that item, and OK would save it.
    if (!matched) {
        list->setCurrentIndex(-1);
    }
    return true;
}

void CSettingsDialog::ShowSettings()
{
    controls.Get<QLineEdit>(IDC_HOURS_EDIT)->setText(QString::number(settings.GetHourLimit()));
    controls.Get<QLineEdit>(IDC_MEGABYTES_EDIT)
        ->setText(QString::number(settings.GetMegabyteLimit()));
    controls.Get<QLineEdit>(IDC_SECONDS_EDIT)
        ->setText(QString::number(settings.GetTimerInterval()));
    controls.Get<QLineEdit>(IDC_ADDRESS_EDIT)->setText(FromBytes(settings.GetAddress()));
    controls.Get<QLineEdit>(IDC_PASSWORD_EDIT)->setText(FromBytes(settings.GetPassword()));
    controls.Get<QLineEdit>(IDC_USERNAME_EDIT)->setText(FromBytes(settings.GetUsername()));

    const std::pair<int, int> boxes[] = {
        {IDC_ALWAYS_ON_TOP, settings.GetAlwaysOnTop()},
        {IDC_AUTO_LOAD, settings.GetAutoLoad()},
        {IDC_MAINTAIN_HISTORY, settings.GetMaintainHistory()},
        {IDC_RESTART_HOUR, settings.GetRouterRestartHour()},
        {IDC_RESTART_MEGABYTE, settings.GetRouterRestartMegabyte()},
        {IDC_SHOW_KILOBITS, settings.GetShowKilobitsPerSecond()},
        {IDC_SHOW_TRAY_ICON, settings.GetShowSystemTrayIcon()},
    };
    for (const auto& [id, value] : boxes) {
        controls.Get<QCheckBox>(id)->setChecked(value != 0);
    }
    // OnRestartToggled() flips the field from its own enabled state and never looks at the box, so
    // the two must start in step here.
    controls.Get<QLineEdit>(IDC_HOURS_EDIT)->setEnabled(settings.GetRouterRestartHour() != 0);
    controls.Get<QLineEdit>(IDC_MEGABYTES_EDIT)
        ->setEnabled(settings.GetRouterRestartMegabyte() != 0);
}

// Accepts digits only: an empty text, a sign or a blank gives false and leaves number at 0.
bool CSettingsDialog::ParseEditNumber(const QString& text, int& number)
{
    number = 0;
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (!c.isDigit() || c.digitValue() < 0) {
            number = 0;
            return false;
        }
        // The limit is tested before multiplying, because an int must not overflow. With a 32-bit
        // int, "2147483648" reaches 214748364 before its last digit 8; the limit is then
        // (2147483647 - 8) / 10 = 214748363, so the result becomes INT_MAX.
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
    // The field is about to be locked while accept() still tests it. A bad number left here would
    // make OK fail on a field the user cannot edit until the box is ticked again.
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
    // Without its text the message is left out, but TestNumber() still returns false and the
    // dialog stays open.
    if (!CStringTable::Load(stringId, format)) {
        return;
    }
    CMessageBoxes::ShowError(this, WithBounds(format, low, high));
}

// Both bounds are allowed values. A text that is no number is reported as incomplete settings, one
// outside the bounds with the range message, so a field gives one message at most.
bool CSettingsDialog::TestNumber(int editId, int low, int high, unsigned rangeMessage, int& number)
{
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

// Nothing is stored until every check has passed, and an early return keeps the dialog open with
// the user's input. The number tests stop at the first failure, so only one message appears.
void CSettingsDialog::accept()
{
    int seconds = 0;
    int hours = 0;
    int megabytes = 0;
    // Disabled fields are tested too: unticking a box leaves a valid number in its field.
    if (!TestNumber(IDC_SECONDS_EDIT, kMinSeconds, kMaxSeconds, strings::IDS_RANGE_SECONDS,
                    seconds) ||
        !TestNumber(IDC_HOURS_EDIT, kMinHours, kMaxHours, strings::IDS_RANGE_HOURS, hours) ||
        !TestNumber(IDC_MEGABYTES_EDIT, kMinMegabytes, kMaxMegabytes, strings::IDS_RANGE_MEGABYTES,
                    megabytes)) {
        return;
    }
    const std::string address = ToBytes(controls.Get<QLineEdit>(IDC_ADDRESS_EDIT)->text());
    auto* list = controls.Get<QComboBox>(IDC_MODEL_LIST);
    // No selection becomes an empty model, which the check below refuses. User name and password
    // may be empty.
    const std::string model = list->currentIndex() >= 0 ? ToBytes(list->currentText()) : "";
    const std::string password = ToBytes(controls.Get<QLineEdit>(IDC_PASSWORD_EDIT)->text());
    const std::string username = ToBytes(controls.Get<QLineEdit>(IDC_USERNAME_EDIT)->text());
    if (address.empty() || model.empty()) {
        ShowMessage(strings::IDS_INCOMPLETE_SETTINGS);
        return;
    }
    settings.Update(Checked(IDC_ALWAYS_ON_TOP), Checked(IDC_AUTO_LOAD), hours,
                    Checked(IDC_MAINTAIN_HISTORY), megabytes, seconds, address, model, password,
                    Checked(IDC_RESTART_HOUR), Checked(IDC_RESTART_MEGABYTE), username,
                    Checked(IDC_SHOW_KILOBITS), Checked(IDC_SHOW_TRAY_ICON));
    done(ResultOk);
}

void CSettingsDialog::reject()
{
    // Qt also calls reject() for the Escape key and the window's close button, so these end with
    // ResultCancel too.
    done(ResultCancel);
}
