// The class roster's reading of a hand-edited roster file, and its writing back: whatever the file
// holds, the names taken are ones the editor would take, and what a change writes reads back the
// same.
#include "core/roster/class_roster.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = yd::fuzz::appFolder();
    const yd::AppFolder app(folder);
    yd::fuzz::writeFile(app.rosterFile(), data, size);
    yd::ClassRoster roster(app);
    const QList<yd::Player> children = roster.children();
    if (children.size() > yd::kRosterCapacity || roster.changedOnDisk())
        std::abort();
    for (qsizetype i = 0; i < children.size(); ++i) {
        QList<yd::Player> others = children;
        others.removeAt(i);
        // Each name is one the editor would take beside the others.
        if (yd::nameRefusal(children.at(i).name(), others))
            std::abort();
    }
    // A change writes the roster in its own format; read again, it is the same class.
    if (children.size() >= 2 && !roster.move(0, int(children.size()) - 1)) {
        if (yd::ClassRoster(app).children() != roster.children())
            std::abort();
    }
    return 0;
}
