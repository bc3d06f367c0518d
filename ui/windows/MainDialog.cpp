#include "ui/windows/MainDialog.h"

#include "core/RestartLimit.h"
#include "core/RouterInfo.h"
#include "core/RouterThread.h"
#include "resources/MainDialogTemplate.h"
#include "resources/Menus.h"
#include "resources/StringIds.h"
#include "settings/Settings.h"
#include "ui/app/SessionEvent.h"
#include "ui/app/WindowMessage.h"
#include "ui/tray/TrayIcon.h"
#include "ui/windows/MessageBoxes.h"
#include "ui/windows/WindowStack.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHideEvent>
#include <QShowEvent>
#include <QStringList>
#include <QWindowStateChangeEvent>

using namespace dialogs;
using namespace menus;
using namespace strings;

namespace {

// The arguments after the program's name, joined by single spaces: a program started with "a" and
// "b" gives "a b".
QString ProcessArgumentText()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments.join(QLatin1Char(' '));
}

} // namespace

CMainDialog::CMainDialog(IDriverFactory& models, CSettings& settings, CTrayIcon& tray,
                         QWidget* parent)
    : QDialog(parent), settings(settings), tray(tray), readingsDisplay(controls),
      session(*this, runner), mainMenus(*this, [this](int command) { OnCommand(command); }),
      trayPresence(tray, settings, *this, readingsDisplay.Shown(), readingsDisplay.Lock(),
                   mainMenus.TrayPopup(), [this](int command) { OnCommand(command); }),
      readingsCopy(*this, readingsDisplay.Shown(), readingsDisplay.Lock()),
      windowSettings(*this, settings, tray, trayPresence),
      appearance(*this, tray, trayPresence, [this] { adjustPosition(parentWidget()); }),
      records(settings, *this),
      watchWiring(settings, tray, trayPresence, readingsDisplay, mainMenus, *this),
      runner({models, settings, session, session}, timerHost, watchWiring, *this),
      ownedDialogs(*this, models, settings,
                   {mainMenus, windowSettings, records, watchWiring, readingsDisplay, runner}),
      argumentText(ProcessArgumentText())
{
    tray.SetEvents(&trayPresence);
    ConnectParts();

    BuildWindow();
}

CMainDialog::~CMainDialog()
{
    // Take the icon out of the tray; the taskbar button does not matter any more.
    if (settings.GetShowSystemTrayIcon())
        trayPresence.Set(true, false);
    // The tray outlives this window, so it must not keep a pointer to `trayPresence`.
    tray.SetEvents(nullptr);
    readingsDisplay.Forget();
}

// The dialog's controls from table 102, then the menu bar above them.
void CMainDialog::BuildWindow()
{
    controls = CDialogBuilder::Build(MainDialogTemplate(), *this);
    readingsDisplay.Prepare([this](int id) { OnValueLabelClicked(id); });

    mainMenus.BuildMenuBar();
}

int CMainDialog::exec()
{
    if (initialised)
        return exitCode;
    initialised = true;
    if (!Initialise()) {
        exitCode = -1;
        Close();
    }
    if (!ended) {
        appearance.ShowOnStart();
        // Hidden in the tray as at log-on: nothing is shown until the window comes up.
        if (!isVisible())
            readingsDisplay.SetHidden(true);
        QEventLoop loop;
        modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        modalLoop = nullptr;
    }
    return exitCode;
}

bool CMainDialog::Initialise()
{
    setWindowIcon(trayPresence.ActiveIcon());
    settings.Load(); // what matters afterwards is NeedsSetup
    watchWiring.ApplyWatchSettings();
    appearance.SetAutoLoadHidden(IsAutoLoadSwitch());
    if (!mainMenus.LoadAccelerators())
        return false;
    tray.SetWindow(this);
    if (!settings.TakeNeedsSetup(false) && !windowSettings.SyncStartupRegistration())
        return false;
    if (settings.GetAlwaysOnTop() && !windowSettings.SetTopmost(true))
        return false;
    if (settings.GetShowSystemTrayIcon() && tray.TaskbarPresent() && !trayPresence.Set(false, true))
        return false;
    ResetDisplay();
    records.StartGraph();
    if (settings.TakeNeedsSetup(false))
        return CWindowMessageEvent::Post(this, WM_FIRST_RUN_SETTINGS);
    StartSession();
    return true;
}

