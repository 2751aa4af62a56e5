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

QString installedCompanionRelative(int book)
{
    return AppFolder::installedCompanionName(primerVolume(book));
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
    return {numberedPlayerName(1), numberedPlayerName(2)};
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

int layoutApp(const AppFolder& appFolder, const QString& sourceFolder, Synthesizer& synthesizer,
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
        console.err << "layout refused: nothing in " << appFolder.root() << " was changed"
                    << Qt::endl;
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
            const Put put = putFile(appFolder.file(relative),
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
                switch (putFile(appFolder.file(relative), waiting, When::Missing, why)) {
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
        const Put put = item.bytes.isEmpty()
                            ? Put::Failed
                            : putFile(appFolder.file(item.relative), item.bytes, item.when, why);
        (put == Put::Failed ? console.err : console.out)
            << shown(item.relative) << ": " << describe(put, why) << Qt::endl;
        failed = failed || put == Put::Failed;
    }

    const NarrationReport report =
        buildNarration(appFolder, narration, synthesizer, parallel, console.out);
    failed = !reportNarration(report, console) || failed;
    return failed ? kExitFailed : kExitOk;
}

} // namespace yd::data
