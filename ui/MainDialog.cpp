#include "ui/MainDialog.h"

#include "core/HistoryLog.h"
#include "core/ReadingFormat.h"
#include "core/RouterInfo.h"
#include "core/RouterThread.h"
#include "resources/Artwork.h"
#include "resources/MainDialogTemplate.h"
#include "resources/Menus.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "settings/StartupRegistration.h"
#include "ui/AboutDialog.h"
#include "ui/Clipboard.h"
#include "ui/ClipboardReport.h"
#include "ui/MessageBoxes.h"
#include "ui/SettingsDialog.h"
#include "ui/TrayIcon.h"
#include "ui/WindowMessage.h"
#include "ui/WindowStack.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStringList>
#include <QWindowStateChangeEvent>
#include <new>
#include <optional>

using namespace dialogs;
using namespace menus;
using namespace strings;

namespace {

using reading_format::kPlaceholder;

const QColor kGroupColour(100, 0, 0);   // dark red
const QColor kCaptionColour(0, 0, 100); // dark blue

constexpr int kGroupBoxes[] = {IDC_CONNECTION_GROUP, IDC_ACTIVITY_GROUP, IDC_UTILISATION_GROUP,
                               IDC_SYSTEM_GROUP};
constexpr int kCaptions[] = {
    IDC_STATUS_CAPTION,     IDC_DURATION_CAPTION, IDC_RATE_CAPTION,           IDC_ADDRESS_CAPTION,
    IDC_DOWNSTREAM_HEADING, IDC_UPSTREAM_HEADING, IDC_DATA_CAPTION,           IDC_NETWORK_CAPTION,
    IDC_PROCESSOR_CAPTION,  IDC_AVERAGE_CAPTION,  IDC_CURRENT_CAPTION,        IDC_MINIMUM_CAPTION,
    IDC_MAXIMUM_CAPTION,    IDC_UPTIME_CAPTION,   IDC_STATS_DURATION_CAPTION,
};

// The commands that exist only while a session runs, and the one that starts a session.
constexpr int kSessionCommands[] = {ID_FILE_DISCONNECT, ID_TOOL_RESET_ACTIVITY,
                                    ID_TOOL_RESTART_ROUTER, ID_TOOL_UPDATE_NOW};

bool IsUnknown(const std::string& text)
{
    return text.empty() || text == kPlaceholder;
}

QString ToQString(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// A heap copy of the readings for the UI thread; the allocation is repeated until it succeeds.
CRouterInfo* CopyReadings(const CRouterInfo& info)
{
    for (;;) {
        CRouterInfo* copy = new (std::nothrow) CRouterInfo(info);
        if (copy)
            return copy;
    }
}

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
    : QDialog(parent), models(models), settings(settings), tray(tray),
      argumentText(ProcessArgumentText())
{
    tray.SetEvents(this);
    while (!LoadMenu(IDR_TRAY_MENU, this, trayMenu))
        trayMenu.clear();
    while (idleIcon.isNull())
        idleIcon = CArtwork::Icon(artwork::IDI_IDLE);
    while (activeIcon.isNull())
        activeIcon = CArtwork::Icon(artwork::IDI_ACTIVE);
    connect(trayMenu.first(), &QMenu::triggered, this,
            [this](QAction* action) { OnCommand(action->data().toInt()); });

    pollTimer.setTimerType(Qt::CoarseTimer);
    connect(&pollTimer, &QTimer::timeout, this, &CMainDialog::OnPollTimer);

    BuildWindow();
}

CMainDialog::~CMainDialog()
{
    // Take the icon out of the tray; the taskbar button does not matter any more.
    if (settings.GetShowSystemTrayIcon())
        SetTrayPresence(true, false);
    tray.SetEvents(nullptr);
    std::lock_guard<std::mutex> guard(displayLock);
    display = SDisplayTexts();
}

// The dialog's controls from table 102, with the menu bar above them as on a window whose
// menu lies outside its client area.
void CMainDialog::BuildWindow()
{
    controls = CDialogBuilder::Build(MainDialogTemplate(), *this);
    for (int id : kGroupBoxes)
        CDialogBuilder::SetLegibleTextColour(controls.Control(id), kGroupColour);
    for (int id : kCaptions)
        CDialogBuilder::SetLegibleTextColour(controls.Control(id), kCaptionColour);
    for (const SFieldCopy& field : FieldCopyTable()) {
        auto* label = controls.Get<CClickableLabel>(field.valueLabelId);
        // Router answers are shown as they came, never interpreted as markup.
        label->setTextFormat(Qt::PlainText);
        connect(label, &CClickableLabel::Clicked, this, &CMainDialog::OnValueLabelClicked);
    }

    menuBar = new QMenuBar(this);
    LoadMenu(IDR_MAIN_MENU, this, menuPopups);
    FillMenuBar(*menuBar, menuPopups);
    for (QMenu* popup : menuPopups)
        connect(popup, &QMenu::triggered, this,
                [this](QAction* action) { OnCommand(action->data().toInt()); });

    const QSize client = size();
    const int menuHeight = menuBar->sizeHint().height();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != menuBar)
            child->move(child->x(), child->y() + menuHeight);
    }
    menuBar->setGeometry(0, 0, client.width(), menuHeight);
    setFixedSize(client.width(), client.height() + menuHeight);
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
        ShowOnStart();
        QEventLoop loop;
        modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        modalLoop = nullptr;
    }
    return exitCode;
}

