#include "core/backup/zip_io.h"

#include "core/common/platform_files.h"
#include "core/common/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <list>

namespace yd::backup {

namespace {

// Unix file types in the upper half of a zip entry's external attributes: what a packed file
// says of itself is a plain file, readable by everyone, written by its owner.
constexpr quint32 kPackedFileAttributes = (0100000 | 0644) << 16;

zip_int64_t fail(zip_error_t& error, int code)
{
    zip_error_set(&error, code, 0);
    return -1;
}

struct ZipError
{
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
    zip_error_t error{};
};

// What libzip asks to read, in pieces of at most kStreamChunkBytes.
zip_int64_t readPiece(QIODevice& file, zip_error_t& error, void* data, zip_uint64_t len)
{
    const qint64 wanted = qint64(std::min<zip_uint64_t>(len, kStreamChunkBytes));
    const qint64 got = file.read(static_cast<char*>(data), wanted);
    return got < 0 ? fail(error, ZIP_ER_READ) : got;
}

// A seek as libzip words it (offset and whence in `data`), on a file being read or written.
zip_int64_t seekAsAsked(QIODevice& file, zip_error_t& error, void* data, zip_uint64_t len)
{
    const zip_int64_t pos = zip_source_seek_compute_offset(
        zip_uint64_t(file.pos()), zip_uint64_t(file.size()), data, len, &error);
    if (pos < 0)
        return -1;
    return file.seek(pos) ? 0 : fail(error, ZIP_ER_SEEK);
}

// A file packed into the archive, read in pieces when libzip asks for them.
struct PackedFile
{
    QFile file;
    ZipError zipError;
    zip_error_t& error = zipError.error;
    qint64 size = 0;
    std::time_t modified = 0;
};

zip_int64_t packedFileCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* ctx = static_cast<PackedFile*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return ctx->file.open(QIODevice::ReadOnly) ? 0 : fail(ctx->error, ZIP_ER_OPEN);
    case ZIP_SOURCE_READ:
        return readPiece(ctx->file, ctx->error, data, len);
    case ZIP_SOURCE_CLOSE:
        ctx->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &ctx->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(ctx->size);
        st->mtime = ctx->modified;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&ctx->error, data, len);
    case ZIP_SOURCE_FREE:
        delete ctx;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        return fail(ctx->error, ZIP_ER_OPNOTSUPP);
    }
}

// The archive being written: a new file, replaced in one step when libzip commits.
struct ArchiveOut
{
    explicit ArchiveOut(const QString& path) : file(path) {}
    QSaveFile file;
    ZipError zipError;
    zip_error_t& error = zipError.error;
};

zip_int64_t archiveOutCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* ctx = static_cast<ArchiveOut*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_STAT:
        // A new archive: there is nothing to read back, which libzip learns from this error.
        zip_error_set(&ctx->error, ZIP_ER_READ, noSuchFileError());
        return -1;
    case ZIP_SOURCE_BEGIN_WRITE:
        return ctx->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                   ? 0
                   : fail(ctx->error, ZIP_ER_OPEN);
    case ZIP_SOURCE_WRITE: {
        if (len > zip_uint64_t(std::numeric_limits<qint64>::max()))
            return fail(ctx->error, ZIP_ER_INVAL);
        const qint64 written = ctx->file.write(static_cast<const char*>(data), qint64(len));
        return written == qint64(len) ? written : fail(ctx->error, ZIP_ER_WRITE);
    }
    case ZIP_SOURCE_SEEK_WRITE:
        return seekAsAsked(ctx->file, ctx->error, data, len);
    case ZIP_SOURCE_TELL_WRITE:
        return ctx->file.pos();
    case ZIP_SOURCE_COMMIT_WRITE:
        return ctx->file.commit() ? 0 : fail(ctx->error, ZIP_ER_WRITE);
    case ZIP_SOURCE_ROLLBACK_WRITE:
        ctx->file.cancelWriting();
        return 0;
    case ZIP_SOURCE_REMOVE:
        return 0; // nothing was ever committed
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&ctx->error, data, len);
    case ZIP_SOURCE_FREE:
        return 0; // owned by the writer
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    default:
        return fail(ctx->error, ZIP_ER_OPNOTSUPP);
    }
}

// An archive being read.
struct ArchiveIn
{
    explicit ArchiveIn(const QString& path) : file(path) {}
    QFile file;
    ZipError zipError;
    zip_error_t& error = zipError.error;
};

