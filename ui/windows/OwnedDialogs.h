#pragma once

#include <functional>

class CMainExtras;
class CMainMenus;
class CReadingsDisplay;
class CSessionRunner;
class CSettings;
class CWindowSettings;
class IDriverFactory;
class QWidget;

// The About and Settings windows the main window runs, its dialog commands grayed meanwhile,
// and what the Settings window's result changes in the window, its extras and the session.
class COwnedDialogs
{
public:
    // What the dialogs ask of the main window.
    struct SWindowSteps
    {
        std::function<void(unsigned stringId)> showError;
        std::function<void()> close;
    };

    // None of the objects is owned; all outlive this one.
    COwnedDialogs(QWidget& window, IDriverFactory& models, CSettings& settings,
                  CMainMenus& mainMenus, CWindowSettings& windowSettings, CMainExtras& extras,
                  CReadingsDisplay& readingsDisplay, CSessionRunner& session, SWindowSteps steps);

    void About();
    // The Settings command: the window, then what its changes ask for.
    void Settings();
    // True when the user ended the Settings window with OK.
    bool RunSettingsDialog();

private:
    QWidget& window;
    IDriverFactory& models;
    CSettings& settings;
    CMainMenus& mainMenus;
    CWindowSettings& windowSettings;
    CMainExtras& extras;
    CReadingsDisplay& readingsDisplay;
    CSessionRunner& session;
    SWindowSteps steps;
};
