/*
 * Holds the parts of a console dialogue that do not depend on its wording. Derived dialects pass
 * in their texts, prompts and command tables and get back an answer to print. The setup is copied,
 * while state and faults are shared references that have to outlive the dialogue; the failure
 * count belongs to the one object.
 */
#include "tools/routersim/DialectBase.h"

#include "tools/routersim/SimText.h"

namespace {

const std::string kTooManyFailures = "\nToo many login failures.\n";
const std::string kPlaceholder = "%s";

} // namespace

CDialectBase::CDialectBase(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults)
    : setup(setup), state(state), faults(faults)
{
}

bool CDialectBase::PasswordAccepted(const std::string& password) const
{
    // Get returns the faults of this moment, so a wrong-password fault added during a connection
    // applies from the next password on.
    return password == setup.password && !faults.Get().wrongPassword;
}

SAnswer CDialectBase::LoginRefused(const std::string& text, const std::string& retry,
                                   const std::string& log)
{
    SAnswer answer = Print(text, retry);
    answer.log = log;
    // The count goes up before the comparison, so the third refusal already closes. Nothing sets
    // it back, not even a login that succeeds in between.
    if (++loginFailures >= kMaxLoginFailures) {
        answer.text += kTooManyFailures;
        answer.prompt.clear();
        answer.action = SAnswer::Close;
    }
    return answer;
}

SAnswer CDialectBase::UserNameAnswer(const std::string& user, const std::string& text,
                                     const std::string& prompt)
{
    SAnswer answer = Print(text, prompt);
    answer.log = "user name \"" + user + "\"";
    return answer;
}

SAnswer CDialectBase::PasswordAnswer(bool accepted, const std::string& text,
                                     const std::string& prompt)
{
    SAnswer answer = Print(text, prompt);
    answer.log = accepted ? "password accepted" : "password refused";
    return answer;
}

SAnswer CDialectBase::Print(const std::string& text, const std::string& prompt,
                            SAnswer::EAction action)
{
    SAnswer answer;
    answer.text = text;
    answer.prompt = prompt;
    answer.action = action;
    return answer;
}

SAnswer CDialectBase::RunCommand(const std::string& line, const std::vector<SCommand>& table,
                                 const std::string& prompt, const std::string& unknown) const
{
    const std::string command = CSimText::NormaliseCommand(line);
    SAnswer answer;
    if (command.empty()) {
        answer = Print("", prompt);
    } else {
        answer.prompt = prompt;
        // The unknown-command answer is prepared first and stays unless a table entry equals the
        // whole command.
        answer.text = unknown;
        const auto at = answer.text.find(kPlaceholder);
        if (at != std::string::npos)
            answer.text.replace(at, kPlaceholder.size(), command);
        for (const SCommand& entry : table) {
            if (entry.name == command) {
                answer = entry.run();
                break;
            }
        }
    }
    // These fields are set after run, because the handler's answer replaced the whole object.
    answer.command = command;
    answer.log = "command \"" + command + "\"";
    return answer;
}

std::string CDialectBase::CommandList(const std::vector<SCommand>& table)
{
    std::string text = "Commands:\n";
    for (const SCommand& entry : table)
        text += "  " + entry.name + "\n";
    return text;
}
