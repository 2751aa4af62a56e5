#include "core/app/single_instance.h"

#include "core/app/platform.h"

#include <QLocalSocket>

namespace yd {

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_key(key)
{
    m_lock = std::make_unique<QLockFile>(singleInstanceLockFolder() + u'/' + key + u".lock");
    // The running copy never refreshes its lock, so no age may make it stale: only a lock whose
    // owning process is gone is taken over (QLockFile checks the recorded process id).
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

bool SingleInstance::tryBecomePrimary()
{
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (m_lock->getLockInfo(&pid, &host, &application))
            allowToComeForward(pid);
        QLocalSocket socket;
        socket.connectToServer(m_key);
        if (socket.waitForConnected(500)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
        }
        return false;
    }
    // The socket of a crashed copy may still be there; the lock proves it is ours to replace.
    QLocalServer::removeServer(m_key);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("raise"))
                    emit raiseRequested();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    m_server.listen(m_key);
    return true;
}

} // namespace yd
