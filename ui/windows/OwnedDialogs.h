#pragma once

#include <QObject>

class CRecordsLink;
class CWatchWiring;
class CMainMenus;
class CReadingsDisplay;
class CSessionRunner;
class CSettings;
class CWindowSettings;
class IDriverFactory;
class QWidget;

// The About and Settings windows the main window runs, its dialog commands grayed meanwhile,
// and what the Settings window's result changes in the window, its extras and the session.
class COwnedDialogs : public QObject
{
    Q_OBJECT

public:
    // The parts of the main window that the Settings window's result changes.
    struct SParts
    {
        CMainMenus& mainMenus;
        CWindowSettings& windowSettings;
        CRecordsLink& records;
        CWatchWiring& watch;
        CReadingsDisplay& readingsDisplay;
        CSessionRunner& session;
    };

    // None of the objects is owned; all outlive this one.
    COwnedDialogs(QWidget& window, IDriverFactory& models, CSettings& settings, SParts parts);

    void About();
    // The Settings command: the window, then what its changes ask for.
    void Settings();
    // True when the user ended the Settings window with OK.
    bool RunSettingsDialog();

signals:
    // A dialog or a change failed: the message box of `stringId`.
    void Failed(unsigned stringId);
    // The changed settings could not be applied: the window closes.
    void CloseAsked();

private:
    QWidget& window;
    IDriverFactory& models;
    CSettings& settings;
    SParts parts;
};
