#include "ui/MonitorApp.h"

#include "resources/Artwork.h"
#include "resources/DialogTemplate.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "ui/HiddenDialog.h"
#include "ui/MessageBoxes.h"

#include <QDialog>
#include <QSocketNotifier>
#include <QThreadPool>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-pipe that turns an end signal into an event of the UI thread.
int endPipe[2] = {-1, -1};

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

} // namespace

CMonitorApp::CMonitorApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Corvalink"));
    setDesktopFileName(QStringLiteral("corvalink"));
    // Hiding into the tray hides the last window; that must not end anything.
    setQuitOnLastWindowClosed(false);
    setWindowIcon(CArtwork::Icon(artwork::IDI_ACTIVE));
    LimitPaintingThreads();
    InstallEndSignals();
}

void CMonitorApp::LimitPaintingThreads()
{
    // Qt splits large fills across the global thread pool, one thread per core, and keeps them
    // for half a minute after; our few small windows gain nothing from that, and a program that
    // sits in the tray all day should not hold a thread per core for it. Nothing else of ours
    // uses the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

CMonitorApp::~CMonitorApp()
{
    for (int signalNumber : kEndSignals)
        std::signal(signalNumber, SIG_DFL);
    delete endNotifier;
    for (int& descriptor : endPipe) {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }
}

int CMonitorApp::InitInstance()
{
    // POSIX sockets need no start-up and Qt draws its own controls, so the platform's
    // preparation is the locale: number and date texts follow the user's settings.
    while (!SetUserLocale()) {
        if (!AskRetry())
            return 0;
    }
    for (;;) {
        CHiddenDialog owner;
        ownerWindow = &owner;
        if (endingSession)
            owner.EndSession();
        const int result = owner.exec();
        ownerWindow = nullptr;
        const bool failed = result == dialogs::ResultAbort || result == dialogs::ResultFailed;
        if (!failed || !AskRetry())
            break;
    }
    return 0;
}

bool CMonitorApp::SetUserLocale()
{
    if (std::setlocale(LC_ALL, "") != nullptr)
        return true;
    // LANG naming a locale that is not installed is common on Linux, and retrying cannot mend
    // it: run with the C conventions rather than not at all.
    return std::setlocale(LC_ALL, "C") != nullptr;
}

bool CMonitorApp::AskRetry()
{
    return !endingSession && CMessageBoxes::AskLoadingRetry();
}

void CMonitorApp::InstallEndSignals()
{
    if (::pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the signals keep their default: the process ends at once
    endNotifier = new QSocketNotifier(endPipe[0], QSocketNotifier::Read);
    connect(endNotifier, &QSocketNotifier::activated, this, &CMonitorApp::OnEndSignal);
    struct sigaction action = {};
    action.sa_handler = &CMonitorApp::HandleEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kEndSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

// Runs in the signal's context: only the pipe write, which is async-signal-safe.
void CMonitorApp::HandleEndSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(endPipe[1], &byte, 1);
    errno = savedErrno;
}

void CMonitorApp::OnEndSignal()
{
    char bytes[16];
    while (::read(endPipe[0], bytes, sizeof bytes) > 0) {
    }
    endingSession = true;
    CMessageBoxes::SetSessionEnding(true);
    if (ownerWindow)
        ownerWindow->EndSession();
    // A question waiting for an answer is answered No: nobody is there any more.
    if (auto* question = qobject_cast<QDialog*>(activeModalWidget()))
        question->reject();
}