zip_int64_t archiveInCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* ctx = static_cast<ArchiveIn*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        if (!ctx->file.isOpen() && !ctx->file.open(QIODevice::ReadOnly))
            return fail(ctx->error, ZIP_ER_OPEN);
        return ctx->file.seek(0) ? 0 : fail(ctx->error, ZIP_ER_SEEK);
    case ZIP_SOURCE_READ:
        return readPiece(ctx->file, ctx->error, data, len);
    case ZIP_SOURCE_CLOSE:
        ctx->file.close();
        return 0;
    case ZIP_SOURCE_SEEK:
        return seekAsAsked(ctx->file, ctx->error, data, len);
    case ZIP_SOURCE_TELL:
        return ctx->file.pos();
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &ctx->error);
        if (!st)
            return -1;
        if (!QFileInfo(ctx->file.fileName()).isFile()) {
            zip_error_set(&ctx->error, ZIP_ER_READ, noSuchFileError());
            return -1;
        }
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE;
        st->size = zip_uint64_t(ctx->file.size());
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&ctx->error, data, len);
    case ZIP_SOURCE_FREE:
        return 0; // owned by the reader
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default:
        return fail(ctx->error, ZIP_ER_OPNOTSUPP);
    }
}

QString errorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

} // namespace

QString zipErrorText(zip* archive)
{
    return errorText(zip_get_error(archive));
}

// ---- writing

struct ZipWriter::State
{
    explicit State(const QString& path) : out(path), zipPath(path) {}
    ArchiveOut out;
    QString zipPath;
    zip_t* archive = nullptr;
    QString error;
    // Bytes handed to libzip stay here until the archive is written.
    std::list<QByteArray> held;
};

ZipWriter::ZipWriter(const QString& zipPath) : d(std::make_unique<State>(zipPath))
{
    ZipError error;
    zip_source_t* target = zip_source_function_create(archiveOutCallback, &d->out, &error.error);
    d->archive =
        target ? zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error.error) : nullptr;
    if (!d->archive) {
        d->error = zipPath + u": " + errorText(&error.error);
        if (target)
            zip_source_free(target);
    }
}

ZipWriter::~ZipWriter()
{
    if (d->archive)
        zip_discard(d->archive);
}

bool ZipWriter::isOpen() const
{
    return d->archive != nullptr;
}

const QString& ZipWriter::error() const
{
    return d->error;
}

namespace {

bool addSource(zip_t* archive, const QString& name, zip_source_t* source, QString& error)
{
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        error = name + u": " + errorText(zip_get_error(archive));
        return false;
    }
    zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     kPackedFileAttributes);
    return true;
}

} // namespace

bool ZipWriter::addFile(const QString& name, const QString& path)
{
    if (!d->archive)
        return false;
    const QFileInfo info(path);
    auto* packed = new PackedFile;
    packed->file.setFileName(info.filePath());
    packed->size = info.size();
    packed->modified = std::time_t(info.lastModified().toSecsSinceEpoch());
    ZipError error;
    zip_source_t* source = zip_source_function_create(packedFileCallback, packed, &error.error);
    if (!source) {
        delete packed;
        d->error = name + u": " + errorText(&error.error);
        return false;
    }
    return addSource(d->archive, name, source, d->error);
}

bool ZipWriter::addBytes(const QString& name, const QByteArray& bytes)
{
    if (!d->archive)
        return false;
    const QByteArray& kept = d->held.emplace_back(bytes);
    ZipError error;
    zip_source_t* source =
        zip_source_buffer_create(kept.constData(), zip_uint64_t(kept.size()), 0, &error.error);
    if (!source) {
        d->error = name + u": " + errorText(&error.error);
        return false;
    }
    return addSource(d->archive, name, source, d->error);
}

bool ZipWriter::commit()
{
    if (!d->archive)
        return false;
    if (zip_close(d->archive) != 0) {
        d->error = d->zipPath + u": " + errorText(zip_get_error(d->archive));
        return false;
    }
    d->archive = nullptr;
    return true;
}

// ---- reading

struct ZipReader::State
{
    explicit State(const QString& zipPath) : in(zipPath), path(zipPath) {}
    ArchiveIn in;
    QString path;
    zip_t* archive = nullptr;
    bool duplicate = false;
    QString error;
};

ZipReader::ZipReader(const QString& zipPath) : d(std::make_unique<State>(zipPath)) {}

ZipReader::~ZipReader()
{
    if (d->archive)
        zip_discard(d->archive);
}

bool ZipReader::open()
{
    if (!QFileInfo(d->path).isFile()) {
        d->error = d->path + u": no such file";
        return false;
    }
    ZipError error;
    zip_source_t* source = zip_source_function_create(archiveInCallback, &d->in, &error.error);
    d->archive =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error) : nullptr;
    if (d->archive)
        return true;
    if (source)
        zip_source_free(source);
    // Checking the archive's consistency, libzip already refuses two entries of one name.
    d->duplicate = zip_error_code_zip(&error.error) == ZIP_ER_EXISTS;
    d->error =
        d->duplicate
            ? QString(d->path + u": two entries of the same name")
            : QString(d->path + u": not a whole zip archive (" + errorText(&error.error) + u')');
    return false;
}

bool ZipReader::duplicateNames() const
{
    return d->duplicate;
}

const QString& ZipReader::error() const
{
    return d->error;
}

const QString& ZipReader::path() const
{
    return d->path;
}

qint64 ZipReader::bytes() const
{
    return QFileInfo(d->path).size();
}

zip* ZipReader::handle() const
{
    return d->archive;
}

} // namespace yd::backup