bool CMainDialog::Initialise()
{
    setWindowIcon(activeIcon);
    settings.Load(); // what matters afterwards is NeedsSetup
    autoLoadHidden = IsAutoLoadSwitch();
    if (!LoadAccelerators(
            IDR_ACCELERATORS, this, [this](int command) { OnAccelerator(command); }, accelerators))
        return false;
    tray.SetWindow(this);
    if (!settings.TakeNeedsSetup(false) && !SyncStartupRegistration())
        return false;
    if (settings.GetAlwaysOnTop() && !SetTopmost(true))
        return false;
    if (settings.GetShowSystemTrayIcon() && tray.TaskbarPresent() && !SetTrayPresence(false, true))
        return false;
    ResetDisplay();
    if (settings.TakeNeedsSetup(false))
        return CWindowMessageEvent::Post(this, WM_FIRST_RUN_SETTINGS);
    StartSession();
    return true;
}

bool CMainDialog::IsAutoLoadSwitch() const
{
    return argumentText.trimmed() == QLatin1String(kAutoLoadSwitch);
}

// The window appears when the loop starts: hidden in the tray after a start at log-on with
// the icon there, minimised and inactive after one without, normally otherwise.
void CMainDialog::ShowOnStart()
{
    if (autoLoadHidden) {
        if (TrayInUse())
            return;
        autoLoadHidden = false;
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        showMinimized();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        return;
    }
    show();
}

void CMainDialog::OnFirstRunSettings()
{
    if (!RunSettingsDialog()) {
        Close();
        return;
    }
    settings.ClearChanged(CSettings::ChangedConnection | CSettings::ChangedSpeedUnit);
    if (!ApplySettings()) {
        ShowError(IDS_ERR_APPLY_SETTINGS);
        Close();
        return;
    }
    StartSession();
}

void CMainDialog::StartSession()
{
    // The window ends soon after a close request; a thread started now would outlive it.
    if (closeRequested)
        return;
    sessionThread = CRouterThread::Start();
    if (!sessionThread) {
        ShowError(IDS_ERR_START_MONITORING);
        return;
    }
    std::erase_if(endedThreads, [](const std::shared_ptr<const CRouterThread::CEndSignal>& end) {
        return end->HasEnded();
    });
    endedThreads.push_back(sessionThread->GetEndSignal());
    sessionThread->Bind(&models, this, &settings, this);
    if (threadSetup)
        threadSetup(*sessionThread);
    if (!sessionThread->PostConnect()) {
        ShowError(IDS_ERR_START_MONITORING);
        return;
    }
    SetConnectedMenus(true);
}

