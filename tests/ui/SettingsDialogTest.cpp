/*
 * Drives the settings window through its controls and checks what the user sees and what reaches
 * the settings object. The fixture starts from a complete configuration with its change bits
 * cleared, so a bit found set later comes from the window under test or from the test's own
 * update. A test typically opens a window, fills fields and clicks by control id, then reads the
 * recorded message boxes, the window's result and the settings. Model names come from a fake
 * factory and gateways from a vector in the fixture, so a fixture window needs no router or
 * network. Further tests compare the window's template with tables of expected rows, and check how
 * stored bytes become text and go back to bytes when edited.
 */
#include "ui/windows/SettingsDialog.h"

#include "core/DriverFactory.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"
#include "ui/windows/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <set>

using namespace dialogs;

namespace {

// Feeds model names to the window. Its members are public so that a test can change them, which
// has to happen before the window is built, because the constructor is where the names are needed.
class CFakeModels final : public IDriverFactory
{
public:
    // Has no driver to give: a caller gets null, so a test that needs a working driver can't use
    // this fake as it stands.
    CRouterDriver* CreateDriver(const std::string&) override { return nullptr; }
    // Replaces the caller's list instead of adding to it. With failNames set it throws before the
    // assignment, so the caller's list is left as it was.
    void GetModelNames(std::vector<std::string>& list) override
    {
        if (failNames) {
            throw CResourceException("model name missing");
        }
        list = names;
    }

    // Deliberately out of order: SAR715-PW stands before SAR715-PV, and the ASUS name after the
    // SAR ones. A window that showed the names as they arrive would fail the sorting test.
    std::vector<std::string> names{"SAR715",      "SAR715-PW",      "SAR715-PV",
                                   "SAR715-PV-W", "ASUS AAM6000EV", "Efficient Networks 5861"};
    bool failNames = false;
};

// The expected messages are written out here and not read from the string table, so a changed
// resource text makes the tests fail. This one stands both for an empty required field and for a
// missing model.
const QString kIncomplete = QStringLiteral("Incomplete settings.");
// Compared character for character, including the empty line after the colon. The bounds named in
// these texts are the ones the bound tests try from both sides, so a changed limit means changing
// the text and the cases together.
const QString kSecondsRange = QStringLiteral(
    "Update Connection Information Every X Second(s):\n\nPlease choose a value between 1 and "
    "60 second(s).");
const QString kHoursRange = QStringLiteral(
    "Restart Router After X Hour(s):\n\nPlease choose a value between 1 and 600 hour(s).");
const QString kMegabytesRange =
    QStringLiteral("Restart Router After X Megabyte(s):\n\nPlease choose a value between 100 "
                   "and 10000 megabyte(s).");

// Members are built in the order declared and destroyed in reverse. The folder must therefore stay
// before the settings that are given its path, so that it is there first and goes last.
class SettingsDialogTest : public ::testing::Test
{
protected:
    SettingsDialogTest() : settings(folder.Path())
    {
        // A complete configuration, so that each test breaks exactly one thing.
        settings.Update({.autoLoad = 0,
                         .address = "192.168.1.1",
                         .model = "SAR715-PV",
                         .password = "secret",
                         .username = "admin"});
        // Drops the bits raised by the update above. Without this, the tests that expect
        // IsChanged(0xFF) to be false after a refused or cancelled window would see the fixture's
        // own change.
        settings.ClearChanged(0xFF);
    }

    // Uses show() and not exec(), so it returns at once and the test can work the controls in a
    // straight line. The caller owns the window, and its result() can still be read after OK has
    // closed it. The search callback holds a pointer to the fixture, so the window must not
    // outlive the test.
    std::unique_ptr<CSettingsDialog> Open()
    {
        // Never the network's search: the tests' own gateways.
        auto dialog = std::make_unique<CSettingsDialog>(models, settings, nullptr, [this] {
            // The counter is atomic, so the search may run on another thread than the test that
            // reads it. The vector returned next has no such protection: fill it before opening
            // the window. The callback returns a copy.
            ++searches;
            return found;
        });
        dialog->show();
        return dialog;
    }

    // The id must belong to a field of the type asked for; the same holds for the two helpers
    // after it.
    static QLineEdit* Edit(CSettingsDialog& dialog, int id)
    {
        return dialog.Controls().Get<QLineEdit>(id);
    }
    static QCheckBox* Box(CSettingsDialog& dialog, int id)
    {
        return dialog.Controls().Get<QCheckBox>(id);
    }
    static QComboBox* List(CSettingsDialog& dialog)
    {
        return dialog.Controls().Get<QComboBox>(IDC_MODEL_LIST);
    }
    // Sends a real mouse click, so a check box is toggled from the state it opened in, not set to
    // a given state, and a disabled control doesn't react. A click on OK runs the whole check of
    // the fields before this returns.
    static void Click(CSettingsDialog& dialog, int id)
    {
        QTest::mouseClick(dialog.Controls().Control(id), Qt::LeftButton);
    }
    // Gives the texts in the order shown, index 0 first; a list without items gives an empty
    // result. Comparing the whole result checks order and count together.
    static QStringList Items(QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->itemText(i);
        }
        return items;
    }

    CTempDir folder;
    CSettings settings;
    CFakeModels models;
    // Collects the message boxes in its shown member for as long as the test runs, so a test can
    // read them straight after the click that caused them, with nobody there to close a box. The
    // entries add up over a test unless it clears them.
    CMessageBoxes::CScopedRecorder boxes;
    // What the next search will find. Left empty, it stands for a network where no gateway
    // answers.
    std::vector<SFoundGateway> found;
    std::atomic<int> searches{0};
};

