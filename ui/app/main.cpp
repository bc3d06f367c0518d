#include "ui/app/MonitorApp.h"

int main(int argc, char** argv)
{
    CMonitorApp app(argc, argv);
    return app.InitInstance();
}
