#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CAboutDialog;
class CMainDialog;
class CRouterModels;
class CSettings;
class CTrayIcon;
class ITrayHost;

// The invisible owner window (dialog 143). Its initialisation is the whole life of the
// program: it makes the model registry, the settings and the tray icon, shows the splash, runs
// the main window (again after a failed start when the user wants), and destroys the three
// objects in reverse order. It is never shown.
class CHiddenDialog : public QDialog
{
    Q_OBJECT

public:
    // The settings and history beside the program, the desktop's notification area.
    explicit CHiddenDialog(QWidget* parent = nullptr);
    // Test seams: the settings' folder (ending with '/') and the notification area to use.
    CHiddenDialog(std::string settingsDirectory, ITrayHost& trayHost, QWidget* parent = nullptr);
    ~CHiddenDialog() override;

    // Runs the initialisation; the dialog has ended by the time it returns 1.
    int exec() override;

    // The user's desktop session ends: the running window closes in order and no question
    // is asked any more.
    void EndSession();
    bool IsEndingSession() const { return endingSession; }

    // A later start of the program asks for the main window. Before the main window runs (the
    // splash) it starts as a plain start does, shown even after a start at log-on. False when
    // no main window comes any more: the program is ending.
    bool Activate();

    // Test seam: called for every main window before it runs.
    using MainWindowSetup = std::function<void(CMainDialog&)>;
    void SetMainWindowSetup(MainWindowSetup setup) { mainWindowSetup = std::move(setup); }

    // What tests look at while the program runs.
    CMainDialog* MainWindow() const { return mainWindow; }
    CSettings* Settings() const { return settings.get(); }
    CTrayIcon* Tray() const { return tray.get(); }

private:
    void Initialise();
    bool RunSplash();
    static void ReleaseSplashFonts();
    void RunMainWindow();
    bool AskRetry();

    const std::optional<std::string> settingsDirectory;
    ITrayHost* trayHost = nullptr;
    std::unique_ptr<CRouterModels> models;
    std::unique_ptr<CSettings> settings;
    std::unique_ptr<CTrayIcon> tray;
    QPointer<CAboutDialog> splash;
    CMainDialog* mainWindow = nullptr;
    bool endingSession = false;
    bool ran = false;
    bool activationPending = false;
    bool mainWindowsDone = false;
    MainWindowSetup mainWindowSetup;
};