// The fixture names no interval or limits, so the 10, 72 and 1000 expected here are the defaults
// of the settings. The sorted list puts SAR715-PV before SAR715-PV-W because the shorter name is
// the beginning of the longer one.
TEST_F(SettingsDialogTest, OpensWithTheSettingsAndTheModelsSorted)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Corvalink: Settings"));
    EXPECT_EQ(Items(List(*dialog)),
              QStringList({"ASUS AAM6000EV", "Efficient Networks 5861", "SAR715", "SAR715-PV",
                           "SAR715-PV-W", "SAR715-PW"}));
    EXPECT_EQ(List(*dialog)->currentText(), QStringLiteral("SAR715-PV"));
    EXPECT_EQ(Edit(*dialog, IDC_ADDRESS_EDIT)->text(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(Edit(*dialog, IDC_USERNAME_EDIT)->text(), QStringLiteral("admin"));
    EXPECT_EQ(Edit(*dialog, IDC_PASSWORD_EDIT)->text(), QStringLiteral("secret"));
    EXPECT_EQ(Edit(*dialog, IDC_PASSWORD_EDIT)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit(*dialog, IDC_SECONDS_EDIT)->text(), QStringLiteral("10"));
    EXPECT_EQ(Edit(*dialog, IDC_HOURS_EDIT)->text(), QStringLiteral("72"));
    EXPECT_EQ(Edit(*dialog, IDC_MEGABYTES_EDIT)->text(), QStringLiteral("1000"));
    // The lengths are just enough for the largest accepted numbers, 60, 600 and 10000. They still
    // let through values such as 61 or 99999, so the range check at OK is needed as well.
    EXPECT_EQ(Edit(*dialog, IDC_SECONDS_EDIT)->maxLength(), 2);
    EXPECT_EQ(Edit(*dialog, IDC_HOURS_EDIT)->maxLength(), 3);
    EXPECT_EQ(Edit(*dialog, IDC_MEGABYTES_EDIT)->maxLength(), 5);
    // Restarts are off, so their fields are disabled.
    EXPECT_FALSE(Edit(*dialog, IDC_HOURS_EDIT)->isEnabled());
    EXPECT_FALSE(Edit(*dialog, IDC_MEGABYTES_EDIT)->isEnabled());
    EXPECT_FALSE(Box(*dialog, IDC_ALWAYS_ON_TOP)->isChecked());
    EXPECT_FALSE(Box(*dialog, IDC_AUTO_LOAD)->isChecked());
    EXPECT_TRUE(Box(*dialog, IDC_MAINTAIN_HISTORY)->isChecked());
    EXPECT_TRUE(Box(*dialog, IDC_SHOW_TRAY_ICON)->isChecked());
    EXPECT_FALSE(Box(*dialog, IDC_SHOW_KILOBITS)->isChecked());
}

// Guards against a selection remembered by position. Taken in the fake's order, SAR715-PW would
// first stand at index 1, after SAR715; PV, PV-W, ASUS and Efficient Networks then each sort
// before it and push it to 2, 3, 4 and finally 5.
TEST_F(SettingsDialogTest, SelectionStaysOnTheModelWhileLaterNamesGoInBeforeIt)
{
    // The values passed name no user name or password, so those members carry the defaults of the
    // struct and not what the fixture set.
    settings.Update({.autoLoad = 0, .address = "192.168.1.1", .model = "SAR715-PW"});
    auto dialog = Open();
    EXPECT_EQ(List(*dialog)->currentText(), QStringLiteral("SAR715-PW"));
    EXPECT_EQ(List(*dialog)->currentIndex(), 5);
}

// The stored name must match a list entry exactly, case included: "sar715" doesn't select
// "SAR715". Index -1 is Qt's value for no selection, and the window must not fall back to the
// first model, since OK would then store a model the user did not choose.
TEST_F(SettingsDialogTest, ModelNotInTheListOrOfAnotherCaseSelectsNothing)
{
    for (const char* model : {"", "sar715", "Unknown"}) {
        settings.Update({.autoLoad = 0, .address = "192.168.1.1", .model = model});
        auto dialog = Open();
        EXPECT_EQ(List(*dialog)->currentIndex(), -1) << model;
        // OK then asks for the missing model.
        Click(*dialog, IDC_OK);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, kIncomplete);
        EXPECT_TRUE(dialog->isVisible());
    }
}

// The exception from the fake must not leave the constructor: the window keeps the failure as a
// state that InitFailed() reports. It shows no message box itself, so telling the user is left to
// whoever opened it.
TEST_F(SettingsDialogTest, ModelNamesThatCannotBeLoadedFailTheWindow)
{
    models.failNames = true;
    CSettingsDialog dialog(models, settings);
    EXPECT_TRUE(dialog.InitFailed());
    // Nothing here would close the window, so exec() has to return by itself with the failure
    // result. If it entered its event loop, the test would hang.
    EXPECT_EQ(dialog.exec(), ResultFailed);
    EXPECT_TRUE(boxes.shown.empty());
}

// One round of the bound test. The numbers are texts because an empty field is one of the cases.
struct SBoundCase
{
    const char* seconds;
    const char* hours;
    const char* megabytes;
    QString message; // empty: accepted
};

// Each limit is tried on both sides, for example 60 accepted and 61 refused. An empty field counts
// as incomplete and not as out of range. In the last case the seconds pass with 10, the hours stop
// the check at 0, and the megabytes are not reported although they are wrong too.
TEST_F(SettingsDialogTest, NumbersAreTestedInOrderAgainstTheirBounds)
{
    const SBoundCase cases[] = {
        {"0", "72", "1000", kSecondsRange},
        {"61", "72", "1000", kSecondsRange},
        {"", "72", "1000", kIncomplete},
        {"1", "72", "1000", {}},
        {"60", "72", "1000", {}},
        {"10", "0", "1000", kHoursRange},
        {"10", "601", "1000", kHoursRange},
        {"10", "", "1000", kIncomplete},
        {"10", "1", "1000", {}},
        {"10", "600", "1000", {}},
        {"10", "72", "99", kMegabytesRange},
        {"10", "72", "10001", kMegabytesRange},
        {"10", "72", "", kIncomplete},
        {"10", "72", "100", {}},
        {"10", "72", "10000", {}},
        // The first failing field is the one reported.
        {"0", "0", "0", kSecondsRange},
        {"10", "0", "0", kHoursRange},
    };
    for (const SBoundCase& c : cases) {
        // The recorder is shared by all rounds, so it is emptied first; otherwise the count of
        // exactly one box below would include earlier rounds.
        boxes.shown.clear();
        auto dialog = Open();
        // All three fields are set in every round because an accepted round stores its numbers in
        // the shared settings, and the next window opens with them.
        Edit(*dialog, IDC_SECONDS_EDIT)->setText(c.seconds);
        Edit(*dialog, IDC_HOURS_EDIT)->setText(c.hours);
        Edit(*dialog, IDC_MEGABYTES_EDIT)->setText(c.megabytes);
        Click(*dialog, IDC_OK);
        const std::string where = std::string(c.seconds) + "/" + c.hours + "/" + c.megabytes;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty()) << where;
            EXPECT_EQ(dialog->result(), ResultOk) << where;
        } else {
            // Stops the test here if the count is wrong, since the lines below index the first
            // entry.
            ASSERT_EQ(boxes.shown.size(), 1u) << where;
            EXPECT_EQ(boxes.shown[0].text, c.message) << where;
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Corvalink"));
            EXPECT_EQ(boxes.shown[0].owner, dialog.get());
            EXPECT_TRUE(dialog->isVisible()) << where;
        }
    }
}

