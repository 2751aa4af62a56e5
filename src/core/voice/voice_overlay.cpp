#include "core/voice/voice_overlay.h"

#include "core/backup/entry_policy.h"
#include "core/common/platform_files.h"
#include "core/common/text_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace yd::voice {

namespace {

constexpr auto kOwnPrefix = "own-";
// The manifest of a volume is small: 270 lines of a few hundred bytes.
constexpr qint64 kMaxManifestBytes = 4 << 20;

// A narration file's name in its book's library manifest.
QString libraryName(Volume volume, PairId id)
{
    return u"%1\\%2\\%3.mp3"_s.arg(volume.number()).arg(id.pair).arg(id.piece);
}

// The pair of this volume a library name ("1\\3\\12.mp3") stands for.
std::optional<PairId> pairOfLibraryName(Volume volume, const QString& name)
{
    const QStringList parts = name.split(u'\\');
    if (parts.size() != 3 || parts.at(0) != volume.numberText() || !parts.at(2).endsWith(u".mp3"))
        return std::nullopt;
    const PairId id{parts.at(1).toInt(), parts.at(2).chopped(4).toInt()};
    if (!id.isValid() || libraryName(volume, id) != name)
        return std::nullopt;
    return id;
}

// Where a replaced voice goes inside the dated folder: as its volume's voices are laid out.
QString keptName(Volume volume, PairId id)
{
    const QString book = AppFolder::bookFolderName(volume.book());
    return (book.isEmpty() ? QString() : book + u'/') +
           u"%1/%2/%3"_s.arg(volume.number()).arg(id.pair).arg(id.piece);
}

std::optional<WriteError> moveInto(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(from))
        return std::nullopt;
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return WriteError{WriteError::Kind::Other,
                          QFileInfo(to).absolutePath() + u" cannot be made"_s};
    QFile file(from);
    if (file.rename(to))
        return std::nullopt;
    return WriteError{fileErrorKind(file.error(), file.errorString()),
                      from + u": "_s + file.errorString()};
}

} // namespace

QMap<QString, QByteArray> readLibraryManifest(const QString& manifestPath)
{
    QMap<QString, QByteArray> manifest;
    QFile file(manifestPath);
    if (!isRegularFile(manifestPath) || !file.open(QIODevice::ReadOnly))
        return manifest;
    const QList<QByteArray> lines = file.read(kMaxDataFileBytes).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty())
            manifest.insert(QString::fromUtf8(parts.at(0)), parts.at(1));
    }
    return manifest;
}

QByteArray ownRecordingKey(const QByteArray& recording)
{
    return kOwnPrefix + QCryptographicHash::hash(recording, QCryptographicHash::Sha256).toHex();
}

bool isOwnRecording(const QByteArray& key)
{
    return key.startsWith(kOwnPrefix);
}

bool isTeacherVoice(const AppFolder& folder, const QString& path)
{
    for (const Book book : kBooks) {
        if (path.startsWith(folder.file(AppFolder::voiceFolderName(book)) + u'/'))
            return true;
        const QString library = folder.narrationFolder(book) + u'/';
        if (!path.startsWith(library))
            continue;
        QString name = path.mid(library.size());
        name.replace(u'/', u'\\');
        const QMap<QString, QByteArray> marks = readLibraryManifest(
            QString(folder.libraryRoot(book) + u'/' + AppFolder::narrationManifestName(book)));
        return isOwnRecording(marks.value(name));
    }
    return false;
}

VoiceOverlay::VoiceOverlay(AppFolder folder, Volume volume)
    : m_folder(std::move(folder)), m_book(volume)
{
    reload();
}

QString VoiceOverlay::mp3File(PairId id) const
{
    return m_folder.file(AppFolder::voiceName(m_book, id.pair, id.piece, u"mp3"));
}

QString VoiceOverlay::takeFile(PairId id) const
{
    return m_folder.file(AppFolder::voiceName(m_book, id.pair, id.piece, u"flac"));
}

