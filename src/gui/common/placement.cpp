#include "gui/common/placement.h"

#include "gui/common/design_layout.h"
#include "gui/common/look.h"

#include <QWidget>

namespace yd {

const Placement* findPlacement(std::span<const Placement> table, QStringView name)
{
    for (const Placement& design : table) {
        if (design.name == name)
            return &design;
    }
    return nullptr;
}

void placeControls(DesignLayout& layout, QWidget& window, std::span<const Placement> table)
{
    for (const Placement& design : table) {
        auto* control =
            window.findChild<QWidget*>(design.name.toString(), Qt::FindDirectChildrenOnly);
        Q_ASSERT_X(control, "placeControls", "a placement names no control of the window");
        if (!control)
            continue;
        layout.place(control, design.twips);
        if (!design.face.isEmpty())
            control->setFont(designFont(design.face.toString(), design.points, design.bold));
    }
}

} // namespace yd
