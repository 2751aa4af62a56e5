// Renders the reader in a few line groups into PNG files for a visual review, on a fixture
// folder with lines of the real lengths. Usage: reader_screens [output folder]
#include "app/app_controller.h"
#include "common/fonts.h"
#include "app/session.h"
#include "common/units.h"
#include "reader/reader_window.h"
#include "resources/art_resources.h"
#include "support/sandbox_folder.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/recording_media_player.h"
#include "test_config.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

struct Piece
{
    const char16_t* heading;
    const char16_t* lines[12];
};

// Three made-up pieces in the primer's pattern: pairs of 8/6, 6/6, 8/6, 6/6, 8/8 and 13/13
// characters; the third has a 14-character line 11.
const Piece kPieces[] = {
    {u"一 寒 其一",
     {u"晨对暮，水对山，", u"细柳对幽兰。", u"轻舟对远岫，", u"落日对微澜。", u"松影静，鹤声寒，",
      u"竹径对石滩。", u"江清明月满，", u"林密晚风残。", u"半岭云开樵客笑，", u"一川雪霁钓翁还。",
      u"陌上春深，稚子折花寻路去；", u"窗前夜静，书生把卷对灯看。"}},
    {u"一 寒 其二",
     {u"霜对露，月对星，", u"古渡对长亭。", u"秋声对夜色，", u"远浦对疏汀。", u"桐叶落，柳丝青，",
      u"野鹤对闲萍。", u"山高云自白，", u"水阔草偏青。", u"夜半渔舟灯影乱，", u"秋深古寺磬声清。",
      u"江上风来，归帆一片随潮远；", u"楼头雨歇，新月半弯照眼明。"}},
    {u"二 先 其一",
     {u"花对草，地对天，", u"碧水对寒烟。", u"孤村对远岸，", u"曲径对清泉。", u"鸡唱晓，雁归年，",
      u"竹院对茅轩。", u"风吹千树绿，", u"雨洗一山妍。", u"堤上柳垂莺语细，", u"池中荷举蝶飞翩。",
      u"深巷人稀处，老叟倚门闲看雨；", u"小园日暖，童孩结伴喜听蝉。"}},
};

QString volumeText()
{
    QString text;
    for (int n = 1; n <= 45; ++n) {
        const Piece& piece = kPieces[(n - 1) % 3];
        text += QString::number(n) + u"\r\n" + QString::fromUtf16(piece.heading) + u"\r\n";
        for (const char16_t* line : piece.lines)
            text += QString::fromUtf16(line) + u"\r\n";
    }
    return text;
}

QString statusText()
{
    QString text;
    for (int n = 1; n <= 45; ++n)
        text += n % 7 == 0 ? u" 1 \r\n"_s : n < 12 ? u" 0 \r\n"_s : u" 2 \r\n"_s;
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    installFontSubstitutions();
    initArtResources();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QStringLiteral(YD_TEST_BINARY_DIR "/../screens");
    QDir().mkpath(out);

    SandboxFolder folder;
    folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, volumeText());
    for (int g = 1; g <= 10; ++g)
        folder.writeGbk(u"\\txt\\1\\1号选手%1.txt"_s.arg(g), statusText());
    renderArt(u"avatar1.svg"_s, twipsRect(0, 0, 3015, 2055).size())
        .save(folder.file(u"\\image\\1号选手.jpg"_s), "JPG");

    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    Session session({yd::AppFolder(folder.path()), folder.file(u"\\fallback.txt"_s)}, clock, launcher);
    AppController app(session, {clock, launcher, settings, player, capture});
    SessionState& s = session.state();
    s.UserNo = u"1"_s;
    s.BookName = u"1"_s;
    s.TextGroupFlag = 3;
    s.username = u"1号选手     "_s;

    const QSize design = twipsRect(0, 0, 28560, 15315).size();
    auto shoot = [&](const QString& name) {
        lwdy* reader = app.readerWindow();
        reader->showNormal();
        reader->resize(design);
        QApplication::processEvents();
        const QString file = out + u'/' + name + u".png";
        if (!reader->grab().save(file))
            qFatal("cannot write %s", qPrintable(file));
        qInfo("%s", qPrintable(file));
    };
    for (const QString& group : {u"1"_s, u"6"_s, u"9"_s, u"10"_s}) {
        app.OpenGroup(group);
        shoot(u"reader_group"_s + group);
    }
    // The long line 11 of the third piece, at the smaller size.
    app.OpenGroup(u"6"_s);
    for (int i = 0; i < 2; ++i)
        app.readerWindow()->findChild<QPushButton*>(u"Command2"_s)->click();
    shoot(u"reader_group6_long"_s);
    return 0;
}
