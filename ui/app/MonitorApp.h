#pragma once

#include "platform/SignalPipe.h"

#include <QApplication>

class CHiddenDialog;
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

    // Runs the program; returns the process's exit code.
    int InitInstance();

    bool IsEndingSession() const { return endingSession; }

private:
    bool SetUserLocale();
    bool AskRetry();
    static void LimitPaintingThreads();
    void InstallEndSignals();
    void OnEndSignal();

    CSignalPipe endSignals;
    QSocketNotifier* endNotifier = nullptr;
    CHiddenDialog* ownerWindow = nullptr;
    bool endingSession = false;
};
