#include "app_layout.h"

#include "avatar_art.h"
#include "product_pages.h"

#include "common/app_folder.h"
#include "common/codec.h"
#include "common/list_input.h"
#include "common/records.h"
#include "common/text_file.h"
#include "reader/sound_file_reader.h"
#include "reader/volume_text.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>

#include <array>
#include <vector>

namespace yd::data {

namespace {

// Remembers which volumes hold a school's imported text, with the hash of the file as
// imported, so that laying the folder out again does not put the project's text back.
const QString kImportMarks = AppFolder::importMarksName();
const QString kRoster = AppFolder::rosterName();
const QString kDailyFile = AppFolder::dailyName();
// Any day before the first start will do: the program then opens its page once that day.
const QString kEarlierDate = QStringLiteral("01-01-2000");
constexpr int kLineGroups = 10;
constexpr int kSubGroups = 6;
constexpr qint64 kWaitingStatus = 2;

QString volumeRelative(int book)
{
    return AppFolder::volumeName(book);
}

QString shown(const QString& relative)
{
    return AppFolder::displayName(relative);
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
    const std::optional<QByteArray> bytes = readBytes(AppFolder(appFolder).file(kImportMarks));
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
    const QString path = AppFolder(appFolder).file(kImportMarks);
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
    return AppFolder::statusName(QString::number(book), player, QString::number(group))
        .value_or(QString());
}

QString avatarRelative(const QString& player)
{
    return AppFolder::avatarName(player, QStringLiteral(".jpg")).value_or(QString());
}

QStringList folders()
{
    return AppFolder::installedFolderNames();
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
    return failureReason(written);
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
                   VolumeText& installed, bool& imported, QMap<int, QByteArray>& marks,
                   QTextStream& out, QTextStream& err)
{
    imported = false;
    const QString relative = volumeRelative(book);
    const QString path = AppFolder(appFolder).file(relative);
    const QByteArray wanted = encodeGbk(volumeFileText(source)).value();
    const std::optional<QByteArray> current = readBytes(path);
    if (current == wanted) {
        marks.remove(book);
        installed = source;
        out << shown(relative) << ": up to date" << Qt::endl;
        return true;
    }
    if (current && marks.value(book) == fileHash(*current)) {
        const VolumeCheck school = checkVolumeText(decodeText(*current), volumeName(book));
        if (school.ok()) {
            installed = school.pieces;
            imported = true;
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
                << " already up to date";
    if (report.ownKept > 0)
        console.out << ", " << report.ownKept
                    << " teacher's recordings kept (yd-data narration reset brings the machine "
                       "voice back)";
    console.out << Qt::endl;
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
    SoundFileReader reader(path);
    std::vector<float> samples;
    return reader.isOpen() && reader.read(samples, 1024) > 0;
}

void checkStatusFile(const QString& appFolder, const QString& relative, QStringList& problems)
{
    const std::optional<QString> text = readGbkFile(AppFolder(appFolder).file(relative));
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

// The companion as the tool writes it: UTF-8, one field per line.
QByteArray companionBytes(const PinyinText& pinyin)
{
    QByteArray bytes;
    for (const QStringList& piece : pinyin) {
        for (const QString& line : piece)
            bytes += line.toUtf8() + '\n';
    }
    return bytes;
}

QString verseLines(const VolumeText& verse)
{
    QString text;
    for (const QStringList& piece : verse) {
        for (const QString& line : piece)
            text += line + u'\n';
    }
    return text;
}

// The installed pinyin of a volume, checked against the installed text.
CompanionCheck installedCompanion(const QString& appFolder, int book, const VolumeText& verse)
{
    const QString relative = installedCompanionRelative(book);
    QString error;
    const std::optional<QString> text = readSourceFile(AppFolder(appFolder).file(relative), &error);
    if (!text) {
        CompanionCheck check;
        check.problems.append(shown(relative) + u": missing");
        return check;
    }
    return checkCompanion(verse, *text, shown(relative));
}

} // namespace

QString installedCompanionRelative(int book)
{
    return AppFolder::installedCompanionName(book);
}

CompanionCheck loadCompanion(const QString& versePath, const VolumeText& verse,
                             PinyinConverter& converter, Console console)
{
    const QString path = companionPath(versePath);
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo::exists(path)) {
        QString error;
        const std::optional<QString> text = readSourceFile(path, &error);
        if (!text) {
            CompanionCheck check;
            check.problems.append(name + u": " + error);
            return check;
        }
        return checkCompanion(verse, *text, name);
    }
    QString why;
    const std::optional<QString> made = converter.convert(verseLines(verse), &why);
    if (!made) {
        CompanionCheck check;
        check.problems.append(
            QStringLiteral("%1: missing, and the converter cannot make one: %2. Narration is "
                           "only made from pinyin; make it on a machine with Node.js (yd-data "
                           "pinyin %3) or write it by hand.")
                .arg(name, why, QDir::toNativeSeparators(versePath)));
        return check;
    }
    CompanionCheck check = checkCompanion(verse, *made, name + u" (as the converter made it)");
    if (!check.ok())
        return check;
    const QByteArray bytes = companionBytes(check.pieces);
    WriteResult written = writeFileAtomically(path, bytes);
    if (written)
        written = writeFileAtomically(converterOutputPath(versePath), bytes);
    if (!written) {
        check.problems.append(name + u": could NOT be written" + reason(written));
        check.pieces.clear();
        return check;
    }
    console.out << name
                << ": was missing; made from the converter's first choices and NOT yet reviewed. "
                   "Check every reading (polyphonic characters above all), correct it in the "
                   "file and run the command again."
                << Qt::endl;
    return check;
}

int makeCompanion(const QString& versePath, PinyinConverter& converter, Console console)
{
    const VolumeCheck verse = loadVolumeFile(versePath, QFileInfo(versePath).fileName());
    if (!printProblems(verse.problems, console.err))
        return kExitRefused;
    if (QFileInfo::exists(companionPath(versePath))) {
        // The reviewed pinyin stays; only the converter's own output is brought up to date,
        // so that the readings that differ from it can be listed.
        QString why;
        const std::optional<QString> made = converter.convert(verseLines(verse.pieces), &why);
        if (!made) {
            console.err << "the converter cannot run: " << why << Qt::endl;
            return kExitFailed;
        }
        if (const WriteResult written =
                writeFileAtomically(converterOutputPath(versePath), made->toUtf8());
            !written) {
            console.err << converterOutputPath(versePath) << ": could NOT be written"
                        << reason(written) << Qt::endl;
            return kExitFailed;
        }
        console.out << QFileInfo(companionPath(versePath)).fileName()
                    << ": kept as it is; the converter's output beside it was made anew"
                    << Qt::endl;
        return kExitOk;
    }
    const CompanionCheck check = loadCompanion(versePath, verse.pieces, converter, console);
    return printProblems(check.problems, console.err) ? kExitOk : kExitFailed;
}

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
              PinyinConverter& converter, int parallel, Console console)
{
    std::array<VolumeText, 2> sources;
    std::array<PinyinText, 2> sourcePinyin;
    bool refused = false;
    for (int book = 1; book <= 2; ++book) {
        const QString path = sourceVolumePath(sourceFolder, book);
        VolumeCheck check = loadVolumeFile(path, volumeName(book));
        refused = !printProblems(check.problems, console.err) || refused;
        if (!check.ok())
            continue;
        CompanionCheck pinyin = loadCompanion(path, check.pieces, converter, console);
        refused = !printProblems(pinyin.problems, console.err) || refused;
        sources[book - 1] = std::move(check.pieces);
        sourcePinyin[book - 1] = std::move(pinyin.pieces);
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
    QList<NarrationVolume> narration;
    for (int book = 1; book <= 2; ++book) {
        NarrationVolume volume;
        volume.book = book;
        bool imported = false;
        if (!installVolume(appFolder, book, sources[book - 1], volume.pieces, imported, marks,
                           console.out, console.err)) {
            failed = true;
            continue;
        }
        const QString relative = installedCompanionRelative(book);
        if (imported) {
            // The school's pinyin came in with its text.
            CompanionCheck pinyin = installedCompanion(appFolder, book, volume.pieces);
            if (!printProblems(pinyin.problems, console.err)) {
                console.err << volumeName(book)
                            << ": no narration made for the school's text without its pinyin; "
                               "import the text again"
                            << Qt::endl;
                failed = true;
                continue;
            }
            volume.pinyin = std::move(pinyin.pieces);
        } else {
            QString why;
            const Put put = putFile(AppFolder(appFolder).file(relative),
                                    companionBytes(sourcePinyin[book - 1]), When::Different, why);
            (put == Put::Failed ? console.err : console.out)
                << shown(relative) << ": " << describe(put, why) << Qt::endl;
            if (put == Put::Failed) {
                failed = true;
                continue;
            }
            volume.pinyin = sourcePinyin[book - 1];
        }
        narration.append(std::move(volume));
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
                switch (putFile(AppFolder(appFolder).file(relative), waiting, When::Missing, why)) {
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
        {AppFolder::productPageName(), guidePage(), When::Different},
        {AppFolder::makerPageName(), aboutPage(), When::Different},
    };
    for (const Item& item : items) {
        QString why;
        const Put put = item.bytes.isEmpty() ? Put::Failed
                                             : putFile(AppFolder(appFolder).file(item.relative),
                                                       item.bytes, item.when, why);
        (put == Put::Failed ? console.err : console.out)
            << shown(item.relative) << ": " << describe(put, why) << Qt::endl;
        failed = failed || put == Put::Failed;
    }

    const NarrationReport report =
        buildNarration(appFolder, narration, synthesizer, parallel, console.out);
    failed = !reportNarration(report, console) || failed;
    return failed ? kExitFailed : kExitOk;
}

namespace {

// Checks the companion beside a verse file and lists the readings a reviewer chose over the
// converter's. A missing companion is no fault here: layout and import make one.
bool validateCompanion(const QString& versePath, const QString& volume, const VolumeText& verse,
                       Console console)
{
    const QString path = companionPath(versePath);
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path)) {
        console.out << name
                    << ": none yet; layout and import make one with the converter (or run yd-data "
                       "pinyin)"
                    << Qt::endl;
        return true;
    }
    QString error;
    const std::optional<QString> text = readSourceFile(path, &error);
    if (!text) {
        console.err << name << ": " << error << Qt::endl;
        return false;
    }
    const CompanionCheck check = checkCompanion(verse, *text, name);
    if (!printProblems(check.problems, console.err)) {
        console.err << name << ": no narration is made from it until it fits its verse" << Qt::endl;
        return false;
    }
    const std::optional<QString> converterText =
        readSourceFile(converterOutputPath(versePath), nullptr);
    if (!converterText) {
        console.out << name
                    << ": every line fits its verse; no converter output beside it to "
                       "compare the readings with"
                    << Qt::endl;
        return true;
    }
    QStringList unmatched;
    const QStringList overrides =
        listOverrides(verse, check.pieces, *converterText, volume, &unmatched);
    console.out << name << ": every line fits its verse; " << overrides.size()
                << " readings differ from the converter's first choice"
                << (overrides.isEmpty() ? "" : ":") << Qt::endl;
    for (const QString& line : overrides)
        console.out << "  " << line << Qt::endl;
    if (!unmatched.isEmpty())
        console.out << "the converter's output no longer fits the verse at "
                    << unmatched.join(u"; ") << " (yd-data pinyin makes it anew)" << Qt::endl;
    return true;
}

} // namespace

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
        if (!printProblems(check.problems, console.err)) {
            ok = false;
            continue;
        }
        console.out << volume << ": 45 pieces, all sound" << Qt::endl;
        ok = validateCompanion(path, volume, check.pieces, console) && ok;
    }
    return ok ? kExitOk : kExitRefused;
}

