#include "own_voice.h"

#include "narration_audio.h"

#include "app_files.h"

#include "core/common/app_folder.h"
#include "core/common/text_file.h"
#include "core/reader/volume_text.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace yd::data {

namespace {

// Names as a teacher reads them: "mp3\1\3\12.mp3".
QString shownNarration(const QString& name)
{
    return AppFolder::displayName(AppFolder::narrationName(name));
}

QString shownManifest()
{
    return AppFolder::displayName(AppFolder::narrationManifestName());
}

constexpr int kPairs = 6;
constexpr int kPieces = 45;

struct Recording
{
    int pair = 0;
    int piece = 0;
    QString path;
    QString shown; // "3/12.wav", as the teacher named it
    QString name;  // "1\3\12.mp3" in the library
};

struct Converted
{
    Recording recording;
    QByteArray mp3;
};

QFileInfoList entriesIn(const QString& folder)
{
    QFileInfoList list = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QCollator order;
    order.setNumericMode(true);
    std::sort(list.begin(), list.end(), [&order](const QFileInfo& a, const QFileInfo& b) {
        return order.compare(a.fileName(), b.fileName()) < 0;
    });
    return list;
}

// A number written plainly in [1, last]; 0 for anything else.
int plainNumber(const QString& text, int last)
{
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,2}$"));
    if (!digits.match(text).hasMatch())
        return 0;
    const int value = text.toInt();
    return value <= last ? value : 0;
}

const QString kNaming = QStringLiteral("name recordings <pair>/<piece>.<ext>, pair 1 to 6 and "
                                       "piece 1 to 45, such as 3/12.wav");

// Finds the recordings of a folder; everything that is not one is skipped with the reason.
QList<Recording> findRecordings(const QString& folder, int book, QStringList& skipped)
{
    QMap<QString, QList<Recording>> byTarget;
    for (const QFileInfo& entry : entriesIn(folder)) {
        const int pair = entry.isDir() ? plainNumber(entry.fileName(), kPairs) : 0;
        if (pair == 0) {
            skipped.append(entry.fileName() + (entry.isDir() ? u"/" : u"") + u": skipped, " +
                           kNaming);
            continue;
        }
        for (const QFileInfo& file : entriesIn(entry.filePath())) {
            const QString shown = entry.fileName() + u'/' + file.fileName();
            const int piece = file.isFile() && !file.suffix().isEmpty()
                                  ? plainNumber(file.completeBaseName(), kPieces)
                                  : 0;
            if (piece == 0) {
                skipped.append(shown + u": skipped, " + kNaming);
                continue;
            }
            Recording recording{pair, piece, file.filePath(), shown,
                                narrationName(book, pair, piece)};
            byTarget[recording.name].append(recording);
        }
    }
    QList<Recording> found;
    for (const QList<Recording>& same : byTarget) {
        if (same.size() == 1) {
            found.append(same.first());
            continue;
        }
        QStringList names;
        for (const Recording& r : same)
            names.append(r.shown);
        for (const Recording& r : same)
            skipped.append(r.shown + u": skipped, more than one recording for the same lines (" +
                           names.join(u", ") + u")");
    }
    return found;
}

QString reasonFor(const DecodeResult& decoded)
{
    switch (decoded.failure) {
    case DecodeFailure::Unsupported:
        return QStringLiteral("unsupported format: ") + decoded.reason;
    case DecodeFailure::TooLong:
        return QStringLiteral("longer than %1 s; a recording holds the two lines of one pair")
            .arg(kLongestRecordingSeconds);
    case DecodeFailure::Unreadable:
    case DecodeFailure::None:
        break;
    }
    return QStringLiteral("unreadable: ") + decoded.reason;
}

// Brings one recording into the library's form; an error text when it cannot be used.
QString convert(const Recording& recording, QByteArray& mp3)
{
    const DecodeResult decoded = decodeSoundFile(recording.path, kLongestRecordingSeconds);
    if (!decoded.sound)
        return reasonFor(decoded);
    // Loudness is measured over 400 ms blocks; anything shorter holds no reading anyway.
    if (decoded.sound->seconds() < 0.4)
        return QStringLiteral("too short to hold a reading (%1 s)")
            .arg(decoded.sound->seconds(), 0, 'f', 2);
    const std::optional<voice::PreparedVoice> prepared =
        voice::prepareVoice(decoded.sound->samples, decoded.sound->rate, decoded.sound->channels);
    if (!prepared)
        return QStringLiteral("silent: no voice in it to bring up to the narration's loudness");
    const voice::Mp3Result encoded = voice::encodeLibraryMp3(*prepared);
    mp3 = encoded.mp3;
    return encoded.error.isEmpty() ? QString()
                                   : QStringLiteral("could not be encoded: ") + encoded.error;
}

bool parseSelection(const QStringList& which, QSet<QString>& pairs, QSet<QString>& files, int book,
                    QTextStream& err)
{
    for (const QString& item : which) {
        const QStringList parts = item.split(u'/');
        const int pair = plainNumber(parts.at(0), kPairs);
        const int piece = parts.size() == 2 ? plainNumber(parts.at(1), kPieces) : 0;
        if (pair == 0 || parts.size() > 2 || (parts.size() == 2 && piece == 0)) {
            err << "\"" << item << "\" is not a pair (1 to 6) or a pair and piece such as 3/12"
                << Qt::endl;
            return false;
        }
        if (piece == 0)
            pairs.insert(QStringLiteral("%1\\%2\\").arg(book).arg(pair));
        else
            files.insert(narrationName(book, pair, piece));
    }
    return true;
}

} // namespace

