// The desktop program with a splash of a moment instead of 5 s, for the whole-program tests that
// start it many times; everything else is the program's own start.
#include "ui/app/MonitorApp.h"
#include "ui/windows/AboutDialog.h"

namespace {

constexpr int kQuickSplashMs = 100;

} // namespace

int main(int argc, char** argv)
{
    CAboutDialog::SetSplashTime(kQuickSplashMs);
    return CMonitorApp::Main(argc, argv);
}
