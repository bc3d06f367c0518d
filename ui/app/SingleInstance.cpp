#include "ui/app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kRetryPauseMs = 50;
constexpr int kConnectWaitMs = 200;
constexpr char kAcknowledgement = 'K';

// Short, fixed-length names: a socket path must fit in 108 bytes whatever the folder's length.
QString NameFor(const QString& programFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(programFolder.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("corvalink-") + QString::fromLatin1(digest.toHex().left(16));
}

} // namespace

CSingleInstance::CSingleInstance(const QString& runtimeFolder, const QString& programFolder,
                                 QObject* parent)
    : QObject(parent)
{
    const QString base = QDir(runtimeFolder).filePath(NameFor(programFolder));
    lockPath = base + QStringLiteral(".lock");
    socketPath = base + QStringLiteral(".socket");
}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::DefaultRuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

CSingleInstance::ERole CSingleInstance::Claim(const QStringList& arguments, int handOverMs)
{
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
    QLocalSocket peer;
    peer.connectToServer(socketPath);
    if (!peer.waitForConnected(waitMs))
        return false;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments << activationToken;
    peer.write(message);
    if (!peer.waitForBytesWritten(waitMs))
        return false;
    // The running monitor answers once it has the arguments.
    while (peer.bytesAvailable() < 1) {
        if (!peer.waitForReadyRead(kHandOverMs))
            return false;
    }
    char answer = 0;
    return peer.getChar(&answer) && answer == kAcknowledgement;
}

void CSingleInstance::Listen()
{
    // We hold the lock, so a socket file left here is a killed monitor's: take its place.
    QLocalServer::removeServer(socketPath);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        std::fprintf(stderr, "corvalink: cannot listen on %s: %s\n", qPrintable(socketPath),
                     qPrintable(server->errorString()));
        return;
    }
    connect(server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* peer = server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { OnMessageBytes(peer); });
        OnMessageBytes(peer); // bytes may have come with the connection
    }
}

void CSingleInstance::OnMessageBytes(QLocalSocket* peer)
{
    if (peer->bytesAvailable() > kMaxMessageBytes) {
        peer->abort();
        return;
    }
    QDataStream stream(peer);
    stream.startTransaction();
    QStringList arguments;
    QString token;
    stream >> arguments >> token;
    if (!stream.commitTransaction())
        return; // the rest is still on its way
    // Bringing the window up may run the event loop, in which the peer can go away.
    const QPointer<QLocalSocket> alive(peer);
    const bool taken = !handOverCheck || handOverCheck(arguments, token);
    if (!alive)
        return;
    if (!taken) {
        peer->abort();
        return;
    }
    peer->putChar(kAcknowledgement);
    peer->flush();
    emit ActivationRequested(arguments, token);
}
