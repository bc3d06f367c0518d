#pragma once

#include "platform/InstanceLock.h"
#include "platform/LocalSocket.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

// One monitor per program folder. The first start holds a lock file and listens on a local
// socket; a later start hands its arguments over that socket and ends, and the running monitor
// brings its window up. Both live in the user's runtime folder, named after the program folder,
// so copies of the program in other folders run side by side with their own settings. A runtime
// folder that others could reach is never used: the start then runs alone, and says so.
class CSingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class ERole
    {
        Primary,    // this process runs the monitor
        HandedOver, // a running monitor took the arguments; this process ends
    };

    // `runtimeFolder` holds the lock and the socket; `programFolder` names them. A later start
    // that sends nothing whole within `peerTimeoutMs` of its connection is closed.
    CSingleInstance(const QString& runtimeFolder, const QString& programFolder,
                    QObject* parent = nullptr, int peerTimeoutMs = kPeerTimeoutMs);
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
    // The later starts connected now and not yet answered.
    std::size_t PeerCount() const { return peers.size(); }

    // The user's runtime folder ($XDG_RUNTIME_DIR, or Qt's private fallback for it).
    static QString DefaultRuntimeFolder();

    static constexpr int kHandOverMs = 5000;
    // A later start sends its few arguments at once: one that says nothing for this long is
    // not one.
    static constexpr int kPeerTimeoutMs = 1000;
    // Later starts waiting at one time; more are closed at once (a start tries again).
    static constexpr std::size_t kMaxPeers = 8;
    // A hand-over is a few short arguments; anything longer is not ours.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

signals:
    // A later start asked the running monitor to show itself, and it took the arguments.
    void ActivationRequested(const QStringList& arguments, const QString& activationToken);

private:
    struct SPeer;

    bool HandOver(const QStringList& arguments, int waitMs);
    void Listen();
    void OnNewConnection();
    void OnMessageBytes(quint64 id);
    void DropPeer(quint64 id);

    QString runtimeFolder;
    QString lockPath;
    QString socketPath;
    int peerTimeoutMs;
    CInstanceLock lock;
    std::unique_ptr<CLocalListener> listener;
    QSocketNotifier* listenerNotifier = nullptr;
    std::map<quint64, std::unique_ptr<SPeer>> peers;
    quint64 nextPeerId = 0;
    HandOverCheck handOverCheck;
    QString activationToken;
};
