#include "reader/playback.h"

#include "common/app_paths.h"
#include "common/list_input.h"
#include "common/records.h"
#include "common/safe_name.h"
#include "reader/line_groups.h"
#include "reader/media_player.h"

namespace yd {

namespace {

// Folder and file names come from data files; a value that could climb out of its folder
// plays nothing rather than some other file.
bool safe(const QString& part)
{
    return isSafeFileNamePart(part);
}

} // namespace

QString narrationPath(const QString& appFolder, const QString& bookName, int subGroup,
                      const QString& wavNo)
{
    return appPath(appFolder, QString(u"\\mp3\\" + bookName + u'\\' + QString::number(subGroup) +
                                      u'\\' + wavNo + u".mp3"));
}

QString recordingPath(const QString& appFolder, const QString& bookName, const QString& userNo,
                      int subGroup, const QString& wavNo)
{
    return appPath(appFolder, QString(u"\\wav\\" + bookName + u'\\' + userNo + u'\\' +
                                      QString::number(subGroup) + u'\\' + wavNo + u".wav"));
}

PlayPlan planPlayback(const PlaybackInputs& inputs)
{
    PlayPlan plan;
    const QString book = trimBlanks(inputs.bookName);
    const QString user = trimBlanks(inputs.userNo);
    const QString piece = trimBlanks(inputs.wavNo);
    const bool own = inputs.voiceFlag != kVoiceNarration;
    if (!safe(book) || !safe(piece) || (own && !safe(user)))
        return plan;

    const std::optional<qint64> g = parseWholeNumber(trimBlanks(inputs.textFlag));
    if (!g)
        return plan;
    const LineGroup* group = findLineGroup(QString::number(*g));
    if (!group)
        return plan;

    auto pathFor = [&](int k) {
        return own ? recordingPath(inputs.appFolder, book, user, k, piece)
                   : narrationPath(inputs.appFolder, book, k, piece);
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
        plan.kind = PlayPlan::Kind::Single;
        plan.paths = {pathFor(k)};
        return plan;
    }

    plan.kind = PlayPlan::Kind::Queue;
    for (int k : group->subGroups)
        plan.paths.append(pathFor(k));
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
