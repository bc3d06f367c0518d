#pragma once

#include <string>

// Whether the program has a desktop to open its windows on, asked before Qt is: without one,
// Qt would abort with its platform plugin's advice; the program says in one line what it needs.
// A platform named to Qt (QT_QPA_PLATFORM, -platform), as the tests and the demo do with
// "offscreen" or "xcb", is left to Qt to open.
class CDisplayCheck
{
public:
    using FGetEnv = const char* (*)(const char*);

    // True when Qt may try: a platform is named, or DISPLAY or WAYLAND_DISPLAY is set.
    static bool Found(int argc, const char* const* argv, FGetEnv getEnv = &SystemVariable);

    // The line printed on standard error when there is none, with its line end.
    static std::string Message();

    // The exit code then.
    static constexpr int kNoDisplay = 1;

private:
    static const char* SystemVariable(const char* name);
    static bool IsSet(FGetEnv getEnv, const char* name);
    static bool NamesPlatform(int argc, const char* const* argv);
};
