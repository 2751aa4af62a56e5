// The program's own faces are cut down at build time: they must still hold every character the
// windows show, the classic face names must land on them, and a character they lack (a school's
// own text) must still be drawn, from the system's faces.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/common/fonts.h"
#include "gui/common/look.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"
#include "test_config.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QListWidget>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kMing = u"Yunduichendu Ming"_s;
const QString kKai = u"Yunduichendu Kai"_s;
const QString kHei = u"Yunduichendu Hei"_s;

bool isOwnFace(const QString& family)
{
    for (const QString& own : {kMing, kKai, kHei}) {
        if (family.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The text as Qt draws it in the font: the glyphs each face gives, by family (lower case), and
// the characters no face had a glyph for.
struct Drawn
{
    QMap<QString, int> glyphs;
    QString missing;
};

Drawn draw(const QFont& font, const QString& text)
{
    Drawn drawn;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName().toLower();
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                drawn.missing += u'?';
            else
                ++drawn.glyphs[family];
        }
    }
    return drawn;
}

// The characters of the text that the face does not draw itself.
QString notDrawnBy(const QString& family, const QFont& font, const QString& text)
{
    QString lacking;
    for (const uint c : text.toUcs4()) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        if (QChar::isSpace(c) || lacking.contains(one))
            continue;
        const Drawn drawn = draw(font, one);
        if (!drawn.missing.isEmpty() || drawn.glyphs.keys() != QStringList{family.toLower()})
            lacking += one;
    }
    return lacking;
}

// What a child reads in a window, widget by widget: captions, labels and list entries.
QList<std::pair<QWidget*, QString>> shownTexts(QWidget* window)
{
    QList<std::pair<QWidget*, QString>> texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        texts.append({label, label->text()});
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        texts.append({button, button->text()});
    for (QListWidget* list : window->findChildren<QListWidget*>()) {
        for (int i = 0; i < list->count(); ++i)
            texts.append({list, list->item(i)->text()});
    }
    return texts;
}

} // namespace

class TestProgramFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!YD_PROGRAM_FONTS_BUILT)
            QSKIP("this build makes no faces of its own (no fontTools)");
        QStringList loaded = installProgramFonts(QStringLiteral(YD_FONT_DIR));
        loaded.sort();
        QCOMPARE(loaded, (QStringList{kHei, kKai, kMing}));
    }

    void classicNamesLandOnTheOwnFaces_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("family");
        QTest::newRow("宋体") << u"宋体"_s << kMing;
        QTest::newRow("SimSun") << u"SimSun"_s << kMing;
        QTest::newRow("黑体") << u"黑体"_s << kHei;
        QTest::newRow("楷体") << u"楷体"_s << kKai;
        QTest::newRow("隶书") << u"隶书"_s << kKai;
    }

    void classicNamesLandOnTheOwnFaces()
    {
        QFETCH(QString, face);
        QFETCH(QString, family);
        const QFont font = designFont(face, 36);
        QCOMPARE(QFontInfo(font).family(), family);
        const Drawn drawn = draw(font, u"童声书房"_s);
        QVERIFY(drawn.missing.isEmpty());
        QCOMPARE(drawn.glyphs, (QMap<QString, int>{{family.toLower(), 4}}));
    }

    // Both volumes are shown in Kai (the verse) and Ming (titles, the piece's name).
    void volumesAreCoveredByTheirFaces_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("book");
        QTest::newRow("楷体, 上卷") << u"楷体"_s << 1;
        QTest::newRow("楷体, 下卷") << u"楷体"_s << 2;
        QTest::newRow("宋体, 上卷") << u"宋体"_s << 1;
        QTest::newRow("宋体, 下卷") << u"宋体"_s << 2;
    }

    void volumesAreCoveredByTheirFaces()
    {
        QFETCH(QString, face);
        QFETCH(int, book);
        const QFont font = designFont(face, 70);
        const QString family = QFontInfo(font).family();
        QVERIFY(isOwnFace(family));
        const QString verse = SandboxFolder::primerSource(book);
        QVERIFY(verse.size() > 1000);
        const QString lacking = notDrawnBy(family, font, verse);
        QVERIFY2(lacking.isEmpty(), qPrintable(lacking));
    }

    // Every caption, label and list entry of the home window and the reader, in whichever of
    // the program's faces it is drawn.
    void windowTextsAreCoveredByTheirFaces()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"1号选手\"\r\n\"2号选手\"\r\n"_s);
        folder.writeBytes(u"\\txt\\d.txt"_s, "2024-12-23\r\n");
        folder.installPrimerVolume(1, true);
        folder.installPrimerVolume(2, true);
        FakeClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        RecordingMediaPlayer player;
        FakeCaptureDevice capture;
        FakePracticeAudio practiceAudio;
        FakePracticeClock practiceClock;
        QTemporaryDir home;
        Session session({AppFolder(folder.path()), home.filePath(u"选手名单.txt"_s)}, clock,
                        launcher);
        AppController app(
            session, {clock, launcher, settings, player, capture, &practiceAudio, &practiceClock});
        app.start();
        QList<std::pair<QWidget*, QString>> texts = shownTexts(app.homeWindow());
        app.OpenGroup(u"1"_s);
        QVERIFY(app.readerWindow());
        texts += shownTexts(app.readerWindow());

        QSet<QString> faces;
        QStringList missing;
        for (const auto& [widget, text] : std::as_const(texts)) {
            const QString family = QFontInfo(widget->font()).family();
            if (text.isEmpty() || !isOwnFace(family))
                continue;
            faces.insert(family);
            if (const QString lacking = notDrawnBy(family, widget->font(), text);
                !lacking.isEmpty())
                missing.append(widget->objectName() + u": "_s + lacking);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
        // All three faces were looked at, the verse in Kai among them.
        QCOMPARE(faces, (QSet<QString>{kMing, kKai, kHei}));
    }

    // 龘 is in GBK, so a school's text may hold it, but not in the program's faces: it is drawn
    // from the system's Kai face, where the rest of the line stays in the program's own.
    void characterTheFacesLackComesFromTheSystem()
    {
        const Drawn drawn = draw(designFont(u"楷体"_s, 70), u"山龘水"_s);
        QVERIFY(drawn.missing.isEmpty());
        QCOMPARE(drawn.glyphs, (QMap<QString, int>{{kKai.toLower(), 2}, {u"ar pl ukai cn"_s, 1}}));
    }

    // The faces are looked for beside the program (a build, an application folder), then in the
    // template installed with it.
    void fontFolderBesideTheProgramOrInTheTemplate_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("inTemplate");
        QTest::addColumn<QString>("found");
        QTest::newRow("beside the program") << true << true << u"bin/fonts"_s;
        QTest::newRow("in the template") << false << true << u"share/yunduichendu/fonts"_s;
        QTest::newRow("nowhere") << false << false << QString();
    }

    void fontFolderBesideTheProgramOrInTheTemplate()
    {
        QFETCH(bool, beside);
        QFETCH(bool, inTemplate);
        QFETCH(QString, found);
        QTemporaryDir prefix;
        QDir root(prefix.path());
        QVERIFY(root.mkpath(u"bin"_s));
        if (beside)
            QVERIFY(root.mkpath(u"bin/fonts"_s));
        if (inTemplate)
            QVERIFY(root.mkpath(u"share/yunduichendu/fonts"_s));
        const QString folder = programFontFolder(root.filePath(u"bin"_s));
        QCOMPARE(folder.isEmpty() ? QString() : root.relativeFilePath(folder), found);
    }
};

QTEST_MAIN(TestProgramFonts)
#include "tst_program_fonts.moc"
