#pragma once

#include <QEvent>
#include <cstdint>

class QObject;

// Messages posted to the main window.
constexpr unsigned WM_SESSION_EVENT = 0x8001;      // first: ISessionEvents code, second: payload
constexpr unsigned WM_FIRST_RUN_SETTINGS = 0x8002; // open the Settings window before a session
constexpr unsigned WM_TRAY_NOTIFY = 0x8003; // the tray icon's callback message (its clicks go
                                            // to CTrayIcon::OnNotify, queued by the tray host)

// One event type for every posted window message: the message number and its two parameters.
class CWindowMessageEvent : public QEvent
{
public:
    CWindowMessageEvent(unsigned message, std::uintptr_t first, std::intptr_t second);

    // The event type, registered with Qt once.
    static QEvent::Type EventType();

    unsigned Message() const { return message; }
    std::uintptr_t First() const { return first; }
    std::intptr_t Second() const { return second; }

    // Queues the message for `receiver`'s thread; false only when there is no receiver.
    static bool Post(QObject* receiver, unsigned message, std::uintptr_t first = 0,
                     std::intptr_t second = 0);

private:
    unsigned message;
    std::uintptr_t first;
    std::intptr_t second;
};
