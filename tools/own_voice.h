#pragma once

#include "app_layout.h"

#include <QString>
#include <QStringList>

namespace yd::data {

// A teacher's recordings are longer than any reading of two lines should be past this.
inline constexpr double kLongestRecordingSeconds = 30;

// Puts a teacher's own recordings into the narration library of one volume. The folder holds
// <pair>/<piece>.<ext> (pair 1-6, piece 1-45) in any format libsndfile reads. Each recording
// is brought to the library's form (mono mp3, 22.05 kHz) and loudness and marked in the
// manifest, so that no later layout replaces it. A recording that cannot be used (unreadable,
// unsupported, silent, longer than 30 s, misnamed) is skipped with its name and the reason, and
// the narration it was meant for stays as it was.
int importRecordings(const AppFolder& appFolder, int book, const QString& folder, Console console);

// Brings the machine voice back for chosen pairs of one volume: each of `which` is a pair
// ("3", every piece of pair 3) or a pair and a piece ("3/12"); none means every teacher's
// recording of the volume.
int resetRecordings(const AppFolder& appFolder, int book, const QStringList& which,
                    Synthesizer& synthesizer, int parallel, Console console);

} // namespace yd::data