// Works one window through two refusals and then an accepted OK, so it also shows that a refused
// window stays usable. The boxes are not cleared in between: the count goes to 1, then 2, and must
// still be 2 after the OK that passes.
TEST_F(SettingsDialogTest, EmptyAddressOrModelIsIncompleteButUserAndPasswordMayBeEmpty)
{
    auto dialog = Open();
    Edit(*dialog, IDC_USERNAME_EDIT)->clear();
    Edit(*dialog, IDC_PASSWORD_EDIT)->clear();
    Edit(*dialog, IDC_ADDRESS_EDIT)->clear();
    Click(*dialog, IDC_OK);
    ASSERT_EQ(boxes.Texts(), std::vector<QString>{kIncomplete});
    EXPECT_FALSE(settings.IsChanged(0xFF));

    Edit(*dialog, IDC_ADDRESS_EDIT)->setText("router.home");
    List(*dialog)->setCurrentIndex(-1);
    Click(*dialog, IDC_OK);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, kIncomplete);

    // Index 0 is the first name after sorting, ASUS AAM6000EV, and not the first one the fake
    // supplies.
    List(*dialog)->setCurrentIndex(0);
    Click(*dialog, IDC_OK);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(dialog->result(), ResultOk);
    EXPECT_EQ(settings.GetAddress(), "router.home");
    EXPECT_EQ(settings.GetModel(), "ASUS AAM6000EV");
    EXPECT_EQ(settings.GetUsername(), "");
    EXPECT_EQ(settings.GetPassword(), "");
}

// A value out of range must be refused even when there is no text to say why. The missing string
// is simulated for as long as the scoped object lives, so it has to stay in scope until after the
// click on OK.
TEST_F(SettingsDialogTest, RangeMessageThatCannotBeLoadedShowsNothingAndKeepsTheWindow)
{
    CStringTable::CScopedMissing missing(strings::IDS_RANGE_SECONDS);
    auto dialog = Open();
    Edit(*dialog, IDC_SECONDS_EDIT)->setText("0");
    Click(*dialog, IDC_OK);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(settings.IsChanged(0xFF));
}

// Unticking disables the field, and OK tests disabled fields too, so a bad number left there would
// block OK on a field the user can't edit. The window therefore puts in the default when the
// number is empty or out of bounds, and keeps a valid one: "601" becomes "72", while "600" stays.
TEST_F(SettingsDialogTest, UntickingARestartBoxWritesItsDefaultOverAnInvalidNumber)
{
    struct SCase
    {
        int box, edit;
        const char* before;
        const char* after;
    };
    const SCase cases[] = {
        {IDC_RESTART_HOUR, IDC_HOURS_EDIT, "", "72"},
        {IDC_RESTART_HOUR, IDC_HOURS_EDIT, "0", "72"},
        {IDC_RESTART_HOUR, IDC_HOURS_EDIT, "601", "72"},
        {IDC_RESTART_HOUR, IDC_HOURS_EDIT, "600", "600"},
        {IDC_RESTART_HOUR, IDC_HOURS_EDIT, "1", "1"},
        {IDC_RESTART_MEGABYTE, IDC_MEGABYTES_EDIT, "", "1000"},
        {IDC_RESTART_MEGABYTE, IDC_MEGABYTES_EDIT, "99", "1000"},
        {IDC_RESTART_MEGABYTE, IDC_MEGABYTES_EDIT, "10001", "1000"},
        {IDC_RESTART_MEGABYTE, IDC_MEGABYTES_EDIT, "100", "100"},
        {IDC_RESTART_MEGABYTE, IDC_MEGABYTES_EDIT, "10000", "10000"},
    };
    for (const SCase& c : cases) {
        // A new window for each case, and OK is not pressed, so the settings keep both restarts
        // off and the first click below ticks the box.
        auto dialog = Open();
        QLineEdit* edit = Edit(*dialog, c.edit);
        Click(*dialog, c.box); // ticked: the field comes back with what it holds
        EXPECT_TRUE(Box(*dialog, c.box)->isChecked());
        ASSERT_TRUE(edit->isEnabled());
        edit->setText(c.before);
        Click(*dialog, c.box); // unticked
        EXPECT_FALSE(edit->isEnabled()) << c.before;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after)) << c.before;
        // Ticking again must show the repaired number, not bring back the invalid text.
        Click(*dialog, c.box);
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after)) << c.before;
    }
}

// The complete path of the repair. The restart is stored as on, so the field opens enabled and can
// be emptied; unticking writes 72 into it, and OK then finds a valid number. What gets stored is
// restart 0 with limit 72.
TEST_F(SettingsDialogTest, UntickedRestartWithAnEmptyFieldStillPassesOk)
{
    settings.Update({.autoLoad = 0,
                     .address = "192.168.1.1",
                     .model = "SAR715-PV",
                     .password = "secret",
                     .routerRestartHour = 1,
                     .username = "admin"});
    settings.ClearChanged(0xFF);
    auto dialog = Open();
    ASSERT_TRUE(Edit(*dialog, IDC_HOURS_EDIT)->isEnabled());
    Edit(*dialog, IDC_HOURS_EDIT)->clear();
    Click(*dialog, IDC_RESTART_HOUR);
    Click(*dialog, IDC_OK);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(dialog->result(), ResultOk);
    EXPECT_EQ(settings.GetRouterRestartHour(), 0);
    EXPECT_EQ(settings.GetHourLimit(), 72);
}

// Here the box is not clicked, so no default is written over the 5. OK looks at the number whether
// or not the restart is ticked, and refuses it as below 100. setText() works on a disabled field,
// which the user could not type into.
TEST_F(SettingsDialogTest, DisabledFieldIsStillTested)
{
    auto dialog = Open();
    ASSERT_FALSE(Edit(*dialog, IDC_MEGABYTES_EDIT)->isEnabled());
    Edit(*dialog, IDC_MEGABYTES_EDIT)->setText("5");
    Click(*dialog, IDC_OK);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{kMegabytesRange});
}

// Plain digits parse, leading zeros included. Empty text, letters and a minus sign fail and give
// 0. A number too large for an int still counts as parsed and is held at INT_MAX, so a range check
// can refuse it as too large instead of calling the field incomplete.
TEST_F(SettingsDialogTest, ParseEditNumber)
{
    struct SCase
    {
        QString text;
        bool parsed;
        int number;
    };
    const SCase cases[] = {
        {"", false, 0},    {"0", true, 0},         {"7", true, 7},
        {"007", true, 7},  {"99999", true, 99999}, {"10000", true, 10000},
        {"12a", false, 0}, {"-1", false, 0},       {"99999999999", true, INT_MAX},
    };
    for (const SCase& c : cases) {
        // Starts from a value that no case expects, which proves that the number is written on
        // failure as well.
        int number = -5;
        EXPECT_EQ(CSettingsDialog::ParseEditNumber(c.text, number), c.parsed)
            << c.text.toStdString();
        EXPECT_EQ(number, c.number) << c.text.toStdString();
    }
}

// Sends the keys one at a time, as a user would. Of "a-5x9z" the 5 and the 9 remain. The 1 typed
// afterwards is a digit, but the field already holds its two characters.
TEST_F(SettingsDialogTest, DigitFieldsRefuseOtherCharacters)
{
    auto dialog = Open();
    QLineEdit* seconds = Edit(*dialog, IDC_SECONDS_EDIT);
    seconds->clear();
    seconds->setFocus();
    QTest::keyClicks(seconds, "a-5x9z");
    EXPECT_EQ(seconds->text(), QStringLiteral("59"));
    QTest::keyClicks(seconds, "1");
    EXPECT_EQ(seconds->text(), QStringLiteral("59")); // two digits at most
}