void CMainDialog::SetConnectedMenus(bool connected)
{
    QList<QMenu*> menus = menuPopups;
    menus.append(TrayPopup());
    for (const QMenu* menu : menus) {
        EnableCommand(*menu, ID_FILE_CONNECT, !connected);
        for (int command : kSessionCommands)
            EnableCommand(*menu, command, connected);
    }
}

// About and Settings are grayed while one of the two windows is open.
void CMainDialog::SetDialogCommands(bool enabled)
{
    QList<QMenu*> menus = menuPopups;
    menus.append(TrayPopup());
    for (const QMenu* menu : menus) {
        EnableCommand(*menu, ID_HELP_ABOUT, enabled);
        EnableCommand(*menu, ID_TOOL_SETTINGS, enabled);
    }
}

QMenu* CMainDialog::TrayPopup() const
{
    return trayMenu.value(0, nullptr);
}

void CMainDialog::OnCommand(int command)
{
    switch (command) {
    case ID_FILE_CONNECT:
        if (!sessionThread)
            StartSession();
        break;
    case ID_FILE_DISCONNECT:
        Disconnect();
        break;
    case ID_FILE_EXIT:
        Close();
        break;
    case ID_EDIT_COPY_ALL:
        CopyAll();
        break;
    case ID_TOOL_SETTINGS:
        Settings();
        break;
    case ID_HELP_ABOUT:
        About();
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
    default:
        break;
    }
}

// A grayed menu item has no accelerator either.
void CMainDialog::OnAccelerator(int command)
{
    for (const QMenu* popup : menuPopups) {
        if (const QAction* item = FindCommand(*popup, command)) {
            if (item->isEnabled())
                OnCommand(command);
            return;
        }
    }
    OnCommand(command);
}

void CMainDialog::PostToThread(bool (CRouterThread::*post)(), unsigned errorId)
{
    if (sessionThread && !(sessionThread->*post)())
        ShowError(errorId);
}

void CMainDialog::Disconnect()
{
    if (!sessionThread)
        return;
    if (!sessionThread->PostQuit(CRouterThread::ExitDisconnected)) {
        ShowError(IDS_ERR_DISCONNECT);
        return;
    }
    // The menus change when the thread's last event arrives.
    disconnectPending = true;
    sessionThread = nullptr;
}

void CMainDialog::About()
{
    SetDialogCommands(false);
    int result = ResultFailed;
    {
        CAboutDialog about(false, this);
        result = about.exec();
    }
    SetDialogCommands(true);
    if (result == ResultAbort || result == ResultFailed)
        ShowError(IDS_ERR_ABOUT);
}

bool CMainDialog::RunSettingsDialog()
{
    SetDialogCommands(false);
    int result = ResultFailed;
    {
        CSettingsDialog dialog(models, settings, this);
        result = dialog.exec();
    }
    SetDialogCommands(true);
    if (result == ResultOk)
        return true;
    if (result != ResultCancel)
        ShowError(IDS_ERR_SETTINGS_WINDOW);
    return false;
}

void CMainDialog::Settings()
{
    if (!RunSettingsDialog())
        return;
    if (!ApplySettings()) {
        ShowError(IDS_ERR_APPLY_SETTINGS);
        Close();
        return;
    }
    if (settings.IsChanged(CSettings::ChangedSpeedUnit)) {
        settings.ClearChanged(CSettings::ChangedSpeedUnit);
        // The speeds wait for the next readings in the new unit.
        std::lock_guard<std::mutex> guard(displayLock);
        ClearSpeedTexts(display);
        for (const SFieldCopy& field : FieldCopyTable())
            ValueLabel(field.valueLabelId)->setText(ToQString(display.*field.text));
    }
    if (settings.IsChanged(CSettings::ChangedConnection)) {
        settings.ClearChanged(CSettings::ChangedConnection);
        if (sessionThread && !sessionThread->PostReconnect())
            ShowError(IDS_ERR_RECONNECT);
    }
}

