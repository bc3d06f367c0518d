#include "ui/app/CommandLine.h"
#include "ui/app/DisplayCheck.h"
#include "ui/app/MonitorApp.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // Help and version need no display: they are answered before Qt connects to one.
    int exitCode = 0;
    std::string unknownOption;
    if (CCommandLine::Answer(CCommandLine::Parse(argc, argv, unknownOption), unknownOption, stdout,
                             stderr, exitCode))
        return exitCode;
    if (!CDisplayCheck::Found(argc, argv)) {
        std::fputs(CDisplayCheck::Message().c_str(), stderr);
        return CDisplayCheck::kNoDisplay;
    }
    CMonitorApp app(argc, argv);
    if (!app.ClaimProgramFolder())
        return 0; // the monitor that runs in this folder took over
    return app.InitInstance();
}