// Changes an edit of each kind, the list and two boxes before cancelling. Since nothing may reach
// the settings before OK, there is nothing to undo. The dirty flag is compared with its value
// before the window opened, not with false, because the fixture has already updated these
// settings.
TEST_F(SettingsDialogTest, CancelLeavesTheSettingsUntouched)
{
    const bool dirtyBefore = settings.IsDirty();
    auto dialog = Open();
    Edit(*dialog, IDC_ADDRESS_EDIT)->setText("10.0.0.1");
    Edit(*dialog, IDC_SECONDS_EDIT)->setText("30");
    List(*dialog)->setCurrentIndex(0);
    Click(*dialog, IDC_ALWAYS_ON_TOP);
    Click(*dialog, IDC_RESTART_HOUR);
    Click(*dialog, IDC_CANCEL);
    EXPECT_EQ(dialog->result(), ResultCancel);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(settings.IsChanged(0xFF));
    EXPECT_EQ(settings.IsDirty(), dirtyBefore);
    EXPECT_EQ(settings.GetAddress(), "192.168.1.1");
    EXPECT_EQ(settings.GetTimerInterval(), 10);
    EXPECT_EQ(settings.GetModel(), "SAR715-PV");
    EXPECT_EQ(settings.GetAlwaysOnTop(), 0);
    EXPECT_EQ(settings.GetRouterRestartHour(), 0);
}

TEST_F(SettingsDialogTest, EscapeCancelsToo)
{
    auto dialog = Open();
    // exec() blocks until the window closes, so the key press is queued beforehand and runs once
    // the window's event loop is turning. Passing the window as context drops the call if the
    // window is gone by then.
    QTimer::singleShot(0, dialog.get(), [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); });
    EXPECT_EQ(dialog->exec(), ResultCancel);
    EXPECT_FALSE(settings.IsChanged(0xFF));
}

// Changes each shown value away from what the window opened with, so a value that was not handed
// over shows up. The clicks toggle: history and tray icon open ticked and end at 0, while the
// other five boxes end at 1.
TEST_F(SettingsDialogTest, OkHandsAllFourteenValuesToTheSettings)
{
    auto dialog = Open();
    Click(*dialog, IDC_ALWAYS_ON_TOP);
    Click(*dialog, IDC_AUTO_LOAD);
    Click(*dialog, IDC_MAINTAIN_HISTORY);
    Click(*dialog, IDC_RESTART_HOUR);
    Click(*dialog, IDC_RESTART_MEGABYTE);
    Click(*dialog, IDC_SHOW_KILOBITS);
    Click(*dialog, IDC_SHOW_TRAY_ICON);
    Edit(*dialog, IDC_HOURS_EDIT)->setText("48");
    Edit(*dialog, IDC_MEGABYTES_EDIT)->setText("2500");
    Edit(*dialog, IDC_SECONDS_EDIT)->setText("5");
    Edit(*dialog, IDC_ADDRESS_EDIT)->setText("10.0.0.138:2323");
    Edit(*dialog, IDC_USERNAME_EDIT)->setText("root");
    // Qt reads this literal as UTF-8, so the field holds an accented e as one character. The
    // stored password must come back as the same two bytes for it.
    Edit(*dialog, IDC_PASSWORD_EDIT)->setText("p w\xc3\xa9");
    List(*dialog)->setCurrentText("Efficient Networks 5861");
    QTimer::singleShot(0, dialog.get(), [&] { Click(*dialog, IDC_OK); });
    EXPECT_EQ(dialog->exec(), ResultOk);
    EXPECT_TRUE(boxes.shown.empty());

    EXPECT_EQ(settings.GetAlwaysOnTop(), 1);
    EXPECT_EQ(settings.GetAutoLoad(), 1);
    EXPECT_EQ(settings.GetHourLimit(), 48);
    EXPECT_EQ(settings.GetMaintainHistory(), 0);
    EXPECT_EQ(settings.GetMegabyteLimit(), 2500);
    EXPECT_EQ(settings.GetTimerInterval(), 5);
    EXPECT_EQ(settings.GetAddress(), "10.0.0.138:2323");
    EXPECT_EQ(settings.GetModel(), "Efficient Networks 5861");
    EXPECT_EQ(settings.GetPassword(), "p w\xc3\xa9");
    EXPECT_EQ(settings.GetRouterRestartHour(), 1);
    EXPECT_EQ(settings.GetRouterRestartMegabyte(), 1);
    EXPECT_EQ(settings.GetUsername(), "root");
    EXPECT_EQ(settings.GetShowKilobitsPerSecond(), 1);
    EXPECT_EQ(settings.GetShowSystemTrayIcon(), 0);
    for (unsigned bit :
         {CSettings::ChangedAlwaysOnTop, CSettings::ChangedAutoLoad, CSettings::ChangedConnection,
          CSettings::ChangedSpeedUnit, CSettings::ChangedTrayIcon}) {
        EXPECT_TRUE(settings.IsChanged(bit)) << bit;
    }
}

TEST_F(SettingsDialogTest, ColoursFollowTheControls)
{
    auto dialog = Open();
    // Names the Active group explicitly, so the answer doesn't depend on whether the window has
    // the focus or on whether the control is enabled.
    const auto colour = [&](int id) {
        return dialog->Controls().Control(id)->palette().color(QPalette::Active,
                                                               QPalette::WindowText);
    };
    EXPECT_EQ(colour(IDC_ROUTER_GROUP), QColor(100, 0, 0));
    EXPECT_EQ(colour(IDC_CONFIGURATION_GROUP), QColor(100, 0, 0));
    EXPECT_EQ(colour(IDC_MODEL_LABEL), QColor(0, 0, 100));
    EXPECT_EQ(colour(IDC_SHOW_KILOBITS), QColor(0, 0, 100));
    EXPECT_NE(colour(IDC_OK), QColor(0, 0, 100));
    EXPECT_NE(colour(IDC_ADDRESS_EDIT), QColor(0, 0, 100));
}

} // namespace

