#pragma once

#include <string>
#include <vector>

class CRouterDriver;

// The model registry as the session thread and the Settings window see it.
class IDriverFactory
{
public:
    // The driver for the model; the factory keeps ownership. Raises CResourceException for a
    // name that is not one of the model names.
    virtual CRouterDriver* CreateDriver(const std::string& modelName) = 0;
    // The model names in the order of the model table. Raises CResourceException when a name
    // cannot be loaded (the list is then empty).
    virtual void GetModelNames(std::vector<std::string>& names) = 0;

protected:
    ~IDriverFactory() = default;
};
