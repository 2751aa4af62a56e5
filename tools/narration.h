#pragma once

#include "verse_check.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace yd::data {

// Turns a short text into mp3 audio. Implementations run external programs, so the result
// arrives later through the event loop; `done` gets the mp3 bytes, or an error text and no
// bytes.
class Synthesizer
{
public:
    using Done = std::function<void(const QByteArray& mp3, const QString& error)>;

    virtual ~Synthesizer() = default;

    // Names the voice and every setting that changes the sound, so a change of any of them
    // invalidates the cached files.
    virtual QString identity() const = 0;

    virtual void start(const QString& text, Done done) = 0;
};

// What a narration file says: the two verse lines of sub-group k (lines 2k-1 and 2k).
QString narrationText(const QStringList& piece, int subGroup);

// "1\3\12.mp3": the file of volume 1, sub-group 3, piece 12, relative to the mp3 folder.
QString narrationName(int book, int subGroup, int piece);

// The cache manifest lives beside the files: one line per file, its name and the hash of
// everything that went into it. A file whose hash still matches is not made again.
inline constexpr auto kManifestName = "mp3/.manifest";
QMap<QString, QByteArray> readManifest(const QString& appFolder);
bool writeManifest(const QString& appFolder, const QMap<QString, QByteArray>& manifest);

// The hash a file is cached under.
QByteArray narrationKey(const QString& text, const QString& synthesizerIdentity);

struct NarrationVolume
{
    int book = 1;
    VolumeText pieces;
};

struct NarrationReport
{
    int made = 0;
    int upToDate = 0;
    QStringList failures;
};

// Makes every narration file of the given volumes that is missing, empty or out of date,
// `parallel` at a time, printing progress to `out`. The mp3 folders must exist.
NarrationReport buildNarration(const QString& appFolder, const QList<NarrationVolume>& volumes,
                               Synthesizer& synthesizer, int parallel, QTextStream& out);

} // namespace yd::data
