/*
 * Pairs each router model name with the driver class that serves it. Listing and creation read the
 * same table, so a listed name selects its own row. The registry owns the driver it hands out, and
 * the returned pointer is valid only until the next CreateDriver. A clock has to be set before the
 * driver that should use it is created.
 */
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
#include "upnp/IgdDriver.h"

#include <new>

namespace {

using namespace strings;

// Holds a function instead of a driver, so the table can be a compile-time constant and nothing is
// constructed until a model is chosen.
struct SModel
{
    unsigned nameId;
    CRouterDriver* (*create)();
};

template <class TDriver> CRouterDriver* Create()
{
    // The caller takes ownership of the raw pointer; CreateDriver puts it straight into
    // lastDriver.
    return new TDriver();
}

// The order of the Settings window's list.
constexpr SModel kModels[] = {
    {IDS_MODEL_AAM6000BI, Create<CMenuConsoleDriver>},
    {IDS_MODEL_AAM6000EV, Create<CMenuConsoleDriver>},
    {IDS_MODEL_AAM6000VI, Create<CMenuConsoleDriver>},
    {IDS_MODEL_EN5861, Create<CRemoteStatsDriver>},
    {IDS_MODEL_DM602, Create<CGetCommandDriver>},
    {IDS_MODEL_SAR110, Create<CGetCommandDriver>},
    {IDS_MODEL_SAR130, Create<CGetCommandDriver>},
    {IDS_MODEL_SAR703, Create<CHomeShellDriver>},
    {IDS_MODEL_SAR705, Create<CConsoleEnableDriver>},
    {IDS_MODEL_SAR715, Create<CConsoleEnableDriver>},
    {IDS_MODEL_SAR715_PW, Create<CPortAtmDriver>},
    {IDS_MODEL_SAR715_PV, Create<CPortAtmDriver>},
    {IDS_MODEL_SAR715_PV_W, Create<CPortAtmDriver>},
    // Beyond the thirteen consoles: every gateway that speaks UPnP IGD.
    {IDS_MODEL_UPNP_IGD, Create<CIgdDriver>},
};

} // namespace

CRouterModels::CRouterModels() = default;

CRouterModels::~CRouterModels() = default;

CRouterDriver* CRouterModels::CreateDriver(const std::string& modelName)
{
    // Happens before the name is looked up, so even a call that throws ends the previous driver
    // and leaves LastDriver null.
    lastDriver.reset();
    for (const SModel& model : kModels) {
        // The whole name, byte for byte: "SAR715" does not select "SAR715-PV".
        if (CStringTable::Get(model.nameId) != modelName)
            continue;
        try {
            lastDriver.reset(model.create());
        } catch (const std::bad_alloc&) {
            throw CResourceException("out of memory for the router driver");
        }
        // Set before the pointer is handed out, so that no wait of the session runs on the default
        // clock.
        lastDriver->SetClock(driverClock);
        return lastDriver.get();
    }
    throw CResourceException("unknown router model");
}

void CRouterModels::GetModelNames(std::vector<std::string>& names)
{
    names.clear();
    for (const SModel& model : kModels) {
        std::string name;
        if (!CStringTable::Load(model.nameId, name)) {
            // A caller that catches the exception finds an empty list, not half of one.
            names.clear();
            throw CResourceException("a router model name is missing");
        }
        names.push_back(name);
    }
}

void CRouterModels::SetDriverClock(CClock clock)
{
    driverClock = std::move(clock);
}