namespace {

// A control of the window as drawn for it: id, kind, text, place.
struct SPlacedControl
{
    int id;
    EControlKind kind;
    // UTF-8, with "&" before the shortcut letter as the widget's own text has it. Empty for lists
    // and edits, for which ShownText() gives an empty string.
    const char* text;
    // In the units of the dialog template, not in pixels. The window's units turn them into
    // pixels.
    int x, y, width, height;
};

using K = EControlKind;

// The order matters, because it is compared index by index with the start of the template. A
// control added to the window needs a row in one of these tables, or the total count no longer
// fits.
const SPlacedControl kDrawnControls[] = {
    {IDC_ROUTER_GROUP, K::GroupBox, "Router Information", 7, 4, 191, 86},
    {IDC_MODEL_LABEL, K::Label, "Model", 14, 18, 20, 8},
    {IDC_MODEL_LIST, K::DropDownList, "", 56, 16, 134, 59},
    {IDC_ADDRESS_LABEL, K::Label, "Address", 14, 36, 26, 8},
    {IDC_ADDRESS_EDIT, K::Edit, "", 56, 34, 134, 12},
    {IDC_USERNAME_LABEL, K::Label, "Username", 14, 54, 33, 8},
    {IDC_USERNAME_EDIT, K::Edit, "", 56, 52, 134, 12},
    {IDC_PASSWORD_LABEL, K::Label, "Password", 14, 72, 32, 8},
    {IDC_PASSWORD_EDIT, K::Edit, "", 56, 70, 134, 12},
    {IDC_CONFIGURATION_GROUP, K::GroupBox, "Corvalink Configuration", 7, 94, 191, 32},
    {IDC_SECONDS_LABEL, K::Label, "Update Connection Information Every", 14, 108, 119, 8},
    {IDC_SECONDS_EDIT, K::Edit, "", 136, 106, 19, 12},
    {IDC_SECONDS_UNIT, K::Label, "Second(s)", 158, 108, 33, 8},
    {IDC_OPTIONS_GROUP, K::GroupBox, "Corvalink Options", 7, 130, 191, 118},
    {IDC_AUTO_LOAD, K::CheckBox, "&Automatically Load At Log-On", 14, 142, 146, 10},
    {IDC_MAINTAIN_HISTORY, K::CheckBox, "&Maintain Internet Connection History", 14, 157, 130, 10},
    {IDC_ALWAYS_ON_TOP, K::CheckBox, "&Corvalink Is Always On Top", 14, 172, 109, 10},
    {IDC_RESTART_HOUR, K::CheckBox, "&Restart Router After", 14, 187, 79, 10},
    {IDC_HOURS_EDIT, K::Edit, "", 93, 186, 31, 12},
    {IDC_HOURS_UNIT, K::Label, "Hour(s) Online", 128, 187, 46, 8},
    {IDC_RESTART_MEGABYTE, K::CheckBox, "R&estart Router After", 14, 202, 79, 10},
    {IDC_MEGABYTES_EDIT, K::Edit, "", 93, 201, 31, 12},
    {IDC_MEGABYTES_UNIT, K::Label, "Megabyte(s)", 128, 202, 40, 10},
    {IDC_SHOW_TRAY_ICON, K::CheckBox, "&Show Corvalink Icon In System Tray", 14, 217, 137, 10},
    {IDC_SHOW_KILOBITS, K::CheckBox, "S&how Speeds In Kilobits Per Second (Kbps)", 14, 232, 153,
     10},
};

// Where the options group ends: the extras come below it, the buttons below them.
constexpr int kOptionsBottom = 248;

// These rows are looked up by id, so their own order is not compared. The places are: each must
// start below 248, where the options group ends (130 + 118).
const SPlacedControl kExtrasControls[] = {
    {IDC_EXTRAS_GROUP, K::GroupBox, "Corvalink Extras", 7, 252, 191, 102},
    {IDC_SAMPLES_LOG, K::CheckBox, "Keep A Samples Log", 14, 264, 146, 10},
    {IDC_DAYS_KEPT_LABEL, K::Label, "Days Kept:", 14, 279, 119, 8},
    {IDC_DAYS_KEPT_EDIT, K::Edit, "", 136, 277, 31, 12},
    {IDC_ALLOWANCE_LABEL, K::Label, "Monthly Allowance (GB, 0 = None):", 14, 294, 119, 8},
    {IDC_ALLOWANCE_EDIT, K::Edit, "", 136, 292, 31, 12},
    {IDC_BILLING_DAY_LABEL, K::Label, "Billing Month Starts On Day:", 14, 309, 119, 8},
    {IDC_BILLING_DAY_EDIT, K::Edit, "", 136, 307, 19, 12},
    {IDC_NOTIFICATIONS, K::CheckBox, "Show Desktop Notifications", 14, 324, 146, 10},
    {IDC_AUTO_RECONNECT, K::CheckBox, "Reconnect Automatically", 14, 339, 146, 10},
    {IDC_GATEWAY_GROUP, K::GroupBox, "UPnP gateways on this network", 7, 358, 191, 50},
    {IDC_GATEWAY_LIST, K::DropDownList, "", 14, 371, 130, 59},
    {IDC_GATEWAY_SEARCH, K::PushButton, "Search", 148, 370, 43, 14},
    {IDC_GATEWAY_NOTE, K::Label, "Username and Password are not used by this model.", 14, 390, 177,
     8},
};

// The window's last row, and last in the tab order.
const SPlacedControl kButtons[] = {
    {IDC_OK, K::DefaultPushButton, "&OK", 89, 412, 50, 14},
    {IDC_CANCEL, K::PushButton, "&Cancel", 148, 412, 50, 14},
};

// The text a built control shows; empty for lists and edits.
QString ShownText(QWidget* widget)
{
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        return group->title();
    }
    // One cast covers check boxes and push buttons, as both derive from QAbstractButton. A widget
    // that fits none of the three casts falls through to the empty text, and so does a null
    // pointer.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    return {};
}

// Compares kind and place with the template row, but the text with the widget that was built, so
// it covers both the table and what was made from it.
void ExpectPlaced(const SDialogTemplate& table, const SPlacedControl& drawn,
                  const CDialogControls& built)
{
    const SControlTemplate* row = table.Find(drawn.id);
    // Leaves this function before the null row is used. The calling test goes on, so one missing
    // control doesn't hide trouble with the others.
    ASSERT_NE(row, nullptr) << drawn.id;
    EXPECT_EQ(row->kind, drawn.kind) << drawn.id;
    EXPECT_EQ(QRect(row->x, row->y, row->width, row->height),
              QRect(drawn.x, drawn.y, drawn.width, drawn.height))
        << drawn.id;
    EXPECT_EQ(ShownText(built.Control(drawn.id)), QString::fromUtf8(drawn.text)) << drawn.id;
}

