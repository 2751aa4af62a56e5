#pragma once

#include <QString>
#include <QStringList>

namespace yd {

// The windows name the Chinese faces 宋体, 黑体, 楷体 and 隶书. Where those are not installed
// (any Linux desktop), map them to the free AR PL and WenQuanYi faces so Chinese text never
// lands in a Latin default font.
void installFontSubstitutions();

// The program's own faces: the free Ming, Kai and Hei faces cut down at build time to what the
// program can show. They load in a fraction of the time and memory of the system's files. They
// live in the "fonts" folder of the application folder, or of the template installed with the
// program; an empty string when neither has them.
QString programFontFolder(const QString& programDir);

// Loads the program's own faces from `folder` and maps the classic faces onto them, each onto
// the system's face where the program's is missing (installFontSubstitutions). A character a
// face lacks, as a school's own text may hold, is drawn from the system's fonts. Returns the
// families loaded.
QStringList installProgramFonts(const QString& folder);

// Whether the program's own faces are in use. They are drawn unhinted: at the sizes the windows
// use, hinting changes nothing a child can see, and it was a third of the cost of drawing the
// home window's text.
bool programFontsInstalled();

} // namespace yd
