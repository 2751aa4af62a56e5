#include "app_layout.h"

#include "avatar_art.h"
#include "product_pages.h"

#include "common/app_paths.h"
#include "common/codec.h"
#include "common/list_input.h"
#include "common/records.h"
#include "common/text_file.h"
#include "reader/volume_text.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>

#include <sndfile.h>

#include <array>
#include <vector>

namespace yd::data {

namespace {

// Remembers which volumes hold a school's imported text, with the hash of the file as
// imported, so that laying the folder out again does not put the project's text back.
const QString kImportMarks = QStringLiteral("\\txt\\.imported");
const QString kRoster = QStringLiteral("\\选手名单.txt");
const QString kDailyFile = QStringLiteral("\\txt\\d.txt");
// Any day before the first start will do: the program then opens its page once that day.
const QString kEarlierDate = QStringLiteral("01-01-2000");
constexpr int kLineGroups = 10;
constexpr int kSubGroups = 6;
constexpr qint64 kWaitingStatus = 2;

QString volumeRelative(int book)
{
    return volumeFileRelativePath(QString::number(book)).value_or(QString());
}

QString shown(const QString& relative)
{
    return relative.mid(1);
}

QByteArray fileHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kMaxDataFileBytes + 1);
}

QMap<int, QByteArray> readImportMarks(const QString& appFolder)
{
    QMap<int, QByteArray> marks;
    const std::optional<QByteArray> bytes = readBytes(appPath(appFolder, kImportMarks));
    if (!bytes)
        return marks;
    for (const QByteArray& line : bytes->split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2 && (parts.at(0) == "1" || parts.at(0) == "2"))
            marks.insert(parts.at(0).toInt(), parts.at(1));
    }
    return marks;
}

WriteResult writeImportMarks(const QString& appFolder, const QMap<int, QByteArray>& marks)
{
    const QString path = appPath(appFolder, kImportMarks);
    if (marks.isEmpty()) {
        QFile file(path);
        if (!file.exists() || file.remove())
            return {};
        return WriteError{WriteError::Kind::Other, file.errorString()};
    }
    QByteArray bytes;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        bytes += QByteArray::number(it.key()) + ' ' + it.value() + '\n';
    return writeFileAtomically(path, bytes);
}

QString statusRelative(int book, const QString& player, int group)
{
    return QStringLiteral("\\txt\\%1\\%2%3.txt").arg(book).arg(player).arg(group);
}

QString avatarRelative(const QString& player)
{
    return QStringLiteral("\\image\\") + player + QStringLiteral(".jpg");
}

QStringList folders()
{
    QStringList list = {QStringLiteral("txt/1"), QStringLiteral("txt/2"), QStringLiteral("image"),
                        QStringLiteral("pages")};
    for (int book = 1; book <= 2; ++book) {
        for (int k = 1; k <= kSubGroups; ++k) {
            list.append(QStringLiteral("mp3/%1/%2").arg(book).arg(k));
            for (int user = 1; user <= 2; ++user)
                list.append(QStringLiteral("wav/%1/%2/%3").arg(book).arg(user).arg(k));
        }
    }
    return list;
}

bool makeFolders(const QString& appFolder, QTextStream& err)
{
    QDir root(appFolder);
    for (const QString& folder : folders()) {
        if (!root.mkpath(folder)) {
            err << "cannot create the folder " << root.filePath(folder) << Qt::endl;
            return false;
        }
    }
    return true;
}

enum class Put
{
    Written,
    Kept,
    Failed,
};

// Why a write failed, as the system put it, for the line that reports it.
QString reason(const WriteResult& written)
{
    return written ? QString() : u" (" + written.error().message + u')';
}

// Files children or teachers may have changed are only made when missing; the ones the
// project owns are brought up to date.
enum class When
{
    Missing,
    Different,
};

// Failed comes with the reason in `why`.
Put putFile(const QString& path, const QByteArray& bytes, When when, QString& why)
{
    if (QFileInfo::exists(path)) {
        if (when == When::Missing)
            return Put::Kept;
        if (readBytes(path) == bytes)
            return Put::Kept;
    }
    const WriteResult written = writeFileAtomically(path, bytes);
    why = reason(written);
    return written ? Put::Written : Put::Failed;
}

QString describe(Put put, const QString& why)
{
    switch (put) {
    case Put::Written:
        return QStringLiteral("written");
    case Put::Kept:
        return QStringLiteral("kept");
    case Put::Failed:
        break;
    }
    return u"could NOT be written" + why;
}

