#include "ui/app/MonitorApp.h"

#include "platform/SignalPipe.h"
#include "resources/Artwork.h"
#include "resources/DialogTemplate.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "ui/app/CommandLine.h"
#include "ui/app/DesktopKind.h"
#include "ui/app/DisplayCheck.h"
#include "ui/app/HiddenDialog.h"
#include "ui/app/MonitorStyle.h"
#include "ui/app/SingleInstance.h"
#include "ui/windows/MessageBoxes.h"

#include <QDialog>
#include <QSocketNotifier>
#include <QThreadPool>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>

CMonitorApp::CMonitorApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Corvalink"));
    setDesktopFileName(QStringLiteral("corvalink"));
    // Hiding into the tray hides the last window; that must not end anything.
    setQuitOnLastWindowClosed(false);
    setWindowIcon(CArtwork::Icon(artwork::IDI_ACTIVE));
    setStyle(new CMonitorStyle); // the desktop's own style beneath it
    LimitPaintingThreads();
    InstallEndSignals();
}

void CMonitorApp::LimitPaintingThreads()
{
    // Qt splits large fills across the global thread pool, one thread per core, and keeps them
    // for half a minute after; our few small windows gain nothing from that, and a program that
    // sits in the tray all day should not hold a thread per core for it, nor the one thread
    // longer than a moment after the splash's logo is drawn. Nothing else of ours uses the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(kPaintingThreadExpiryMs);
}

int CMonitorApp::Main(int argc, char** argv)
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
    const bool drawingChosenHere = DrawOverTheConnection();
    CMonitorApp app(argc, argv);
    ForgetDrawingChoice(drawingChosenHere);
    if (!app.ClaimProgramFolder())
        return 0; // the monitor that runs in this folder took over
    return app.InitInstance();
}

// The window changes a few small rectangles at each poll. Put through shared memory, each
// paint must first wait for the X server to have read the last one (a round trip, and a reply
// for Qt's event thread); sent over the connection they cost the program and the X server
// less. A user's own choice of the variable stands.
bool CMonitorApp::DrawOverTheConnection()
{
    if (qEnvironmentVariableIsSet(kNoSharedMemoryVariable))
        return false;
    qputenv(kNoSharedMemoryVariable, "1");
    return true;
}

// The programs the monitor starts (a browser for a link) draw as they would without it.
void CMonitorApp::ForgetDrawingChoice(bool chosenHere)
{
    if (chosenHere)
        qunsetenv(kNoSharedMemoryVariable);
}

// The notifier goes before the pipe it watches.
CMonitorApp::~CMonitorApp()
{
    delete endNotifier;
}

bool CMonitorApp::ClaimProgramFolder()
{
    // The folder of the settings names the monitor: copies elsewhere keep their own.
    const QString folder = QString::fromStdString(CSettings().GetDirectory());
    instance = new CSingleInstance(CSingleInstance::DefaultRuntimeFolder(), folder, this);
    instance->SetActivationToken(qEnvironmentVariable(CDesktopKind::kActivationTokenVariable));
    instance->SetHandOverCheck(
        [this](const QStringList&, const QString& token) { return TakeHandOver(token); });
    return instance->Claim(arguments()) == CSingleInstance::ERole::Primary;
}

// Between two owner windows the retry question is up, and a main window is still to come.
bool CMonitorApp::TakeHandOver(const QString& activationToken)
{
    if (endingSession)
        return false;
    // Qt's Wayland plugin raises the window with the token it finds there, and uses it once;
    // on X11 it would only be handed on, stale, to what the monitor starts.
    if (!activationToken.isEmpty() && CDesktopKind::IsWayland())
        qputenv(CDesktopKind::kActivationTokenVariable, activationToken.toUtf8());
    return !ownerWindow || ownerWindow->Activate();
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
    // Without the pipe the signals keep their default: the process ends at once.
    if (!endSignals.Install({SIGTERM, SIGHUP}))
        return;
    endNotifier = new QSocketNotifier(endSignals.ReadDescriptor(), QSocketNotifier::Read);
    connect(endNotifier, &QSocketNotifier::activated, this, &CMonitorApp::OnEndSignal);
}

void CMonitorApp::OnEndSignal()
{
    endSignals.Drain();
    endingSession = true;
    CMessageBoxes::SetSessionEnding(true);
    if (ownerWindow)
        ownerWindow->EndSession();
    // A question waiting for an answer is answered No: nobody is there any more.
    if (auto* question = qobject_cast<QDialog*>(activeModalWidget()))
        question->reject();
}
