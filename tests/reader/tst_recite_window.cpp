#include "core/app/session.h"
#include "core/common/app_folder.h"
#include "gui/app/app_controller.h"
#include "gui/reader/reader_labels.h"
#include "gui/reader/reader_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// Every line of every piece two phrases of four characters: "林泉松竹，风月琴书。" Its
// first-character level shows a quarter of the characters, its hidden level none.
QString fourByFourVolume()
{
    const QString han = u"林泉松竹风月琴书山水云霞花鸟虫鱼"_s;
    QString text;
    for (int p = 1; p <= 45; ++p) {
        text += QString::number(p) + u"\r\n"_s + u"一 东 其%1\r\n"_s.arg(p);
        for (int line = 1; line <= 12; ++line) {
            QString verse;
            for (int i = 0; i < 8; ++i)
                verse += han.at((line + p + i) % han.size());
            text += verse.left(4) + u"，"_s + verse.mid(4) + u"。\r\n"_s;
        }
    }
    return text;
}

struct Fixture
{
    Fixture()
        : session({yd::AppFolder(folder.path()), folder.file(u"\\fallback.txt"_s)}, clock,
                  launcher),
          app(session, {clock, launcher, settings, player, capture, &practiceAudio, &practiceClock})
    {
        folder.writeGbk(AppFolder::volumeName(Volume::Upper), fourByFourVolume());
        SessionState& s = session.state();
        s.UserNo = u"1"_s;
        s.BookName = Volume::Upper;
        s.TextGroupFlag = 3;
        s.player = yd::Player::numbered(1);
    }

    lwdy* open(const QString& group)
    {
        app.OpenGroup(group);
        lwdy* reader = app.readerWindow();
        reader->showMaximized();
        if (!QTest::qWaitForWindowExposed(reader))
            qFatal("the reader did not show");
        return reader;
    }
    template <typename T> T* child(const QString& name) const
    {
        T* w = app.readerWindow()->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QPushButton* button(const QString& name) const { return child<QPushButton>(name); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(app.readerWindow()->windowHandle(), Qt::Key(key), modifiers);
    }
    QString journal() const
    {
        return QString::fromUtf8(folder.readBytes(u"\\txt\\journal\\1号选手.csv"_s));
    }

    SandboxFolder folder;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    FakePracticeAudio practiceAudio;
    FakePracticeClock practiceClock;
    Session session;
    AppController app;
};

// Pixels of the verse's own colours (dark blue, and red for the marked pairs of the full text)
// and of the faint place-holders, over the verse lines as the window shows them.
struct Ink
{
    int verse = 0;
    int placeHolders = 0;
};

bool near(QRgb pixel, const QColor& colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

Ink verseInk(lwdy* reader)
{
    const QImage shot = reader->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.devicePixelRatio();
    Ink ink;
    // The lines only: the heading, the piece number and the title share the verse's colours.
    const QColor blue(0, 0, 192);
    const QColor red(255, 0, 0);
    const QColor faint(222, 226, 232);
    for (int line = 1; line <= 12; ++line) {
        const auto* label = reader->findChild<QLabel*>(u"Label2_%1"_s.arg(line));
        if (!label->isVisible())
            continue;
        const QRect box =
            QRectF(QRectF(label->geometry()).topLeft() * ratio, QSizeF(label->size()) * ratio)
                .toRect()
                .intersected(shot.rect());
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = box.left(); x <= box.right(); ++x) {
                if (near(row[x], blue, 40) || near(row[x], red, 40))
                    ++ink.verse;
                else if (near(row[x], faint, 3))
                    ++ink.placeHolders;
            }
        }
    }
    return ink;
}

} // namespace

