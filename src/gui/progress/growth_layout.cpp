#include "gui/progress/growth_layout.h"

#include <array>

namespace yd {

namespace {

constexpr std::array kGrowth{
    Placement{u"lblTitle", QRect(600, 120, 6600, 1050), u"黑体", 40, true, ControlKind::Label},
    Placement{u"lblPlayer", QRect(7200, 240, 9000, 900), u"楷体", 30, false, ControlKind::Label},
    Placement{u"lblSummary", QRect(600, 1250, 15600, 650), u"宋体", 20, false, ControlKind::Label},
    Placement{u"lblChartCaption", QRect(600, 2000, 15600, 600), u"黑体", 20, false,
              ControlKind::Label},
    Placement{u"picChart", QRect(600, 2600, 15600, 5900), {}, 0, false, ControlKind::Panel},
    // A journal with nothing in it yet: a word of welcome over the chart.
    Placement{u"lblEmpty", QRect(600, 2600, 15600, 5900), u"楷体", 30, false, ControlKind::Label},
    Placement{u"lblCalendarCaption", QRect(600, 8700, 10800, 600), u"黑体", 20, false,
              ControlKind::Label},
    Placement{u"picCalendar", QRect(600, 9300, 10800, 5100), {}, 0, false, ControlKind::Panel},
    Placement{u"lblStreakCaption", QRect(11800, 9300, 4400, 700), u"黑体", 20, false,
              ControlKind::Label},
    Placement{u"lblStreak", QRect(11800, 10000, 4400, 1800), u"黑体", 60, true, ControlKind::Label},
    Placement{u"lblStreakNote", QRect(11800, 11900, 4400, 2400), u"宋体", 18, false,
              ControlKind::Label},
    Placement{u"lblNote", QRect(600, 14450, 15600, 550), u"宋体", 13, false, ControlKind::Label},
    Placement{u"lblReviewCaption", QRect(16800, 1250, 11400, 650), u"黑体", 20, false,
              ControlKind::Label},
    // Today's review: one button a line, every 960 twips.
    Placement{u"cmdReview1", QRect(16800, 1950, 11400, 860), u"宋体", 20, false,
              ControlKind::Button},
    Placement{u"cmdReview2", QRect(16800, 2910, 11400, 860), u"宋体", 20, false,
              ControlKind::Button},
    Placement{u"cmdReview3", QRect(16800, 3870, 11400, 860), u"宋体", 20, false,
              ControlKind::Button},
    Placement{u"cmdReview4", QRect(16800, 4830, 11400, 860), u"宋体", 20, false,
              ControlKind::Button},
    Placement{u"cmdReview5", QRect(16800, 5790, 11400, 860), u"宋体", 20, false,
              ControlKind::Button},
    Placement{u"lblNoReview", QRect(16800, 1950, 11400, 1900), u"宋体", 20, false,
              ControlKind::Label},
    Placement{u"lblTakesCaption", QRect(16800, 6900, 5200, 650), u"黑体", 20, false,
              ControlKind::Label},
    Placement{u"cmdPrevPage", QRect(22100, 6850, 2950, 750), u"宋体", 18, false,
              ControlKind::Button},
    Placement{u"cmdNextPage", QRect(25250, 6850, 2950, 750), u"宋体", 18, false,
              ControlKind::Button},
    Placement{u"lstTakes", QRect(16800, 7700, 11400, 5900), {}, 0, false, ControlKind::List},
    Placement{u"cmdReport", QRect(16800, 13900, 5600, 1000), u"宋体", 26, false,
              ControlKind::Button},
    Placement{u"cmdHome", QRect(22600, 13900, 5600, 1000), u"宋体", 26, false, ControlKind::Button},
};

} // namespace

std::span<const Placement> growthPlacements()
{
    return kGrowth;
}

} // namespace yd
