#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace yd::test {

// A throw-away application folder with the installed folder tree (txt, image, mp3, wav) and
// helpers to put files into it by the relative paths the program uses ("\txt\init.txt").
class SandboxFolder
{
public:
    SandboxFolder();

    // The application folder: a folder with a Chinese name inside a private sandbox, so that
    // every path the program builds goes through non-ASCII names and a write that escapes the
    // folder lands where a test can see it.
    QString path() const { return m_path; }
    QString sandboxPath() const { return m_dir.path(); }
    QString file(const QString& relative) const;

    void writeBytes(const QString& relative, const QByteArray& bytes) const;
    // Text given in UTF-8 source form, written as GBK.
    void writeGbk(const QString& relative, const QString& text) const;
    QByteArray readBytes(const QString& relative) const;
    QString readGbk(const QString& relative) const;
    bool exists(const QString& relative) const;
    void remove(const QString& relative) const;

    // A volume file of 45 records whose fields name their place: "p<N>-<field>", with field 0
    // the piece number and line 11 (field 12) of 13 characters unless overridden.
    static QString syntheticVolume(int pieces = 45);
    // The primer's real volume (1 上卷, 2 下卷) as installed, and with `pinyin` its reviewed
    // pinyin beside the narration, as the data tool lays them out.
    void installPrimerVolume(int book, bool pinyin) const;
    // The primer's source text of a volume, or its pinyin companion, as the repository holds it.
    static QString primerSource(int book, bool pinyin = false);

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace yd::test
