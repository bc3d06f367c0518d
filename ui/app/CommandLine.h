#pragma once

#include <cstdio>
#include <string>

// The program's command line, read before anything touches a display, the settings or the
// history: "--help" and "--version" answer on standard output and end the process; an unknown
// option is named on standard error, followed by the usage. Everything else ("/AutoLoad", Qt's own
// options) is left to the program.
class CCommandLine
{
public:
    enum class EAction
    {
        Run,
        Help,
        Version,
        Unknown,
    };

    // The process's exit code for a command line that names no action of the program.
    static constexpr int kUsageError = 2;

    // `unknownOption` is the first argument the program does not know, for EAction::Unknown.
    static EAction Parse(int argc, const char* const* argv, std::string& unknownOption);
    static EAction Parse(int argc, const char* const* argv);

    // Prints what the action asks for; true when the process ends with `exitCode` instead of
    // running the program.
    static bool Answer(EAction action, const std::string& unknownOption, std::FILE* out,
                       std::FILE* err, int& exitCode);

    static std::string Usage();
    static std::string Version();
    // The line that names an option the program does not know, with its line end.
    static std::string UnknownOption(const std::string& option);

private:
    static bool IsQtOption(const std::string& argument, bool& takesValue);
};
