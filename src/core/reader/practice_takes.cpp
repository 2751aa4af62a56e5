#include "core/reader/practice_takes.h"

#include "core/common/list_input.h"
#include "core/common/numbers.h"
#include "core/common/records.h"
#include "core/common/safe_name.h"
#include "core/recorder/wave_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace yd {

namespace {

struct NamedTake
{
    QString stamp;
    int pair = 0;
    QString path;
};

// The practice takes in the folder of a piece, oldest first; the same second orders by pair.
std::vector<NamedTake> takesIn(const QString& folder)
{
    std::vector<NamedTake> takes;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (const std::optional<AppFolder::PracticeTakeName> name =
                AppFolder::parsePracticeTakeFileName(file.fileName()))
            takes.push_back({name->stamp, name->pair, file.filePath()});
    }
    std::sort(takes.begin(), takes.end(), [](const NamedTake& a, const NamedTake& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.pair < b.pair;
    });
    return takes;
}

// The oldest go first; the take just stored stays even when a clock set back makes it look
// older than the rest.
void dropBeyondCap(const QString& folder, const QString& keep)
{
    std::vector<NamedTake> takes = takesIn(folder);
    qsizetype excess = qsizetype(takes.size()) - kPracticeTakesPerPiece;
    for (const NamedTake& take : takes) {
        if (excess <= 0)
            break;
        if (QFileInfo(take.path) == QFileInfo(keep))
            continue;
        if (QFile::remove(take.path))
            --excess;
    }
}

} // namespace

QString practiceTakeRelativePath(Volume volume, const Player& player, int piece, int pair,
                                 const QDateTime& when)
{
    const std::optional<QString> folder = AppFolder::practiceFolderName(volume, player, piece);
    const QString name = AppFolder::practiceTakeFileName(pair, when);
    if (!folder || name.isEmpty())
        return {};
    return *folder + u'/' + name;
}

QStringList practiceTakes(const AppFolder& folder, Volume volume, const Player& player, int piece)
{
    const std::optional<QString> name = AppFolder::practiceFolderName(volume, player, piece);
    QStringList paths;
    if (!name)
        return paths;
    for (const NamedTake& take : takesIn(folder.file(*name)))
        paths.append(take.path);
    return paths;
}

WriteResult keepPracticeTake(const PracticeTarget& target, const PracticeTake& take,
                             const QDateTime& when, KeptTake* kept)
{
    const PracticeInputs& piece = target.piece;
    const PieceAddress& at = piece.address;
    const QString relative =
        practiceTakeRelativePath(at.volume, piece.player, at.piece, target.pair, when);
    if (relative.isEmpty())
        return WriteError{WriteError::Kind::Other, QStringLiteral("no safe path for the take")};
    const QString path = piece.folder.file(relative);
    if (const WriteResult written = writeWaveFile(path, take.format, take.pcm); !written)
        return written;
    dropBeyondCap(QFileInfo(path).path(), path);

    // The history only adds to the takes: a take on disk stays kept if it cannot be noted.
    if (piece.history)
        piece.history->tookTake(piece.player.name(), when, History::Take::Practice, at, relative,
                                int(std::min<qint64>(take.durationMs(), 3600 * 1000)));
    if (kept)
        *kept = {path, relative};
    return {};
}

} // namespace yd
