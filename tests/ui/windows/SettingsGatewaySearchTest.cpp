// The Settings window's gateway list against Debian's miniupnpd in network namespaces of the
// test's own: the window's own search finds the gateway, and a second daemon a second entry.
#include "core/DriverFactory.h"
#include "core/RouterModels.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"
#include "tests/upnp/GatewayNamespaces.h"
#include "ui/windows/MessageBoxes.h"
#include "ui/windows/SettingsDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace dialogs;

namespace {

constexpr unsigned short kPort = 5000;
constexpr unsigned short kSecondPort = 5001;

class SettingsGatewaySearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string why = CGatewayNamespaces::WhyUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        spaces = std::make_unique<CGatewayNamespaces>();
        ASSERT_TRUE(spaces->Ready());
        ASSERT_GT(spaces->StartDaemon(kPort, "Living Room"), 0);
        ASSERT_TRUE(spaces->WaitForDaemon(kPort));
        // The window and the search thread it starts are in the LAN.
        ASSERT_TRUE(spaces->Enter("lan"));
        settings.Update({.autoLoad = 0,
                         .address = "",
                         .model = CStringTable::Get(strings::IDS_MODEL_UPNP_IGD)});
    }
    void TearDown() override { spaces.reset(); }

    // Searches (again) until the list holds `count` gateways; a daemon just started answers
    // the search a little after its HTTP port is open.
    static QStringList SearchUntil(CSettingsDialog& dialog, int count)
    {
        auto* list = dialog.Controls().Get<QComboBox>(IDC_GATEWAY_LIST);
        for (int attempt = 0; attempt < 10; ++attempt) {
            for (int i = 0; i < 600 && dialog.Searching(); ++i)
                QTest::qWait(5);
            if (list->count() >= count)
                break;
            QTest::mouseClick(dialog.Controls().Control(IDC_GATEWAY_SEARCH), Qt::LeftButton);
        }
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }

    std::unique_ptr<CGatewayNamespaces> spaces;
    CTempDir folder;
    CSettings settings{folder.Path()};
    CRouterModels models;
    CMessageBoxes::CScopedRecorder boxes;
};

TEST_F(SettingsGatewaySearchTest, ListsTheNamespacesGatewayThenTwoForTwoDaemons)
{
    CSettingsDialog dialog(models, settings);
    dialog.show();
    EXPECT_EQ(SearchUntil(dialog, 1),
              QStringList({"Living Room (Corvalink Test) at 192.168.77.1"}));
    auto* list = dialog.Controls().Get<QComboBox>(IDC_GATEWAY_LIST);
    emit list->activated(0);
    EXPECT_EQ(dialog.Controls().Get<QLineEdit>(IDC_ADDRESS_EDIT)->text(),
              QStringLiteral("http://192.168.77.1:5000/rootDesc.xml"));

    ASSERT_GT(spaces->StartDaemon(kSecondPort, "Attic"), 0);
    ASSERT_TRUE(spaces->WaitForDaemon(kSecondPort));
    EXPECT_EQ(SearchUntil(dialog, 2), QStringList({"Living Room (Corvalink Test) at 192.168.77.1",
                                                   "Attic (Corvalink Test) at 192.168.77.1"}));
}

} // namespace
