#include "gui/common/fonts.h"

#include "core/app/data_location.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

namespace yd {

namespace {

struct Face
{
    const char16_t* classic; // as the windows name it
    const char16_t* english; // the same face under its English name
    const char* own;         // the program's face: file in the font folder
    const char16_t* ownFamily;
    // The system's faces where the classic one is missing, best first.
    const char16_t* onLinux[2];
    const char16_t* onWindows[2];
};

const Face kFaces[] = {
    {u"宋体",
     u"SimSun",
     "ming.ttf",
     u"Yunduichendu Ming",
     {u"AR PL UMing CN", u"WenQuanYi Zen Hei"},
     {u"Microsoft YaHei", u"DengXian"}},
    {u"黑体",
     u"SimHei",
     "hei.ttf",
     u"Yunduichendu Hei",
     {u"WenQuanYi Zen Hei", u"AR PL UMing CN"},
     {u"Microsoft YaHei", u"DengXian"}},
    {u"楷体",
     u"KaiTi",
     "kai.ttf",
     u"Yunduichendu Kai",
     {u"AR PL UKai CN", u"AR PL UMing CN"},
     {u"STKaiti", u"Microsoft YaHei"}},
    // No free clerical-script face ships with Debian, and LiSu comes with Office, not with
    // Windows; the Kai faces read closest.
    {u"隶书",
     u"LiSu",
     "kai.ttf",
     u"Yunduichendu Kai",
     {u"AR PL UKai CN", u"AR PL UMing CN"},
     {u"KaiTi", u"STKaiti"}},
};

FontSystem thisSystem()
{
#ifdef Q_OS_WIN
    return FontSystem::Windows;
#else
    return FontSystem::Linux;
#endif
}

const Face* faceNamed(const QString& name)
{
    for (const Face& face : kFaces) {
        if (name == QStringView(face.classic) || name == QStringView(face.english))
            return &face;
    }
    return nullptr;
}

bool ownFacesInstalled = false;

void substitute(const QStringList& loaded)
{
    for (const Face& face : kFaces) {
        const QStringList substitutes =
            classicFaceSubstitutes(QString::fromUtf16(face.classic), thisSystem(), loaded);
        QFont::removeSubstitutions(QString::fromUtf16(face.classic));
        QFont::removeSubstitutions(QString::fromUtf16(face.english));
        QFont::insertSubstitutions(QString::fromUtf16(face.classic), substitutes);
        QFont::insertSubstitutions(QString::fromUtf16(face.english), substitutes);
    }
}

} // namespace

QStringList classicFaceSubstitutes(const QString& classic, FontSystem system,
                                   const QStringList& loaded)
{
    const Face* face = faceNamed(classic);
    if (!face)
        return {};
    QStringList substitutes;
    if (const QString own = QString::fromUtf16(face->ownFamily); loaded.contains(own))
        substitutes.append(own);
    for (const char16_t* family : system == FontSystem::Windows ? face->onWindows : face->onLinux)
        substitutes.append(QString::fromUtf16(family));
    return substitutes;
}

void installFontSubstitutions()
{
    substitute({});
    ownFacesInstalled = false;
}

QString programFontFolder(const QString& programDir)
{
    const QString name = QStringLiteral("fonts");
    for (const QString& root : {programDir, installedTemplate(programDir)}) {
        const QString folder = QDir(root).filePath(name);
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

QStringList installProgramFonts(const QString& folder)
{
    QStringList loaded;
    if (!folder.isEmpty()) {
        QStringList files;
        for (const Face& face : kFaces) {
            const QString file = QDir(folder).filePath(QString::fromLatin1(face.own));
            if (files.contains(file) || !QFileInfo(file).isFile())
                continue;
            files.append(file);
            // Loaded from its file, which is mapped into memory as it is read, not copied.
            const int id = QFontDatabase::addApplicationFont(file);
            if (id >= 0)
                loaded += QFontDatabase::applicationFontFamilies(id);
        }
    }
    substitute(loaded);
    ownFacesInstalled = !loaded.isEmpty();
    return loaded;
}

bool programFontsInstalled()
{
    return ownFacesInstalled;
}

} // namespace yd
