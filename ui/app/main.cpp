/*
 * Hands the command line to CMonitorApp and returns its result as the exit code.
 */
#include "ui/app/MonitorApp.h"

int main(int argc, char** argv)
{
    return CMonitorApp::Main(argc, argv);
}