// The whole trimmed text must equal the switch, so the switch next to another argument does not
// count.
bool CMainDialog::IsAutoLoadSwitch() const
{
    return argumentText.trimmed() == QLatin1String(kAutoLoadSwitch);
}

void CMainDialog::OnFirstRunSettings()
{
    if (!ownedDialogs.RunSettingsDialog()) {
        Close();
        return;
    }
    settings.ClearChanged(CSettings::ChangedConnection | CSettings::ChangedSpeedUnit |
                          CSettings::ChangedNotifications);
    watchWiring.ApplyWatchSettings();
    if (!windowSettings.Apply()) {
        ShowError(IDS_ERR_APPLY_SETTINGS);
        Close();
        return;
    }
    records.ApplyGraphSettings();
    StartSession();
}

void CMainDialog::StartSession()
{
    // The window ends soon after a close request; a thread started now would outlive it.
    if (closeRequested)
        return;
    if (!runner.Start()) {
        ShowError(IDS_ERR_START_MONITORING);
        return;
    }
    mainMenus.SetConnected(true);
}

void CMainDialog::OnCommand(int command)
{
    switch (command) {
    case ID_FILE_CONNECT:
        if (!runner.HasThread()) {
            // During a reconnection wait: at once.
            if (watchWiring.ConnectNow())
                ResetDisplay();
            StartSession();
        }
        break;
    case ID_FILE_DISCONNECT:
        Disconnect();
        break;
    case ID_FILE_EXIT:
        Close();
        break;
    case ID_EDIT_COPY_ALL:
        FormatUnshown();
        if (!readingsCopy.CopyAll())
            ShowError(IDS_ERR_COPY_ALL);
        break;
    case ID_TOOL_SETTINGS:
        ownedDialogs.Settings();
        break;
    case ID_HELP_ABOUT:
        ownedDialogs.About();
        break;
    case ID_TOOL_RESET_ACTIVITY:
        PostToThread(&CRouterThread::PostResetActivity, IDS_ERR_RESET_ACTIVITY);
        break;
    case ID_TOOL_RESTART_ROUTER:
        PostToThread(&CRouterThread::PostRestartRouter, IDS_ERR_RESTART_ROUTER);
        break;
    case ID_TOOL_UPDATE_NOW:
        PostToThread(&CRouterThread::PostUpdate, IDS_ERR_UPDATE_INFO);
        break;
    case ID_TRAY_SHOW:
        tray.ShowWindowAnimated(true, true);
        break;
    case ID_TOOL_GRAPH:
        records.ShowGraph();
        break;
    default:
        break;
    }
}

void CMainDialog::PostToThread(bool (CRouterThread::*post)(), unsigned errorId)
{
    if (!runner.Post(post))
        ShowError(errorId);
}

void CMainDialog::Disconnect()
{
    if (!runner.HasThread()) {
        // During a reconnection wait: no more retries.
        if (watchWiring.StopReconnecting()) {
            mainMenus.SetConnected(false);
            ResetDisplay();
        }
        return;
    }
    if (!runner.TryQuit(CRouterThread::ExitDisconnected)) {
        ShowError(IDS_ERR_DISCONNECT);
        return;
    }
    // The menus change when the thread's last event arrives.
    disconnectPending = true;
}

bool CMainDialog::event(QEvent* event)
{
    // The type is compared first, since the cast below is valid only for this event.
    if (event->type() == CWindowMessageEvent::EventType()) {
        OnWindowMessage(*static_cast<CWindowMessageEvent*>(event));
        return true;
    }
    return QDialog::event(event);
}

