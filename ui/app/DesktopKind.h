#pragma once

// What kind of desktop the program runs on, where the two differ for the window: an X11 window
// may place itself, is told when it is minimised and may take the focus; a Wayland one does none
// of these, and is raised only with the desktop's activation token.
class CDesktopKind
{
public:
    static bool IsWayland();
    // The environment variable of a start's activation token (xdg-activation), which Qt's
    // Wayland plugin also reads when it raises a window.
    static constexpr const char* kActivationTokenVariable = "XDG_ACTIVATION_TOKEN";
};
