#include "reader/playback.h"

#include "common/list_input.h"
#include "common/numbers.h"
#include "common/records.h"
#include "common/text_file.h"
#include "reader/line_groups.h"
#include "reader/media_player.h"

namespace yd {

std::optional<QString> modelReadingFile(const AppFolder& folder, const QString& bookName, int pair,
                                        const QString& wavNo)
{
    if (const std::optional<QString> teacher = folder.voiceFile(bookName, pair, wavNo);
        teacher && isRegularFile(*teacher))
        return teacher;
    return folder.narrationFile(bookName, pair, wavNo);
}

PlayPlan planPlayback(const PlaybackInputs& inputs)
{
    PlayPlan plan;
    const bool own = inputs.voiceFlag != kVoiceNarration;
    const std::optional<qint64> g = parseWholeNumber(trimBlanks(inputs.textFlag));
    if (!g)
        return plan;
    const LineGroup* group = findLineGroup(QString::number(*g));
    if (!group)
        return plan;

    // Names come from data files; a value that could climb out of its folder plays nothing
    // rather than some other file.
    auto pathFor = [&](int k) {
        return own ? inputs.folder.recordingFile(inputs.bookName, inputs.player, QString::number(k),
                                                 inputs.wavNo)
                   : modelReadingFile(inputs.folder, inputs.bookName, k, inputs.wavNo);
    };

    if (group->subGroups.size() == 1) {
        // Own recordings are filed under the group chosen at home, which the open reader
        // shows; both name the same pair.
        int k = group->subGroups.first();
        if (own) {
            const std::optional<qint64> chosen = parseWholeNumber(trimBlanks(inputs.flag));
            if (!chosen || *chosen < 1 || *chosen > 6)
                return plan;
            k = static_cast<int>(*chosen);
        }
        const std::optional<QString> path = pathFor(k);
        if (!path)
            return plan;
        plan.kind = PlayPlan::Kind::Single;
        plan.paths = {*path};
        return plan;
    }

    QStringList paths;
    for (int k : group->subGroups) {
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
