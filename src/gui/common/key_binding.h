#pragma once

#include "core/app/key_table.h"

#include <functional>

class QWidget;

namespace yd {

// Binds every key of the action's row in the key table to `run`, for as long as `window` is the
// active window.
void bindKeys(QWidget* window, keys::Action action, const std::function<void()>& run);

// For a row of keys that each pick one of a row of buttons (the digits): the n-th key of the row
// runs `run(n)`, counted from 0.
void bindEachKey(QWidget* window, keys::Action action, const std::function<void(int)>& run);

// A tooltip that ends with the action's keys: "下一首（PageDown、→、↓）".
QString withKeys(const QString& text, keys::Action action);

} // namespace yd
