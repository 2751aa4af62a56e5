#pragma once

#include <QDateTime>
#include <QString>

#include "core/common/piece_address.h"

#include <optional>

namespace yd {

// What a child did at the reader and the recorder, told to whoever keeps the history; the
// program keeps it as the player's journal. Telling never fails and never waits: the history
// only adds to the status files and the takes, which stay the truth.
class History
{
public:
    enum class Take
    {
        Recording, // saved with the recorder (我的朗读)
        Practice,  // an attempt kept by echo practice
    };

    virtual ~History() = default;

    // Before a marking rewrites a status file: a player without a history starts one from what
    // the status files knew, dated before the rewrite.
    virtual void beforeMarking(const QString& player, const QDateTime& now) = 0;
    virtual void marked(const QString& player, const QDateTime& when, const PieceAddress& piece,
                        std::optional<int> from, int to) = 0;
    // A take stored at `takeFile`, relative to the application folder.
    virtual void tookTake(const QString& player, const QDateTime& when, Take kind,
                          const PieceAddress& piece, const QString& takeFile,
                          std::optional<int> lengthMs) = 0;
    // 背会 (ok) or 再练练 for a piece recited from memory. False when it could not be noted:
    // the recitation has no other record, so the caller tells the user.
    virtual bool recited(const QString& player, const QDateTime& when, const PieceAddress& piece,
                         bool ok) = 0;
};

} // namespace yd
