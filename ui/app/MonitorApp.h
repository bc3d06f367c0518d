#pragma once

#include "platform/SignalPipe.h"

#include <QApplication>

class CHiddenDialog;
class CSingleInstance;
class QSocketNotifier;

// The application object. Its start-up step prepares the platform and runs the invisible owner
// window, inside which the whole program runs; there is no message loop of its own. SIGTERM and
// SIGHUP (a log-out, a kill) end the running window in order, as the end of a desktop session.
class CMonitorApp : public QApplication
{
    Q_OBJECT

public:
    CMonitorApp(int& argc, char** argv);
    ~CMonitorApp() override;

    // The whole program, from its command line to its exit code.
    static int Main(int argc, char** argv);

    // One monitor per settings folder: false when a monitor already runs there and took this
    // start's arguments (it brings its window up); this process then ends with status 0.
    bool ClaimProgramFolder();

    // Runs the program; returns the process's exit code.
    int InitInstance();

    bool IsEndingSession() const { return endingSession; }

private:
    // How long an idle painting thread stays.
    static constexpr int kPaintingThreadExpiryMs = 1000;

    // Qt's X11 connection reads it when the application is made; set, the windows' pixels go
    // over the connection instead of through shared memory.
    static constexpr const char* kNoSharedMemoryVariable = "QT_XCB_NO_MITSHM";

    static bool DrawOverTheConnection();
    static void ForgetDrawingChoice(bool chosenHere);
    bool SetUserLocale();
    bool AskRetry();
    static void LimitPaintingThreads();
    void InstallEndSignals();
    void OnEndSignal();
    bool TakeHandOver(const QString& activationToken);

    CSignalPipe endSignals;
    QSocketNotifier* endNotifier = nullptr;
    CSingleInstance* instance = nullptr;
    CHiddenDialog* ownerWindow = nullptr;
    bool endingSession = false;
};