// Each expected row is found by its id first, then the total is compared, and last the order and
// the outer size.
TEST_F(SettingsDialogTest, TheWindowKeepsItsControlsAndAddsTheExtrasBelowThem)
{
    auto dialog = Open();
    const SDialogTemplate& table = SettingsDialogTemplate();
    for (const SPlacedControl& drawn : kDrawnControls) {
        ExpectPlaced(table, drawn, dialog->Controls());
    }
    for (const SPlacedControl& drawn : kExtrasControls) {
        ExpectPlaced(table, drawn, dialog->Controls());
        EXPECT_GT(drawn.y, kOptionsBottom) << drawn.id;
    }
    for (const SPlacedControl& drawn : kButtons) {
        ExpectPlaced(table, drawn, dialog->Controls());
        for (const SPlacedControl& extra : kExtrasControls) {
            // Measures against the groups alone. Their lower edges are 252 + 102 = 354 and 358 +
            // 50 = 408, both above the buttons at 412. The gateway list has a row height of 59
            // from 371, which reaches 430, so comparing it as well would fail.
            if (extra.kind == K::GroupBox) {
                EXPECT_GT(drawn.y, extra.y + extra.height) << "below the group " << extra.id;
            }
        }
        // 412 + 14 + 7 = 433, the height of the template. The margin of 7 is the same as to the
        // left of the groups.
        EXPECT_EQ(drawn.y + drawn.height + 7, table.height) << "the last row";
    }
    // 25 + 14 + 2 = 41. With each listed id already found, an equal count means that the template
    // holds no control missing from these tables.
    EXPECT_EQ(table.controls.size(),
              std::size(kDrawnControls) + std::size(kExtrasControls) + std::size(kButtons));
    // The drawn controls come first, in their order, the extras next, the buttons last: the
    // tab order.
    for (std::size_t i = 0; i < std::size(kDrawnControls); ++i) {
        EXPECT_EQ(table.controls[i].id, kDrawnControls[i].id) << i;
    }
    EXPECT_EQ(table.controls.back().id, IDC_CANCEL);
    EXPECT_EQ(table.width, 205);
    EXPECT_EQ(table.height, 433);
    const SDialogUnits& units = dialog->Controls().Units();
    // The expected size goes through the window's own units, so the test holds whatever size the
    // font gives them.
    EXPECT_EQ(dialog->size(), QSize(units.ToPixelsX(table.width), units.ToPixelsY(table.height)));
    // Room for the largest accepted values, 3650 and 100000.
    EXPECT_EQ(Edit(*dialog, IDC_DAYS_KEPT_EDIT)->maxLength(), 4);
    EXPECT_EQ(Edit(*dialog, IDC_ALLOWANCE_EDIT)->maxLength(), 6);
    EXPECT_NE(Edit(*dialog, IDC_DAYS_KEPT_EDIT)->validator(), nullptr) << "digits only";
}

// Walks the template and not the two sets, so controls in neither set are checked too: lists,
// edits and buttons must keep the default colour. A new caption has to be added to a set here.
TEST_F(SettingsDialogTest, GroupTitlesAreDarkRedAndCaptionsDarkBlueIncludingTheExtras)
{
    auto dialog = Open();
    const std::set<int> red = {IDC_ROUTER_GROUP, IDC_OPTIONS_GROUP, IDC_CONFIGURATION_GROUP,
                               IDC_EXTRAS_GROUP, IDC_GATEWAY_GROUP};
    const std::set<int> blue = {
        IDC_MODEL_LABEL,      IDC_ADDRESS_LABEL,    IDC_USERNAME_LABEL, IDC_PASSWORD_LABEL,
        IDC_MAINTAIN_HISTORY, IDC_RESTART_MEGABYTE, IDC_SECONDS_LABEL,  IDC_SECONDS_UNIT,
        IDC_MEGABYTES_UNIT,   IDC_RESTART_HOUR,     IDC_HOURS_UNIT,     IDC_AUTO_LOAD,
        IDC_SHOW_TRAY_ICON,   IDC_ALWAYS_ON_TOP,    IDC_SHOW_KILOBITS,  IDC_SAMPLES_LOG,
        IDC_DAYS_KEPT_LABEL,  IDC_ALLOWANCE_LABEL,  IDC_NOTIFICATIONS,  IDC_AUTO_RECONNECT,
        IDC_GATEWAY_NOTE,     IDC_BILLING_DAY_LABEL};
    // Taken from a fresh dialog because the default text colour depends on the style and palette
    // the tests run under.
    const QColor plain = QDialog().palette().color(QPalette::Active, QPalette::WindowText);
    for (const SControlTemplate& control : SettingsDialogTemplate().controls) {
        const QColor colour = dialog->Controls()
                                  .Control(control.id)
                                  ->palette()
                                  .color(QPalette::Active, QPalette::WindowText);
        const QColor expected = red.count(control.id)    ? QColor(100, 0, 0)
                                : blue.count(control.id) ? QColor(0, 0, 100)
                                                         : plain;
        EXPECT_EQ(colour, expected) << control.id;
    }
}

// Opens with values that differ from those set later, so both directions are tested. The graph
// values have no control in the window; OK must carry them through unchanged instead of resetting
// them to defaults.
TEST_F(SettingsDialogTest, TheExtrasShowTheirSettingsAndOkHandsThemBack)
{
    settings.Update({.autoLoad = 0,
                     .address = "192.168.1.1",
                     .model = "SAR715-PV",
                     .password = "secret",
                     .username = "admin",
                     .samplesLog = 0,
                     .samplesDaysKept = 90,
                     .monthlyAllowanceGB = 250,
                     .billingDay = 12,
                     .notifications = 1,
                     .autoReconnect = 0,
                     .graphLeft = 40,
                     .graphSpan = 2});
    settings.ClearChanged(0xFF);
    auto dialog = Open();
    EXPECT_FALSE(Box(*dialog, IDC_SAMPLES_LOG)->isChecked());
    EXPECT_EQ(Edit(*dialog, IDC_DAYS_KEPT_EDIT)->text(), QStringLiteral("90"));
    EXPECT_EQ(Edit(*dialog, IDC_ALLOWANCE_EDIT)->text(), QStringLiteral("250"));
    EXPECT_EQ(Edit(*dialog, IDC_BILLING_DAY_EDIT)->text(), QStringLiteral("12"));
    EXPECT_TRUE(Box(*dialog, IDC_NOTIFICATIONS)->isChecked());
    EXPECT_FALSE(Box(*dialog, IDC_AUTO_RECONNECT)->isChecked());

    Click(*dialog, IDC_SAMPLES_LOG);
    Click(*dialog, IDC_NOTIFICATIONS);
    Click(*dialog, IDC_AUTO_RECONNECT);
    Edit(*dialog, IDC_DAYS_KEPT_EDIT)->setText("3650");
    Edit(*dialog, IDC_ALLOWANCE_EDIT)->setText("0");
    Edit(*dialog, IDC_BILLING_DAY_EDIT)->setText("28");
    Click(*dialog, IDC_OK);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(dialog->result(), ResultOk);

    const SSettingsValues held = settings.GetValues();
    EXPECT_EQ(held.samplesLog, 1);
    EXPECT_EQ(held.samplesDaysKept, 3650);
    EXPECT_EQ(held.monthlyAllowanceGB, 0);
    EXPECT_EQ(held.billingDay, 28);
    EXPECT_EQ(held.notifications, 0);
    EXPECT_EQ(held.autoReconnect, 1);
    EXPECT_EQ(held.graphLeft, 40) << "what the window does not show stays";
    EXPECT_EQ(held.graphSpan, 2);
    EXPECT_TRUE(settings.IsChanged(CSettings::ChangedSamples));
    EXPECT_TRUE(settings.IsChanged(CSettings::ChangedNotifications));
    // OK hands over the address, model, user name and password too, but they are the same as
    // before, and equal values must not raise their change bit.
    EXPECT_FALSE(settings.IsChanged(CSettings::ChangedConnection));
}

