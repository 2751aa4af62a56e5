#include "reader/practice_takes.h"

#include "common/list_input.h"
#include "common/numbers.h"
#include "common/records.h"
#include "common/safe_name.h"
#include "recorder/wave_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace yd {

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// "<pair>-<yyyyMMdd-HHmmss>.wav", "r-..." for a recitation of the whole piece
const QRegularExpression& takeNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([1-6r])-(\\d{8}-\\d{6})\\.wav$"));
    return pattern;
}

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
        const QRegularExpressionMatch match = takeNamePattern().match(file.fileName());
        if (match.hasMatch())
            takes.push_back({match.captured(2), match.captured(1).toInt(), file.filePath()});
        // A recitation's "r" reads as pair 0: it goes first among takes of the same second.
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

int numberOr(const QString& text, int otherwise)
{
    const std::optional<qint64> n = parseWholeNumber(trimBlanks(text));
    return n && *n >= 0 && *n <= 1000 ? int(*n) : otherwise;
}

} // namespace

QString practiceTakeRelativePath(const QString& bookName, const QString& userNo,
                                 const QString& wavNo, int pair, const QDateTime& when)
{
    const std::optional<QString> folder = AppFolder::practiceFolderName(bookName, userNo, wavNo);
    if (!folder || pair < 0 || pair > 6 || !when.isValid())
        return {};
    const QString prefix = pair == 0 ? QStringLiteral("r") : QString::number(pair);
    return *folder + u'/' + prefix + u'-' + when.toString(kStampFormat) + u".wav";
}

QStringList practiceTakes(const AppFolder& folder, const QString& bookName, const QString& userNo,
                          const QString& wavNo)
{
    const std::optional<QString> name = AppFolder::practiceFolderName(bookName, userNo, wavNo);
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
    const QString relative =
        practiceTakeRelativePath(target.bookName, target.userNo, target.wavNo, target.pair, when);
    if (relative.isEmpty())
        return WriteError{WriteError::Kind::Other, QStringLiteral("no safe path for the take")};
    const QString path = target.folder.file(relative);
    if (const WriteResult written = writeWaveFile(path, take.format, take.pcm); !written)
        return written;
    dropBeyondCap(QFileInfo(path).path(), path);

    // The history only adds to the takes: a take on disk stays kept if it cannot be noted.
    if (target.history)
        target.history->tookTake(trimBlanks(target.playerName), when, History::Take::Practice,
                                 numberOr(target.bookName, 0), numberOr(target.textFlag, 0),
                                 numberOr(target.wavNo, 0), relative,
                                 int(std::min<qint64>(take.durationMs(), 3600 * 1000)));
    if (kept)
        *kept = {path, relative};
    return {};
}

} // namespace yd
