#include "ui/app/CommandLine.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* kProgramName = "corvalink";

// The options every Qt program accepts (QGuiApplication, QApplication, the xcb platform),
// written with one dash or two; the first group takes a value, given after a blank or '='.
constexpr const char* kQtOptionsWithValue[] = {
    "platform",      "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",       "geometry",           "title",         "name",   "visual",
    "qmljsdebugger",
};
constexpr const char* kQtOptionsAlone[] = {
    "reverse", "widgetcount", "nograb", "dograb", "sync",
};

} // namespace

bool CCommandLine::IsQtOption(const std::string& argument, bool& takesValue)
{
    const std::size_t dashes = argument.rfind("--", 0) == 0 ? 2 : 1;
    std::string name = argument.substr(dashes);
    const std::size_t equals = name.find('=');
    const bool valueInline = equals != std::string::npos;
    if (valueInline)
        name.erase(equals);
    if (std::find(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), name) !=
        std::end(kQtOptionsWithValue)) {
        takesValue = !valueInline;
        return true;
    }
    takesValue = false;
    return !valueInline && std::find(std::begin(kQtOptionsAlone), std::end(kQtOptionsAlone),
                                     name) != std::end(kQtOptionsAlone);
}

CCommandLine::EAction CCommandLine::Parse(int argc, const char* const* argv)
{
    std::string unknownOption;
    return Parse(argc, argv, unknownOption);
}

CCommandLine::EAction CCommandLine::Parse(int argc, const char* const* argv,
                                          std::string& unknownOption)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h")
            return EAction::Help;
        if (argument == "--version")
            return EAction::Version;
        // Anything else that does not start with a dash ("/AutoLoad") is the program's.
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        bool takesValue = false;
        if (!IsQtOption(argument, takesValue)) {
            unknownOption = argument;
            return EAction::Unknown;
        }
        if (takesValue)
            ++i;
    }
    return EAction::Run;
}

bool CCommandLine::Answer(EAction action, const std::string& unknownOption, std::FILE* out,
                          std::FILE* err, int& exitCode)
{
    switch (action) {
    case EAction::Run:
        return false;
    case EAction::Help:
        std::fputs(Usage().c_str(), out);
        exitCode = 0;
        break;
    case EAction::Version:
        std::fputs(Version().c_str(), out);
        exitCode = 0;
        break;
    case EAction::Unknown:
        std::fputs(UnknownOption(unknownOption).c_str(), err);
        std::fputs(Usage().c_str(), err);
        exitCode = kUsageError;
        break;
    }
    // A full disk or a closed pipe must not pass for a printed answer.
    if (std::fflush(out) != 0 && exitCode == 0)
        exitCode = 1;
    return true;
}

std::string CCommandLine::Usage()
{
    return CStringTable::Get(strings::IDS_COMMAND_LINE_USAGE);
}

std::string CCommandLine::UnknownOption(const std::string& option)
{
    std::string text = CStringTable::Get(strings::IDS_UNKNOWN_OPTION);
    const std::size_t mark = text.find("%s");
    if (mark != std::string::npos)
        text.replace(mark, 2, option);
    return text + "\n";
}

std::string CCommandLine::Version()
{
    return std::string(kProgramName) + " " + CORVALINK_VERSION + "\n";
}
