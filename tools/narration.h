#pragma once

#include "companion.h"
#include "core/common/app_folder.h"
#include "core/common/write_result.h"
#include "verse_check.h"

#include "core/voice/voice_overlay.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace yd::data {

// Turns the pinyin of a short text into mp3 audio. Implementations run external programs, so
// the result arrives later through the event loop; `done` gets the mp3 bytes, or an error text
// and no bytes.
class Synthesizer
{
public:
    using Done = std::function<void(const QByteArray& mp3, const QString& error)>;
    using TraceDone = std::function<void(const QString& phonemes, const QString& error)>;

    virtual ~Synthesizer() = default;

    // Names the voice and every setting that changes the sound, so a change of any of them
    // invalidates the cached files.
    virtual QString identity() const = 0;

    virtual void start(const QString& text, Done done) = 0;

    // The engine's phoneme trace of the text: what it would say. A switch to another language
    // shows in it as the language's code in brackets, such as "(en)".
    virtual void trace(const QString& text, TraceDone done) = 0;
};

// The language a phoneme trace switches to ("en"); empty when it keeps to the voice's own.
QString languageSwitch(const QString& phonemes);

// "1\3\12.mp3": the file of volume 1, sub-group 3, piece 12, relative to the mp3 folder.
QString narrationName(int book, int subGroup, int piece);

// "上卷, piece 12, pair 3 (lines 5-6)": where a narration's text stands.
QString pairName(int book, int subGroup, int piece);

// The cache manifest lives beside the files: one line per file, its name and the hash of
// everything that went into it. A file whose hash still matches is not made again. A teacher's
// own recording is marked by a key of its own, and no layout replaces it.
QMap<QString, QByteArray> readManifest(const AppFolder& appFolder);
WriteResult writeManifest(const AppFolder& appFolder, const QMap<QString, QByteArray>& manifest);

// The hash a machine narration is cached under.
QByteArray narrationKey(const QString& speech, const QString& synthesizerIdentity);
// The mark of a teacher's recording, from the bytes of the file as it was handed in; the program
// reads the same marks to tell whose voice plays.
using voice::isOwnRecording;
using voice::ownRecordingKey;

struct NarrationVolume
{
    int book = 1;
    VolumeText pieces;
    PinyinText pinyin; // the companion the narration speaks
};

struct NarrationReport
{
    int made = 0;
    int upToDate = 0;
    int ownKept = 0;      // teacher's recordings left as they are
    QStringList failures; // one line each, naming the file
};

// Makes every narration file of the given volumes that is missing, empty or out of date,
// `parallel` at a time, printing progress to `out`. Each text is first checked with the
// engine's trace; one that would leave Mandarin is not spoken but reported. The mp3 folders
// must exist.
NarrationReport buildNarration(const AppFolder& appFolder, const QList<NarrationVolume>& volumes,
                               Synthesizer& synthesizer, int parallel, QTextStream& out);

// The language check over every narration text of the volumes: one problem per pair whose
// trace switches language or cannot be made.
QStringList checkNarrationLanguage(const QList<NarrationVolume>& volumes, Synthesizer& synthesizer,
                                   int parallel);

} // namespace yd::data
