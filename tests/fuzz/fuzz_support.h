#pragma once

#include "core/app/platform.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace yd::fuzz {

class FixedClock final : public Clock
{
public:
    QDate today() const override { return {2024, 12, 23}; }
    QDateTime now() const override { return QDateTime(today(), QTime(17, 30)); }
    qint64 monotonicMs() const override { return 0; }
};

class NoPages final : public PageLauncher
{
public:
    void openPage(const QUrl&) override {}
};

// A private application folder for one fuzzing process, on a memory file system when there is
// one, so that every input can go through the program's own file readers.
inline const QString& appFolder()
{
    static const QString folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        const QString path = base + QStringLiteral("/yd-fuzz-") +
                             QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(path + QStringLiteral("/txt"));
        return path;
    }();
    return folder;
}

inline void writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

} // namespace yd::fuzz