QByteArray statusFileBytes()
{
    QString text;
    for (int piece = 0; piece < kPiecesPerVolume; ++piece)
        text += printNumberLine(kWaitingStatus);
    return text.toLatin1();
}

QByteArray rosterBytes()
{
    // Read back to front by the home window, so 1号选手 ends up first in its list.
    const QStringList players = defaultPlayers();
    const QString text = quotedRecord({players.at(1)}) + quotedRecord({players.at(0)});
    return encodeGbk(text).value();
}

// Brings one volume file in line with the project's text, unless it holds a school's import.
// `installed` receives the text the program will now show.
bool installVolume(const QString& appFolder, int book, const VolumeText& source,
                   VolumeText& installed, QMap<int, QByteArray>& marks, QTextStream& out,
                   QTextStream& err)
{
    const QString relative = volumeRelative(book);
    const QString path = appPath(appFolder, relative);
    const QByteArray wanted = encodeGbk(volumeFileText(source)).value();
    const std::optional<QByteArray> current = readBytes(path);
    if (current == wanted) {
        marks.remove(book);
        installed = source;
        out << shown(relative) << ": up to date" << Qt::endl;
        return true;
    }
    if (current && marks.value(book) == fileHash(*current)) {
        const VolumeCheck imported = checkVolumeText(decodeGbk(*current), volumeName(book));
        if (imported.ok()) {
            installed = imported.pieces;
            out << shown(relative) << ": kept, it holds a school's imported text" << Qt::endl;
            return true;
        }
    }
    marks.remove(book);
    if (const WriteResult written = writeGbkFile(path, volumeFileText(source)); !written) {
        err << shown(relative) << ": could NOT be written" << reason(written) << Qt::endl;
        return false;
    }
    installed = source;
    out << shown(relative) << ": written" << Qt::endl;
    return true;
}

bool reportNarration(const NarrationReport& report, Console console)
{
    console.out << "narration: made " << report.made << ", " << report.upToDate
                << " already up to date" << Qt::endl;
    for (const QString& failure : report.failures)
        console.err << failure << Qt::endl;
    if (!report.failures.isEmpty())
        console.err << report.failures.size()
                    << " narration files could not be made; run the command again to retry them"
                    << Qt::endl;
    return report.failures.isEmpty();
}

bool printProblems(const QStringList& problems, QTextStream& err)
{
    constexpr qsizetype kShown = 200;
    for (qsizetype i = 0; i < problems.size() && i < kShown; ++i)
        err << problems.at(i) << Qt::endl;
    if (problems.size() > kShown)
        err << "... and " << problems.size() - kShown << " more problems" << Qt::endl;
    return problems.isEmpty();
}

// A narration file counts when its first samples decode.
bool decodesAsAudio(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return false;
    sf_count_t read = 0;
    if (info.samplerate > 0 && info.channels >= 1 && info.channels <= 8) {
        std::vector<float> samples(std::size_t(1024) * std::size_t(info.channels));
        read = sf_readf_float(file, samples.data(), 1024);
    }
    sf_close(file);
    return read > 0;
}

void checkStatusFile(const QString& appFolder, const QString& relative, QStringList& problems)
{
    const std::optional<QString> text = readGbkFile(appPath(appFolder, relative));
    if (!text) {
        problems.append(shown(relative) + u": missing");
        return;
    }
    ListInput input(*text);
    for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
        const std::optional<qint64> value = input.nextNumber();
        if (!value || *value < 0 || *value > 2) {
            problems.append(QStringLiteral("%1, piece %2: no status code 0, 1 or 2")
                                .arg(shown(relative))
                                .arg(piece));
            return;
        }
    }
}

} // namespace

QStringList defaultPlayers()
{
    return {QStringLiteral("1号选手"), QStringLiteral("2号选手")};
}

QString sourceVolumePath(const QString& sourceFolder, int book)
{
    return QDir(sourceFolder).filePath(QStringLiteral("verse/") + volumeName(book) + u".txt");
}

VolumeCheck loadVolumeFile(const QString& path, const QString& volume)
{
    QString error;
    const std::optional<QString> text = readSourceFile(path, &error);
    if (!text) {
        VolumeCheck check;
        check.problems.append(volume + u": " + error);
        return check;
    }
    return checkVolumeText(*text, volume);
}

