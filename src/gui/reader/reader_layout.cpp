#include "gui/reader/reader_layout.h"

#include <array>

namespace yd {

namespace {

constexpr std::array kReader{
    // The band beneath the pair that sounds, the lowest of all, in the window's own font.
    Placement{u"lblBand", QRect(1000, 2000, 24000, 1500), {}, 0, false, ControlKind::Label},
    Placement{u"Label1", QRect(2640, 0, 8115, 1575), u"隶书", 72, false, ControlKind::Label},
    Placement{u"Label7", QRect(11520, 360, 1935, 840), u"宋体", 36, true, ControlKind::Label},
    // The piece's heading, above every line group.
    Placement{u"Label2_0", QRect(14280, 480, 4440, 840), u"宋体", 36, true, ControlKind::Label},
    Placement{u"Label3", QRect(19080, 480, 3825, 840), u"宋体", 36, true, ControlKind::Label},
    Placement{u"Label6", QRect(23160, 480, 1845, 1575), u"宋体", 90, true, ControlKind::Label},
    Placement{u"Image1", kReaderAvatarTwips, {}, 0, false, ControlKind::Picture},
    // The right-hand column: the name, the voice, the player and the buttons a child presses.
    Placement{u"Label9", QRect(25215, 2760, 3000, 1000), u"宋体", 26.25, false, ControlKind::Label},
    Placement{u"Command11", QRect(25215, 3960, 3000, 1000), u"宋体", 26.25, false,
              ControlKind::Button},
    Placement{
        u"WindowsMediaPlayer1", QRect(25215, 5160, 3000, 1000), {}, 0, false, ControlKind::Panel},
    Placement{u"Command8", QRect(25215, 6360, 3000, 1000), u"宋体", 26.25, false,
              ControlKind::Button},
    Placement{u"Command9", QRect(25215, 7560, 2400, 1000), u"宋体", 26.25, false,
              ControlKind::Button},
    Placement{u"Command10", QRect(25215, 8760, 2400, 1000), u"宋体", 26.25, false,
              ControlKind::Button},
    Placement{u"Command12", QRect(25215, 9960, 2400, 1000), u"宋体", 26.25, false,
              ControlKind::Button},
    // Each status button's colour swatch, and its counter over the swatch.
    Placement{u"Label4", QRect(27660, 7605, 600, 795), {}, 0, false, ControlKind::Label},
    Placement{u"Label5", QRect(27660, 8880, 600, 795), {}, 0, false, ControlKind::Label},
    Placement{u"Label8", QRect(27660, 10035, 600, 795), {}, 0, false, ControlKind::Label},
    Placement{u"Label10", QRect(27780, 7800, 375, 405), u"宋体", 15, false, ControlKind::Label},
    Placement{u"Label11", QRect(27780, 9060, 375, 405), u"宋体", 15, false, ControlKind::Label},
    Placement{u"Label12", QRect(27780, 10200, 375, 405), u"宋体", 15, false, ControlKind::Label},
    // 上一首, 下一首 and 返回首页, which stands 15 twips left of the column, as drawn.
    Placement{u"Command1", QRect(25215, 11160, 3000, 1000), u"宋体", 26.25, false,
              ControlKind::Button},
    Placement{u"Command2", QRect(25215, 12360, 3000, 1000), u"宋体", 26.25, false,
              ControlKind::Button},
    Placement{u"Command4", QRect(25200, 13560, 3000, 1000), u"宋体", 26.25, false,
              ControlKind::Button},
    // The verse lines, until a line group gives them their place and size.
    Placement{u"Label2_1", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_2", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_3", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_4", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_5", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_6", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_7", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_8", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_9", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_10", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_11", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"Label2_12", QRect(1000, 2000, 24000, 1500), u"楷体", 70, false, ControlKind::Label},
    Placement{u"lblNotice", QRect(1000, 2000, 24000, 1500), u"宋体", 26.25, false,
              ControlKind::Label},
    // A list with no piece says so in the verse area, with a hint where to go.
    Placement{u"lblEmpty", QRect(1000, 4000, 23500, 2000), u"楷体", 60, false, ControlKind::Label},
    Placement{u"lblEmptyHint", QRect(1000, 6400, 23500, 900), u"宋体", 26.25, false,
              ControlKind::Label},
    // The practice row below the status board: toggles 240 twips apart, the cue, the level.
    Placement{u"cmdPractice", QRect(345, 14640, 2400, 560), u"宋体", 18, true, ControlKind::Button},
    Placement{u"cmdSlow", QRect(2985, 14640, 2400, 560), u"宋体", 18, true, ControlKind::Button},
    Placement{u"cmdPinyin", QRect(5625, 14640, 2400, 560), u"宋体", 18, true, ControlKind::Button},
    Placement{u"lblCue", QRect(10800, 14600, 4300, 640), u"黑体", 20, false, ControlKind::Label},
    Placement{u"barLevel", QRect(15300, 14740, 4000, 360), {}, 0, false, ControlKind::Panel},
    // Learning by heart: the hiding level, then the two marks 200 twips apart.
    Placement{u"cmdRecite", QRect(8265, 14640, 2400, 560), u"宋体", 18, true, ControlKind::Button},
    Placement{u"cmdRecited", QRect(19500, 14640, 2400, 560), u"宋体", 18, true,
              ControlKind::Button},
    Placement{u"cmdReciteAgain", QRect(22100, 14640, 2400, 560), u"宋体", 18, true,
              ControlKind::Button},
};

} // namespace

std::span<const Placement> readerPlacements()
{
    return kReader;
}

} // namespace yd
