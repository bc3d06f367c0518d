#pragma once

#include "tools/routersim/Dialect.h"
#include "tools/routersim/FaultSet.h"
#include "tools/routersim/RouterState.h"

#include <functional>
#include <vector>

// What every dialect shares: the credential checks, the login failure count, and running a
// command line against a table of commands.
class CDialectBase : public IDialect
{
protected:
    struct SCommand
    {
        std::string name;
        std::function<SAnswer()> run;
    };

    CDialectBase(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults);

    bool UserAccepted(const std::string& user) const { return user == setup.user; }
    // The wrong-password fault refuses every password.
    bool PasswordAccepted(const std::string& password) const;
    SRouterReadings Readings() const { return state.Read(); }
    const std::string& Host() const { return setup.model.host; }
    const SConsoleSetup& Setup() const { return setup; }

    // A refused login: the console repeats `retry`, and after three failures says goodbye and
    // closes the connection.
    SAnswer LoginRefused(const std::string& text, const std::string& retry, const std::string& log);
    // An answer to a credential: logs the user name, never the password itself.
    static SAnswer UserNameAnswer(const std::string& user, const std::string& text,
                                  const std::string& prompt);
    static SAnswer PasswordAnswer(bool accepted, const std::string& text,
                                  const std::string& prompt);
    static SAnswer Print(const std::string& text, const std::string& prompt,
                         SAnswer::EAction action = SAnswer::Stay);

    // Runs `line` at a command prompt: an empty line shows the prompt again; a command not in
    // `table` prints `unknown` (with %s standing for the command).
    SAnswer RunCommand(const std::string& line, const std::vector<SCommand>& table,
                       const std::string& prompt, const std::string& unknown) const;
    static std::string CommandList(const std::vector<SCommand>& table);

private:
    static constexpr int kMaxLoginFailures = 3;

    SConsoleSetup setup;
    CRouterState& state;
    CFaultSet& faults;
    int loginFailures = 0;
};
