#pragma once

#include "core/common/app_folder.h"
#include "core/common/history.h"
#include "core/progress/journal.h"

#include <vector>

namespace yd {

// The history kept as each player's journal in the application folder.
class JournalHistory final : public History
{
public:
    explicit JournalHistory(AppFolder folder);

    void beforeMarking(const QString& player, const QDateTime& now) override;
    void marked(const QString& player, const QDateTime& when, const PieceAddress& piece,
                std::optional<int> from, int to) override;
    void tookTake(const QString& player, const QDateTime& when, Take kind,
                  const PieceAddress& piece, const QString& takeFile,
                  std::optional<int> lengthMs) override;
    bool recited(const QString& player, const QDateTime& when, const PieceAddress& piece,
                 bool ok) override;

private:
    AppFolder m_folder;
    // What a journal not yet begun starts with, taken before the marking rewrote the status
    // file: the marking's own line then goes out with it in one opening of the journal.
    QString m_startingPlayer;
    std::vector<JournalEntry> m_start;
};

} // namespace yd