int importRecordings(const AppFolder& appFolder, int book, const QString& folder, Console console)
{
    if (!QFileInfo(appFolder.narrationPath(QString::number(book))).isDir()) {
        console.err << "import refused: " << appFolder.root()
                    << " holds no narration library; run the layout command first" << Qt::endl;
        return kExitRefused;
    }
    if (!QFileInfo(folder).isDir()) {
        console.err << "import refused: " << folder << " is not a folder; " << kNaming << Qt::endl;
        return kExitRefused;
    }
    QStringList skipped;
    const QList<Recording> recordings = findRecordings(folder, book, skipped);

    QList<Converted> converted;
    for (const Recording& recording : recordings) {
        QByteArray mp3;
        const QString why = convert(recording, mp3);
        if (why.isEmpty())
            converted.append({recording, mp3});
        else
            skipped.append(recording.shown + u": skipped, " + why);
    }

    bool failed = false;
    if (!converted.isEmpty()) {
        // Each file leaves the manifest before it is replaced and comes back marked as the
        // teacher's once it is whole; an interruption leaves files the next layout remakes,
        // never a manifest that vouches for the wrong sound.
        QMap<QString, QByteArray> manifest = readManifest(appFolder);
        for (const Converted& c : converted)
            manifest.remove(c.recording.name);
        if (const WriteResult written = writeManifest(appFolder, manifest); !written) {
            console.err << shownManifest() << ": could NOT be written" << failureReason(written)
                        << "; nothing imported" << Qt::endl;
            return kExitFailed;
        }
        for (const Converted& c : converted) {
            const QString target = appFolder.narrationPath(c.recording.name);
            if (const WriteResult written = writeFileAtomically(target, c.mp3); !written) {
                console.err << shownNarration(c.recording.name) << ": could NOT be written"
                            << failureReason(written) << Qt::endl;
                failed = true;
                continue;
            }
            manifest.insert(c.recording.name, ownRecordingKey(c.mp3));
            if (const WriteResult written = writeManifest(appFolder, manifest); !written) {
                console.err << shownManifest() << ": could NOT be written" << failureReason(written)
                            << Qt::endl;
                failed = true;
            }
            console.out << shownNarration(c.recording.name) << ": the teacher's recording "
                        << c.recording.shown << Qt::endl;
        }
    }
    for (const QString& line : skipped)
        console.err << line << Qt::endl;
    console.out << "recordings: " << converted.size() << " imported, " << skipped.size()
                << " skipped (their narration stays as it was)" << Qt::endl;
    return failed || !skipped.isEmpty() ? kExitFailed : kExitOk;
}

int resetRecordings(const AppFolder& appFolder, int book, const QStringList& which,
                    Synthesizer& synthesizer, int parallel, Console console)
{
    QSet<QString> pairs;
    QSet<QString> files;
    if (!parseSelection(which, pairs, files, book, console.err))
        return kExitUsage;
    const std::optional<QString> text =
        readGbkFile(appFolder.file(AppFolder::volumeName(primerVolume(book))));
    if (!text) {
        console.err << "reset refused: " << appFolder.root()
                    << " holds no volume text; run the layout command first" << Qt::endl;
        return kExitRefused;
    }
    const VolumeCheck verse = checkVolumeText(*text, volumeName(book));
    QString error;
    const std::optional<QString> pinyinText =
        readSourceFile(appFolder.file(installedCompanionRelative(book)), &error);
    CompanionCheck pinyin;
    if (verse.ok() && pinyinText)
        pinyin = checkCompanion(verse.pieces, *pinyinText,
                                AppFolder::displayName(installedCompanionRelative(book)));
    else if (!pinyinText)
        pinyin.problems.append(error);
    if (!verse.ok() || !pinyin.ok()) {
        for (const QString& problem : verse.problems + pinyin.problems)
            console.err << problem << Qt::endl;
        console.err << "reset refused: nothing changed" << Qt::endl;
        return kExitRefused;
    }

    QMap<QString, QByteArray> manifest = readManifest(appFolder);
    const QString prefix = QStringLiteral("%1\\").arg(book);
    int reset = 0;
    for (auto it = manifest.begin(); it != manifest.end();) {
        const QString& name = it.key();
        const bool chosen =
            which.isEmpty()
                ? name.startsWith(prefix)
                : files.contains(name) || pairs.contains(name.left(name.lastIndexOf(u'\\') + 1));
        if (chosen && isOwnRecording(it.value())) {
            console.out << shownNarration(name) << ": back to the machine voice" << Qt::endl;
            it = manifest.erase(it);
            ++reset;
        } else {
            ++it;
        }
    }
    if (reset == 0) {
        console.out << "no teacher's recordings among the chosen pairs; nothing changed"
                    << Qt::endl;
        return kExitOk;
    }
    if (const WriteResult written = writeManifest(appFolder, manifest); !written) {
        console.err << shownManifest() << ": could NOT be written" << failureReason(written)
                    << "; nothing changed" << Qt::endl;
        return kExitFailed;
    }
    const NarrationReport report = buildNarration(appFolder, {{book, verse.pieces, pinyin.pieces}},
                                                  synthesizer, parallel, console.out);
    console.out << "narration: made " << report.made << Qt::endl;
    for (const QString& failure : report.failures)
        console.err << failure << Qt::endl;
    return report.failures.isEmpty() ? kExitOk : kExitFailed;
}

} // namespace yd::data
