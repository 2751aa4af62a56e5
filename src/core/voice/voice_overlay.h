#pragma once

#include "core/common/app_folder.h"
#include "core/common/write_result.h"
#include "core/voice/voice_manifest.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace yd::voice {

// The narration library's bookkeeping (mp3/.manifest beside the library): one line per file,
// its name ("1\3\12.mp3") and the key it was made under. A teacher's recording put into the
// library by the data tool is marked by a key of its own, and no layout replaces it.
QMap<QString, QByteArray> readLibraryManifest(const QString& manifestPath);
QByteArray ownRecordingKey(const QByteArray& recording);
bool isOwnRecording(const QByteArray& key);

// Whether the file a narration plays from holds a teacher's voice: one of the data folder's own
// (voice/...), or a library file the data tool marked as a teacher's recording.
bool isTeacherVoice(const AppFolder& folder, const QString& path);

// The teacher's voices of one volume in a data folder, beside the narration library and never
// in it: a voice here plays in place of the library's reading of its pair, and taking it out
// brings the library's back. Each voice is its mp3 in the library's form, the take it was made
// from (FLAC) where there is one, and a line in the volume's manifest. A voice file without a
// line (a manifest lost) still plays; its origin is then unknown.
class VoiceOverlay
{
public:
    VoiceOverlay(AppFolder folder, Volume volume);

    Volume volume() const { return m_book; }
    const AppFolder& folder() const { return m_folder; }
    QString mp3File(PairId id) const;
    QString takeFile(PairId id) const;

    // Read again from the disk: the files present, the manifest and the library's marks.
    void reload();
    const VoiceManifest& manifest() const { return m_manifest; }
    bool hasOwnVoice(PairId id) const { return m_present.contains(id); }
    // A teacher's recording the data tool put into the library itself.
    bool libraryHoldsTeacher(PairId id) const { return m_libraryTeacher.contains(id); }
    bool isTeacher(PairId id) const { return hasOwnVoice(id) || libraryHoldsTeacher(id); }
    // Pairs of the volume with a teacher's voice, of kPairs × kPieces.
    int teacherCount() const;

    struct Voice
    {
        PairId id;
        QByteArray mp3;
        QByteArray take; // FLAC; may be empty
        PairRecord record;
    };
    struct Installed
    {
        int voices = 0; // put in place, in the order given
        // On failure, why the next voice could not be: it keeps what it had, and no later one
        // is tried.
        WriteResult written;
        // On failure, the voices are in place, but the manifest could not note them.
        WriteResult manifestWritten;
        bool ok() const { return written && manifestWritten; }
    };
    // Writes the voices: each one's mp3 and take together (a full disk changes neither), then
    // the manifest once, which names only voices that are in place.
    Installed install(const QList<Voice>& voices);
    // Moves a voice's files into voice/replaced/<date_time>/<volume>/<pair>/<piece>.*, where a
    // teacher can find them again; the pair then plays the library's reading. `keptIn` gets
    // that folder.
    WriteResult takeOut(PairId id, const QDateTime& now, QString* keptIn = nullptr);
    // Copies a voice's files into such a folder, before something replaces them.
    WriteResult keepCopy(PairId id, const QString& keptFolder) const;

private:
    WriteResult writeManifest();

    AppFolder m_folder;
    Volume m_book;
    VoiceManifest m_manifest;
    QSet<PairId> m_present;
    QSet<PairId> m_libraryTeacher;
};

} // namespace yd::voice