int layoutApp(const QString& appFolder, const QString& sourceFolder, Synthesizer& synthesizer,
              int parallel, Console console)
{
    std::array<VolumeText, 2> sources;
    bool refused = false;
    for (int book = 1; book <= 2; ++book) {
        VolumeCheck check = loadVolumeFile(sourceVolumePath(sourceFolder, book), volumeName(book));
        refused = !printProblems(check.problems, console.err) || refused;
        sources[book - 1] = std::move(check.pieces);
    }
    if (refused) {
        console.err << "layout refused: nothing in " << appFolder << " was changed" << Qt::endl;
        return kExitRefused;
    }
    if (!makeFolders(appFolder, console.err))
        return kExitFailed;

    bool failed = false;
    const QMap<int, QByteArray> marksBefore = readImportMarks(appFolder);
    QMap<int, QByteArray> marks = marksBefore;
    std::array<VolumeText, 2> installed;
    for (int book = 1; book <= 2; ++book) {
        failed = !installVolume(appFolder, book, sources[book - 1], installed[book - 1], marks,
                                console.out, console.err) ||
                 failed;
    }
    if (marks != marksBefore) {
        if (const WriteResult written = writeImportMarks(appFolder, marks); !written) {
            console.err << shown(kImportMarks) << ": could NOT be written" << reason(written)
                        << Qt::endl;
            failed = true;
        }
    }

    // Status files hold the children's progress: they are made once and never replaced.
    int made = 0;
    int kept = 0;
    const QByteArray waiting = statusFileBytes();
    for (int book = 1; book <= 2; ++book) {
        for (const QString& player : defaultPlayers()) {
            for (int group = 1; group <= kLineGroups; ++group) {
                const QString relative = statusRelative(book, player, group);
                QString why;
                switch (putFile(appPath(appFolder, relative), waiting, When::Missing, why)) {
                case Put::Written:
                    ++made;
                    break;
                case Put::Kept:
                    ++kept;
                    break;
                case Put::Failed:
                    console.err << shown(relative) << ": could NOT be written" << why << Qt::endl;
                    failed = true;
                    break;
                }
            }
        }
    }
    console.out << "status files: " << made << " made, " << kept
                << " kept as they were (never overwritten)" << Qt::endl;

    struct Item
    {
        QString relative;
        QByteArray bytes;
        When when;
    };
    const QStringList players = defaultPlayers();
    const QList<Item> items = {
        {kRoster, rosterBytes(), When::Missing},
        {kDailyFile, encodeGbk(plainLine(kEarlierDate)).value(), When::Missing},
        {avatarRelative(players.at(0)), avatarJpeg(1), When::Missing},
        {avatarRelative(players.at(1)), avatarJpeg(2), When::Missing},
        {QStringLiteral("\\pages\\guide.html"), guidePage(), When::Different},
        {QStringLiteral("\\pages\\about.html"), aboutPage(), When::Different},
    };
    for (const Item& item : items) {
        QString why;
        const Put put = item.bytes.isEmpty() ? Put::Failed
                                             : putFile(appPath(appFolder, item.relative),
                                                       item.bytes, item.when, why);
        (put == Put::Failed ? console.err : console.out)
            << shown(item.relative) << ": " << describe(put, why) << Qt::endl;
        failed = failed || put == Put::Failed;
    }

    const NarrationReport report = buildNarration(appFolder, {{1, installed[0]}, {2, installed[1]}},
                                                  synthesizer, parallel, console.out);
    failed = !reportNarration(report, console) || failed;
    return failed ? kExitFailed : kExitOk;
}

int validateSource(const QString& sourceFolderOrFile, int book, Console console)
{
    QList<std::pair<QString, QString>> files; // path, volume name
    if (QFileInfo(sourceFolderOrFile).isDir()) {
        for (int b = 1; b <= 2; ++b)
            files.append({sourceVolumePath(sourceFolderOrFile, b), volumeName(b)});
    } else {
        files.append({sourceFolderOrFile,
                      book == 0 ? QFileInfo(sourceFolderOrFile).fileName() : volumeName(book)});
    }
    bool ok = true;
    for (const auto& [path, volume] : files) {
        const VolumeCheck check = loadVolumeFile(path, volume);
        if (printProblems(check.problems, console.err))
            console.out << volume << ": 45 pieces, all sound" << Qt::endl;
        else
            ok = false;
    }
    return ok ? kExitOk : kExitRefused;
}

