#pragma once

#include "core/reader/playback.h"
#include "core/reader/reading_status.h"
#include "core/reader/volume_text.h"

#include <QString>
#include <QStringList>

namespace yd {

// What the reader knows about the piece on display. It belongs to the application rather than
// to the window's controls, so the recorder can read it while the reader waits; each opening of
// the reader sets it afresh.
struct ReaderState
{
    std::optional<int> WavNo;          // the piece on display; none when none is shown
    std::optional<GroupCode> TextFlag; // line group of the open reader
    int PiecesPerVolume = kPiecesPerVolume;
    PieceNavigation navigation;
    QStringList PieceFields; // fields of the loaded piece; empty when none is shown
    int LineCount = 0;       // its verse lines, 2..12
    int VoiceFlag = kVoiceNarration;
};

} // namespace yd