// Each step that fails leaves its change bit set.
bool CMainDialog::ApplySettings()
{
    if (settings.IsChanged(CSettings::ChangedAlwaysOnTop)) {
        if (!SetTopmost(settings.GetAlwaysOnTop() != 0))
            return false;
        settings.ClearChanged(CSettings::ChangedAlwaysOnTop);
    }
    // With the bit set, NeedsSetup is left for a later pass.
    if (settings.IsChanged(CSettings::ChangedAutoLoad) || settings.TakeNeedsSetup(true)) {
        if (!SyncStartupRegistration())
            return false;
        settings.ClearChanged(CSettings::ChangedAutoLoad);
    }
    if (settings.IsChanged(CSettings::ChangedTrayIcon)) {
        const bool show = settings.GetShowSystemTrayIcon() != 0;
        // Without a notification area the window keeps its button; with the icon not in the
        // tray there is nothing to take out.
        const bool change = show ? tray.TaskbarPresent() : tray.IsInTray();
        if (change && !SetTrayPresence(false, show))
            return false;
        settings.ClearChanged(CSettings::ChangedTrayIcon);
    }
    return true;
}

bool CMainDialog::SetTopmost(bool on)
{
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing a window flag hides the window.
    if (wasVisible)
        show();
    return true;
}

bool CMainDialog::SyncStartupRegistration()
{
    CStartupRegistration registration(kAutoLoadSwitch, true);
    return registration.Sync(settings.GetAutoLoad() != 0);
}

// ISessionEvents: on the session thread. The posts go to this window's queue; a copy of the
// readings belongs to the window from the moment it is posted.

void CMainDialog::OnSessionCleared()
{
    while (!CWindowMessageEvent::Post(this, WM_SESSION_EVENT, CodeSessionCleared, 0)) {
    }
}

void CMainDialog::OnHistoryEvent(const CRouterInfo& info)
{
    CRouterInfo* copy = CopyReadings(info);
    while (!CWindowMessageEvent::Post(this, WM_SESSION_EVENT, CodeHistoryEvent,
                                      reinterpret_cast<std::intptr_t>(copy))) {
    }
}

void CMainDialog::OnReadings(const CRouterInfo& info)
{
    CRouterInfo* copy = CopyReadings(info);
    while (!CWindowMessageEvent::Post(this, WM_SESSION_EVENT, CodeReadings,
                                      reinterpret_cast<std::intptr_t>(copy))) {
    }
}

void CMainDialog::OnFailure(int exitCode)
{
    while (!CWindowMessageEvent::Post(this, WM_SESSION_EVENT, CodeFailure, exitCode)) {
    }
}

void CMainDialog::OnThreadEnded(int exitCode)
{
    while (!CWindowMessageEvent::Post(this, WM_SESSION_EVENT, CodeThreadEnded, exitCode)) {
    }
}

// IPollTimer: on the session thread. The timer lives on the UI thread, so the request is queued
// there; it is carried out in order with the session events.

bool CMainDialog::Start(unsigned periodMs)
{
    return QMetaObject::invokeMethod(
        this, [this, periodMs] { StartPollTimer(periodMs); }, Qt::QueuedConnection);
}

bool CMainDialog::Stop()
{
    return QMetaObject::invokeMethod(
        this, [this] { StopPollTimer(); }, Qt::QueuedConnection);
}

void CMainDialog::StartPollTimer(unsigned periodMs)
{
    // A running timer keeps its period.
    if (!pollTimer.isActive())
        pollTimer.start(static_cast<int>(periodMs));
}

void CMainDialog::StopPollTimer()
{
    pollTimer.stop();
}

void CMainDialog::OnPollTimer()
{
    if (sessionThread && !sessionThread->PostUpdate())
        ShowError(IDS_ERR_UPDATE_INFO);
}

// ITrayEvents.

void CMainDialog::OnLeftClick()
{
    OnCommand(ID_TRAY_SHOW);
}

void CMainDialog::OnLeftDoubleClick()
{
    OnCommand(ID_TRAY_SHOW);
}

void CMainDialog::OnRightClick()
{
    if (QMenu* popup = TrayPopup())
        tray.PopupMenu(popup);
}

void CMainDialog::OnRightDoubleClick()
{
    OnRightClick();
}

