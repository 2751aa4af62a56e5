#include "gui/studio/studio_layout.h"

#include <array>

namespace yd {

namespace {

constexpr std::array kStudio{
    // Beneath the verse: the band under the pair being recorded, in the window's own font.
    Placement{u"lblBand", QRect(1000, 2000, 24000, 1500), {}, 0, false, ControlKind::Label},
    Placement{u"lblTitle", QRect(345, 60, 3200, 1000), u"隶书", 48, false, ControlKind::Label},
    Placement{u"lblProgress", QRect(3700, 200, 8800, 800), u"宋体", 26.25, true,
              ControlKind::Label},
    Placement{u"lblPiece", QRect(12600, 200, 7900, 800), u"宋体", 26.25, false, ControlKind::Label},
    Placement{u"lblReader", QRect(20600, 200, 1600, 800), u"宋体", 20, false, ControlKind::Label},
    Placement{u"edtReader", QRect(22200, 200, 2800, 800), u"宋体", 20, false, ControlKind::Field},
    Placement{u"lblStatus", QRect(345, 1080, 24600, 860), u"黑体", 22, false, ControlKind::Label},
    Placement{u"lblKeys", QRect(345, 14650, 24600, 560), u"宋体", 15, false, ControlKind::Label},
    // The six pair tiles along the foot, each with its level meter.
    Placement{u"cmdPair1", QRect(345, 13250, 3900, 1300), u"宋体", 20, true, ControlKind::Button},
    Placement{u"cmdPair2", QRect(4455, 13250, 3900, 1300), u"宋体", 20, true, ControlKind::Button},
    Placement{u"cmdPair3", QRect(8565, 13250, 3900, 1300), u"宋体", 20, true, ControlKind::Button},
    Placement{u"cmdPair4", QRect(12675, 13250, 3900, 1300), u"宋体", 20, true, ControlKind::Button},
    Placement{u"cmdPair5", QRect(16785, 13250, 3900, 1300), u"宋体", 20, true, ControlKind::Button},
    Placement{u"cmdPair6", QRect(20895, 13250, 3900, 1300), u"宋体", 20, true, ControlKind::Button},
    // The column of buttons on the right, one every 1130 twips.
    Placement{u"cmdRecord", QRect(25215, 120, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdKeep", QRect(25215, 1250, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdListen", QRect(25215, 2380, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdMachine", QRect(25215, 3510, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdNextMissing", QRect(25215, 4640, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdPrevious", QRect(25215, 5770, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdNext", QRect(25215, 6900, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdExport", QRect(25215, 8030, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdImport", QRect(25215, 9160, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    Placement{u"cmdClose", QRect(25215, 10290, 3000, kStudioButtonHeight), u"宋体", 24, false,
              ControlKind::Button},
    // Over the top of the verse while a take not kept would be lost.
    Placement{u"frmConfirm",
              QRect(2400, 1000, 20400, kStudioConfirmHeight),
              {},
              0,
              false,
              ControlKind::Panel},
};

} // namespace

std::span<const Placement> studioPlacements()
{
    return kStudio;
}

} // namespace yd