void VoiceOverlay::reload()
{
    m_manifest = VoiceManifest{};
    m_manifest.volume = m_book;
    const QString manifestPath = m_folder.file(AppFolder::voiceManifestName(m_book));
    QFile file(manifestPath);
    if (isRegularFile(manifestPath) && file.open(QIODevice::ReadOnly)) {
        if (const std::optional<VoiceManifest> read =
                VoiceManifest::fromJson(file.read(kMaxManifestBytes));
            read && read->volume == m_book)
            m_manifest = *read;
    }
    m_present.clear();
    for (int pair = 1; pair <= kPairs; ++pair) {
        const QDir folder(m_folder.file(u"%1/%2/%3"_s.arg(AppFolder::voiceFolderName(m_book.book()))
                                            .arg(m_book.number())
                                            .arg(pair)));
        for (const QString& name : folder.entryList({u"*.mp3"_s}, QDir::Files)) {
            bool ok = false;
            const PairId id{pair, name.chopped(4).toInt(&ok)};
            if (ok && id.isValid() && name == QString::number(id.piece) + u".mp3")
                m_present.insert(id);
        }
    }
    m_libraryTeacher.clear();
    const QMap<QString, QByteArray> marks =
        readLibraryManifest(QString(m_folder.libraryRoot(m_book.book()) + u'/' +
                                    AppFolder::narrationManifestName(m_book.book())));
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        if (!isOwnRecording(it.value()))
            continue;
        if (const std::optional<PairId> id = pairOfLibraryName(m_book, it.key()))
            m_libraryTeacher.insert(*id);
    }
}

int VoiceOverlay::teacherCount() const
{
    return int((m_present + m_libraryTeacher).size());
}

WriteResult VoiceOverlay::writeManifest()
{
    // Only voices that are in place are vouched for.
    for (auto it = m_manifest.pairs.begin(); it != m_manifest.pairs.end();) {
        if (m_present.contains(it.key()))
            ++it;
        else
            it = m_manifest.pairs.erase(it);
    }
    m_manifest.volume = m_book;
    const QString path = m_folder.file(AppFolder::voiceManifestName(m_book));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return WriteError{WriteError::Kind::Other,
                          QFileInfo(path).absolutePath() + u" cannot be made"_s};
    return writeFileAtomically(path, m_manifest.toJson());
}

VoiceOverlay::Installed VoiceOverlay::install(const QList<Voice>& voices)
{
    Installed result;
    for (const Voice& voice : voices) {
        if (!voice.id.isValid() || voice.mp3.isEmpty())
            continue;
        const QString mp3 = mp3File(voice.id);
        if (!QDir().mkpath(QFileInfo(mp3).absolutePath())) {
            result.written = WriteError{WriteError::Kind::Other,
                                        QFileInfo(mp3).absolutePath() + u" cannot be made"_s};
            break;
        }
        QList<FileContent> files = {{mp3, voice.mp3}};
        if (!voice.take.isEmpty())
            files.prepend({takeFile(voice.id), voice.take});
        if (result.written = writeFilesAtomically(files); !result.written)
            break;
        // A take of an earlier reading would be taken for this one's.
        if (voice.take.isEmpty())
            QFile::remove(takeFile(voice.id));
        PairRecord record = voice.record;
        record.mp3Sha256 = sha256Hex(voice.mp3);
        record.flacSha256 = voice.take.isEmpty() ? QByteArray() : sha256Hex(voice.take);
        m_manifest.pairs.insert(voice.id, record);
        m_present.insert(voice.id);
        ++result.voices;
    }
    if (result.voices > 0)
        result.manifestWritten = writeManifest();
    return result;
}

WriteResult VoiceOverlay::takeOut(PairId id, const QDateTime& now, QString* keptIn)
{
    if (!m_present.contains(id))
        return {};
    const QString kept = backup::datedFolder(m_folder.file(AppFolder::voiceKeptFolderName()), now);
    const QString relative = keptName(m_book, id);
    // The mp3 first: while it is in place the pair still plays it, with its take beside it.
    if (std::optional<WriteError> error = moveInto(mp3File(id), kept + u'/' + relative + u".mp3"))
        return *error;
    moveInto(takeFile(id), kept + u'/' + relative + u".flac");
    m_present.remove(id);
    if (keptIn)
        *keptIn = kept;
    return writeManifest();
}

WriteResult VoiceOverlay::keepCopy(PairId id, const QString& keptFolder) const
{
    const QString relative = keptName(m_book, id);
    for (const auto& [from, extension] :
         {std::pair{mp3File(id), u".mp3"}, std::pair{takeFile(id), u".flac"}}) {
        if (QFileInfo(from).isFile() &&
            !backup::copyAtomically(from, keptFolder + u'/' + relative + extension))
            return WriteError{WriteError::Kind::Other,
                              from + u" could not be copied to "_s + keptFolder};
    }
    return {};
}

} // namespace yd::voice
