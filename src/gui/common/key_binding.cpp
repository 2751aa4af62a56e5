#include "gui/common/key_binding.h"

#include <QShortcut>
#include <QWidget>

namespace yd {

void bindKeys(QWidget* window, keys::Action action, const std::function<void()>& run)
{
    bindEachKey(window, action, [run](int) { run(); });
}

void bindEachKey(QWidget* window, keys::Action action, const std::function<void(int)>& run)
{
    const QList<QKeySequence>& keys = keys::rowOf(action).keys;
    for (int i = 0; i < keys.size(); ++i) {
        auto* shortcut = new QShortcut(keys[i], window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, [run, i] { run(i); });
    }
}

QString withKeys(const QString& text, keys::Action action)
{
    return text + u'（' + keys::keyNames(keys::rowOf(action)) + u'）';
}

} // namespace yd
