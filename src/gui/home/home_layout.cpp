#include "gui/home/home_layout.h"

#include <array>

namespace yd {

namespace {

constexpr std::array kHome{
    Placement{u"lblTitle", QRect(4680, 0, 17160, 1185), u"黑体", 48, true, ControlKind::Label},
    Placement{u"Image5", QRect(2040, 120, 720, 720), {}, 0, false, ControlKind::Picture},
    Placement{u"Image1", QRect(3840, 2040, 8475, 4635), {}, 0, false, ControlKind::PictureButton},
    Placement{u"Image2", QRect(14280, 2040, 8475, 4575), {}, 0, false, ControlKind::PictureButton},
    Placement{u"Image3", QRect(3840, 6960, 8475, 4995), {}, 0, false, ControlKind::PictureButton},
    Placement{u"Image4", QRect(14280, 6960, 8475, 4995), {}, 0, false, ControlKind::PictureButton},
    // The row of start buttons is not evenly spaced: the first gap is 120 twips narrower.
    Placement{u"Commandtext1", QRect(3000, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext2", QRect(5040, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext3", QRect(7200, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext4", QRect(9360, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext5", QRect(11520, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext6", QRect(13680, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext7", QRect(15840, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext8", QRect(18000, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext9", QRect(20160, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"Commandtext10", QRect(22320, 12240, 1672, 1000), u"宋体", 36, false,
              ControlKind::Button},
    // A 6-pixel rule from (2880, 13440) to (23880, 13440), centred on the line.
    Placement{u"Line1", QRect(2880, 13440 - 45, 23880 - 2880, 90), {}, 0, false, ControlKind::Rule},
    Placement{u"Label5", QRect(3720, 13680, 19815, 735), u"宋体", 24, false, ControlKind::Label},
    Placement{u"Label1", QRect(9960, 14400, 7440, 615), u"宋体", 24, false, ControlKind::Label},
    Placement{u"Label4", QRect(25320, 14400, 3345, 615), u"宋体", 12, false, ControlKind::Label},
    Placement{u"Image6", QRect(25320, 360, 3015, 1800), {}, 0, false, ControlKind::Picture},
    Placement{u"List1", QRect(25320, 2640, 3225, 1050), u"宋体", 24, false, ControlKind::List},
    Placement{u"Command4", QRect(25320, 3960, 3285, 1000), u"宋体", 36, false, ControlKind::Button},
    // The bookshelf, above the volume list whose book it chooses.
    Placement{u"cmdShelf", QRect(25320, 5280, 3285, 1000), u"宋体", 36, false, ControlKind::Button},
    Placement{u"List3", QRect(25320, 6720, 3345, 1050), u"宋体", 24, false, ControlKind::List},
    Placement{u"List2", QRect(25320, 9000, 3345, 2040), u"宋体", 24, false, ControlKind::List},
    Placement{u"Command0", QRect(25320, 12240, 3344, 1000), u"宋体", 36, false,
              ControlKind::Button},
    // A teacher's tools for the whole class, in the free column left of the pictures, above
    // 备份… and 恢复….
    Placement{u"cmdClass", QRect(480, 7200, 3000, 1000), u"宋体", 36, false, ControlKind::Button},
    Placement{u"cmdClassPage", QRect(480, 8400, 3000, 1000), u"宋体", 30, false,
              ControlKind::Button},
    // The growth page, in the free space under 退  出.
    Placement{u"cmdGrowth", QRect(25320, 13400, 3345, 900), u"宋体", 36, false,
              ControlKind::Button},
};

constexpr std::array kShelf{
    // The shelf opens over the pictures and the teacher's column, below the title and above
    // the start buttons.
    Placement{u"frmShelf", QRect(480, 1260, 24360, 10860), {}, 0, false, ControlKind::Panel},
};

constexpr std::array kTeacherTools{
    // The room above the two buttons is kept for more of a teacher's tools.
    Placement{u"cmdBackup", QRect(480, 9600, 3000, 1000), u"宋体", 36, false, ControlKind::Button},
    Placement{u"cmdRestore", QRect(480, 10800, 3000, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"frmRestore", QRect(3840, 2040, 18915, 9915), {}, 0, false, ControlKind::Panel},
};

constexpr std::array kRestoreConfirmation{
    Placement{u"lblRestore", QRect(360, 240, 18195, 7875), u"宋体", 26, false, ControlKind::Label},
    Placement{u"cmdRestoreNow", QRect(8760, 8520, 4200, 1000), u"宋体", 36, false,
              ControlKind::Button},
    Placement{u"cmdRestoreCancel", QRect(13560, 8520, 4200, 1000), u"宋体", 36, false,
              ControlKind::Button},
};

} // namespace

std::span<const Placement> homePlacements()
{
    return kHome;
}

std::span<const Placement> shelfPlacements()
{
    return kShelf;
}

std::span<const Placement> teacherToolPlacements()
{
    return kTeacherTools;
}

std::span<const Placement> restoreConfirmationPlacements()
{
    return kRestoreConfirmation;
}

} // namespace yd
