#include "ui/SettingsDialog.h"

#include "core/DriverFactory.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dialogs;

namespace {

class CFakeModels final : public IDriverFactory
{
public:
    CRouterDriver* CreateDriver(const std::string&) override { return nullptr; }
    void GetModelNames(std::vector<std::string>& list) override
    {
        if (failNames) {
            throw CResourceException("model name missing");
        }
        list = names;
    }

    std::vector<std::string> names{"SAR715",      "SAR715-PW",      "SAR715-PV",
                                   "SAR715-PV-W", "ASUS AAM6000EV", "Efficient Networks 5861"};
    bool failNames = false;
};

const QString kIncomplete = QStringLiteral("Incomplete settings.");
const QString kSecondsRange = QStringLiteral(
    "Update Connection Information Every X Second(s):\n\nPlease choose a value between 1 and "
    "60 second(s).");
const QString kHoursRange = QStringLiteral(
    "Restart Router After X Hour(s):\n\nPlease choose a value between 1 and 600 hour(s).");
const QString kMegabytesRange =
    QStringLiteral("Restart Router After X Megabyte(s):\n\nPlease choose a value between 100 "
                   "and 10000 megabyte(s).");

class SettingsDialogTest : public ::testing::Test
{
protected:
    SettingsDialogTest() : settings(folder.Path())
    {
        // A complete configuration, so that each test breaks exactly one thing.
        settings.Update(0, 0, 72, 1, 1000, 10, "192.168.1.1", "SAR715-PV", "secret", 0, 0, "admin",
                        0, 1);
        settings.ClearChanged(0xFF);
    }

    std::unique_ptr<CSettingsDialog> Open()
    {
        auto dialog = std::make_unique<CSettingsDialog>(models, settings);
        dialog->show();
        return dialog;
    }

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
    static void Click(CSettingsDialog& dialog, int id)
    {
        QTest::mouseClick(dialog.Controls().Control(id), Qt::LeftButton);
    }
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
    CMessageBoxes::CScopedRecorder boxes;
};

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

TEST_F(SettingsDialogTest, SelectionStaysOnTheModelWhileLaterNamesGoInBeforeIt)
{
    settings.Update(0, 0, 72, 1, 1000, 10, "192.168.1.1", "SAR715-PW", "", 0, 0, "", 0, 1);
    auto dialog = Open();
    EXPECT_EQ(List(*dialog)->currentText(), QStringLiteral("SAR715-PW"));
    EXPECT_EQ(List(*dialog)->currentIndex(), 5);
}

TEST_F(SettingsDialogTest, ModelNotInTheListOrOfAnotherCaseSelectsNothing)
{
    for (const char* model : {"", "sar715", "Unknown"}) {
        settings.Update(0, 0, 72, 1, 1000, 10, "192.168.1.1", model, "", 0, 0, "", 0, 1);
        auto dialog = Open();
        EXPECT_EQ(List(*dialog)->currentIndex(), -1) << model;
        // OK then asks for the missing model.
        Click(*dialog, IDC_OK);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, kIncomplete);
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST_F(SettingsDialogTest, ModelNamesThatCannotBeLoadedFailTheWindow)
{
    models.failNames = true;
    CSettingsDialog dialog(models, settings);
    EXPECT_TRUE(dialog.InitFailed());
    EXPECT_EQ(dialog.exec(), ResultFailed);
    EXPECT_TRUE(boxes.shown.empty());
}

struct SBoundCase
{
    const char* seconds;
    const char* hours;
    const char* megabytes;
    QString message; // empty: accepted
};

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
        boxes.shown.clear();
        auto dialog = Open();
        Edit(*dialog, IDC_SECONDS_EDIT)->setText(c.seconds);
        Edit(*dialog, IDC_HOURS_EDIT)->setText(c.hours);
        Edit(*dialog, IDC_MEGABYTES_EDIT)->setText(c.megabytes);
        Click(*dialog, IDC_OK);
        const std::string where = std::string(c.seconds) + "/" + c.hours + "/" + c.megabytes;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty()) << where;
            EXPECT_EQ(dialog->result(), ResultOk) << where;
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u) << where;
            EXPECT_EQ(boxes.shown[0].text, c.message) << where;
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Corvalink"));
            EXPECT_EQ(boxes.shown[0].owner, dialog.get());
            EXPECT_TRUE(dialog->isVisible()) << where;
        }
    }
}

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

    List(*dialog)->setCurrentIndex(0);
    Click(*dialog, IDC_OK);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(dialog->result(), ResultOk);
    EXPECT_EQ(settings.GetAddress(), "router.home");
    EXPECT_EQ(settings.GetModel(), "ASUS AAM6000EV");
    EXPECT_EQ(settings.GetUsername(), "");
    EXPECT_EQ(settings.GetPassword(), "");
}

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
        auto dialog = Open();
        QLineEdit* edit = Edit(*dialog, c.edit);
        Click(*dialog, c.box); // ticked: the field comes back with what it holds
        EXPECT_TRUE(Box(*dialog, c.box)->isChecked());
        ASSERT_TRUE(edit->isEnabled());
        edit->setText(c.before);
        Click(*dialog, c.box); // unticked
        EXPECT_FALSE(edit->isEnabled()) << c.before;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after)) << c.before;
        Click(*dialog, c.box);
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after)) << c.before;
    }
}

TEST_F(SettingsDialogTest, UntickedRestartWithAnEmptyFieldStillPassesOk)
{
    settings.Update(0, 0, 72, 1, 1000, 10, "192.168.1.1", "SAR715-PV", "secret", 1, 0, "admin", 0,
                    1);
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

TEST_F(SettingsDialogTest, DisabledFieldIsStillTested)
{
    auto dialog = Open();
    ASSERT_FALSE(Edit(*dialog, IDC_MEGABYTES_EDIT)->isEnabled());
    Edit(*dialog, IDC_MEGABYTES_EDIT)->setText("5");
    Click(*dialog, IDC_OK);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{kMegabytesRange});
}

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
        int number = -5;
        EXPECT_EQ(CSettingsDialog::ParseEditNumber(c.text, number), c.parsed)
            << c.text.toStdString();
        EXPECT_EQ(number, c.number) << c.text.toStdString();
    }
}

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
    QTimer::singleShot(0, dialog.get(), [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); });
    EXPECT_EQ(dialog->exec(), ResultCancel);
    EXPECT_FALSE(settings.IsChanged(0xFF));
}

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
