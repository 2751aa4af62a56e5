#include "app_layout.h"

#include "app_files.h"

#include "avatar_art.h"
#include "product_pages.h"

#include "core/common/app_folder.h"
#include "core/common/codec.h"
#include "core/common/list_input.h"
#include "core/common/records.h"
#include "core/common/text_file.h"
#include "core/reader/sound_file_reader.h"
#include "core/reader/volume_text.h"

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
                << " readings differ from the converter's first choice or are pinned"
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
    const AppFolder& appFolder = folder;
    const QString narrationRoot = folder.narrationRoot();
    QStringList problems;
    QList<NarrationVolume> narration;
    for (int book = 1; book <= 2; ++book) {
        const QString relative = volumeRelative(book);
        const std::optional<QString> text = readGbkFile(appFolder.file(relative));
        if (!text) {
            problems.append(shown(relative) + u": missing");
            continue;
        }
        VolumeCheck verse = checkVolumeText(*text, volumeName(book));
        problems += verse.problems;
        if (!verse.ok())
            continue;
        CompanionCheck pinyin = installedCompanion(AppFolder(narrationRoot), book, verse.pieces);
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

    if (const std::optional<QString> roster = readGbkFile(appFolder.file(kRoster))) {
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

    if (const std::optional<QString> daily = readGbkFile(appFolder.file(kDailyFile))) {
        const QString date = ListInput(*daily).nextField().value_or(ListField{}).text;
        if (!QDate::fromString(date, QStringLiteral("MM-dd-yyyy")).isValid())
            problems.append(shown(kDailyFile) + u": no date of the form mm-dd-yyyy");
    } else {
        problems.append(shown(kDailyFile) + u": missing");
    }

    for (const QString& player : players) {
        if (QImage(appFolder.file(avatarRelative(player))).isNull())
            problems.append(shown(avatarRelative(player)) + u": missing or not a picture");
    }
    for (const QString& page : {AppFolder::productPageName(), AppFolder::makerPageName()}) {
        if (!QFileInfo(appFolder.file(page)).isFile())
            problems.append(shown(page) + u": missing");
    }
    for (const QString& name : AppFolder::dataFolderNames()) {
        if (!QFileInfo(appFolder.file(name)).isDir())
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
    for (const QByteArray& key : readManifest(AppFolder(narrationRoot)))
        own += isOwnRecording(key) ? 1 : 0;

    if (!printProblems(problems, console.err))
        return kExitRefused;
    console.out << appFolder.root()
                << ": complete and sound; the speech engine keeps to Mandarin in every "
                   "narration text";
    if (narrationRoot != appFolder.root())
        console.out << "; the narration is played from " << narrationRoot;
    if (own > 0)
        console.out << "; " << own << " narration files are the teacher's own recordings";
    console.out << Qt::endl;
    return kExitOk;
}

} // namespace yd::data
