#include "ui/app/CommandLine.h"
#include "ui/app/MonitorApp.h"

int main(int argc, char** argv)
{
    // Help and version need no display: they are answered before Qt connects to one.
    int exitCode = 0;
    if (CCommandLine::Answer(CCommandLine::Parse(argc, argv), stdout, stderr, exitCode))
        return exitCode;
    CMonitorApp app(argc, argv);
    return app.InitInstance();
}