// OK passes the fields on even if nobody touched them. Turning the values into text and back must
// give the same values, or a plain OK would count as a change.
TEST_F(SettingsDialogTest, OkWithoutTouchingTheExtrasChangesNothing)
{
    const SSettingsValues before = settings.GetValues();
    auto dialog = Open();
    Click(*dialog, IDC_OK);
    EXPECT_EQ(dialog->result(), ResultOk);
    EXPECT_EQ(settings.GetValues(), before);
    EXPECT_FALSE(settings.IsChanged(0xFF));
}

// The order goes on after the older fields with days, allowance and billing day. An allowance of 0
// is valid, unlike 0 days. In the last case four fields are out of range and the seconds, tested
// first, are the ones reported.
TEST_F(SettingsDialogTest, ExtraNumbersAreTestedAfterTheOthers)
{
    const QString daysRange =
        QStringLiteral("Days kept:\n\nPlease choose a value between 1 and 3650 day(s).");
    const QString allowanceRange = QStringLiteral(
        "Monthly allowance:\n\nPlease choose a value between 0 and 100000 gigabyte(s).");
    const QString billingRange =
        QStringLiteral("Billing day:\n\nPlease choose a day between 1 and 28.");
    struct SCase
    {
        const char* seconds;
        const char* days;
        const char* allowance;
        const char* billing;
        QString message; // empty: accepted
    };
    const SCase cases[] = {
        {"10", "0", "0", "1", daysRange},
        {"10", "3651", "0", "1", daysRange},
        {"10", "", "0", "1", kIncomplete},
        {"10", "1", "0", "1", {}},
        {"10", "3650", "100000", "28", {}},
        {"10", "31", "100001", "1", allowanceRange},
        {"10", "31", "", "1", kIncomplete},
        {"10", "31", "0", "0", billingRange},
        {"10", "31", "0", "29", billingRange}, // the 29th is not in every month
        {"10", "31", "0", "", kIncomplete},
        {"0", "0", "100001", "0", kSecondsRange}, // the first failing field is reported
    };
    for (const SCase& c : cases) {
        boxes.shown.clear();
        // An accepted round, such as the one storing 1 day, raises change bits. They are cleared
        // so that a later refused round can prove that it changed nothing itself.
        settings.ClearChanged(0xFF);
        auto dialog = Open();
        Edit(*dialog, IDC_SECONDS_EDIT)->setText(c.seconds);
        Edit(*dialog, IDC_DAYS_KEPT_EDIT)->setText(c.days);
        Edit(*dialog, IDC_ALLOWANCE_EDIT)->setText(c.allowance);
        Edit(*dialog, IDC_BILLING_DAY_EDIT)->setText(c.billing);
        Click(*dialog, IDC_OK);
        const std::string where = std::string(c.days) + "/" + c.allowance + "/" + c.billing;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty()) << where;
            EXPECT_EQ(dialog->result(), ResultOk) << where;
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.message}) << where;
            EXPECT_TRUE(dialog->isVisible()) << where;
            EXPECT_FALSE(settings.IsChanged(0xFF)) << where;
        }
    }
}

// The choice is made sequence by sequence, not for the whole string. In E9 C3 A9 the first byte
// begins no valid sequence and is read as Latin-1, while C3 A9 is a valid pair; both show as an
// accented e. An invalid sequence gives one character per byte, so the surrogate case shows three.
TEST_F(SettingsDialogTest, StoredBytesShowAsUtf8WhereTheyAreAndAsLatin1Otherwise)
{
    struct SCase
    {
        std::string bytes;
        QString shown;
    };
    const SCase cases[] = {
        {"admin", QStringLiteral("admin")},
        {"caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9")},
        {"caf\xE9", QString::fromLatin1("caf\xE9")},
        {"\xE9\xC3\xA9", QString::fromLatin1("\xE9\xE9")},
        {"\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"\xE2\x82", QString::fromLatin1("\xE2\x82")},                 // cut short
        {"\xC0\xAF", QString::fromLatin1("\xC0\xAF")},                 // overlong
        {"\xED\xA0\x80", QString::fromLatin1("\xED\xA0\x80")},         // a surrogate
        {"\xF4\x90\x80\x80", QString::fromLatin1("\xF4\x90\x80\x80")}, // above U+10FFFF
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CSettingsDialog::TextOfBytes(c.bytes), c.shown) << c.bytes;
    }
}

// Follows the bytes from the file through the window and back to the file. Neither the user name
// nor the password is valid UTF-8, so writing the shown text back simply as UTF-8 would turn E9
// into C3 A9 and change the login.
TEST_F(SettingsDialogTest, BytesThatAreNotUtf8SurviveOkUnlessEdited)
{
    const std::string user = "r\xE9seau";
    const std::string password = "p\xE9ss\xFF";
    {
        // A separate object writes the file and is gone before another one loads it, so what the
        // window sees has come from the disk and not from memory.
        CSettings file(folder.Path());
        file.Update({.autoLoad = 0,
                     .address = "192.168.1.1",
                     .model = "SAR715-PV",
                     .password = password,
                     .username = user});
        ASSERT_TRUE(file.Save());
    }
    const std::string ini = folder.File("Corvalink.ini");
    const std::string before = CTempDir::ReadFile(ini);
    CSettings loaded(folder.Path());
    ASSERT_TRUE(loaded.Load());

    // Open() uses the fixture's settings, so the window is built here on the loaded ones.
    auto dialog = std::make_unique<CSettingsDialog>(models, loaded);
    dialog->show();
    EXPECT_EQ(Edit(*dialog, IDC_USERNAME_EDIT)->text(), QString::fromLatin1("r\xE9seau"));
    EXPECT_EQ(Edit(*dialog, IDC_PASSWORD_EDIT)->text(), QString::fromLatin1("p\xE9ss\xFF"));
    Click(*dialog, IDC_OK);
    EXPECT_EQ(dialog->result(), ResultOk);
    EXPECT_EQ(loaded.GetUsername(), user);
    EXPECT_EQ(loaded.GetPassword(), password);
    // The bytes taken back from the fields equal the stored ones, so OK finds nothing to save.
    EXPECT_FALSE(loaded.IsDirty());
    ASSERT_TRUE(loaded.Save());
    EXPECT_EQ(CTempDir::ReadFile(ini), before) << "the file keeps its bytes";

    // One character added: the others keep their bytes, so the router gets the same name.
    dialog = std::make_unique<CSettingsDialog>(models, loaded);
    dialog->show();
    // setText() replaces the whole text. The window has to compare it with the opened text to see
    // that a single character is new.
    Edit(*dialog, IDC_USERNAME_EDIT)->setText(QString::fromLatin1("r\xE9seau2"));
    Click(*dialog, IDC_OK);
    EXPECT_EQ(loaded.GetUsername(), "r\xE9seau2");
    EXPECT_EQ(loaded.GetPassword(), password) << "the field not edited stays as it was";
}

