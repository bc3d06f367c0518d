#pragma once

#include "core/DisplayTexts.h"
#include "core/PollTimer.h"
#include "core/RouterThread.h"
#include "core/SessionEvents.h"
#include "resources/DialogBuilder.h"
#include "ui/TrayEvents.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CRouterInfo;
class CSettings;
class CTrayIcon;
class CWindowMessageEvent;
class IDriverFactory;
class ISystemClipboard;
class QEventLoop;
class QLabel;
class QMenu;
class QMenuBar;
class QShortcut;

// The window the user sees (dialog 102): nineteen value labels with the router's readings, the
// menu bar and accelerators, and the session thread that talks to the router. The thread
// reports through ISessionEvents and IPollTimer, which only hand requests to the UI thread;
// the window drives the thread with posted commands and never waits for it.
class CMainDialog : public QDialog, public ISessionEvents, public IPollTimer, public ITrayEvents
{
    Q_OBJECT

public:
    // The command-line switch of a start at log-on.
    static constexpr const char* kAutoLoadSwitch = "/AutoLoad";
    // The longest the final close waits for the ended session thread to be gone.
    static constexpr unsigned kThreadEndWaitMs = 1000;

    // The window does not own the three objects; `tray` must outlive it.
    CMainDialog(IDriverFactory& models, CSettings& settings, CTrayIcon& tray,
                QWidget* parent = nullptr);
    ~CMainDialog() override;

    // Initialises the window and runs it until it ends; returns 2 for an ordinary end and -1
    // when the initialisation failed. The window is shown unless the program was started at
    // log-on with its tray icon in the tray.
    int exec() override;

    // ISessionEvents, called on the session thread: each posts WM_SESSION_EVENT.
    void OnSessionCleared() override;
    void OnHistoryEvent(const CRouterInfo& info) override;
    void OnReadings(const CRouterInfo& info) override;
    void OnFailure(int exitCode) override;
    void OnThreadEnded(int exitCode) override;

    // IPollTimer, called on the session thread: the request is handed to the UI thread.
    bool Start(unsigned periodMs) override;
    bool Stop() override;

    // ITrayEvents.
    void OnLeftClick() override;
    void OnLeftDoubleClick() override;
    void OnRightClick() override;
    void OnRightDoubleClick() override;

    // The user's desktop session ends (SIGTERM, SIGHUP): close, let the session thread record
    // its end, save the settings, and end the window.
    void EndSession();
    bool IsEndingSession() const { return endingSession; }

    // Test seams. The text after the program's name on its command line (default: the
    // process's arguments); the clipboard (default: the desktop's); a call made on every new
    // session thread before its first command (e.g. to shorten the restart wait).
    void SetArgumentText(const QString& text) { argumentText = text; }
    void SetClipboard(ISystemClipboard* system) { clipboard = system; }
    using ThreadSetup = std::function<void(CRouterThread&)>;
    void SetThreadSetup(ThreadSetup setup) { threadSetup = std::move(setup); }

    // What tests look at.
    SDisplayTexts GetDisplayTexts() const;
    QLabel* ValueLabel(int id) const;
    QMenuBar* MenuBar() const { return menuBar; }
    QMenu* TrayPopup() const;
    const QList<QMenu*>& MenuPopups() const { return menuPopups; }
    bool IsPollTimerRunning() const { return pollTimer.isActive(); }
    int PollInterval() const { return pollTimer.interval(); }
    bool HasSessionThread() const { return sessionThread != nullptr; }
    bool IsDisconnectPending() const { return disconnectPending; }
    bool IsCloseRequested() const { return closeRequested; }
    bool IsAutoLoadHidden() const { return autoLoadHidden; }
    bool HasEnded() const { return ended; }
    const QIcon& ActiveIcon() const { return activeIcon; }
    const QIcon& IdleIcon() const { return idleIcon; }

    // The command of a menu item, an accelerator or the tray menu.
    void OnCommand(int command);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape
    void accept() override; // Enter: the window has no default action

private:
    // Start-up.
    bool Initialise();
    void BuildWindow();
    bool IsAutoLoadSwitch() const;
    void OnFirstRunSettings();
    void StartSession();
    void SetConnectedMenus(bool connected);
    void SetDialogCommands(bool enabled);

    // Commands.
    void OnAccelerator(int command);
    void Disconnect();
    void About();
    void Settings();
    bool RunSettingsDialog();
    bool ApplySettings();
    bool SetTopmost(bool on);
    bool SyncStartupRegistration();
    void PostToThread(bool (CRouterThread::*post)(), unsigned errorId);

    // Session events.
    void OnWindowMessage(const CWindowMessageEvent& message);
    void OnSessionEvent(int code, std::intptr_t payload);
    void WriteHistory(std::unique_ptr<CRouterInfo> info);
    void GiveUpThread(int exitCode);
    void EndOfSession(int exitCode);
    void OnPollTimer();
    void StartPollTimer(unsigned periodMs);
    void StopPollTimer();

    // The display.
    void ResetDisplay();
    void ShowReadings(std::unique_ptr<CRouterInfo> readings);
    void RefreshDisplay(unsigned errorId);
    int SpeedUnit() const;

    // Clipboard.
    void CopyField(unsigned unitId, unsigned labelId, const std::string SDisplayTexts::*text);
    void CopyAll();
    void WriteClipboard(bool built, const std::string& text, unsigned errorId);
    void OnValueLabelClicked(int id);

    // The end.
    void Close();
    void CloseOwnedWindows(QWidget* window);
    void FinishClose();
    void EndModal(int result);
    void WaitForEndedThreads();

    void ShowError(unsigned stringId);

    // Tray.
    bool TrayInUse() const;
    bool SetTrayPresence(bool retry, bool show);
    bool BuildTrayTip(QIcon& icon, QString& tip);
    void RefreshTray(unsigned errorId);
    void OnMinimised();
    void HideIntoTray();
    void OnRestored();
    void ShowOnStart();

    IDriverFactory& models;
    CSettings& settings;
    CTrayIcon& tray;
    CRouterThread* sessionThread = nullptr;
    // Threads that were told to quit; the final close waits until they are gone.
    std::vector<std::shared_ptr<const CRouterThread::CEndSignal>> endedThreads;

    SDisplayTexts display;
    mutable std::mutex displayLock; // taken by the UI thread only; guards `display`

    CDialogControls controls;
    QMenuBar* menuBar = nullptr;
    QList<QMenu*> menuPopups; // menu 147
    QList<QMenu*> trayMenu;   // menu 142; its first popup is the tray menu
    QList<QShortcut*> accelerators;
    QIcon activeIcon;
    QIcon idleIcon;
    QTimer pollTimer;

    bool closeRequested = false;
    bool endingSession = false;
    bool disconnectPending = false;
    int exitCode = 2;
    bool autoLoadHidden = false;
    bool initialised = false;
    bool ended = false;
    QEventLoop* modalLoop = nullptr;

    QString argumentText;
    ISystemClipboard* clipboard = nullptr;
    ThreadSetup threadSetup;
};
