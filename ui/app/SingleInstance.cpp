#include "ui/app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kRetryPauseMs = 50;
constexpr int kConnectWaitMs = 200;
constexpr char kAcknowledgement = 'K';
constexpr std::size_t kReadChunk = 4096;

// Short, fixed-length names: a socket path must fit in 108 bytes whatever the folder's length.
QString NameFor(const QString& programFolder)
{
    // The text is hashed as given, so two spellings of one folder, say with and without a trailing
    // slash, yield different names and thus separate instances.
    const QByteArray digest =
        QCryptographicHash::hash(programFolder.toUtf8(), QCryptographicHash::Sha256);
    // Ten characters of prefix and 16 hex digits (8 digest bytes) make 26, or 33 once ".socket" is
    // added.
    return QStringLiteral("corvalink-") + QString::fromLatin1(digest.toHex().left(16));
}

} // namespace

// A later start, connected and not yet answered.
struct CSingleInstance::SPeer
{
    CLocalSocket socket;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timeout;
    QByteArray received;
};

CSingleInstance::CSingleInstance(const QString& runtime, const QString& programFolder,
                                 QObject* parent, int peerTimeout)
    : QObject(parent), runtimeFolder(runtime), peerTimeoutMs(peerTimeout)
{
    const QString base = QDir(runtimeFolder).filePath(NameFor(programFolder));
    lockPath = base + QStringLiteral(".lock");
    socketPath = base + QStringLiteral(".socket");
}

// The notifiers go before the descriptors they watch.
CSingleInstance::~CSingleInstance()
{
    peers.clear();
    delete listenerNotifier;
}

QString CSingleInstance::DefaultRuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

CSingleInstance::ERole CSingleInstance::Claim(const QStringList& arguments, int handOverMs)
{
    // In a folder that another user could reach, the lock and the socket could be another's:
    // a hand-over there could give this start's arguments to them, and their answer could end it.
    std::string why;
    if (!local_socket::IsPrivateFolder(runtimeFolder.toStdString(), why)) {
        std::fprintf(stderr,
                     "corvalink: the runtime folder \"%s\" is not this user's own with mode 0700 "
                     "(%s): running without looking for another monitor\n",
                     qPrintable(runtimeFolder), why.c_str());
        return ERole::Primary;
    }
    QDeadlineTimer deadline(handOverMs);
    for (;;) {
        switch (lock.TryAcquire(lockPath.toStdString())) {
        case CInstanceLock::EResult::Acquired:
            Listen();
            return ERole::Primary;
        case CInstanceLock::EResult::Failed:
            std::fprintf(stderr, "corvalink: cannot use the lock file %s: %s\n",
                         qPrintable(lockPath), std::strerror(errno));
            return ERole::Primary; // run unguarded rather than not at all
        case CInstanceLock::EResult::HeldElsewhere:
            break;
        }
        if (HandOver(arguments, kConnectWaitMs))
            return ERole::HandedOver;
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "corvalink: the running monitor does not answer on %s\n",
                         qPrintable(socketPath));
            return ERole::Primary;
        }
        // The holder may still be starting and not listening yet.
        QThread::msleep(kRetryPauseMs);
    }
}

bool CSingleInstance::HandOver(const QStringList& arguments, int waitMs)
{
    CLocalSocket peer;
    if (!peer.Connect(socketPath.toStdString(), waitMs) || !peer.PeerIsThisUser())
        return false;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments << activationToken;
    if (!peer.SendAll(message.constData(), static_cast<std::size_t>(message.size()), waitMs))
        return false;
    // The running monitor answers once it has the arguments.
    QDeadlineTimer answerDeadline(kHandOverMs);
    char answer = 0;
    std::size_t received = 0;
    for (;;) {
        switch (peer.Receive(&answer, 1, received)) {
        case CLocalSocket::EReceiveResult::Data:
            return answer == kAcknowledgement;
        case CLocalSocket::EReceiveResult::Nothing:
            if (!peer.WaitReadable(static_cast<int>(answerDeadline.remainingTime())))
                return false;
            break;
        case CLocalSocket::EReceiveResult::Closed:
        case CLocalSocket::EReceiveResult::Failed:
            return false;
        }
    }
}

