#pragma once

#include "core/DriverFactory.h"
#include "core/RouterDriver.h"

#include <memory>
#include <string>
#include <vector>

// The model registry: the thirteen console models, then any UPnP IGD gateway, in the order the
// Settings window lists them, and the driver for each. It owns the driver it created last.
class CRouterModels : public IDriverFactory
{
public:
    CRouterModels();
    virtual ~CRouterModels();
    CRouterModels(const CRouterModels&) = delete;
    CRouterModels& operator=(const CRouterModels&) = delete;

    // Destroys the previous driver first, so at most one lives at a time.
    CRouterDriver* CreateDriver(const std::string& modelName) override;
    void GetModelNames(std::vector<std::string>& names) override;

    // The clock of the drivers' pauses, handed to every driver created from now on; tests shorten
    // the prompt waits with one of their own.
    void SetDriverClock(CClock clock);
    // The driver created last (it outlives its session until the next CreateDriver), or null.
    const CRouterDriver* LastDriver() const { return lastDriver.get(); }

private:
    std::unique_ptr<CRouterDriver> lastDriver;
    CClock driverClock;
};