void CMainDialog::OnWindowMessage(CWindowMessageEvent& message)
{
    switch (message.Message()) {
    case WM_SESSION_EVENT:
        // Only the session link's events carry one; any other is no session's.
        if (auto* sessionEvent = dynamic_cast<CSessionEvent*>(&message))
            OnSessionEvent(*sessionEvent);
        break;
    case WM_FIRST_RUN_SETTINGS:
        OnFirstRunSettings();
        break;
    default:
        break;
    }
}

void CMainDialog::OnSessionEvent(CSessionEvent& event)
{
    switch (event.Code()) {
    case ISessionEvents::CodeSessionCleared:
        restartsRefused = false; // the next session's router is asked again
        watchWiring.OnSessionCleared();
        ResetDisplay();
        break;
    case ISessionEvents::CodeHistoryEvent:
        if (auto readings = event.TakeReadings())
            records.WriteHistory(std::move(readings));
        break;
    case ISessionEvents::CodeReadings:
        if (auto readings = event.TakeReadings())
            ShowReadings(std::move(readings));
        break;
    case ISessionEvents::CodeFailure:
        GiveUpThread(event.ExitCode());
        break;
    case ISessionEvents::CodeThreadEnded:
        EndOfSession(event.ExitCode());
        break;
    case ISessionEvents::CodeRestartRefused:
        // The session goes on; its readings are shown whatever the restart limits say.
        restartsRefused = true;
        ShowError(IDS_UPNP_RESTART_REFUSED);
        break;
    default:
        break;
    }
}

// The thread asks to be stopped after a failure.
void CMainDialog::GiveUpThread(int exitCode)
{
    if (runner.OnFailure(exitCode))
        disconnectPending = true;
}

// The watch (through the runner) has shown or told a failure that is not retried.
void CMainDialog::EndOfSession(int exitCode)
{
    disconnectPending = false;
    mainMenus.SetConnected(false);
    if (runner.OnThreadEnded(exitCode, closeRequested) == CSessionRunner::EEnd::Closed)
        FinishClose();
}

void CMainDialog::OnPollTick(bool posted)
{
    if (!posted)
        ShowError(IDS_ERR_UPDATE_INFO);
}

// The display.

int CMainDialog::SpeedUnit() const
{
    return CRecordsLink::SpeedUnit(settings);
}

void CMainDialog::ResetDisplay()
{
    unshown.reset();
    readingsDisplay.Show(PlaceholderDisplayTexts());
    RefreshTray(IDS_ERR_INIT_INFO);
}

void CMainDialog::ShowReadings(std::unique_ptr<CRouterInfo> readings)
{
    // Every reading is a sample, also the one that reaches a restart limit.
    records.TakeSample(*readings);
    // A limit reached restarts the router; the previous figures stay on screen.
    const CRestartLimit limit(settings.GetRouterRestartMegabyte() != 0, settings.GetMegabyteLimit(),
                              settings.GetRouterRestartHour() != 0, settings.GetHourLimit());
    if (!restartsRefused && limit.IsReached(*readings)) {
        watchWiring.TellRestartLimit(*readings);
        readings.reset();
        OnCommand(ID_TOOL_RESTART_ROUTER);
        return;
    }
    runner.OnReadings(*readings);
    if (readingsDisplay.IsHidden()) {
        readingsDisplay.Show(
            displayFormatter.Format(*readings, SpeedUnit(), CDisplayFormatter::EFields::TrayTip));
        unshown = std::move(readings);
    } else {
        unshown.reset();
        readingsDisplay.Show(displayFormatter.Format(*readings, SpeedUnit()));
        readings.reset();
    }
    RefreshTray(IDS_ERR_UPDATE_INFO);
}

void CMainDialog::FormatUnshown()
{
    if (!unshown)
        return;
    readingsDisplay.Show(displayFormatter.Format(*unshown, SpeedUnit()));
    unshown.reset();
}