class TestReciteWindow : public QObject
{
    Q_OBJECT

private slots:
    // F8 three times, by key, in a shown window: the verse's ink at each level against the
    // whole text. The expectations come from the text: a quarter of the characters at 首字提示
    // (with the two marks, a little more), only the two marks at 全隐藏, and every place-holder
    // where a character went.
    void f8StepsThroughTheLevels_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("one pair (五字对)") << u"4"_s;
        QTest::newRow("eleven-character pair") << u"6"_s;
        QTest::newRow("ballad") << u"8"_s;
        QTest::newRow("full text") << u"10"_s;
    }
    void f8StepsThroughTheLevels()
    {
        QFETCH(QString, group);
        struct Level
        {
            QString caption;
            double minShare; // of the whole text's ink
            double maxShare;
            bool placeHolders;
        };
        const Level levels[] = {
            {u"首字提示"_s, 0.18, 0.42, true},
            {u"全隐藏"_s, 0.0, 0.10, true},
            {u"背诵"_s, 0.97, 1.03, false},
        };
        Fixture f;
        lwdy* reader = f.open(group);
        const Ink whole = verseInk(reader);
        QVERIFY(whole.verse > 1000);
        QCOMPARE(whole.placeHolders, 0);
        for (const Level& level : levels) {
            f.key(Qt::Key_F8);
            QCOMPARE(f.button(u"cmdRecite"_s)->text(), level.caption);
            const Ink ink = verseInk(reader);
            const double share = double(ink.verse) / whole.verse;
            QVERIFY2(share >= level.minShare && share <= level.maxShare,
                     qPrintable(u"%1: %2 of the ink"_s.arg(level.caption).arg(share)));
            QCOMPARE(ink.placeHolders > whole.verse / 4, level.placeHolders);
        }
    }

    // With 拼音 on, the pinyin hides with its character: at 全隐藏 nothing is left in the strip
    // above the characters where the syllables stand.
    void pinyinHidesWithItsCharacter()
    {
        Fixture f;
        f.folder.installPrimerVolume(1, true);
        lwdy* reader = f.open(u"1"_s);
        f.key(Qt::Key_F7);
        QVERIFY(f.button(u"cmdPinyin"_s)->isChecked());
        auto pinyinInk = [&] {
            const QImage shot = reader->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const qreal ratio = shot.devicePixelRatio();
            const QRgb paper = reader->palette().color(QPalette::Window).rgb();
            const int numberLeft = f.child<QLabel>(u"Label6"_s)->x();
            int dark = 0;
            for (const QString& name : {u"Label2_1"_s, u"Label2_2"_s}) {
                const QRect box = f.child<QLabel>(name)->geometry();
                // The top fifth of the line, left of the piece number: the syllables' strip.
                QRect strip = QRectF(QPointF(box.topLeft()) * ratio,
                                     QSizeF(box.width(), box.height() / 5.0) * ratio)
                                  .toRect();
                strip.setRight(std::min(strip.right(), int(numberLeft * ratio) - 1));
                for (int y = strip.top(); y <= strip.bottom(); ++y) {
                    for (int x = strip.left(); x <= strip.right(); ++x) {
                        const QRgb p = shot.pixel(x, y);
                        if (std::abs(qRed(p) - qRed(paper)) + std::abs(qGreen(p) - qGreen(paper)) +
                                std::abs(qBlue(p) - qBlue(paper)) >
                            150)
                            ++dark;
                    }
                }
            }
            return dark;
        };
        const int whole = pinyinInk();
        QVERIFY(whole > 500);
        f.key(Qt::Key_F8);
        const int first = pinyinInk();
        QVERIFY2(first > whole / 10 && first < whole / 2, qPrintable(QString::number(first)));
        f.key(Qt::Key_F8);
        QCOMPARE(pinyinInk(), 0);
    }

    // Holding H shows every hidden line until it is let go; a press on one line shows that line
    // alone while the button is down.
    void peekingByKeyAndByPress()
    {
        Fixture f;
        lwdy* reader = f.open(u"7"_s);
        const Ink whole = verseInk(reader);
        f.key(Qt::Key_F8);
        f.key(Qt::Key_F8);
        QVERIFY(verseInk(reader).verse < whole.verse / 10);

        QTest::keyPress(reader->windowHandle(), Qt::Key_H);
        QVERIFY(verseInk(reader).verse > whole.verse * 97 / 100);
        QTest::keyRelease(reader->windowHandle(), Qt::Key_H);
        QVERIFY(verseInk(reader).verse < whole.verse / 10);

        auto* line2 = f.child<QLabel>(u"Label2_2"_s);
        const QPoint inLine = line2->rect().center();
        QTest::mousePress(line2, Qt::LeftButton, {}, inLine);
        const Ink pressed = verseInk(reader);
        // One line of four whole, and the marks of the rest.
        QVERIFY(pressed.verse > whole.verse / 5 && pressed.verse < whole.verse / 3);
        QTest::mouseRelease(line2, Qt::LeftButton, {}, inLine);
        QVERIFY(verseInk(reader).verse < whole.verse / 10);
    }

    // The level is the child's: it stays from piece to piece and at the next opening, and the
    // other child starts with the whole text.
    void theLevelIsKeptPerPlayer()
    {
        Fixture f;
        f.session.state().TextGroupFlag = 3;
        f.open(u"1"_s);
        f.key(Qt::Key_F8);
        f.key(Qt::Key_PageDown);
        QCOMPARE(f.app.readerState().WavNo, std::optional(2));
        QCOMPARE(f.button(u"cmdRecite"_s)->text(), u"首字提示"_s);
        QVERIFY(static_cast<VerseLabel*>(f.child<QLabel>(u"Label2_1"_s))->hidesSome());
        f.button(u"Command4"_s)->click();
        f.open(u"1"_s);
        QCOMPARE(f.button(u"cmdRecite"_s)->text(), u"首字提示"_s);
        QCOMPARE(f.button(u"cmdPractice"_s)->text(), u"背一背"_s);
        f.button(u"Command4"_s)->click();
        f.session.state().player = yd::Player::numbered(2);
        f.session.state().UserNo = u"2"_s;
        f.open(u"1"_s);
        QCOMPARE(f.button(u"cmdRecite"_s)->text(), u"背诵"_s);
        QVERIFY(!static_cast<VerseLabel*>(f.child<QLabel>(u"Label2_1"_s))->hidesSome());
    }

    // B and Shift+B judge the shown piece: a recite line in the journal each, the status file
    // untouched, and a star over the piece's tile while its last mark is 背会.
    void marksByKeys_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("star");
        QTest::newRow("B: 背会") << false << u"2024-12-23T17:30:00,1,1,1,recite,,ok"_s << true;
        QTest::newRow("Shift+B: 再练练")
            << true << u"2024-12-23T17:30:00,1,1,1,recite,,again"_s << false;
    }
    void marksByKeys()
    {
        QFETCH(bool, shift);
        QFETCH(QString, line);
        QFETCH(bool, star);
        Fixture f;
        f.open(u"1"_s);
        // Only in a hidden level (or after a recitation) are the marks there.
        QVERIFY(!f.button(u"cmdRecited"_s)->isVisible());
        f.key(Qt::Key_B);
        QVERIFY(!f.folder.exists(u"\\txt\\journal\\1号选手.csv"_s));
        f.key(Qt::Key_F8);
        QVERIFY(f.button(u"cmdRecited"_s)->isVisible());
        f.key(Qt::Key_B, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY2(f.journal().contains(line + u"\r\n"_s), qPrintable(f.journal()));
        QCOMPARE(f.journal().count(u",recite,"_s), 1);
        QVERIFY(!f.folder.exists(u"\\txt\\1\\1号选手1.txt"_s));
        QCOMPARE(f.child<QLabel>(u"lblStar_1"_s)->isVisible(), star);
        QVERIFY(!f.child<QLabel>(u"lblStar_2"_s)->isVisible());
        // The star is read back from the journal at the next opening.
        f.button(u"Command4"_s)->click();
        f.open(u"1"_s);
        QCOMPARE(f.child<QLabel>(u"lblStar_1"_s)->isVisible(), star);
    }

    // 背会 is celebrated with a small chime; F12 turns the cues off for everyone here, and the
    // setting stays.
    void f12TurnsTheCuesOff()
    {
        Fixture f;
        f.open(u"1"_s);
        f.key(Qt::Key_F8);
        f.key(Qt::Key_B);
        QCOMPARE(f.practiceAudio.log.filter(u"startPlayback"_s).size(), 1);
        f.practiceAudio.finishPlayback();
        f.key(Qt::Key_F12);
        f.key(Qt::Key_B);
        QCOMPARE(f.practiceAudio.log.filter(u"startPlayback"_s).size(), 1);
        QCOMPARE(f.settings.values.value(u"韵对晨读/Practice/Cues"_s), u"0"_s);
        f.key(Qt::Key_F12);
        f.key(Qt::Key_B);
        QCOMPARE(f.practiceAudio.log.filter(u"startPlayback"_s).size(), 2);
    }

    // A journal that cannot be written: the star shows all the same, and the child is told
    // once, not at every press.
    void aJournalThatCannotBeWrittenIsToldOnce()
    {
        Fixture f;
        // A file where the journal's folder should be.
        f.folder.writeBytes(u"\\txt\\journal"_s, "not a folder");
        f.open(u"1"_s);
        f.key(Qt::Key_F8);
        auto* notice = f.app.readerWindow()->findChild<QLabel*>(u"notice"_s);
        QVERIFY(notice);
        f.button(u"cmdRecited"_s)->click();
        QVERIFY(f.child<QLabel>(u"lblStar_1"_s)->isVisible());
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().contains(u"成长记录"_s));
        notice->hide();
        f.button(u"cmdReciteAgain"_s)->click();
        QVERIFY(!notice->isVisible());
        QVERIFY(!f.child<QLabel>(u"lblStar_1"_s)->isVisible());
    }

    // 背一背 by F5 in a hidden level: the cue, "开始背吧" with the level bar while the child
    // recites, F5 ends the turn, the attempt plays back, then the model reads the whole piece
    // with the text shown; the attempt is kept as a dated take beside the practice takes.
    void reciteCycleByKeys()
    {
        Fixture f;
        for (int k = 1; k <= 6; ++k)
            f.folder.writeBytes(u"\\mp3\\1\\%1\\1.mp3"_s.arg(k), "ID3");
        f.practiceAudio.attempts = {FakePracticeAudio::voice(1500)};
        lwdy* reader = f.open(u"7"_s);
        f.key(Qt::Key_F8);
        f.player.log.clear();
        f.key(Qt::Key_F5);
        auto* cue = f.child<QLabel>(u"lblCue"_s);
        QCOMPARE(cue->text(), u"开始背吧"_s);
        f.practiceAudio.finishPlayback(); // the cue has sounded
        QVERIFY(f.practiceAudio.isCapturing());
        QVERIFY(f.child<QWidget>(u"barLevel"_s)->isVisible());
        f.practiceAudio.speak(0.1);
        QVERIFY(static_cast<VerseLabel*>(f.child<QLabel>(u"Label2_1"_s))->hidesSome());
        f.key(Qt::Key_F5);
        QVERIFY(!f.practiceAudio.isCapturing());
        QCOMPARE(cue->text(), u"听听自己"_s);
        f.practiceAudio.finishPlayback();
        // The model: the group's two pairs, with the text shown whole.
        QCOMPARE(f.player.playlist().size(), 2);
        f.player.beginItem(0, 3000);
        QVERIFY(!static_cast<VerseLabel*>(f.child<QLabel>(u"Label2_1"_s))->hidesSome());
        f.player.finish();
        QCOMPARE(cue->text(), u"背完了"_s);
        QVERIFY(static_cast<VerseLabel*>(f.child<QLabel>(u"Label2_1"_s))->hidesSome());
        QVERIFY(f.button(u"cmdRecited"_s)->isVisible());
        // The take, and its journal line.
        const QStringList takes =
            QDir(f.folder.file(u"\\wav\\1\\1\\practice\\1"_s)).entryList({u"r-*.wav"_s});
        QCOMPARE(takes.size(), 1);
        QVERIFY(f.journal().contains(u",practice,1.5,wav\\1\\1\\practice\\1\\"_s + takes.first()));
        QVERIFY(!f.folder.exists(u"\\wav\\1\\1\\7\\1.wav"_s));
        Q_UNUSED(reader);
    }

    // Without a microphone 背一背 still hides the text, says why nothing is recorded, and plays
    // the model once the child says it is done.
    void reciteWithoutAMicrophone()
    {
        Fixture f;
        f.folder.writeBytes(u"\\mp3\\1\\1\\1.mp3"_s, "ID3");
        f.practiceAudio.microphone = false;
        f.open(u"1"_s);
        f.key(Qt::Key_F8);
        f.key(Qt::Key_F8);
        f.key(Qt::Key_F5);
        f.practiceAudio.finishPlayback();
        auto* notice = f.app.readerWindow()->findChild<QLabel*>(u"notice"_s);
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().contains(u"没有麦克风"_s));
        QVERIFY(!f.practiceAudio.log.contains(u"startCapture"_s));
        QVERIFY(static_cast<VerseLabel*>(f.child<QLabel>(u"Label2_1"_s))->hidesSome());
        f.player.log.clear();
        f.key(Qt::Key_F5);
        QCOMPARE(f.player.started(), QStringList{f.folder.file(u"\\mp3\\1\\1\\1.mp3"_s)});
    }
};

QTEST_MAIN(TestReciteWindow)
#include "tst_recite_window.moc"
