// Sound through Qt Multimedia, on platforms whose sound is not a server that can go away and
// come back while the program runs.
#include "core/common/sound_streams.h"

#include <QCoreApplication>

namespace yd {

SoundSystem& platformSoundSystem()
{
    // Made once and never destroyed, as the back end it stands for.
    static SoundSystem* const system = [] {
        auto* made = new QtSoundSystem;
        if (const QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *system;
}

} // namespace yd