int validateApp(const AppFolder& folder, Synthesizer& synthesizer, int parallel, Console console)
{
    const QString appFolder = folder.root();
    const QString narrationRoot = folder.narrationRoot();
    QStringList problems;
    QList<NarrationVolume> narration;
    for (int book = 1; book <= 2; ++book) {
        const QString relative = volumeRelative(book);
        const std::optional<QString> text = readGbkFile(AppFolder(appFolder).file(relative));
        if (!text) {
            problems.append(shown(relative) + u": missing");
            continue;
        }
        VolumeCheck verse = checkVolumeText(*text, volumeName(book));
        problems += verse.problems;
        if (!verse.ok())
            continue;
        CompanionCheck pinyin = installedCompanion(narrationRoot, book, verse.pieces);
        problems += pinyin.problems;
        if (pinyin.ok())
            narration.append({book, std::move(verse.pieces), std::move(pinyin.pieces)});
    }
    const QStringList players = defaultPlayers();
    for (int book = 1; book <= 2; ++book) {
        for (const QString& player : players) {
            for (int group = 1; group <= kLineGroups; ++group)
                checkStatusFile(appFolder, statusRelative(book, player, group), problems);
        }
    }

    if (const std::optional<QString> roster = readGbkFile(AppFolder(appFolder).file(kRoster))) {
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

    if (const std::optional<QString> daily = readGbkFile(AppFolder(appFolder).file(kDailyFile))) {
        const QString date = ListInput(*daily).nextField().value_or(ListField{}).text;
        if (!QDate::fromString(date, QStringLiteral("MM-dd-yyyy")).isValid())
            problems.append(shown(kDailyFile) + u": no date of the form mm-dd-yyyy");
    } else {
        problems.append(shown(kDailyFile) + u": missing");
    }

    for (const QString& player : players) {
        if (QImage(AppFolder(appFolder).file(avatarRelative(player))).isNull())
            problems.append(shown(avatarRelative(player)) + u": missing or not a picture");
    }
    for (const QString& page : {AppFolder::productPageName(), AppFolder::makerPageName()}) {
        if (!QFileInfo(AppFolder(appFolder).file(page)).isFile())
            problems.append(shown(page) + u": missing");
    }
    for (const QString& name : AppFolder::dataFolderNames()) {
        if (!QFileInfo(QDir(appFolder).filePath(name)).isDir())
            problems.append(name + u": folder missing");
    }
    for (const QString& name : AppFolder::narrationFolderNames()) {
        if (!QFileInfo(QDir(narrationRoot).filePath(name)).isDir())
            problems.append(QDir::toNativeSeparators(QDir(narrationRoot).filePath(name)) +
                            u": folder missing");
    }

    QStringList badNarration;
    for (int book = 1; book <= 2; ++book) {
        for (int k = 1; k <= kSubGroups; ++k) {
            for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
                const QString name = narrationName(book, k, piece);
                if (!decodesAsAudio(folder.narrationPath(name)))
                    badNarration.append(AppFolder::displayName(AppFolder::narrationName(name)));
            }
        }
    }
    if (!badNarration.isEmpty())
        problems.append(QStringLiteral("%1 narration files missing or not decodable, first %2")
                            .arg(badNarration.size())
                            .arg(badNarration.first()));
    problems += checkNarrationLanguage(narration, synthesizer, parallel);
    int own = 0;
    for (const QByteArray& key : readManifest(narrationRoot))
        own += isOwnRecording(key) ? 1 : 0;

    if (!printProblems(problems, console.err))
        return kExitRefused;
    console.out << appFolder
                << ": complete and sound; the speech engine keeps to Mandarin in every "
                   "narration text";
    if (narrationRoot != appFolder)
        console.out << "; the narration is played from " << narrationRoot;
    if (own > 0)
        console.out << "; " << own << " narration files are the teacher's own recordings";
    console.out << Qt::endl;
    return kExitOk;
}

