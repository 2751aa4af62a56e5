#include "core/app/session.h"
#include "core/common/units.h"
#include "gui/app/app_controller.h"
#include "gui/reader/pinyin_layout.h"
#include "gui/reader/reader_layout.h"
#include "gui/reader/reader_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/placements_made.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kVolume1 = u"\\txt\\韵对晨读上卷.txt"_s;
const QString kVolume2 = u"\\txt\\韵对晨读下卷.txt"_s;

// 45 statuses from a compact pattern: "0;3=2;7=2" is all known except pieces 3 and 7 waiting.
QString statusText(const QString& pattern)
{
    const QStringList parts = pattern.split(u';');
    QList<int> v(46, parts.first().toInt());
    for (qsizetype p = 1; p < parts.size(); ++p) {
        const QStringList kv = parts.at(p).split(u'=');
        v[kv.at(0).toInt()] = kv.at(1).toInt();
    }
    QString text;
    for (int i = 1; i <= 45; ++i)
        text += u' ' + QString::number(v[i]) + u" \r\n";
    return text;
}

// The synthetic volume with line 11 of some pieces replaced.
QString volumeWithLine11(const QMap<int, QString>& line11)
{
    QStringList fields = SandboxFolder::syntheticVolume().split(u"\r\n"_s);
    for (auto it = line11.begin(); it != line11.end(); ++it)
        fields[(it.key() - 1) * 14 + 12] = it.value();
    return fields.join(u"\r\n"_s);
}

// One reader with its application around it, on a throw-away folder: player 1号选手, 上卷,
// 全部朗读, both volumes present, no status file unless a test writes one.
struct Fixture
{
    Fixture()
        : session({yd::AppFolder(folder.path()), folder.file(u"\\fallback.txt"_s)}, clock,
                  launcher),
          app(session, {clock, launcher, settings, player, capture, &practiceAudio, &practiceClock})
    {
        folder.writeGbk(kVolume1, SandboxFolder::syntheticVolume());
        folder.writeGbk(kVolume2, SandboxFolder::syntheticVolume().replace(u"p"_s, u"q"_s));
        SessionState& s = session.state();
        s.UserNo = u"1"_s;
        s.BookName = Volume::Upper;
        s.TextGroupFlag = 3;
        s.player = yd::Player::numbered(1);
    }

    QString statusFile(const QString& group, const QString& name = u"1号选手"_s) const
    {
        return u"\\txt\\1\\"_s + name + group + u".txt"_s;
    }
    void writeStatus(const QString& group, const QString& pattern,
                     const QString& name = u"1号选手"_s)
    {
        folder.writeGbk(statusFile(group, name), statusText(pattern));
    }

    lwdy* open(const QString& group)
    {
        player.log.clear();
        app.OpenGroup(group);
        return app.readerWindow();
    }

    template <typename T> T* child(const QString& name) const
    {
        T* w = app.readerWindow() ? app.readerWindow()->findChild<T*>(name) : nullptr;
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QLabel* label(const QString& name) const { return child<QLabel>(name); }
    QPushButton* button(const QString& name) const { return child<QPushButton>(name); }
    void click(const QString& name) const { button(name)->click(); }

    // The piece number shown, and which of 上一首 / 下一首 are available: "9BF", "20B-".
    QString position() const
    {
        return label(u"Label6"_s)->text() + (button(u"Command1"_s)->isEnabled() ? u"B" : u"-") +
               (button(u"Command2"_s)->isEnabled() ? u"F" : u"-");
    }
    QString mp3(int k, int piece) const
    {
        return folder.file(u"\\mp3\\1\\%1\\%2.mp3"_s.arg(k).arg(piece));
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

QColor textColour(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

QColor background(const QWidget* w)
{
    return w->palette().color(QPalette::Window);
}

// How many ink pixels of `cell`, in `shown` or in `syllable` drawn there as the verse label
// draws its pinyin, have no ink of the other within a pixel: a tone mark that is not there
// counts, a glyph's edge smoothed a little differently does not.
int inkDifference(const QImage& shown, const QRect& cell, const QFont& font,
                  const QString& syllable)
{
    QImage drawn(shown.size(), QImage::Format_ARGB32);
    drawn.setDevicePixelRatio(shown.devicePixelRatio());
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(cell, Qt::AlignHCenter | Qt::AlignBottom, syllable);
    }
    const qreal ratio = shown.devicePixelRatio();
    const QRect pixels = QRect(QPoint(qRound(cell.left() * ratio), qRound(cell.top() * ratio)),
                               QSize(qRound(cell.width() * ratio), qRound(cell.height() * ratio)))
                             .intersected(shown.rect());
    const QRgb paper = shown.pixel(pixels.topLeft());
    auto inkShown = [&](int x, int y) {
        return std::abs(qGray(shown.pixel(x, y)) - qGray(paper)) > 60;
    };
    auto inkDrawn = [&](int x, int y) {
        return qGray(drawn.pixel(x, y)) < 128;
    };
    auto near = [&](const auto& ink, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (pixels.contains(x + dx, y + dy) && ink(x + dx, y + dy))
                    return true;
            }
        }
        return false;
    };
    int differ = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            differ += inkShown(x, y) && !near(inkDrawn, x, y);
            differ += inkDrawn(x, y) && !near(inkShown, x, y);
        }
    }
    return differ;
}

} // namespace

