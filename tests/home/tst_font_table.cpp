// Where a system lacks one of the classic faces the windows name, what it is drawn with. On
// Windows 宋体, 黑体 and 楷体 are the system's own, but 隶书 (LiSu) comes only with Office: a
// school PC without it must show the program's Kai face, or KaiTi, never a Latin default.
#include "gui/common/fonts.h"

#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(yd::FontSystem)

namespace {

const QStringList kOwnFaces{u"Yunduichendu Ming"_s, u"Yunduichendu Kai"_s, u"Yunduichendu Hei"_s};

} // namespace

class TestFontTable : public QObject
{
    Q_OBJECT

private slots:
    void firstChoice_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<FontSystem>("system");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("first");
        QTest::newRow("隶书 on Windows, with the program's faces")
            << u"隶书"_s << FontSystem::Windows << kOwnFaces << u"Yunduichendu Kai"_s;
        QTest::newRow("LiSu on Windows, without them")
            << u"LiSu"_s << FontSystem::Windows << QStringList() << u"KaiTi"_s;
        QTest::newRow("宋体 on Windows, without them")
            << u"宋体"_s << FontSystem::Windows << QStringList() << u"Microsoft YaHei"_s;
        QTest::newRow("隶书 on Linux, without them")
            << u"隶书"_s << FontSystem::Linux << QStringList() << u"AR PL UKai CN"_s;
        QTest::newRow("黑体 on Linux, with them")
            << u"黑体"_s << FontSystem::Linux << kOwnFaces << u"Yunduichendu Hei"_s;
    }
    void firstChoice()
    {
        QFETCH(QString, face);
        QFETCH(FontSystem, system);
        QFETCH(QStringList, loaded);
        QFETCH(QString, first);
        const QStringList substitutes = classicFaceSubstitutes(face, system, loaded);
        QCOMPARE(substitutes.value(0), first);
        // A second face stands behind the first, for a system that lacks that one too.
        QCOMPARE(substitutes.size(), loaded.isEmpty() ? 2 : 3);
    }

    // The table is what Qt is told, under both names of a face, and on this machine the classic
    // name resolves to the face the table puts first.
    void tableIsWhatQtDraws()
    {
        installFontSubstitutions();
        const QStringList onLinux = classicFaceSubstitutes(u"隶书"_s, FontSystem::Linux, {});
        // Qt keeps the names it is told in lower case.
        QStringList lower;
        for (const QString& family : onLinux)
            lower.append(family.toLower());
        QCOMPARE(QFont::substitutes(u"隶书"_s), lower);
        QCOMPARE(QFont::substitutes(u"LiSu"_s), lower);
        QCOMPARE(QFontInfo(QFont(u"隶书"_s)).family(), onLinux.first());
    }
};

QTEST_MAIN(TestFontTable)
#include "tst_font_table.moc"
