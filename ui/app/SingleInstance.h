#pragma once

#include "platform/InstanceLock.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

// One monitor per program folder. The first start holds a lock file and listens on a local
// socket; a later start hands its arguments over that socket and ends, and the running monitor
// brings its window up. Both live in the user's runtime folder, named after the program folder,
// so copies of the program in other folders run side by side with their own settings.
class CSingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class ERole
    {
        Primary,    // this process runs the monitor
        HandedOver, // a running monitor took the arguments; this process ends
    };

    // `runtimeFolder` holds the lock and the socket; `programFolder` names them.
    CSingleInstance(const QString& runtimeFolder, const QString& programFolder,
                    QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Becomes the running monitor, or hands `arguments` to the one that runs. A monitor that
    // holds the lock but does not answer within `handOverMs` (still starting, or hung) leaves
    // this process to run after all, so a start never ends silently without a monitor.
    ERole Claim(const QStringList& arguments, int handOverMs = kHandOverMs);
    // The desktop's activation token of this start (Wayland's XDG_ACTIVATION_TOKEN), handed
    // over with the arguments: with it the running monitor may raise its window. Empty: none.
    void SetActivationToken(const QString& token) { activationToken = token; }

    // Decides on a later start's arguments as they arrive: true when the running monitor took
    // them (its window comes up), false when it cannot any more (it is ending); then the later
    // start is turned away and waits for the lock as at any start. Without it every hand-over
    // is taken.
    using HandOverCheck =
        std::function<bool(const QStringList& arguments, const QString& activationToken)>;
    void SetHandOverCheck(HandOverCheck check) { handOverCheck = std::move(check); }

    // Where the lock and the socket are, for messages and tests.
    const QString& LockPath() const { return lockPath; }
    const QString& SocketPath() const { return socketPath; }

    // The user's runtime folder ($XDG_RUNTIME_DIR, or Qt's private fallback for it).
    static QString DefaultRuntimeFolder();

    static constexpr int kHandOverMs = 5000;
    // A hand-over is a few short arguments; anything longer is not ours.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

signals:
    // A later start asked the running monitor to show itself, and it took the arguments.
    void ActivationRequested(const QStringList& arguments, const QString& activationToken);

private:
    bool HandOver(const QStringList& arguments, int waitMs);
    void Listen();
    void OnNewConnection();
    void OnMessageBytes(QLocalSocket* peer);

    QString lockPath;
    QString socketPath;
    CInstanceLock lock;
    QLocalServer* server = nullptr;
    HandOverCheck handOverCheck;
    QString activationToken;
};
