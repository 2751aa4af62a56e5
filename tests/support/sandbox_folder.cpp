#include "support/sandbox_folder.h"

#include "core/common/app_folder.h"
#include "core/common/codec.h"
#include "test_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace yd::test {

SandboxFolder::SandboxFolder() : m_path(m_dir.filePath(QStringLiteral("韵对晨读")))
{
    QDir root(m_path);
    for (const char* sub : {"txt/1", "txt/2", "image", "pages"})
        root.mkpath(QString::fromLatin1(sub));
    for (int b = 1; b <= 2; ++b) {
        for (int k = 1; k <= 6; ++k) {
            root.mkpath(QStringLiteral("mp3/%1/%2").arg(b).arg(k));
            for (int u = 1; u <= 2; ++u)
                root.mkpath(QStringLiteral("wav/%1/%2/%3").arg(b).arg(u).arg(k));
        }
    }
}

QString SandboxFolder::file(const QString& relative) const
{
    return yd::AppFolder(m_path).file(relative);
}

void SandboxFolder::writeBytes(const QString& relative, const QByteArray& bytes) const
{
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(target));
    f.write(bytes);
}

void SandboxFolder::writeGbk(const QString& relative, const QString& text) const
{
    const std::optional<QByteArray> bytes = encodeGbk(text);
    if (!bytes)
        qFatal("fixture text is not GBK: %s", qPrintable(relative));
    writeBytes(relative, *bytes);
}

QByteArray SandboxFolder::readBytes(const QString& relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString SandboxFolder::readGbk(const QString& relative) const
{
    return decodeGbk(readBytes(relative));
}

bool SandboxFolder::exists(const QString& relative) const
{
    return QFileInfo::exists(file(relative));
}

void SandboxFolder::remove(const QString& relative) const
{
    QFile::remove(file(relative));
}

QString SandboxFolder::primerSource(int book, bool pinyin)
{
    const QString name = QString::fromUtf8(YD_SOURCE_ROOT) +
                         (book == 1 ? u"/data/verse/上卷" : u"/data/verse/下卷") +
                         (pinyin ? u".pinyin.txt" : u".txt");
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("primer source missing: %s", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}

void SandboxFolder::installPrimerVolume(int book, bool pinyin) const
{
    QString verse = primerSource(book);
    verse.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\n', QStringLiteral("\r\n"));
    const Volume volume = book == 2 ? Volume::Lower : Volume::Upper;
    writeGbk(AppFolder::volumeName(volume), verse);
    if (pinyin)
        writeBytes(AppFolder::installedCompanionName(volume), primerSource(book, true).toUtf8());
}

QString SandboxFolder::syntheticVolume(int pieces)
{
    QString text;
    for (int p = 1; p <= pieces; ++p) {
        text += QString::number(p) + u"\r\n";
        text += QStringLiteral("一 东 其%1\r\n").arg(p);
        for (int line = 1; line <= 12; ++line) {
            if (line == 11)
                text += QStringLiteral("甲乙丙丁，%1戊己庚辛壬癸。\r\n").arg(p % 10);
            else
                text += QStringLiteral("p%1-%2。\r\n").arg(p).arg(line);
        }
    }
    return text;
}

} // namespace yd::test
