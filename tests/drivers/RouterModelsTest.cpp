#include "core/RouterModels.h"

#include "drivers/ConsoleEnableDriver.h"
#include "drivers/GetCommandDriver.h"
#include "drivers/HomeShellDriver.h"
#include "drivers/MenuConsoleDriver.h"
#include "drivers/PortAtmDriver.h"
#include "drivers/RemoteStatsDriver.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/ScriptedSocket.h"
#include "upnp/IgdDriver.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

struct SModelCase
{
    const char* name;
    std::type_index driverClass;
};

const SModelCase kModels[] = {
    {"ASUS AAM6000BI", typeid(CMenuConsoleDriver)},
    {"ASUS AAM6000EV", typeid(CMenuConsoleDriver)},
    {"ASUS AAM6000VI", typeid(CMenuConsoleDriver)},
    {"Efficient Networks 5861", typeid(CRemoteStatsDriver)},
    {"NetGear DM602", typeid(CGetCommandDriver)},
    {"SAR110", typeid(CGetCommandDriver)},
    {"SAR130", typeid(CGetCommandDriver)},
    {"SAR703", typeid(CHomeShellDriver)},
    {"SAR705", typeid(CConsoleEnableDriver)},
    {"SAR715", typeid(CConsoleEnableDriver)},
    {"SAR715-PW", typeid(CPortAtmDriver)},
    {"SAR715-PV", typeid(CPortAtmDriver)},
    {"SAR715-PV-W", typeid(CPortAtmDriver)},
    // After the thirteen, which keep their names and order.
    {"Any router (UPnP IGD)", typeid(CIgdDriver)},
};

TEST(RouterModels, ListsTheThirteenNamesThenTheUpnpGatewayInTableOrder)
{
    CRouterModels models;
    std::vector<std::string> names = {"left over"};
    models.GetModelNames(names);
    std::vector<std::string> expected;
    for (const SModelCase& model : kModels)
        expected.push_back(model.name);
    EXPECT_EQ(expected, names);
}

TEST(RouterModels, EachNameCreatesTheDriverOfItsDialect)
{
    CRouterModels models;
    for (const SModelCase& model : kModels) {
        CRouterDriver* driver = models.CreateDriver(model.name);
        ASSERT_NE(nullptr, driver) << model.name;
        EXPECT_EQ(model.driverClass, std::type_index(typeid(*driver))) << model.name;
    }
}

TEST(RouterModels, NamesMatchWholeAndByteForByte)
{
    CRouterModels models;
    for (const char* name : {"SAR715-P", "sar703", "SAR703 ", " SAR703", "SAR7", "", "ASUS",
                             "Efficient Networks 5861\r"}) {
        EXPECT_THROW(models.CreateDriver(name), CResourceException) << '"' << name << '"';
    }
    // "SAR715" is a prefix of three other names but selects its own class.
    EXPECT_EQ(std::type_index(typeid(CConsoleEnableDriver)),
              std::type_index(typeid(*models.CreateDriver("SAR715"))));
    EXPECT_EQ(std::type_index(typeid(CPortAtmDriver)),
              std::type_index(typeid(*models.CreateDriver("SAR715-PV"))));
}

// Each driver holds a copy of the clock and its pause function; counting the copies counts the live
// drivers.
TEST(RouterModels, KeepsOnlyTheDriverCreatedLast)
{
    auto token = std::make_shared<int>(0);
    {
        CRouterModels models;
        models.SetDriverClock([token](std::chrono::milliseconds length) { return length; });
        const long registryOnly = token.use_count();
        models.CreateDriver("SAR703");
        EXPECT_EQ(registryOnly + 1, token.use_count());
        models.CreateDriver("SAR715-PV");
        EXPECT_EQ(registryOnly + 1, token.use_count());
        // A failed creation still destroys the previous driver first.
        EXPECT_THROW(models.CreateDriver("no such model"), CResourceException);
        EXPECT_EQ(registryOnly, token.use_count());
        models.CreateDriver("SAR110");
        EXPECT_EQ(registryOnly + 1, token.use_count());
    }
    EXPECT_EQ(1, token.use_count());
}

TEST(RouterModels, MissingNameTextRaisesAndLeavesTheListEmpty)
{
    CRouterModels models;
    CStringTable::CScopedMissing missing(strings::IDS_MODEL_SAR130);
    std::vector<std::string> names = {"left over"};
    EXPECT_THROW(models.GetModelNames(names), CResourceException);
    EXPECT_TRUE(names.empty());
    // Names before the missing one in the table are still found; after it, not.
    EXPECT_NE(nullptr, models.CreateDriver("SAR110"));
    EXPECT_THROW(models.CreateDriver("SAR703"), CResourceException);
}

// Without a pause of its own a driver's wait lasts the real 300 x 50 ms; with one, every wait of
// a created driver is measured with it: here a tenth, on a silent router.
TEST(RouterModels, HandsThePauseToEveryDriverItCreates)
{
    CRouterModels models;
    int asked = 0;
    models.SetDriverClock([&](std::chrono::milliseconds length) {
        ++asked;
        return length / 10;
    });
    for (const SModelCase& model : kModels) {
        asked = 0;
        CScriptedSocket silent;
        CRouterDriver* driver = models.CreateDriver(model.name);
        // The gateway driver has no login; its shortened waits are held in tests/upnp.
        if (driver->ConnectsPerExchange())
            continue;
        driver->Attach(&silent);
        EXPECT_FALSE(driver->Login("admin", "secret")) << model.name;
        EXPECT_EQ(1, asked) << model.name;
        EXPECT_EQ(1500, silent.Elapsed().count()) << model.name;
        EXPECT_TRUE(silent.lines.empty()) << model.name;
    }
}

} // namespace