// Characters that were there keep their bytes, and new ones follow the string they go into: an
// accented e becomes E9 in the Latin-1 name and C3 A9 in the UTF-8 one. The euro sign has no
// Latin-1 byte, so it goes in as E2 82 AC even beside an E9, and TextOfBytes() can still read
// both.
TEST_F(SettingsDialogTest, AnEditKeepsTheBytesOfTheCharactersNotEdited)
{
    struct SCase
    {
        const char* name;
        std::string opened;
        QString edited;
        std::string stored;
    };
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    // One literal below is split in two because a hex escape takes in all hex digits that follow.
    // Written together, the c of "caf" would become part of the escape before it.
    const SCase cases[] = {
        {"appended to Latin-1", "r\xE9seau", QString::fromLatin1("r\xE9seaux"), "r\xE9seaux"},
        {"inserted in Latin-1", "r\xE9seau", QString::fromLatin1("r\xE9\xE9seau"), "r\xE9\xE9seau"},
        {"one removed", "p\xE9ss\xFF", QString::fromLatin1("p\xE9s\xFF"), "p\xE9s\xFF"},
        {"no Latin-1 for it", "r\xE9seau", QString::fromLatin1("r\xE9seau") + euro,
         "r\xE9seau\xE2\x82\xAC"},
        {"UTF-8 stays UTF-8", "caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9s"), "caf\xC3\xA9s"},
        {"an accent typed into UTF-8", "caf\xC3\xA9",
         QString::fromUtf8("\xC3\xA9"
                           "caf\xC3\xA9"),
         "\xC3\xA9"
         "caf\xC3\xA9"},
        {"all replaced", "r\xE9seau", QStringLiteral("admin"), "admin"},
        {"a repeated letter", "aa\xE9", QString::fromLatin1("aaa\xE9"), "aaa\xE9"},
        {"emptied", "r\xE9seau", QString(), ""},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CSettingsDialog::EditedBytes(c.opened, c.edited), c.stored) << c.name;
    }
}

} // namespace

namespace {

// The fake tells the window nothing about a model but its name, so the gateway behaviour hangs on
// this exact text. It is not among the fixture's names; a test that needs it adds it before
// opening the window.
const char kGatewayModel[] = "Any router (UPnP IGD)";

// Waits at most about 2.5 s (500 times 5 ms) and returns at once when no search is running.
// qWait() keeps the event loop turning, so that a finished search can be delivered to the window;
// a plain sleep would hold it back. Running out of time is recorded as a failure, but the test
// goes on.
void AwaitSearch(CSettingsDialog& dialog)
{
    for (int i = 0; i < 500 && dialog.Searching(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(dialog.Searching());
}

TEST_F(SettingsDialogTest, TheGatewayModelFollowsTheConsolesAndItsSearchFillsTheAddress)
{
    models.names.push_back(kGatewayModel);
    // The first gateway has a name and a model, and is listed with both. The second has neither
    // and gets the general word "Gateway", so its address is what tells it apart.
    found = {{"http://192.168.1.1:5000/rootDesc.xml", "192.168.1.1", "Living room", "Box 9"},
             {"http://192.168.1.254:80/igd.xml", "192.168.1.254", "", ""}};
    auto dialog = Open();
    // After the sorted consoles, though its name sorts first.
    EXPECT_EQ(Items(List(*dialog)),
              QStringList({"ASUS AAM6000EV", "Efficient Networks 5861", "SAR715", "SAR715-PV",
                           "SAR715-PV-W", "SAR715-PW", kGatewayModel}));
    // A console model: no search, the gateway controls off, the user name and password in use.
    EXPECT_EQ(searches.load(), 0);
    EXPECT_FALSE(dialog->Controls().Control(IDC_GATEWAY_SEARCH)->isEnabled());
    EXPECT_FALSE(dialog->Controls().Control(IDC_GATEWAY_NOTE)->isVisible());
    EXPECT_TRUE(Edit(*dialog, IDC_USERNAME_EDIT)->isEnabled());

    // The gateway model is the last entry. Selecting it from code is enough to start the search,
    // without a click on the search button.
    List(*dialog)->setCurrentIndex(List(*dialog)->count() - 1);
    AwaitSearch(*dialog);
    EXPECT_EQ(searches.load(), 1);
    auto* gatewayList = dialog->Controls().Get<QComboBox>(IDC_GATEWAY_LIST);
    EXPECT_EQ(Items(gatewayList),
              QStringList({"Living room (Box 9) at 192.168.1.1", "Gateway at 192.168.1.254"}));
    EXPECT_FALSE(Edit(*dialog, IDC_USERNAME_EDIT)->isEnabled());
    EXPECT_FALSE(Edit(*dialog, IDC_PASSWORD_EDIT)->isEnabled());
    EXPECT_TRUE(dialog->Controls().Control(IDC_GATEWAY_NOTE)->isVisible());
    // Picking one fills the address with its description URL.
    gatewayList->setCurrentIndex(1);
    // Qt sends activated() for a choice made by the user and not for setCurrentIndex(), so the
    // test sends it itself to stand in for the pick.
    emit gatewayList->activated(1);
    EXPECT_EQ(Edit(*dialog, IDC_ADDRESS_EDIT)->text(),
              QStringLiteral("http://192.168.1.254:80/igd.xml"));
    Click(*dialog, IDC_OK);
    EXPECT_EQ(settings.GetModel(), kGatewayModel);
    EXPECT_EQ(settings.GetValues().address, "http://192.168.1.254:80/igd.xml");
    // The user name and password stay as stored, for a console model chosen later.
    EXPECT_EQ(settings.GetValues().username, "admin");
    EXPECT_TRUE(boxes.Texts().empty());
}

// With the gateway model already stored, opening the window starts the first search by itself,
// hence the count of 1 before the button is clicked. An empty address is accepted for this model
// but not for a console model, so the check at OK depends on the model selected.
TEST_F(SettingsDialogTest, TheGatewayModelTakesAnEmptyAddressAndSaysWhenNoGatewayAnswered)
{
    models.names.push_back(kGatewayModel);
    settings.Update({.autoLoad = 0, .address = "", .model = kGatewayModel});
    auto dialog = Open();
    AwaitSearch(*dialog);
    EXPECT_EQ(searches.load(), 1);
    auto* gatewayList = dialog->Controls().Get<QComboBox>(IDC_GATEWAY_LIST);
    EXPECT_EQ(gatewayList->count(), 0);
    EXPECT_EQ(gatewayList->placeholderText(), QStringLiteral("No gateway answered the search"));
    // Searching again asks again.
    Click(*dialog, IDC_GATEWAY_SEARCH);
    AwaitSearch(*dialog);
    EXPECT_EQ(searches.load(), 2);
    Click(*dialog, IDC_OK);
    EXPECT_TRUE(boxes.Texts().empty()) << "an empty address is found by the search";
    EXPECT_EQ(dialog->result(), ResultOk);
    // Back to a console model: its address is needed again.
    settings.Update({.autoLoad = 0, .address = "", .model = "SAR715"});
    // A second window on the changed settings; the first is closed but still exists. Its OK showed
    // no box, so the single message expected below comes from this one.
    auto console = Open();
    Click(*console, IDC_OK);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>({kIncomplete}));
}

} // namespace
