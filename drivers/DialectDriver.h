#pragma once

#include "core/RouterDriver.h"

#include <string>

// What the six router dialects have in common beyond the channel: every exchange is one command
// line followed by a prompt wait, the restart is a single command line, and most routers show
// their command prompt as soon as the login is done.
class CDialectDriver : public CRouterDriver
{
public:
    // The credential prompts of every login dialogue end in a colon and a space.
    static constexpr char kCredentialPrompt[] = ": ";
    // The end label of every value that runs to the end of its line.
    static constexpr char kLineFeed[] = "\n";
    // What routers print for a PPP link that has no address.
    static constexpr char kNoAddress[] = "0.0.0.0";

    // The restart commands of the dialects.
    static constexpr char kRestartCommand[] = "restart";
    static constexpr char kRebootCommand[] = "reboot";
    static constexpr char kSystemRestartCommand[] = "system restart";

    // The command prompt follows the login directly: nothing to do.
    bool EnterCommandMode() override;
    // Sends the dialect's restart command; no answer is awaited, the router goes down.
    bool RestartRouter() override;

protected:
    explicit CDialectDriver(const char* restartCommandLine);

    // Sends one command line and awaits the prompt; `answer` holds what came back.
    bool SendAndAwait(const std::string& line, const std::string& prompt, std::string& answer);
    // Every test of an answer: an exact, case-sensitive search anywhere in it.
    static bool Contains(const std::string& answer, const char* text);
    // The empty text for a link without an address, any other address unchanged.
    static std::string AddressOrEmpty(const std::string& address);

private:
    const std::string restartCommand;
};
