#pragma once

class CSettings;
class CTrayIcon;
class CTrayPresence;
class QWidget;

// The settings that change the main window itself: always on top, the start at log-on, the
// tray icon. Each is carried out when its change bit is set; a step that fails leaves its bit.
class CWindowSettings
{
public:
    // The command-line switch of a start at log-on.
    static constexpr const char* kAutoLoadSwitch = "/AutoLoad";

    // None of the four is owned.
    CWindowSettings(QWidget& window, CSettings& settings, CTrayIcon& tray,
                    CTrayPresence& trayPresence);

    // Carries out every changed setting of the three; false at the first that fails.
    bool Apply();

    bool SetTopmost(bool on);
    // The log-on entry made or removed as the setting says.
    bool SyncStartupRegistration();

private:
    QWidget& window;
    CSettings& settings;
    CTrayIcon& tray;
    CTrayPresence& trayPresence;
};
