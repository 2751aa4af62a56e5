#pragma once

#include "common/history.h"

namespace yd {

// The history kept as each player's journal in the application folder.
class JournalHistory final : public History
{
public:
    explicit JournalHistory(QString appFolder);

    void beforeMarking(const QString& player, const QDateTime& now) override;
    void marked(const QString& player, const QDateTime& when, int volume, int group, int piece,
                std::optional<int> from, int to) override;
    void tookTake(const QString& player, const QDateTime& when, Take kind, int volume, int group,
                  int piece, const QString& takeFile, std::optional<int> lengthMs) override;
    bool recited(const QString& player, const QDateTime& when, int volume, int group, int piece,
                 bool ok) override;

private:
    QString m_appFolder;
};

} // namespace yd
