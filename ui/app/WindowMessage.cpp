/*
 * Packs a message number and two integers into a Qt event and queues it for a receiver; only the
 * integers are copied, not anything they may point to.
 */
#include "ui/app/WindowMessage.h"

#include <QCoreApplication>

CWindowMessageEvent::CWindowMessageEvent(unsigned message, std::uintptr_t first,
                                         std::intptr_t second)
    : QEvent(EventType()), message(message), first(first), second(second)
{
}

QEvent::Type CWindowMessageEvent::EventType()
{
    // A static local, so later calls reuse the registered number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool CWindowMessageEvent::Post(QObject* receiver, unsigned message, std::uintptr_t first,
                               std::intptr_t second)
{
    if (!receiver) {
        return false;
    }
    // postEvent takes the event and queues it for the receiver's thread; it cannot fail.
    QCoreApplication::postEvent(receiver, new CWindowMessageEvent(message, first, second));
    return true;
}