int validateApp(const QString& appFolder, Console console)
{
    QStringList problems;
    for (int book = 1; book <= 2; ++book) {
        const QString relative = volumeRelative(book);
        const std::optional<QString> text = readGbkFile(appPath(appFolder, relative));
        if (!text)
            problems.append(shown(relative) + u": missing");
        else
            problems += checkVolumeText(*text, volumeName(book)).problems;
    }
    const QStringList players = defaultPlayers();
    for (int book = 1; book <= 2; ++book) {
        for (const QString& player : players) {
            for (int group = 1; group <= kLineGroups; ++group)
                checkStatusFile(appFolder, statusRelative(book, player, group), problems);
        }
    }

    if (const std::optional<QString> roster = readGbkFile(appPath(appFolder, kRoster))) {
        QStringList names;
        ListInput input(*roster);
        while (const std::optional<ListField> field = input.nextField())
            names.append(field->text);
        for (const QString& player : players) {
            if (!names.contains(player))
                problems.append(shown(kRoster) + u": does not name " + player);
        }
    } else {
        problems.append(shown(kRoster) + u": missing");
    }

    if (const std::optional<QString> daily = readGbkFile(appPath(appFolder, kDailyFile))) {
        const QString date = ListInput(*daily).nextField().value_or(ListField{}).text;
        if (!QDate::fromString(date, QStringLiteral("MM-dd-yyyy")).isValid())
            problems.append(shown(kDailyFile) + u": no date of the form mm-dd-yyyy");
    } else {
        problems.append(shown(kDailyFile) + u": missing");
    }

    for (const QString& player : players) {
        if (QImage(appPath(appFolder, avatarRelative(player))).isNull())
            problems.append(shown(avatarRelative(player)) + u": missing or not a picture");
    }
    for (const QString& page :
         {QStringLiteral("\\pages\\guide.html"), QStringLiteral("\\pages\\about.html")}) {
        if (!QFileInfo(appPath(appFolder, page)).isFile())
            problems.append(shown(page) + u": missing");
    }
    for (const QString& folder : folders()) {
        if (!QFileInfo(QDir(appFolder).filePath(folder)).isDir())
            problems.append(folder + u": folder missing");
    }

    QStringList badNarration;
    for (int book = 1; book <= 2; ++book) {
        for (int k = 1; k <= kSubGroups; ++k) {
            for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
                const QString name = narrationName(book, k, piece);
                if (!decodesAsAudio(appPath(appFolder, QString(u"\\mp3\\" + name))))
                    badNarration.append(u"mp3\\" + name);
            }
        }
    }
    if (!badNarration.isEmpty())
        problems.append(QStringLiteral("%1 narration files missing or not decodable, first %2")
                            .arg(badNarration.size())
                            .arg(badNarration.first()));

    if (!printProblems(problems, console.err))
        return kExitRefused;
    console.out << appFolder << ": complete and sound" << Qt::endl;
    return kExitOk;
}

int importVolume(const QString& appFolder, int book, const QString& file, Synthesizer& synthesizer,
                 int parallel, Console console)
{
    if (!QFileInfo(QDir(appFolder).filePath(QStringLiteral("txt"))).isDir()) {
        console.err << "import refused: " << appFolder
                    << " holds no installed program; run the layout command first" << Qt::endl;
        return kExitRefused;
    }
    const VolumeCheck check = loadVolumeFile(file, volumeName(book));
    if (!printProblems(check.problems, console.err)) {
        console.err << "import refused: nothing in " << appFolder << " was changed" << Qt::endl;
        return kExitRefused;
    }
    QDir root(appFolder);
    for (int k = 1; k <= kSubGroups; ++k) {
        const QString folder = QStringLiteral("mp3/%1/%2").arg(book).arg(k);
        if (!root.mkpath(folder)) {
            console.err << "cannot create the folder " << root.filePath(folder) << Qt::endl;
            return kExitFailed;
        }
    }

    const QString relative = volumeRelative(book);
    const QString text = volumeFileText(check.pieces);
    if (const WriteResult written = writeGbkFile(appPath(appFolder, relative), text); !written) {
        console.err << shown(relative) << ": could NOT be written" << reason(written) << Qt::endl;
        return kExitFailed;
    }
    console.out << shown(relative) << ": written from " << file << Qt::endl;
    QMap<int, QByteArray> marks = readImportMarks(appFolder);
    marks.insert(book, fileHash(encodeGbk(text).value()));
    const WriteResult marked = writeImportMarks(appFolder, marks);
    bool ok = marked.ok();
    if (!ok)
        console.err << shown(kImportMarks) << ": could NOT be written" << reason(marked)
                    << "; a later layout would restore the project's text" << Qt::endl;

    const NarrationReport report =
        buildNarration(appFolder, {{book, check.pieces}}, synthesizer, parallel, console.out);
    ok = reportNarration(report, console) && ok;
    return ok ? kExitOk : kExitFailed;
}

} // namespace yd::data
