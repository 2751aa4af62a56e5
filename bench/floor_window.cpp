// The floor for start-up and memory: the least a program can be that shows what the home window
// and the reader show. One maximized window, no controls and no logic, that loads the program's
// own Chinese faces, reads a volume's GBK text, and draws the home window's texts in their faces
// and sizes with its pictures and the player's photo (BENCH_MODE=paint, ends after that paint),
// or, over those, a piece at the reader's sizes with one output stream open (BENCH_MODE=reader,
// ends after 3 s: the peak of a program that has shown both). Whatever the program costs beyond
// this is the price of its controls and logic; what this costs beyond minimal_window is the price
// of showing Chinese text and pictures at all. Run from a laid-out application folder (fonts,
// image, txt beside the program).
#include "core/common/codec.h"
#include "gui/common/fonts.h"
#include "gui/common/look.h"
#include "gui/resources/art_resources.h"

#include "painted_end.h"
#include "silent_stream.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

struct Picture
{
    QString name;
    QSize size;
};

class Floor final : public QWidget
{
public:
    explicit Floor(bool reader) : m_reader(reader)
    {
        const QDir app(QCoreApplication::applicationDirPath());
        if (reader) {
            QFile file(app.filePath(u"txt/韵对晨读上卷.txt"_s));
            if (file.open(QIODevice::ReadOnly))
                m_verse = yd::decodeGbk(file.read(4096)).split(u'\n').mid(0, 13);
        }
        // The pictures at the size the home window shows them at full-HD.
        for (const Picture& p :
             {Picture{u"logo.svg"_s, {48, 48}}, Picture{u"illustration1.svg"_s, {565, 309}},
              Picture{u"illustration2.svg"_s, {565, 305}},
              Picture{u"illustration3.svg"_s, {565, 333}},
              Picture{u"illustration4.svg"_s, {565, 333}}})
            m_pictures.append(yd::renderArt(p.name, p.size));
        m_photo = yd::pictureAt(app.filePath(u"image/1号选手.jpg"_s), {160, 200});
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        paintHome(painter);
        if (m_reader)
            paintReader(painter);
        if (qgetenv("BENCH_MODE") == "paint" && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] { yd::bench::paintedSoEnd(); });
        }
    }

private:
    void paintHome(QPainter& painter)
    {
        int y = 10;
        auto line = [&](const QFont& font, const QString& text) {
            painter.setFont(font);
            painter.drawText(QRect(20, y, width() - 40, 200), Qt::AlignLeft | Qt::AlignTop, text);
            y += QFontMetrics(font).height();
        };
        const QFont song24 = yd::designFont(u"宋体"_s, 24);
        const QFont song36 = yd::designFont(u"宋体"_s, 36);
        line(yd::designFont(u"黑体"_s, 48, true), u"童 声 书 房  《韵 对 晨 读》"_s);
        line(song24,
             u"点击进入  一/二字对  点击进入  二字对  点击进入 第一段  点击进入 全文朗读"_s);
        line(
            song24,
            u"启蒙教育，把握机会； 科学训练，事半功倍； 寓教于乐，新颖趣味；童声书房，伴读成长。"_s);
        line(song24, u"童声书房  关于本软件  1号选手  2号选手  上卷  下卷"_s);
        line(song24, u"已会朗读  正在朗读  等待朗读  全部朗读"_s);
        line(song36, u"1 2 3 4 5 6 7 8 9 10  软件证书  退  出  成长记录"_s);
        line(yd::designFont(u"宋体"_s, 12), u"© 2026 童声书房"_s);
        int x = 20;
        for (const QPixmap& picture : m_pictures) {
            painter.drawPixmap(x, y, picture);
            x += picture.width() / 2;
        }
        painter.drawPixmap(width() - 200, 20, m_photo);
    }

    void paintReader(QPainter& painter)
    {
        int y = 10;
        auto line = [&](const QFont& font, const QString& text) {
            painter.setFont(font);
            painter.drawText(QRect(20, y, width() - 40, 300), Qt::AlignLeft | Qt::AlignTop, text);
            y += QFontMetrics(font).height() / 3; // overlapping: all of it on one screen
        };
        line(yd::designFont(u"隶书"_s, 72), u"韵 对 晨 读"_s);
        for (qsizetype i = 0; i < m_verse.size(); ++i)
            line(i == 0 ? yd::designFont(u"宋体"_s, 90, true) : yd::designFont(u"楷体"_s, 70),
                 m_verse.at(i));
    }

    bool m_reader;
    bool m_done = false;
    QList<QPixmap> m_pictures;
    QPixmap m_photo;
    QStringList m_verse;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    yd::installProgramFonts(yd::programFontFolder(QCoreApplication::applicationDirPath()));
    const bool reader = qgetenv("BENCH_MODE") == "reader";
    Floor window(reader);
    window.showMaximized();
    std::unique_ptr<yd::bench::SilentStream> stream;
    if (reader) {
        stream = std::make_unique<yd::bench::SilentStream>();
        QTimer::singleShot(3000, &app, [] { QCoreApplication::exit(0); });
    }
    return app.exec();
}