bool CMainDialog::event(QEvent* event)
{
    if (event->type() == CWindowMessageEvent::EventType()) {
        OnWindowMessage(*static_cast<CWindowMessageEvent*>(event));
        return true;
    }
    return QDialog::event(event);
}

void CMainDialog::OnWindowMessage(const CWindowMessageEvent& message)
{
    switch (message.Message()) {
    case WM_SESSION_EVENT:
        OnSessionEvent(static_cast<int>(message.First()), message.Second());
        break;
    case WM_FIRST_RUN_SETTINGS:
        OnFirstRunSettings();
        break;
    case WM_TRAY_NOTIFY:
        autoLoadHidden = false;
        tray.OnNotify(static_cast<unsigned>(message.First()),
                      static_cast<unsigned>(message.Second()));
        break;
    default:
        break;
    }
}

void CMainDialog::OnSessionEvent(int code, std::intptr_t payload)
{
    switch (code) {
    case CodeSessionCleared:
        ResetDisplay();
        break;
    case CodeHistoryEvent:
        WriteHistory(std::unique_ptr<CRouterInfo>(reinterpret_cast<CRouterInfo*>(payload)));
        break;
    case CodeReadings:
        ShowReadings(std::unique_ptr<CRouterInfo>(reinterpret_cast<CRouterInfo*>(payload)));
        break;
    case CodeFailure:
        GiveUpThread(static_cast<int>(payload));
        break;
    case CodeThreadEnded:
        EndOfSession(static_cast<int>(payload));
        break;
    default:
        break;
    }
}

void CMainDialog::WriteHistory(std::unique_ptr<CRouterInfo> info)
{
    // A connection that never produced averages leaves no entry.
    if (!settings.GetMaintainHistory() || !info->IsStatsValid())
        return;
    CHistoryLog log(settings.GetDirectory());
    bool written = log.OpenLog();
    if (written) {
        const bool entry = log.WriteEntry(*info, SpeedUnit());
        const bool closed = log.CloseLog();
        written = entry && closed;
    }
    info.reset();
    if (!written)
        ShowError(IDS_ERR_HISTORY);
}

// The thread asks to be stopped after a failure.
void CMainDialog::GiveUpThread(int exitCode)
{
    if (!sessionThread)
        return;
    disconnectPending = true;
    while (!sessionThread->PostQuit(exitCode)) {
    }
    sessionThread = nullptr;
}

void CMainDialog::EndOfSession(int exitCode)
{
    disconnectPending = false;
    SetConnectedMenus(false);
    if (closeRequested)
        exitCode = CRouterThread::ExitClosed;
    switch (exitCode) {
    case CRouterThread::ExitLoginFailed:
        ShowError(IDS_ERR_LOGIN);
        break;
    case CRouterThread::ExitClosed:
        FinishClose();
        break;
    case CRouterThread::ExitConnectFailed:
        ShowError(IDS_ERR_CONNECT);
        break;
    case CRouterThread::ExitConnectionLost:
        ShowError(IDS_ERR_CONNECTION_RESET);
        break;
    case CRouterThread::ExitDisconnected:
        break; // the user's own doing
    case CRouterThread::ExitInitFailed:
        ShowError(IDS_ERR_INIT_CONNECTION);
        break;
    case CRouterThread::ExitRestartFailed:
        ShowError(IDS_ERR_RESTART_ROUTER);
        break;
    case CRouterThread::ExitUpdateFailed:
        ShowError(IDS_ERR_RETRIEVE_INFO);
        break;
    default:
        break;
    }
}

// The display.

int CMainDialog::SpeedUnit() const
{
    return settings.GetShowKilobitsPerSecond() ? reading_format::kUnitKilobits : 0;
}

void CMainDialog::ResetDisplay()
{
    {
        std::lock_guard<std::mutex> guard(displayLock);
        display = PlaceholderDisplayTexts();
    }
    RefreshDisplay(IDS_ERR_INIT_INFO);
}

