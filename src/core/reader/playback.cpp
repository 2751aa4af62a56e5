#include "core/reader/playback.h"

#include "core/common/text_file.h"
#include "core/reader/line_groups.h"
#include "core/reader/media_player.h"

namespace yd {

QString modelReadingFile(const AppFolder& folder, Volume volume, int pair, int piece)
{
    if (const QString teacher = folder.voiceFile(volume, pair, piece); isRegularFile(teacher))
        return teacher;
    return folder.narrationFile(volume, pair, piece);
}

PlayPlan planPlayback(const PlaybackInputs& inputs)
{
    PlayPlan plan;
    const bool own = inputs.voiceFlag != kVoiceNarration;
    const PieceAddress& at = inputs.address;
    const LineGroup& group = lineGroupFor(at.group);

    // Own recordings need a player to be filed under; without one nothing plays.
    auto pathFor = [&](int k) -> std::optional<QString> {
        if (own)
            return inputs.folder.recordingFile(at.volume, inputs.player, k, at.piece);
        return modelReadingFile(inputs.folder, at.volume, k, at.piece);
    };

    const QList<int> pairs = pairsFor(at.group, inputs.lineCount);
    if (pairs.isEmpty())
        return plan;
    if (group.subGroups.size() == 1) {
        // Own recordings are filed under the group chosen at home, which the open reader
        // shows; both name the same pair.
        int k = pairs.first();
        if (own) {
            const std::optional<int> chosen = inputs.flag ? inputs.flag->pair() : std::nullopt;
            if (!chosen)
                return plan;
            k = *chosen;
        }
        const std::optional<QString> path = pathFor(k);
        if (!path)
            return plan;
        plan.kind = PlayPlan::Kind::Single;
        plan.paths = {*path};
        return plan;
    }

    QStringList paths;
    for (int k : pairs) {
        const std::optional<QString> path = pathFor(k);
        if (!path)
            return plan;
        paths.append(*path);
    }
    plan.kind = PlayPlan::Kind::Queue;
    plan.paths = paths;
    return plan;
}

void startPlayback(MediaPlayer& player, const PlayPlan& plan)
{
    switch (plan.kind) {
    case PlayPlan::Kind::Nothing:
        return;
    case PlayPlan::Kind::Single:
        player.setUrl(plan.paths.first());
        return;
    case PlayPlan::Kind::Queue:
        player.newPlaylist(QStringLiteral("wav"));
        for (const QString& path : plan.paths)
            player.insertItem(player.currentPlaylistCount(), path);
        player.play();
        return;
    }
}

} // namespace yd
