/*
 * Holds the table of routers that can be simulated and the login forms each dialect takes.
 * FormsOf() is the single source for those forms: the default, the parser and the printed list all
 * read it, so they cannot disagree.
 */
#include "tools/routersim/ModelCatalog.h"

#include <utility>

namespace {

using SFormName = std::pair<const char*, ELoginForm>;

// The order matters: the first entry is the dialect's default, so no list may be empty.
// RemoteStats therefore defaults to LoginPrompt. Dialects without a list of their own get UserName
// alone.
std::vector<SFormName> FormsOf(EDialect dialect)
{
    switch (dialect) {
    case EDialect::MenuConsole:
        return {{"user-name", ELoginForm::UserName},
                {"password-only", ELoginForm::PasswordOnly},
                {"no-password", ELoginForm::NoPassword}};
    case EDialect::RemoteStats:
        return {{"login", ELoginForm::LoginPrompt}, {"username", ELoginForm::UserName}};
    case EDialect::HomeShell:
        return {{"password-only", ELoginForm::PasswordOnly}};
    case EDialect::GetCommand:
    case EDialect::ConsoleEnable:
    case EDialect::PortAtm:
        break;
    }
    return {{"user-name", ELoginForm::UserName}};
}

} // namespace

const std::vector<SModel>& CModelCatalog::All()
{
    // Built on the first call and kept until the program ends, so the pointers Find() returns stay
    // valid.
    static const std::vector<SModel> models = {
        {"ASUS AAM6000BI", EDialect::MenuConsole, "AAM6000BI"},
        {"ASUS AAM6000EV", EDialect::MenuConsole, "AAM6000EV"},
        {"ASUS AAM6000VI", EDialect::MenuConsole, "AAM6000VI"},
        {"Efficient Networks 5861", EDialect::RemoteStats, "EN5861"},
        {"NetGear DM602", EDialect::GetCommand, "DM602", true},
        {"SAR110", EDialect::GetCommand, "SAR110"},
        {"SAR130", EDialect::GetCommand, "SAR130"},
        {"SAR703", EDialect::HomeShell, "SAR703"},
        {"SAR705", EDialect::ConsoleEnable, "SAR705"},
        {"SAR715", EDialect::ConsoleEnable, "SAR715"},
        {"SAR715-PW", EDialect::PortAtm, "SAR715-PW"},
        {"SAR715-PV", EDialect::PortAtm, "SAR715-PV"},
        {"SAR715-PV-W", EDialect::PortAtm, "SAR715-PV-W"},
    };
    return models;
}

const SModel* CModelCatalog::Find(const std::string& name)
{
    for (const SModel& model : All())
        if (model.name == name)
            return &model;
    return nullptr;
}

ELoginForm CModelCatalog::DefaultForm(EDialect dialect)
{
    return FormsOf(dialect).front().second;
}

bool CModelCatalog::ParseForm(EDialect dialect, const std::string& name, ELoginForm& form)
{
    for (const auto& [formName, value] : FormsOf(dialect)) {
        if (name == formName) {
            form = value;
            return true;
        }
    }
    // For an unknown name, form keeps the caller's value.
    return false;
}

std::string CModelCatalog::FormNames(EDialect dialect)
{
    std::string names;
    // The separator goes before each name but the first; RemoteStats gives "login, username".
    for (const auto& entry : FormsOf(dialect))
        names += (names.empty() ? "" : ", ") + std::string(entry.first);
    return names;
}