void CMainDialog::ShowReadings(std::unique_ptr<CRouterInfo> readings)
{
    // A limit reached restarts the router; the previous figures stay on screen.
    const bool megabytes = settings.GetRouterRestartMegabyte() &&
                           readings->MegabytesExceeded(settings.GetMegabyteLimit());
    const bool hours = !megabytes && settings.GetRouterRestartHour() &&
                       readings->HoursExceeded(settings.GetHourLimit());
    if (megabytes || hours) {
        readings.reset();
        OnCommand(ID_TOOL_RESTART_ROUTER);
        return;
    }
    {
        const int unit = SpeedUnit();
        std::lock_guard<std::mutex> guard(displayLock);
        display = FormatDisplayTexts(*readings, unit);
    }
    readings.reset();
    RefreshDisplay(IDS_ERR_UPDATE_INFO);
}

void CMainDialog::RefreshDisplay(unsigned errorId)
{
    {
        std::lock_guard<std::mutex> guard(displayLock);
        for (const SFieldCopy& field : FieldCopyTable())
            ValueLabel(field.valueLabelId)->setText(ToQString(display.*field.text));
    }
    if (settings.GetShowSystemTrayIcon())
        RefreshTray(errorId);
}

SDisplayTexts CMainDialog::GetDisplayTexts() const
{
    std::lock_guard<std::mutex> guard(displayLock);
    return display;
}

QLabel* CMainDialog::ValueLabel(int id) const
{
    return controls.Get<QLabel>(id);
}

// Clipboard.

void CMainDialog::OnValueLabelClicked(int id)
{
    if (const SFieldCopy* field = FindFieldCopy(id))
        CopyField(field->unitString, field->labelString, field->text);
}

void CMainDialog::CopyField(unsigned unitId, unsigned labelId,
                            const std::string SDisplayTexts::*text)
{
    std::string copy;
    bool built = false;
    {
        std::lock_guard<std::mutex> guard(displayLock);
        built = BuildFieldText(unitId, labelId, display.*text, copy);
    }
    WriteClipboard(built, copy, IDS_ERR_COPY_FIELD);
}

void CMainDialog::CopyAll()
{
    std::string report;
    bool built = false;
    {
        std::lock_guard<std::mutex> guard(displayLock);
        built = BuildReport(display, report);
    }
    WriteClipboard(built, report, IDS_ERR_COPY_ALL);
}

// The lock is not held here: the clipboard is opened and a message shown after the text is built.
void CMainDialog::WriteClipboard(bool built, const std::string& text, unsigned errorId)
{
    std::optional<CClipboard> writer;
    if (clipboard)
        writer.emplace(this, *clipboard);
    else
        writer.emplace(this);
    if (!built || !writer->Open()) {
        ShowError(errorId);
        return;
    }
    const bool written = writer->WriteText(text);
    writer->Close();
    if (!written)
        ShowError(errorId);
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
    // The window ends when the session thread has reported its end.
    event->ignore();
    Close();
}

void CMainDialog::Close()
{
    if (closeRequested)
        return;
    closeRequested = true;
    CloseOwnedWindows(this);
    if (sessionThread) {
        while (!sessionThread->PostQuit(CRouterThread::ExitClosed)) {
        }
        sessionThread = nullptr;
        return;
    }
    // A stop already asked for ends the window when its last event arrives.
    if (disconnectPending)
        return;
    FinishClose();
}

// Asks every open window that `window` owns to close, the foremost first.
void CMainDialog::CloseOwnedWindows(QWidget* window)
{
    QWidget* front = WindowInFrontOwnedBy(window);
    if (!front)
        return;
    CloseOwnedWindows(front);
    while (!QMetaObject::invokeMethod(
        front, [front] { front->close(); }, Qt::QueuedConnection)) {
    }
}

void CMainDialog::FinishClose()
{
    WaitForEndedThreads();
    settings.Save(); // a failure here has nobody left to tell
    EndModal(exitCode);
}

// A thread that reported its end is gone a moment later; the window's partners must outlive it.
void CMainDialog::WaitForEndedThreads()
{
    for (const auto& end : endedThreads)
        end->WaitFor(kThreadEndWaitMs);
    endedThreads.clear();
}

void CMainDialog::EndModal(int result)
{
    ended = true;
    exitCode = result;
    hide();
    if (modalLoop)
        modalLoop->exit(result);
}

