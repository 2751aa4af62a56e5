#include "gui/recorder/recorder_layout.h"

#include <array>

namespace yd {

namespace {

constexpr std::array kRecorder{
    Placement{
        u"Toolbar1", QRect(0, 0, kRecorderClientWidth, 780), {}, 0, false, ControlKind::Toolbar},
    // The first button is 5 twips taller than the other two, as drawn.
    Placement{u"Command1", QRect(0, 0, 2400, 1005), u"宋体", 26.25, false, ControlKind::Button},
    Placement{u"Command2", QRect(2640, 0, 2400, 1000), u"宋体", 26.25, false, ControlKind::Button},
    Placement{u"Command3", QRect(5280, 0, 2760, 1000), u"宋体", 26.25, false, ControlKind::Button},
    Placement{u"Slider1", QRect(120, 1320, 5475, 675), {}, 0, false, ControlKind::Slider},
    Placement{u"Lbl_Lenth", QRect(6000, 1320, 1995, 675), u"宋体", 15.75, false,
              ControlKind::Label},
};

} // namespace

std::span<const Placement> recorderPlacements()
{
    return kRecorder;
}

} // namespace yd
