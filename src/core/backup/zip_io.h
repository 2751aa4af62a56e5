#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct zip;

// Zip archives through Qt's files, by libzip: every path goes through Qt (Chinese names on every
// platform), and an archive is written through QSaveFile, so it appears whole or not at all.
// Shared by the children's backups and the teachers' voice packs.
namespace yd::backup {

// A new archive. Files are added by name and read only when the archive is written, in pieces,
// never held in memory whole.
class ZipWriter
{
public:
    explicit ZipWriter(const QString& zipPath);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // False (and error() says why) when the archive cannot be made.
    bool isOpen() const;
    // `name` is the entry's relative name, '/' between its parts; each entry says of itself that
    // it is a plain file.
    bool addFile(const QString& name, const QString& path);
    bool addBytes(const QString& name, const QByteArray& bytes);
    // Writes the archive: every file is read and compressed now. Nothing is left at zipPath on
    // failure.
    bool commit();
    const QString& error() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// An archive being read.
class ZipReader
{
public:
    explicit ZipReader(const QString& zipPath);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive and checks that its directory is consistent. False when it is not a
    // whole zip archive; duplicateNames() tells the case where two entries share a name.
    bool open();
    bool duplicateNames() const;
    const QString& error() const;
    const QString& path() const;
    // The archive's size on disk.
    qint64 bytes() const;
    zip* handle() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// The words libzip has for the last failure of an archive.
QString zipErrorText(zip* archive);

} // namespace yd::backup