void CMainDialog::EndSession()
{
    if (ended)
        return;
    endingSession = true;
    Close();
}

void CMainDialog::ShowError(unsigned stringId)
{
    autoLoadHidden = false;
    if (TrayInUse()) {
        tray.ShowWindowAnimated(false, true);
    } else {
        if (isMinimized())
            showNormal();
        else if (!isVisible() && !ended)
            show();
        BringToForeground(ForemostOwnedWindow(this));
    }
    CMessageBoxes::ShowErrorId(this, stringId);
}

// Tray.

// The icon is in the tray only while the setting is on and the desktop took the icon; a
// desktop without a notification area leaves the window as with the setting off.
bool CMainDialog::TrayInUse() const
{
    return settings.GetShowSystemTrayIcon() && tray.IsInTray();
}

// A failed change leaves the window as it was: with its tray icon or with its taskbar button,
// never with neither.
bool CMainDialog::SetTrayPresence(bool retry, bool show)
{
    if (show) {
        if (!retry && !tray.SetTaskbarButton(false))
            return false;
        QIcon icon;
        QString tip;
        if (BuildTrayTip(icon, tip) && tray.Add(WM_TRAY_NOTIFY, icon, tip))
            return true;
        while (!tray.SetTaskbarButton(true)) {
        }
        return false;
    }
    if (!retry && !tray.SetTaskbarButton(true))
        return false;
    if (retry) {
        while (!tray.Delete()) {
        }
        return true;
    }
    if (tray.Delete())
        return true;
    while (!tray.SetTaskbarButton(false)) {
    }
    return false;
}

bool CMainDialog::BuildTrayTip(QIcon& icon, QString& tip)
{
    std::lock_guard<std::mutex> guard(displayLock);
    std::string name;
    if (!CStringTable::Load(IDS_APP_TITLE, name))
        return false;
    if (IsUnknown(display.dataDownText) || IsUnknown(display.dataUpText)) {
        icon = idleIcon;
        tip = ToQString(name);
        return true;
    }
    std::string received;
    std::string sent;
    if (!CStringTable::Load(IDS_TIP_RECEIVED, received) || !CStringTable::Load(IDS_TIP_SENT, sent))
        return false;
    icon = activeIcon;
    tip = ToQString(name + "\r\n\r\n" + received + ": " + display.dataDownText + "\r\n" + sent +
                    ": " + display.dataUpText);
    return true;
}

void CMainDialog::RefreshTray(unsigned errorId)
{
    if (!tray.IsInTray()) {
        // A notification area that appeared after the start (a panel that started later) takes
        // the icon now; until then the window keeps its taskbar button.
        if (tray.TaskbarPresent())
            SetTrayPresence(false, true);
        return;
    }
    QIcon icon;
    QString tip;
    if (!BuildTrayTip(icon, tip)) {
        ShowError(errorId);
        return;
    }
    if (tray.Modify(icon, tip))
        return;
    // The taskbar was restarted and forgot the icon.
    if (tray.TaskbarPresent() && !tray.ReAdd(WM_TRAY_NOTIFY, icon, tip))
        ShowError(errorId);
}

void CMainDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimised = change->oldState() & Qt::WindowMinimized;
    const bool minimised = windowState() & Qt::WindowMinimized;
    if (!wasMinimised && minimised)
        OnMinimised();
    else if (wasMinimised && !minimised)
        OnRestored();
}

// Minimising with the icon in the tray hides the window into the tray. Done once the minimise
// is complete: a minimise asked for by the program itself shows the window right after it.
void CMainDialog::OnMinimised()
{
    if (TrayInUse())
        QMetaObject::invokeMethod(this, &CMainDialog::HideIntoTray, Qt::QueuedConnection);
}

void CMainDialog::HideIntoTray()
{
    if (!TrayInUse() || !isVisible() || !isMinimized())
        return;
    tray.ShowWindowAnimated(true, false);
    // Shown again from the tray, the window comes back as it was before the minimise.
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

void CMainDialog::OnRestored()
{
    if (!TrayInUse())
        BringToForeground(ForemostOwnedWindow(this));
}
