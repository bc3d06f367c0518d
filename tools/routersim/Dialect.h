#pragma once

#include "tools/routersim/LineReader.h"
#include "tools/routersim/ModelCatalog.h"

#include <string>

// What a console prints in answer to one input.
struct SAnswer
{
    enum EAction
    {
        Stay,
        Close,   // the console ends the connection after printing
        Restart, // the router reboots after printing
    };
    std::string text;    // with "\n" line ends; the prompt is not part of it
    std::string prompt;  // printed after the text unless a fault keeps it back
    std::string command; // the command line or menu key answered; empty for credentials
    std::string log;     // how the input is written to the log
    EAction action = Stay;
};

// Who may log in and how the console asks.
struct SConsoleSetup
{
    SModel model;
    ELoginForm form = ELoginForm::UserName;
    std::string user;
    std::string password;
};

// One router console dialogue, from the banner to the last command of a connection.
class IDialect
{
public:
    virtual ~IDialect() = default;
    // The banner and the first prompt, printed once the telnet options are settled.
    virtual SAnswer Greeting() = 0;
    virtual EInputMode Mode() const = 0;
    virtual SAnswer Handle(const std::string& input) = 0;
};