int importVolume(const QString& appFolder, int book, const QString& file, Synthesizer& synthesizer,
                 PinyinConverter& converter, int parallel, Console console)
{
    if (!QFileInfo(AppFolder(appFolder).textFolder()).isDir()) {
        console.err << "import refused: " << appFolder
                    << " holds no installed program; run the layout command first" << Qt::endl;
        return kExitRefused;
    }
    const VolumeCheck check = loadVolumeFile(file, volumeName(book));
    CompanionCheck pinyin;
    if (check.ok())
        pinyin = loadCompanion(file, check.pieces, converter, console);
    if (!printProblems(check.problems, console.err) ||
        !printProblems(pinyin.problems, console.err)) {
        console.err << "import refused: nothing in " << appFolder << " was changed" << Qt::endl;
        return kExitRefused;
    }
    QDir root(appFolder);
    for (int k = 1; k <= kSubGroups; ++k) {
        const QString folder = AppFolder::narrationFolderName(book, k);
        if (!root.mkpath(folder)) {
            console.err << "cannot create the folder " << root.filePath(folder) << Qt::endl;
            return kExitFailed;
        }
    }

    // The pinyin goes first: should the text then not follow, the next layout finds the
    // project's text and puts its pinyin back.
    const QString pinyinRelative = installedCompanionRelative(book);
    if (const WriteResult written = writeFileAtomically(AppFolder(appFolder).file(pinyinRelative),
                                                        companionBytes(pinyin.pieces));
        !written) {
        console.err << shown(pinyinRelative) << ": could NOT be written" << reason(written)
                    << Qt::endl;
        return kExitFailed;
    }
    const QString relative = volumeRelative(book);
    const QString text = volumeFileText(check.pieces);
    if (const WriteResult written = writeGbkFile(AppFolder(appFolder).file(relative), text);
        !written) {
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

    const NarrationReport report = buildNarration(appFolder, {{book, check.pieces, pinyin.pieces}},
                                                  synthesizer, parallel, console.out);
    ok = reportNarration(report, console) && ok;
    return ok ? kExitOk : kExitFailed;
}

} // namespace yd::data
