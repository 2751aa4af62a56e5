#pragma once

#include "gui/common/placement.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QToolBar>
#include <QWidget>

#include <span>

namespace yd::test {

// Whether every row of a window's placement table names a control the window really made under
// `parent`, of the kind the row says, lying whole inside the window: a renamed control, a row
// left behind or a box off the window shows here. `fault` says which row failed. Where the
// controls stand is for each window's test to check against the design's own numbers.
inline bool placementsAreMade(const QWidget& window, const QWidget& parent,
                              std::span<const Placement> table, QString* fault)
{
    for (const Placement& design : table) {
        const QString name = design.name.toString();
        const auto* control = parent.findChild<const QWidget*>(name, Qt::FindDirectChildrenOnly);
        bool kindMatches = true;
        if (control) {
            switch (design.kind) {
            case ControlKind::Label:
            case ControlKind::Picture:
            case ControlKind::PictureButton:
                kindMatches = qobject_cast<const QLabel*>(control);
                break;
            case ControlKind::Button:
                kindMatches = qobject_cast<const QAbstractButton*>(control);
                break;
            case ControlKind::Field:
                kindMatches = qobject_cast<const QLineEdit*>(control);
                break;
            case ControlKind::Slider:
                kindMatches = qobject_cast<const QAbstractSlider*>(control);
                break;
            case ControlKind::Toolbar:
                kindMatches = qobject_cast<const QToolBar*>(control);
                break;
            case ControlKind::Rule:
                kindMatches = qobject_cast<const QFrame*>(control);
                break;
            case ControlKind::List:
            case ControlKind::Panel:
                break;
            }
        }
        const QRect inWindow =
            control ? QRect(control->mapTo(&window, QPoint(0, 0)), control->size()) : QRect();
        const char* wrong = !control                            ? "is not made"
                            : !kindMatches                      ? "is of another kind"
                            : !window.rect().contains(inWindow) ? "lies outside the window"
                            : design.face.isEmpty() || control->font().family() == design.face
                                ? nullptr
                                : "has another face";
        if (wrong) {
            *fault = name + u' ' + QString::fromLatin1(wrong);
            return false;
        }
    }
    return true;
}

} // namespace yd::test
