#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

namespace yd {

// Keeps one copy of the program running per user. The first copy holds a lock file and listens
// on a local socket; a later copy finds the lock taken, asks the first to come to the front and
// ends. A lock left behind by a crashed copy is taken over.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    // key names the lock file and the socket; distinct keys never see each other.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running copy. False when another copy runs; that copy
    // has then been asked to raise its window.
    bool tryBecomePrimary();

signals:
    void raiseRequested();

private:
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace yd