void CSingleInstance::Listen()
{
    // We hold the lock, so a socket file left here is a killed monitor's: take its place.
    listener = std::make_unique<CLocalListener>();
    if (!listener->Listen(socketPath.toStdString())) {
        std::fprintf(stderr, "corvalink: cannot listen on %s: %s\n", qPrintable(socketPath),
                     std::strerror(errno));
        listener.reset();
        return;
    }
    listenerNotifier = new QSocketNotifier(listener->Descriptor(), QSocketNotifier::Read, this);
    connect(listenerNotifier, &QSocketNotifier::activated, this, &CSingleInstance::OnNewConnection);
}

void CSingleInstance::OnNewConnection()
{
    for (CLocalSocket socket = listener->Accept(); socket.IsOpen(); socket = listener->Accept()) {
        // Only this user's own starts, and not more at once than a desktop makes: the others
        // are closed, and a start of ours tries again.
        if (peers.size() >= kMaxPeers || !socket.PeerIsThisUser())
            continue;
        const quint64 id = nextPeerId++;
        auto peer = std::make_unique<SPeer>();
        peer->socket = std::move(socket);
        peer->notifier =
            std::make_unique<QSocketNotifier>(peer->socket.Descriptor(), QSocketNotifier::Read);
        connect(peer->notifier.get(), &QSocketNotifier::activated, this,
                [this, id] { OnMessageBytes(id); });
        peer->timeout = std::make_unique<QTimer>();
        peer->timeout->setSingleShot(true);
        connect(peer->timeout.get(), &QTimer::timeout, this, [this, id] { DropPeer(id); });
        peer->timeout->start(peerTimeoutMs);
        peers.emplace(id, std::move(peer));
        OnMessageBytes(id); // bytes may have come with the connection
    }
}

void CSingleInstance::OnMessageBytes(quint64 id)
{
    const auto found = peers.find(id);
    if (found == peers.end())
        return;
    SPeer& peer = *found->second;
    char chunk[kReadChunk];
    for (;;) {
        std::size_t count = 0;
        const CLocalSocket::EReceiveResult result = peer.socket.Receive(chunk, sizeof chunk, count);
        if (result == CLocalSocket::EReceiveResult::Nothing)
            break;
        if (result != CLocalSocket::EReceiveResult::Data ||
            peer.received.size() + static_cast<qint64>(count) > kMaxMessageBytes) {
            DropPeer(id);
            return;
        }
        peer.received.append(chunk, static_cast<qsizetype>(count));
    }
    QDataStream stream(peer.received);
    stream.startTransaction();
    QStringList arguments;
    QString token;
    stream >> arguments >> token;
    if (!stream.commitTransaction())
        return; // the rest is still on its way
    // This peer has said what it came for: nothing more is read from it.
    peer.notifier->setEnabled(false);
    peer.timeout->stop();
    // Bringing the window up may run the event loop, in which this object's peers change.
    const bool taken = !handOverCheck || handOverCheck(arguments, token);
    const auto still = peers.find(id);
    if (still == peers.end())
        return;
    if (taken) {
        const char answer = kAcknowledgement;
        still->second->socket.SendAll(&answer, 1, 0);
    }
    DropPeer(id); // a turned-away start sees the close
    if (taken)
        emit ActivationRequested(arguments, token);
}

void CSingleInstance::DropPeer(quint64 id)
{
    const auto found = peers.find(id);
    if (found == peers.end())
        return;
    // Called from the peer's own notifier or timer: they go once control has left them.
    std::unique_ptr<SPeer> peer = std::move(found->second);
    peers.erase(found);
    peer->notifier->setEnabled(false);
    peer->timeout->stop();
    peer->socket.Close();
    peer->notifier.release()->deleteLater();
    peer->timeout.release()->deleteLater();
}
