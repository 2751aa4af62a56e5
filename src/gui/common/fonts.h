#pragma once

#include <QString>
#include <QStringList>

namespace yd {

// The windows name the Chinese faces 宋体, 黑体, 楷体 and 隶书. Where the system lacks one (all
// four on any Linux desktop; 隶书 on a Windows without Office), it is drawn with the program's
// own face, or else with the system's nearest, so Chinese text never lands in a Latin default.
enum class FontSystem
{
    Linux,   // the free AR PL and WenQuanYi faces
    Windows, // Microsoft YaHei in every Windows; KaiTi with the Chinese fonts
};

// The faces the classic face (by its Chinese or English name) is drawn with where the system
// lacks it, best first: the program's own face when it is among `loaded`, then the system's.
// Empty for any other name.
QStringList classicFaceSubstitutes(const QString& classic, FontSystem system,
                                   const QStringList& loaded);

// Maps the classic faces onto the system's, without the program's own faces.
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