void CMainDialog::RefreshTray(unsigned errorId)
{
    watchWiring.ShowStateLine();
    if (settings.GetShowSystemTrayIcon() && !trayPresence.Refresh())
        ShowError(errorId);
}

void CMainDialog::OnValueLabelClicked(int id)
{
    if (!readingsCopy.CopyField(id))
        ShowError(IDS_ERR_COPY_FIELD);
}

// The end.

void CMainDialog::reject()
{
    Close();
}

void CMainDialog::accept() {}

void CMainDialog::closeEvent(QCloseEvent* event)
{
    if (ended) {
        event->accept();
        return;
    }
    event->ignore();
    // The user's close button (not the program's own closing of its windows) may only take
    // the window into the tray, where the desktop offers no minimise that the window hears of.
    if (event->spontaneous() && trayPresence.CloseIntoTray())
        return;
    // The window ends when the session thread has reported its end.
    Close();
}

void CMainDialog::Close()
{
    if (closeRequested)
        return;
    closeRequested = true;
    CloseOwnedWindows(this);
    if (runner.HasThread()) {
        runner.Quit(CRouterThread::ExitClosed);
        return;
    }
    // A stop already asked for ends the window when its last event arrives.
    if (disconnectPending)
        return;
    FinishClose();
}

void CMainDialog::FinishClose()
{
    runner.WaitForEndedThreads(std::chrono::milliseconds(CSessionRunner::kThreadEndWaitMs));
    records.KeepGraphPlacement();
    // The settings typed in this run would be lost without a word.
    if (!settings.Save())
        ShowError(IDS_ERR_APPLY_SETTINGS, settings.LastError());
    EndModal(exitCode);
}

void CMainDialog::EndModal(int result)
{
    ended = true;
    exitCode = result;
    hide();
    // The loop is null when the window ends before exec has entered it; `ended` then makes exec
    // skip the loop.
    if (modalLoop)
        modalLoop->exit(result);
}

void CMainDialog::EndSession()
{
    if (ended)
        return;
    // Only marks the reason for the end; the close itself runs like any other, and a close already
    // requested is not started again.
    endingSession = true;
    Close();
}

bool CMainDialog::Activate()
{
    if (closeRequested || ended)
        return false;
    // As the tray's show command: the flight from the icon when the window comes out of it.
    appearance.BringUp(true, ended);
    appearance.CheckBroughtToFront();
    return true;
}

void CMainDialog::ShowError(unsigned stringId, const std::string& cause)
{
    // The window is brought up first, so that the message does not belong to a hidden one.
    appearance.BringUp(false, ended);
    if (cause.empty())
        CMessageBoxes::ShowErrorId(this, stringId);
    else
        CMessageBoxes::ShowErrorId(this, stringId, cause);
}

void CMainDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    appearance.OnShown();
    FormatUnshown();
    readingsDisplay.SetHidden(false);
}

// Into the tray or minimised (a spontaneous hide): the values wait until the window is shown.
void CMainDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    readingsDisplay.SetHidden(true);
}

// The base class goes first. The event carries the old state, while the window already has the new
// one.
void CMainDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        trayPresence.OnStateChange(static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

// What the records, the watch and the About and Settings windows ask of the window: called at
// once, in the window's own steps.
void CMainDialog::ConnectParts()
{
    connect(&records, &CRecordsLink::Failed, this,
            [this](unsigned stringId, const std::string& cause) { ShowError(stringId, cause); });
    connect(&watchWiring, &CWatchWiring::Failed, this,
            [this](unsigned stringId) { ShowError(stringId); });
    connect(&watchWiring, &CWatchWiring::TrayChanged, this,
            [this](unsigned errorId) { RefreshTray(errorId); });
    connect(&watchWiring, &CWatchWiring::ReconnectDue, this, [this] {
        ResetDisplay();
        StartSession();
    });
    connect(&ownedDialogs, &COwnedDialogs::Failed, this,
            [this](unsigned stringId) { ShowError(stringId); });
    connect(&ownedDialogs, &COwnedDialogs::CloseAsked, this, [this] { Close(); });
}