class TestReaderWindow : public QObject
{
    Q_OBJECT

private slots:
    // What each line group shows, written from the design: the verse lines of its pairs, row by
    // row as the child reads them ('|' between rows; 全文 puts each pair of groups 1 to 5 on one
    // row), the pairs of groups 3 and 5 in red in 全文, and the recorder only where one pair
    // shows.
    void layouts_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("red");
        QTest::addColumn<bool>("recorder");
        QTest::newRow("1") << u"1"_s << u"一/二字对"_s << u"1|2"_s << QString() << true;
        QTest::newRow("2") << u"2"_s << u"二字对"_s << u"3|4"_s << QString() << true;
        QTest::newRow("3") << u"3"_s << u"三/二字对"_s << u"5|6"_s << QString() << true;
        QTest::newRow("4") << u"4"_s << u"五字对"_s << u"7|8"_s << QString() << true;
        QTest::newRow("5") << u"5"_s << u"七字对"_s << u"9|10"_s << QString() << true;
        QTest::newRow("6") << u"6"_s << u"十一字对"_s << u"11|12"_s << QString() << true;
        QTest::newRow("7") << u"7"_s << u"歌谣一"_s << u"1|2|3|4"_s << QString() << false;
        QTest::newRow("8") << u"8"_s << u"歌谣二"_s << u"5|6|7|8"_s << QString() << false;
        QTest::newRow("9") << u"9"_s << u"歌谣三"_s << u"9|10|11|12"_s << QString() << false;
        QTest::newRow("10") << u"10"_s << u"全文"_s << u"1 2|3 4|5 6|7 8|9 10|11|12"_s
                            << u"5 6 9 10"_s << false;
    }
    void layouts()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, rows);
        QFETCH(QString, red);
        QFETCH(bool, recorder);
        Fixture f;
        lwdy* reader = f.open(group);
        QVERIFY(reader);
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QCOMPARE(f.label(u"Label3"_s)->text(), name);
        QCOMPARE(f.button(u"Command8"_s)->isEnabled(), recorder);

        QList<QList<int>> expectedRows;
        QList<int> expectedLines;
        for (const QString& row : rows.split(u'|')) {
            QList<int> lines;
            for (const QString& line : row.split(u' '))
                lines.append(line.toInt());
            expectedRows.append(lines);
            expectedLines += lines;
        }
        const auto text = [](int line) {
            return line == 11 ? u"甲乙丙丁，1戊己庚辛壬癸。"_s : u"p1-%1。"_s.arg(line);
        };

        // The lines that show, with the piece's text, where the window shows them.
        QList<const QLabel*> shown;
        for (int i = 1; i <= 12; ++i) {
            const QLabel* l = f.label(u"Label2_%1"_s.arg(i));
            QCOMPARE(l->isVisible(), expectedLines.contains(i));
            if (!l->isVisible())
                continue;
            QCOMPARE(l->text(), text(i));
            const bool inRed = red.split(u' ', Qt::SkipEmptyParts).contains(QString::number(i));
            QCOMPARE(textColour(l), inRed ? colors::red : colors::darkBlue);
            QVERIFY2(reader->rect().contains(l->geometry()), qPrintable(u"line %1"_s.arg(i)));
            // Lines that abut in the design may share a pixel once scaled, never more.
            for (const QLabel* other : std::as_const(shown)) {
                const QRect both = other->geometry().intersected(l->geometry());
                QVERIFY2(
                    both.width() <= 1 || both.height() <= 1,
                    qPrintable(u"%1 and %2 overlap"_s.arg(other->objectName(), l->objectName())));
            }
            shown.append(l);
        }
        // Row by row from the top, left to right within a row: the order of the verse.
        std::sort(shown.begin(), shown.end(), [](const QLabel* a, const QLabel* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QList<QList<int>> seenRows;
        int rowTop = -1;
        for (const QLabel* l : std::as_const(shown)) {
            if (l->y() != rowTop)
                seenRows.append(QList<int>());
            rowTop = l->y();
            seenRows.last().append(l->objectName().section(u'_', 1).toInt());
        }
        QCOMPARE(seenRows, expectedRows);
        // The heading stands outside every group.
        const QLabel* heading = f.label(u"Label2_0"_s);
        QVERIFY(heading->isVisible());
        QCOMPARE(heading->text(), u"一 东 其1"_s);
        QVERIFY(!heading->geometry().intersects(shown.first()->geometry()));

        // Stepping keeps the group, its name, its lines and the recorder's availability.
        f.click(u"Command2"_s);
        QCOMPARE(f.label(u"Label6"_s)->text(), u"2"_s);
        QCOMPARE(f.label(u"Label3"_s)->text(), name);
        QCOMPARE(f.button(u"Command8"_s)->isEnabled(), recorder);
        for (int i = 1; i <= 12; ++i)
            QCOMPARE(f.label(u"Label2_%1"_s.arg(i))->isVisible(), expectedLines.contains(i));
    }

    // Only the ten codes open the reader.
    void unknownGroupOpensNoReader_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("11") << u"11"_s;
        QTest::newRow("0") << u"0"_s;
        QTest::newRow("blank-padded") << u" 1"_s;
        QTest::newRow("empty") << QString();
    }
    void unknownGroupOpensNoReader()
    {
        QFETCH(QString, group);
        Fixture f;
        QVERIFY(!f.open(group));
        QVERIFY(f.player.log.isEmpty());
    }

    void longLines_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("line11First");
        QTest::addColumn<QString>("line11Second");
        QTest::addColumn<int>("pointsFirst");
        QTest::addColumn<int>("pointsSecond");
        const QString thirteen = u"陌上春深，稚子折花寻路去；"_s;
        const QString fourteen = u"陌上春正深，稚子折花寻路去；"_s;
        QTest::newRow("6: 13 then 14") << u"6"_s << thirteen << fourteen << 90 << 80;
        QTest::newRow("9: 14 then 13") << u"9"_s << fourteen << thirteen << 80 << 90;
        QTest::newRow("10 keeps 70") << u"10"_s << fourteen << thirteen << 70 << 70;
    }
    void longLines()
    {
        QFETCH(QString, group);
        QFETCH(QString, line11First);
        QFETCH(QString, line11Second);
        QFETCH(int, pointsFirst);
        QFETCH(int, pointsSecond);
        Fixture f;
        f.folder.writeGbk(kVolume1, volumeWithLine11({{1, line11First}, {2, line11Second}}));
        f.open(group);
        QCOMPARE(f.label(u"Label2_11"_s)->text(), line11First);
        QCOMPARE(f.label(u"Label2_11"_s)->font().pointSizeF(), qreal(pointsFirst));
        QCOMPARE(f.label(u"Label2_12"_s)->font().pointSizeF(), qreal(pointsFirst));
        f.click(u"Command2"_s);
        QCOMPARE(f.label(u"Label2_11"_s)->font().pointSizeF(), qreal(pointsSecond));
        QCOMPARE(f.label(u"Label2_12"_s)->font().pointSizeF(), qreal(pointsSecond));
    }

    void controls()
    {
        // Fixed controls: caption, place, look and tooltip as designed.
        Fixture f;
        f.session.state().player = yd::Player::numbered(2);
        f.session.state().BookName = Volume::Lower;
        f.open(u"1"_s);
        QCOMPARE(f.label(u"Label1"_s)->text(), u"韵 对 晨 读"_s);
        QCOMPARE(f.label(u"Label7"_s)->text(), u"下卷"_s);
        QCOMPARE(f.label(u"Label9"_s)->text(), u"2号选手"_s);
        QCOMPARE(f.label(u"Label2_0"_s)->text(), u"一 东 其1"_s);
        QCOMPARE(f.label(u"Label2_1"_s)->text(), u"q1-1。"_s);
        QCOMPARE(f.label(u"Label6"_s)->toolTip(), u"课文编号"_s);
        QCOMPARE(f.label(u"Label6"_s)->font().pointSizeF(), 90.0);
        QVERIFY(f.label(u"Label6"_s)->font().bold());
        const struct
        {
            const char16_t* name;
            const char16_t* caption;
            QRect rect;
            const char16_t* tip;
        } buttons[] = {
            {u"Command11", u"系统朗读", twipsRect(25215, 3960, 3000, 1000),
             u"系统朗读 与 我的朗读 切换"},
            {u"Command8", u"我要录音", twipsRect(25215, 6360, 3000, 1000),
             u"打开迷你录音机进行录音"},
            {u"Command9", u"已会朗读", twipsRect(25215, 7560, 2400, 1000),
             u"将当前诗词转入 已会背诵 "},
            {u"Command10", u"正在朗读", twipsRect(25215, 8760, 2400, 1000),
             u"将当前诗词转入 正在背诵"},
            {u"Command12", u"等待朗读", twipsRect(25215, 9960, 2400, 1000),
             u"将当前诗词转入 等待背诵"},
            {u"Command1", u"上一首", twipsRect(25215, 11160, 3000, 1000), u""},
            {u"Command2", u"下一首", twipsRect(25215, 12360, 3000, 1000), u""},
            {u"Command4", u"返回首页", twipsRect(25200, 13560, 3000, 1000), u""},
        };
        for (const auto& b : buttons) {
            const QPushButton* w = f.button(QString::fromUtf16(b.name));
            QCOMPARE(w->text(), QString::fromUtf16(b.caption));
            QCOMPARE(w->geometry(), b.rect);
            QCOMPARE(w->toolTip(), QString::fromUtf16(b.tip));
            QCOMPARE(w->font().pointSizeF(), 26.25);
        }
        QCOMPARE(f.child<QWidget>(u"WindowsMediaPlayer1"_s)->geometry(),
                 twipsRect(25215, 5160, 3000, 1000));
        // The board: one row of 45 numbered tiles from 345 to 24480, the 18th narrower.
        const QLabel* first = f.label(u"Label13_0"_s);
        const QLabel* narrow = f.label(u"Label13_17"_s);
        const QLabel* last = f.label(u"Label13_44"_s);
        QCOMPARE(first->geometry(), twipsRect(345, 14160, 555, 300));
        QCOMPARE(narrow->width(), twipsRect(0, 0, 495, 300).width());
        QCOMPARE(last->geometry(), twipsRect(24480, 14160, 555, 300));
        QCOMPARE(last->text(), u"45"_s);
        for (int i = 1; i < 45; ++i) {
            const QLabel* prev = f.label(u"Label13_%1"_s.arg(i - 1));
            const QLabel* tile = f.label(u"Label13_%1"_s.arg(i));
            QCOMPARE(tile->text(), QString::number(i + 1));
            QCOMPARE(tile->y(), first->y());
            const int step = tile->x() - prev->x();
            if (i == 18)
                QCOMPARE(step, 32); // 480 twips
            else
                QVERIFY2(step == 36 || step == 37, qPrintable(u"tile %1"_s.arg(i)));
        }
    }

    // Every row of the window's table is a control the window made, inside the window.
    void everyPlacementIsMade()
    {
        Fixture f;
        lwdy* reader = f.open(u"10"_s);
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QString fault;
        QVERIFY2(placementsAreMade(*reader, *reader, readerPlacements(), &fault),
                 qPrintable(fault));
    }

    // The captions a child reads, in the design's places and type.
    void captionsStandWhereDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("face");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("bold");
        QTest::newRow("title") << u"Label1"_s << QRect(2640, 0, 8115, 1575) << u"隶书"_s << 72.0
                               << false;
        QTest::newRow("volume") << u"Label7"_s << QRect(11520, 360, 1935, 840) << u"宋体"_s << 36.0
                                << true;
        QTest::newRow("heading") << u"Label2_0"_s << QRect(14280, 480, 4440, 840) << u"宋体"_s
                                 << 36.0 << true;
        QTest::newRow("group") << u"Label3"_s << QRect(19080, 480, 3825, 840) << u"宋体"_s << 36.0
                               << true;
        QTest::newRow("number") << u"Label6"_s << QRect(23160, 480, 1845, 1575) << u"宋体"_s << 90.0
                                << true;
        QTest::newRow("avatar") << u"Image1"_s << QRect(25200, 480, 3015, 2055) << QString() << 0.0
                                << false;
        QTest::newRow("name") << u"Label9"_s << QRect(25215, 2760, 3000, 1000) << u"宋体"_s << 26.25
                              << false;
        QTest::newRow("known swatch")
            << u"Label4"_s << QRect(27660, 7605, 600, 795) << QString() << 0.0 << false;
        QTest::newRow("waiting count")
            << u"Label12"_s << QRect(27780, 10200, 375, 405) << u"宋体"_s << 15.0 << false;
    }
    void captionsStandWhereDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, face);
        QFETCH(qreal, points);
        QFETCH(bool, bold);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.open(u"1"_s)));
        const QWidget* w = f.child<QWidget>(name);
        QCOMPARE(w->geometry(), twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        if (face.isEmpty())
            return;
        QCOMPARE(w->font().family(), face);
        QCOMPARE(w->font().pointSizeF(), points);
        QCOMPARE(w->font().bold(), bold);
    }

    // The practice row lies in the free row below the board, from 14600 to 15200 twips: every
    // button at least 2400 × 560, none over another, nor over the cue or the level bar.
    void practiceRowKeepsToItsRow()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.open(u"10"_s)));
        const QRect row = twipsRect(0, 14600, 28560, 600);
        const QSize least = twipsRect(0, 0, 2400, 560).size();
        const QStringList buttons{u"cmdPractice"_s, u"cmdSlow"_s,    u"cmdPinyin"_s,
                                  u"cmdRecite"_s,   u"cmdRecited"_s, u"cmdReciteAgain"_s};
        QList<QRect> taken;
        for (const QString& name : buttons) {
            const QRect box = f.button(name)->geometry();
            QVERIFY2(row.contains(box), qPrintable(name));
            QVERIFY2(box.width() >= least.width() && box.height() >= least.height(),
                     qPrintable(name));
            taken.append(box);
        }
        taken.append(f.label(u"lblCue"_s)->geometry());
        taken.append(f.child<QWidget>(u"barLevel"_s)->geometry());
        for (int i = 0; i < taken.size(); ++i) {
            for (int j = i + 1; j < taken.size(); ++j)
                QVERIFY2(!taken[i].intersects(taken[j]), qPrintable(u"%1 %2"_s.arg(i).arg(j)));
        }
        QVERIFY(f.button(u"cmdPractice"_s)->isVisible());
        QVERIFY(f.button(u"cmdRecite"_s)->isVisible());
    }

    // What the child sees and presses: the red title inside its box, the green swatch of 已会朗读,
    // and a press at the middle of 下一首's design box shows the next piece.
    void drawnAndPressedWhereDesigned()
    {
        Fixture f;
        lwdy* reader = f.open(u"1"_s);
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QCOMPARE(f.label(u"Label6"_s)->text(), u"1"_s);
        const QImage shot = reader->grab().toImage();
        QCOMPARE(shot.devicePixelRatio(), 1.0);
        const QRect title = twipsRect(2640, 0, 8115, 1575);
        int red = 0;
        for (int y = title.top(); y <= title.bottom(); ++y) {
            for (int x = title.left(); x <= title.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
            }
        }
        QVERIFY2(red > 3000, qPrintable(QString::number(red)));
        QCOMPARE(shot.pixelColor(twipsRect(27660, 7605, 600, 795).topLeft() + QPoint(3, 3)),
                 QColor(0, 192, 0));

        const QPoint next = twipsRect(25215, 12360, 3000, 1000).center();
        QTest::mouseClick(reader->windowHandle(), Qt::LeftButton, {}, next);
        QCOMPARE(f.label(u"Label6"_s)->text(), u"2"_s);
    }

    void filterButton_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("enabled"); // Command9, Command10, Command12
        QTest::newRow("已会朗读") << 0 << u"-++"_s;
        QTest::newRow("正在朗读") << 1 << u"+-+"_s;
        QTest::newRow("等待朗读") << 2 << u"++-"_s;
        QTest::newRow("全部朗读") << 3 << u"+++"_s;
    }
    void filterButton()
    {
        QFETCH(int, filter);
        QFETCH(QString, enabled);
        Fixture f;
        f.writeStatus(u"1"_s, u"0;2=1;3=2;4=2;5=2"_s);
        f.session.state().TextGroupFlag = static_cast<qint16>(filter);
        f.open(u"1"_s);
        QString got;
        for (const QString& name : {u"Command9"_s, u"Command10"_s, u"Command12"_s})
            got += f.button(name)->isEnabled() ? u'+' : u'-';
        QCOMPARE(got, enabled);
    }

    void fivePiecesKeepTheStatusButtons()
    {
        // Marking down to five waiting pieces leaves them all markable.
        Fixture f;
        f.writeStatus(u"1"_s, u"0;3=2;7=2;9=2;11=2;13=2;15=2"_s);
        f.session.state().TextGroupFlag = 2;
        f.open(u"1"_s);
        f.click(u"Command9"_s);
        QCOMPARE(f.position(), u"7-F"_s);
        QVERIFY(f.button(u"Command9"_s)->isEnabled());
        QVERIFY(f.button(u"Command10"_s)->isEnabled());
        f.click(u"Command10"_s);
        QCOMPARE(f.position(), u"9-F"_s);
    }

    void placement_data()
    {
        QTest::addColumn<QStringList>("stored"); // MainLeft, MainTop, MainWidth, MainHeight
        QTest::addColumn<QRect>("twips");
        QTest::newRow("nothing stored") << QStringList{} << QRect(1000, 1000, 6500, 6500);
        QTest::newRow("all stored")
            << QStringList{u"200"_s, u"300"_s, u"9000"_s, u"7000"_s} << QRect(200, 300, 9000, 7000);
        QTest::newRow("not a number keeps its default")
            << QStringList{u"1500"_s, u"top"_s, u" 8000 "_s, QString()}
            << QRect(1500, 1000, 8000, 6500);
    }
    void placement()
    {
        QFETCH(QStringList, stored);
        QFETCH(QRect, twips);
        Fixture f;
        const QStringList keys{u"MainLeft"_s, u"MainTop"_s, u"MainWidth"_s, u"MainHeight"_s};
        for (qsizetype i = 0; i < stored.size(); ++i)
            f.settings.setValue(u"韵对晨读"_s, u"Settings"_s, keys.at(i), stored.at(i));
        const QMap<QString, QString> before = f.settings.values;
        lwdy* reader = f.open(u"1"_s);
        QCOMPARE(reader->normalPlacementTwips(), twips);
        QVERIFY(reader->isMaximized());
        // Restoring the maximized window brings it there.
        QCOMPARE(reader->normalGeometry(),
                 twipsRect(twips.left(), twips.top(), twips.width(), twips.height()));
        QCOMPARE(f.settings.values, before);
    }

    void avatar_data()
    {
        QTest::addColumn<QString>("files"); // which pictures exist: b = .bmp (red), j = .jpg (blue)
        QTest::addColumn<QColor>("shown");  // invalid: empty box
        QTest::newRow("both: bmp wins") << u"bj"_s << QColor(Qt::red);
        QTest::newRow("jpg only") << u"j"_s << QColor(Qt::blue);
        QTest::newRow("bmp only") << u"b"_s << QColor(Qt::red);
        QTest::newRow("none") << QString() << QColor();
    }
    void avatar()
    {
        QFETCH(QString, files);
        QFETCH(QColor, shown);
        Fixture f;
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue(16, 16, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        if (files.contains(u'b'))
            red.save(f.folder.file(u"\\image\\1号选手.bmp"_s), "BMP");
        if (files.contains(u'j'))
            blue.save(f.folder.file(u"\\image\\1号选手.jpg"_s), "JPG");
        f.open(u"1"_s);
        const QPixmap picture = f.label(u"Image1"_s)->pixmap();
        if (!shown.isValid()) {
            QVERIFY(picture.isNull());
            return;
        }
        const QColor got = picture.toImage().pixelColor(8, 8);
        QVERIFY2(qAbs(got.red() - shown.red()) < 40 && qAbs(got.blue() - shown.blue()) < 40,
                 qPrintable(got.name()));
    }

    void navigation()
    {
        Fixture f;
        f.writeStatus(u"2"_s, u"0;4=2;9=2;20=2;30=1"_s);
        f.session.state().TextGroupFlag = 2;
        lwdy* reader = f.open(u"2"_s);
        QCOMPARE(f.position(), u"4-F"_s);
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s + f.mp3(2, 4)});
        QCOMPARE(reader->wavNo(), std::optional(4));

        const QStringList steps{u"Command2"_s, u"Command2"_s, u"Command1"_s, u"Command1"_s};
        const QStringList expected{u"9BF"_s, u"20B-"_s, u"9BF"_s, u"4-F"_s};
        for (qsizetype i = 0; i < steps.size(); ++i) {
            f.player.log.clear();
            f.click(steps.at(i));
            QCOMPARE(f.position(), expected.at(i));
            const QString piece = expected.at(i).chopped(2);
            QCOMPARE(reader->wavNo(), std::optional(piece.toInt()));
            QCOMPARE(f.label(u"Label2_3"_s)->text(), u"p%1-3。"_s.arg(piece));
            // 下一首 silences the old piece before the new one starts; 上一首 replaces it.
            QStringList log{u"setUrl "_s + f.mp3(2, piece.toInt())};
            if (steps.at(i) == u"Command2")
                log.prepend(u"setUrl "_s);
            QCOMPARE(f.player.log, log);
        }
    }

    void walkAll()
    {
        Fixture f;
        f.writeStatus(u"5"_s, u"1;7=0;8=2"_s);
        f.open(u"5"_s);
        QCOMPARE(f.position(), u"1-F"_s);
        for (int piece = 2; piece <= 45; ++piece) {
            f.click(u"Command2"_s);
            QCOMPARE(f.label(u"Label6"_s)->text(), QString::number(piece));
        }
        QCOMPARE(f.position(), u"45B-"_s);
        for (int piece = 44; piece >= 1; --piece)
            f.click(u"Command1"_s);
        QCOMPARE(f.position(), u"1-F"_s);
    }

    void singleMatch()
    {
        Fixture f;
        f.writeStatus(u"3"_s, u"0;31=1"_s);
        f.session.state().TextGroupFlag = 1;
        f.open(u"3"_s);
        QCOMPARE(f.position(), u"31--"_s);
    }

    void marking()
    {
        Fixture f;
        f.writeStatus(u"2"_s, u"0;3=2;7=2;9=2"_s);
        f.session.state().TextGroupFlag = 2;
        f.open(u"2"_s);
        QCOMPARE(f.position(), u"3-F"_s);
        QVERIFY(!f.button(u"Command12"_s)->isEnabled());
        f.click(u"Command2"_s);
        QCOMPARE(f.position(), u"7BF"_s);

        f.player.log.clear();
        f.click(u"Command10"_s);
        QCOMPARE(f.folder.readGbk(f.statusFile(u"2"_s)), statusText(u"0;3=2;7=1;9=2"_s));
        QCOMPARE(f.position(), u"3-F"_s);
        QCOMPARE(f.player.log, (QStringList{u"setUrl "_s, u"setUrl "_s + f.mp3(2, 3)}));
        QCOMPARE(textColour(f.label(u"Label6"_s)), colors::red);
        QCOMPARE(background(f.label(u"Label13_6"_s)), colors::blue);
        QCOMPARE(f.label(u"Label10"_s)->text(), u"42"_s);
        QCOMPARE(f.label(u"Label11"_s)->text(), u"1"_s);
        QCOMPARE(f.label(u"Label12"_s)->text(), u"2"_s);
        QVERIFY(!f.button(u"Command12"_s)->isEnabled());
        f.click(u"Command2"_s);
        QCOMPARE(f.position(), u"9B-"_s);
    }

    void emptyListAtOpening()
    {
        Fixture f;
        f.session.state().TextGroupFlag = 0; // no file: every piece waits, none is known
        lwdy* reader = f.open(u"1"_s);
        QCOMPARE(f.position(), u"--"_s);
        QCOMPARE(reader->wavNo(), std::optional<int>());
        QCOMPARE(f.label(u"Label2_0"_s)->text(), QString());
        QCOMPARE(f.label(u"Label2_1"_s)->text(), QString());
        QVERIFY(f.player.log.isEmpty());
        QVERIFY(!f.label(u"lblNotice"_s)->isVisible());
        f.click(u"Command12"_s);
        QVERIFY(!f.folder.exists(f.statusFile(u"1"_s)));
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s});
    }

    void emptyListAfterMarking()
    {
        Fixture f;
        f.writeStatus(u"4"_s, u"0;5=2"_s);
        f.session.state().TextGroupFlag = 2;
        lwdy* reader = f.open(u"4"_s);
        QCOMPARE(f.position(), u"5--"_s);
        f.player.log.clear();
        f.click(u"Command9"_s);
        QCOMPARE(f.folder.readGbk(f.statusFile(u"4"_s)), statusText(u"0"_s));
        // The piece left the list; nothing else takes its place.
        QCOMPARE(f.position(), u"--"_s);
        QCOMPARE(reader->wavNo(), std::optional<int>());
        QCOMPARE(f.label(u"Label2_7"_s)->text(), QString());
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s});
        const QByteArray before = f.folder.readBytes(f.statusFile(u"4"_s));
        f.click(u"Command10"_s);
        QCOMPARE(f.folder.readBytes(f.statusFile(u"4"_s)), before);
        QCOMPARE(background(f.label(u"Label13_4"_s)), colors::green);

        // Nor does a later opening bring back the earlier list's piece.
        f.app.ReturnHome();
        f.session.state().TextGroupFlag = 2; // the home window reloaded it from its file
        f.open(u"4"_s);
        QCOMPARE(f.position(), u"--"_s);
        QVERIFY(f.player.log.isEmpty());
    }

    void board_data()
    {
        QTest::addColumn<QString>("content"); // "-": no file
        QTest::addColumn<QString>("tiles");   // g, b, r per tile
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QColor>("number");
        QTest::newRow("no file: all waiting")
            << u"-"_s << QString(45, u'r') << QStringList{u"0"_s, u"0"_s, u"45"_s} << colors::red;
        QTest::newRow("mixed") << statusText(u"1;1=0;2=2;45=0"_s)
                               << (u"gr"_s + QString(42, u'b') + u"g"_s)
                               << QStringList{u"2"_s, u"42"_s, u"1"_s} << colors::green;
        // Odd values colour nothing and count nowhere: their tiles keep the first colouring
        // (thirds) and the number its design colour.
        QTest::newRow("odd values") << statusText(u"0;1=7;16=9;45=-1"_s)
                                    << (QString(15, u'g') + u"b"_s + QString(28, u'g') + u"r"_s)
                                    << QStringList{u"42"_s, u"0"_s, u"0"_s} << colors::red;
    }
    void board()
    {
        QFETCH(QString, content);
        QFETCH(QString, tiles);
        QFETCH(QStringList, counts);
        QFETCH(QColor, number);
        Fixture f;
        if (content != u"-")
            f.folder.writeGbk(f.statusFile(u"6"_s), content);
        f.open(u"6"_s);
        QString got;
        for (int i = 0; i < 45; ++i) {
            const QLabel* tile = f.label(u"Label13_%1"_s.arg(i));
            QCOMPARE(textColour(tile), colors::white);
            const QColor c = background(tile);
            got += c == colors::green  ? u'g'
                   : c == colors::blue ? u'b'
                   : c == colors::red  ? u'r'
                                       : u'?';
        }
        QCOMPARE(got, tiles);
        QCOMPARE((QStringList{f.label(u"Label10"_s)->text(), f.label(u"Label11"_s)->text(),
                              f.label(u"Label12"_s)->text()}),
                 counts);
        QCOMPARE(textColour(f.label(u"Label6"_s)), number);
    }

    void markingStaysInItsGroup()
    {
        Fixture f;
        for (const QString& g : {u"1"_s, u"2"_s, u"7"_s})
            f.writeStatus(g, u"2"_s);
        f.open(u"7"_s);
        f.click(u"Command9"_s);
        QCOMPARE(f.folder.readGbk(f.statusFile(u"7"_s)), statusText(u"2;1=0"_s));
        QCOMPARE(f.folder.readGbk(f.statusFile(u"1"_s)), statusText(u"2"_s));
        QCOMPARE(f.folder.readGbk(f.statusFile(u"2"_s)), statusText(u"2"_s));
    }

    void renamedPlayer()
    {
        Fixture f;
        f.session.state().player = *yd::Player::fromText(u"小明"_s);
        f.session.state().TextGroupFlag = 1;
        f.writeStatus(u"3"_s, u"1"_s);                 // the old name's file
        f.writeStatus(u"3"_s, u"0;12=1"_s, u"小明"_s); // the new name's file
        f.open(u"3"_s);
        QCOMPARE(f.position(), u"12--"_s);
        f.click(u"Command12"_s);
        QCOMPARE(f.folder.readGbk(f.statusFile(u"3"_s, u"小明"_s)), statusText(u"0;12=2"_s));
        QCOMPARE(f.folder.readGbk(f.statusFile(u"3"_s)), statusText(u"1"_s));
    }

    void voice()
    {
        Fixture f;
        f.session.state().UserNo = u"2"_s;
        f.session.state().player = yd::Player::numbered(2);
        f.open(u"3"_s);
        QPushButton* toggle = f.button(u"Command11"_s);
        const QString own = f.folder.file(u"\\wav\\1\\2\\3\\1.wav"_s);
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s + f.mp3(3, 1)});
        toggle->click();
        QCOMPARE(toggle->text(), u"我的朗读"_s);
        toggle->click();
        QCOMPARE(toggle->text(), u"系统朗读"_s);
        QCOMPARE(f.player.log, (QStringList{u"setUrl "_s + f.mp3(3, 1), u"setUrl "_s + own,
                                            u"setUrl "_s + f.mp3(3, 1)}));
        // Stepping keeps the chosen voice.
        toggle->click();
        f.player.log.clear();
        f.click(u"Command2"_s);
        QCOMPARE(f.player.log.last(), u"setUrl "_s + f.folder.file(u"\\wav\\1\\2\\3\\2.wav"_s));

        // The next opening starts with the narration again.
        f.app.ReturnHome();
        f.session.state().TextGroupFlag = 3; // the home window reloaded it from its file
        f.open(u"3"_s);
        QCOMPARE(f.button(u"Command11"_s)->text(), u"系统朗读"_s);
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s + f.mp3(3, 1)});
    }

    void fullTextOwnVoice()
    {
        Fixture f;
        f.open(u"10"_s);
        f.player.log.clear();
        f.click(u"Command11"_s);
        QStringList expected{u"newPlaylist wav"_s};
        for (int k = 1; k <= 6; ++k)
            expected.append(u"insertItem %1 "_s.arg(k - 1) +
                            f.folder.file(u"\\wav\\1\\1\\%1\\1.wav"_s.arg(k)));
        expected.append(u"play"_s);
        QCOMPARE(f.player.log, expected);
    }

    void unreadableText_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("volume"); // "-": no file
        QTest::addColumn<int>("piece");
        QTest::newRow("missing volume file") << u"1"_s << u"-"_s << 1;
        QTest::newRow("file ends before the piece")
            << u"1"_s << SandboxFolder::syntheticVolume(10) << 20;
    }
    void unreadableText()
    {
        QFETCH(QString, book);
        QFETCH(QString, volume);
        QFETCH(int, piece);
        Fixture f;
        f.folder.remove(kVolume1);
        if (volume != u"-")
            f.folder.writeGbk(kVolume1, volume);
        f.session.state().BookName = *primerVolumeFromText(book);
        f.session.state().TextGroupFlag = 1;
        f.folder.writeGbk(u"\\txt\\%1\\1号选手1.txt"_s.arg(book),
                          statusText(u"2;%1=1"_s.arg(piece)));
        lwdy* reader = f.open(u"1"_s);
        for (int i = 0; i <= 12; ++i)
            QCOMPARE(f.label(u"Label2_%1"_s.arg(i))->text(), QString());
        QCOMPARE(f.label(u"Label6"_s)->text(), QString());
        QCOMPARE(reader->wavNo(), std::optional<int>());
        QVERIFY(f.label(u"lblNotice"_s)->isVisible());
        QVERIFY(!f.label(u"lblNotice"_s)->text().isEmpty());
        QVERIFY(f.player.log.isEmpty());
    }

    void recorder()
    {
        Fixture f;
        f.open(u"4"_s);
        QSignalSpy requested(&f.app, &AppController::recorderRequested);
        f.player.log.clear();
        f.click(u"Command8"_s);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s});
        QCOMPARE(f.app.readerWindow()->wavNo(), std::optional(1));
    }

    void returnHome()
    {
        Fixture f;
        f.writeStatus(u"2"_s, u"0;4=2;9=2"_s);
        f.session.state().TextGroupFlag = 2;
        QPointer<lwdy> reader = f.open(u"2"_s);
        f.click(u"Command2"_s);
        f.player.log.clear();
        f.click(u"Command4"_s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(reader.isNull());
        QVERIFY(f.app.homeWindow() != nullptr);
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s});
        // The session came back from the state file the home window wrote; reopening starts
        // again from the first piece of the list.
        f.session.state().TextGroupFlag = 2;
        f.open(u"2"_s);
        QCOMPARE(f.position(), u"4-F"_s);
    }

    void closingTheFrameEndsTheProgram()
    {
        Fixture f;
        f.open(u"1"_s);
        QSignalSpy quit(&f.app, &AppController::quitRequested);
        f.player.log.clear();
        f.app.readerWindow()->close();
        QCOMPARE(quit.size(), 1);
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s});
    }

    // A child at the whiteboard: taps 跟读, hears pair 3 with its lines lit, gets "轮到你了"
    // with its countdown and level bar, hears itself with the lines in the attempt's colour;
    // Escape ends practice and leaves the reader open, a second Escape goes home.
    void echoPracticeByTapsAndKeys()
    {
        Fixture f;
        f.folder.writeBytes(u"\\mp3\\1\\3\\1.mp3"_s, "mp3");
        lwdy* reader = f.open(u"3"_s);
        reader->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QPushButton* toggle = f.button(u"cmdPractice"_s);
        QTest::mouseClick(reader->windowHandle(), Qt::LeftButton, {},
                          toggle->mapTo(reader, toggle->rect().center()));
        QVERIFY(toggle->isChecked());
        QCOMPARE(f.player.log.last(), u"setUrl "_s + f.mp3(3, 1));

        QLabel* band = f.label(u"lblBand"_s);
        f.player.beginItem(0, 1500);
        QVERIFY(band->isVisible());
        // The band lies under lines 5 and 6, and under nothing else.
        for (int line = 1; line <= 12; ++line) {
            QLabel* verse = f.label(u"Label2_%1"_s.arg(line));
            if (!verse->isVisible())
                continue;
            QCOMPARE(band->geometry().contains(verse->geometry().center()), line == 5 || line == 6);
        }
        const QColor modelColour = band->palette().color(band->backgroundRole());

        f.practiceClock.advance(1500);
        f.player.finish();
        // The turn's cue sounds first; the child's turn follows it.
        QCOMPARE(f.practiceAudio.log.last().section(u' ', 0, 0), u"startPlayback"_s);
        QVERIFY(!f.practiceAudio.isCapturing());
        f.practiceAudio.finishPlayback();
        QLabel* cue = f.label(u"lblCue"_s);
        QVERIFY(cue->isVisible());
        QCOMPARE(cue->text(), u"轮到你了  3"_s);
        QVERIFY(reader->findChild<QWidget*>(u"barLevel"_s)->isVisible());
        QVERIFY(band->palette().color(band->backgroundRole()) != modelColour);

        f.practiceAudio.attempts << FakePracticeAudio::voice(1500);
        f.practiceClock.advance(2500);
        QCOMPARE(f.practiceAudio.log.last(), u"startPlayback 1500"_s);
        QVERIFY(band->isVisible());

        QTest::keyClick(reader->windowHandle(), Qt::Key_Escape);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!f.practiceAudio.isPlaying());
        QVERIFY(!band->isVisible());
        QVERIFY(!cue->isVisible());
        QCOMPARE(f.app.readerWindow(), reader);
        QTest::keyClick(reader->windowHandle(), Qt::Key_Escape);
        QVERIFY(f.app.homeWindow() != nullptr);
    }

    // The reader window is built after its opening has begun the narration: what the opening
    // had to tell (pinyin asked for, a volume without it) still shows in the window.
    void openingNoticeShowsInTheWindow()
    {
        Fixture f;
        f.settings.setValue(u"韵对晨读"_s, u"Practice"_s, u"1号选手.Pinyin"_s, u"1"_s);
        lwdy* reader = f.open(u"3"_s);
        QVERIFY(reader);
        const auto* notice = reader->findChild<QLabel*>(u"notice"_s);
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(u"没有配拼音"_s), qPrintable(notice->text()));
    }

    // Whatever pair sounds, in every group, the band stays in the verse column: the avatar, the
    // name and the buttons beside it stay in plain view.
    void theBandKeepsToTheVerseColumn_data()
    {
        QTest::addColumn<QString>("group");
        for (int g = 1; g <= 10; ++g)
            QTest::newRow(qPrintable(u"group %1"_s.arg(g))) << QString::number(g);
    }
    void theBandKeepsToTheVerseColumn()
    {
        QFETCH(QString, group);
        Fixture f;
        f.open(group);
        QLabel* band = f.label(u"lblBand"_s);
        const int items = f.player.started().size();
        QVERIFY(items > 0);
        for (int i = 0; i < items; ++i) {
            f.player.beginItem(i, 1000);
            QVERIFY(band->isVisible());
            for (const QString& name : {u"Image1"_s, u"Label9"_s, u"Label6"_s})
                QVERIFY2(!band->geometry().intersects(f.label(name)->geometry()), qPrintable(name));
            QVERIFY(!band->geometry().intersects(f.button(u"Command11"_s)->geometry()));
        }
    }

    // F6 and F7 are the 慢速 and 拼音 toggles: the narration starts again a quarter slower, the
    // pinyin of the real primer stands over the verse, and both stay set for this child.
    void slowAndPinyinByKeys()
    {
        Fixture f;
        f.folder.installPrimerVolume(1, true);
        lwdy* reader = f.open(u"10"_s);
        reader->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        f.player.log.clear();
        QTest::keyClick(reader->windowHandle(), Qt::Key_F6);
        QVERIFY(f.button(u"cmdSlow"_s)->isChecked());
        QCOMPARE(f.player.tempo(), 0.75);
        QVERIFY(f.player.log.contains(u"play"_s)); // the piece again, at the new speed
        QTest::keyClick(reader->windowHandle(), Qt::Key_F7);
        QVERIFY(f.button(u"cmdPinyin"_s)->isChecked());
        QCOMPARE(f.app.readerModel().pinyin().value(1).value(0), u"shān"_s);

        f.click(u"Command4"_s);
        reader = f.open(u"10"_s);
        QVERIFY(f.button(u"cmdSlow"_s)->isChecked());
        QVERIFY(f.button(u"cmdPinyin"_s)->isChecked());
        QCOMPARE(f.player.tempo(), 0.75);
    }

    // With 拼音 on, the window prints 一 and 不 as they are read, as textbooks do: over
    // 愚公一志，移山不惧 (上卷 2, line 12), reached by keys, stand yí and bú, not the
    // dictionary's yī and bù.
    void pinyinShowsToneChanges()
    {
        Fixture f;
        f.folder.installPrimerVolume(1, true);
        lwdy* reader = f.open(u"6"_s);
        reader->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QTest::keyClick(reader->windowHandle(), Qt::Key_PageDown);
        QCOMPARE(f.label(u"Label6"_s)->text(), u"2"_s);
        QTest::keyClick(reader->windowHandle(), Qt::Key_F7);
        QVERIFY(f.button(u"cmdPinyin"_s)->isChecked());

        QLabel* line = f.label(u"Label2_12"_s);
        QCOMPARE(line->text(), u"愚公一志，移山不惧路途穷。"_s);
        const QStringList above = f.app.readerModel().pinyin().value(12);
        QCOMPARE(above.value(2), u"yí"_s);
        QCOMPARE(above.value(7), u"bú"_s);

        // What is drawn over each of them: nearer, pixel for pixel, to the syllable as read than
        // to the dictionary's.
        const QImage shown = line->grab().toImage();
        const PinyinLine laid =
            layOutPinyinLine(line->text(), above, line->font(), QRectF(line->contentsRect()));
        for (const auto& [index, read, written] :
             {std::tuple{2, u"yí"_s, u"yī"_s}, std::tuple{7, u"bú"_s, u"bù"_s}}) {
            const QRect cell = laid.syllableRects.at(index).toAlignedRect();
            const int asRead = inkDifference(shown, cell, laid.pinyinFont, read);
            const int asWritten = inkDifference(shown, cell, laid.pinyinFont, written);
            QVERIFY2(asRead * 3 < asWritten,
                     qPrintable(u"%1: %2 pixels differ from %3, %4 from %5"_s.arg(index)
                                    .arg(asRead)
                                    .arg(read)
                                    .arg(asWritten)
                                    .arg(written)));
        }
    }
};

QTEST_MAIN(TestReaderWindow)
#include "tst_reader_window.moc"
