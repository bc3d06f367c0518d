#pragma once

class QString;

// A balloon from the tray icon: how a notice still reaches the user where the desktop has no
// notification service. The tray presence implements it.
class ITrayMessages
{
public:
    virtual ~ITrayMessages() = default;

    virtual void ShowTrayMessage(const QString& title, const QString& body) = 0;
};
