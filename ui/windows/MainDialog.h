#pragma once

#include "core/DisplayTexts.h"
#include "core/RouterThread.h"
#include "resources/DialogBuilder.h"
#include "ui/app/QtTimerHost.h"
#include "ui/app/SessionLink.h"
#include "ui/clipboard/ReadingsCopy.h"
#include "ui/tray/TrayPresence.h"
#include "ui/windows/MainMenus.h"
#include "ui/windows/OwnedDialogs.h"
#include "ui/windows/ReadingsDisplay.h"
#include "ui/windows/RecordsLink.h"
#include "ui/windows/WatchWiring.h"
#include "ui/windows/WindowAppearance.h"
#include "ui/windows/WindowSettings.h"
#include "watch/SessionRunner.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <memory>

class CRouterInfo;
class CValuePanel;
class CSettings;
class CTrayIcon;
class CSessionEvent;
class CWindowMessageEvent;
class IDriverFactory;
class ISystemClipboard;
class QEventLoop;
class QLabel;
class QMenu;
class QMenuBar;

// The window the user sees (dialog 102): nineteen value labels with the router's readings, the
// menu bar and accelerators. The session thread that talks to the router is reached through the
// session link, whose events come back as window messages; the window drives the thread with
// posted commands and never waits for it. Its place in the tray or on the taskbar is the tray
// presence's.
class CMainDialog : public QDialog, private CSessionRunner::IHost
{
    Q_OBJECT

public:
    // The command-line switch of a start at log-on.
    static constexpr const char* kAutoLoadSwitch = CWindowSettings::kAutoLoadSwitch;

    // The window does not own the three objects; `tray` must outlive it.
    CMainDialog(IDriverFactory& models, CSettings& settings, CTrayIcon& tray,
                QWidget* parent = nullptr);
    ~CMainDialog() override;

    // Initialises the window and runs it until it ends; returns 2 for an ordinary end and -1
    // when the initialisation failed. The window is shown unless the program was started at
    // log-on with its tray icon in the tray.
    int exec() override;

    // The session thread's partner: what the thread reports goes there (tests play the thread
    // through it).
    CSessionLink& Session() { return session; }

    // The user's desktop session ends (SIGTERM, SIGHUP): close, let the session thread record
    // its end, save the settings, and end the window.
    void EndSession();
    bool IsEndingSession() const { return endingSession; }

    // A later start of the program asks for this window: it comes up in front, out of the tray
    // where it hides there. False when the window is closing and will not come up again.
    bool Activate();

    // Test seams. The text after the program's name on its command line (default: the
    // process's arguments); the clipboard (default: the desktop's); a call made on every new
    // session thread before its first command (e.g. to shorten the restart wait).
    void SetArgumentText(const QString& text) { argumentText = text; }
    void SetClipboard(ISystemClipboard* system) { readingsCopy.SetClipboard(system); }
    void SetThreadSetup(CSessionRunner::ThreadSetup setup)
    {
        runner.SetThreadSetup(std::move(setup));
    }
    // Replaces the notices and reconnection (tests pass one on a private bus with a clock of
    // their own); made for TrayMessages(), before exec().
    void UseSessionWatch(std::unique_ptr<CSessionWatch> watch)
    {
        watchWiring.UseSessionWatch(std::move(watch));
    }
    ITrayMessages& TrayMessages() { return trayPresence; }
    CSessionWatch& SessionWatch() { return watchWiring.SessionWatch(); }

    // What tests look at.
    SDisplayTexts GetDisplayTexts() const { return readingsDisplay.Texts(); }
    QLabel* ValueLabel(int id) const { return readingsDisplay.ValueLabel(id); }
    const CValuePanel* ValuePanel(int id) const { return readingsDisplay.PanelOf(id); }
    QMenuBar* MenuBar() const { return mainMenus.MenuBar(); }
    QMenu* TrayPopup() const { return mainMenus.TrayPopup(); }
    const QList<QMenu*>& MenuPopups() const { return mainMenus.MenuPopups(); }
    CGraphLink& Graph() { return records.Graph(); }
    bool IsPollTimerRunning() const { return runner.IsPolling(); }
    int PollInterval() const { return runner.PollInterval(); }
    bool HasSessionThread() const { return runner.HasThread(); }
    bool IsDisconnectPending() const { return disconnectPending; }
    bool IsCloseRequested() const { return closeRequested; }
    bool IsAutoLoadHidden() const { return appearance.IsAutoLoadHidden(); }
    bool HasEnded() const { return ended; }
    const QIcon& ActiveIcon() const { return trayPresence.ActiveIcon(); }
    const QIcon& IdleIcon() const { return trayPresence.IdleIcon(); }

    // The command of a menu item, an accelerator or the tray menu.
    void OnCommand(int command);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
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

    // Commands.
    void Disconnect();
    void PostToThread(bool (CRouterThread::*post)(), unsigned errorId);

    // Session events.
    void OnWindowMessage(CWindowMessageEvent& message);
    void OnSessionEvent(CSessionEvent& event);
    void GiveUpThread(int exitCode);
    void EndOfSession(int exitCode);
    // CSessionRunner::IHost: a tick whose update could not be handed to the thread is told.
    void OnPollTick(bool posted) override;

    // The display.
    void ResetDisplay();
    void ShowReadings(std::unique_ptr<CRouterInfo> readings);
    // The readings that came while the window was hidden, in every text (the labels too once
    // it is shown).
    void FormatUnshown();
    void RefreshTray(unsigned errorId);
    int SpeedUnit() const;

    void OnValueLabelClicked(int id);

    // The end.
    void Close();
    void FinishClose();
    void EndModal(int result);

    // `cause`: what the failure ran into, shown below the message and written to standard error.
    void ShowError(unsigned stringId, const std::string& cause = std::string());

    // What the records, the watch and the About and Settings windows ask of the window.
    void ConnectParts();

    CSettings& settings;
    CTrayIcon& tray;

    CDialogControls controls;
    CReadingsDisplay readingsDisplay;
    CDisplayFormatter displayFormatter; // the texts of the readings shown, kept between them
    // The last readings while the window is hidden: only the tray's texts are made from them
    // until it is shown or copied.
    std::unique_ptr<CRouterInfo> unshown;
    CQtTimerHost timerHost;
    CSessionLink session;
    CMainMenus mainMenus;
    CTrayPresence trayPresence;
    CReadingsCopy readingsCopy;
    CWindowSettings windowSettings;
    CWindowAppearance appearance;
    CRecordsLink records;
    CWatchWiring watchWiring;
    CSessionRunner runner;
    COwnedDialogs ownedDialogs;

    bool closeRequested = false;
    bool endingSession = false;
    bool disconnectPending = false;
    bool restartsRefused = false; // this session's router refused a restart
    int exitCode = 2;
    bool initialised = false;
    bool ended = false;
    QEventLoop* modalLoop = nullptr;

    QString argumentText;
};
