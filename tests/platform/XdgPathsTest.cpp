/*
 * Checks how the home, configuration and state folders are derived from three environment
 * variables and what they fall back to. Each table row sets or unsets all three variables and then
 * compares the three results. A guard object puts the process environment back at the end of the
 * test, and the account's entry in the user database supplies the expected home where $HOME is
 * unusable.
 */
#include "platform/XdgPaths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// CEnvironment saves and restores by index with a fixed count of 3, so a variable added here needs
// that count raised in both loops and in the saved array.
constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};

// The three variables as a case sets them (nullopt: unset), put back afterwards.
class CEnvironment
{
public:
    CEnvironment()
    {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kVariables[i]);
            // The value is copied into a string, because the pointer from getenv may no longer be
            // valid once setenv changes the variable.
            if (value != nullptr)
                saved[i] = value;
        }
    }
    ~CEnvironment()
    {
        for (int i = 0; i < 3; ++i)
            Set(kVariables[i], saved[i]);
    }
    // An empty string sets the variable to nothing, while nullopt removes it. The table needs
    // both, as an empty base folder and an unset one are separate cases.
    static void Set(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    std::optional<std::string> saved[3];
};

std::string AccountHome()
{
    // Read from the user database and not from $HOME. The result lies in storage that a later call
    // may overwrite, so the folder is returned as a copy.
    const passwd* account = getpwuid(getuid());
    return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
}

TEST(XdgPathsTest, BaseFoldersFromTheVariablesOrTheirFallbacks)
{
    const std::string account = AccountHome();
    ASSERT_FALSE(account.empty());
    // The expected values are built as account + "/.config". For the root folder that would give
    // "//.config", while the row for the root as home expects "/.config".
    ASSERT_NE(account, "/");
    const struct
    {
        const char* name;
        std::optional<std::string> home, configHome, stateHome;
        std::string expectedHome, expectedConfig, expectedState;
    } cases[] = {
        {"home only", "/home/u", {}, {}, "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {"both base folders set", "/home/u", "/cfg", "/state", "/home/u", "/cfg", "/state"},
        {"trailing slashes dropped", "/home/u//", "/cfg/", "/state///", "/home/u", "/cfg",
         "/state"},
        {"empty base folders ignored", "/home/u", "", "", "/home/u", "/home/u/.config",
         "/home/u/.local/state"},
        {"relative base folders ignored", "/home/u", "cfg", "./state", "/home/u", "/home/u/.config",
         "/home/u/.local/state"},
        {"the root as home", "/", {}, {}, "/", "/.config", "/.local/state"},
        {"no $HOME: the account's",
         {},
         {},
         {},
         account,
         account + "/.config",
         account + "/.local/state"},
        {"a relative $HOME: the account's",
         "home/u",
         {},
         "/state",
         account,
         account + "/.config",
         "/state"},
    };
    // Constructed before the first Set, so it holds the original values. Its destructor restores
    // them on every way out of the test.
    CEnvironment restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEnvironment::Set("HOME", c.home);
        CEnvironment::Set("XDG_CONFIG_HOME", c.configHome);
        CEnvironment::Set("XDG_STATE_HOME", c.stateHome);
        EXPECT_EQ(xdg::HomeDirectory(), c.expectedHome);
        EXPECT_EQ(xdg::ConfigHome(), c.expectedConfig);
        EXPECT_EQ(xdg::StateHome(), c.expectedState);
    }
}

} // namespace
