#include "core/app/session.h"
#include "core/common/units.h"
#include "core/reader/media_player.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_layout.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"
#include "gui/resources/art_pixels.h"
#include "gui/resources/art_resources.h"
#include "product_pages.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/placements_made.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"
#include "test_config.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kState = u"\\txt\\init.txt"_s;

void writeAvatar(const SandboxFolder& folder, const QString& name, QColor colour)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(folder.file(u"\\image\\"_s + name + u".jpg"_s), "JPG"));
}

// Every file in the folder with its bytes, to prove that an action wrote nothing.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(it.filePath(), file.readAll());
    }
    return files;
}

struct Fixture
{
    Fixture()
    {
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeBytes(u"\\txt\\d.txt"_s, "2024-12-23\r\n");
    }

    SandboxFolder folder;
    QTemporaryDir homeDir;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    Session session{
        {yd::AppFolder(folder.path()), homeDir.filePath(u"选手名单.txt"_s)}, clock, launcher};
    AppController app{session, {clock, launcher, settings, player, capture}};

    form0* home() const { return app.homeWindow(); }
    template <typename T> T* control(const char* name) const
    {
        return home() ? home()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QString current(const char* list) const
    {
        const QListWidgetItem* item = control<QListWidget>(list)->currentItem();
        return item ? item->text() : QString();
    }
};

} // namespace

class TestHomeWindow : public QObject
{
    Q_OBJECT

private slots:
    void controlsStandWhereDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("text");
        QTest::newRow("title") << u"lblTitle"_s << QRect(4680, 0, 17160, 1185) << u"黑体"_s << 48
                               << u"童 声 书 房  《韵 对 晨 读》"_s;
        QTest::newRow("button 1") << u"Commandtext1"_s << QRect(3000, 12240, 1672, 1000)
                                  << u"宋体"_s << 36 << u"1"_s;
        QTest::newRow("button 10")
            << u"Commandtext10"_s << QRect(22320, 12240, 1672, 1000) << u"宋体"_s << 36 << u"10"_s;
        QTest::newRow("certificate")
            << u"Command4"_s << QRect(25320, 3960, 3285, 1000) << u"宋体"_s << 36 << u"软件证书"_s;
        QTest::newRow("exit") << u"Command0"_s << QRect(25320, 12240, 3344, 1000) << u"宋体"_s << 36
                              << u"退  出"_s;
        QTest::newRow("players") << u"List1"_s << QRect(25320, 2640, 3225, 1050) << u"宋体"_s << 24
                                 << QString();
        QTest::newRow("volumes") << u"List3"_s << QRect(25320, 6720, 3345, 1050) << u"宋体"_s << 24
                                 << QString();
        QTest::newRow("status") << u"List2"_s << QRect(25320, 9000, 3345, 2040) << u"宋体"_s << 24
                                << QString();
        QTest::newRow("link") << u"Label1"_s << QRect(9960, 14400, 7440, 615) << u"宋体"_s << 24
                              << u"童声书房  关于本软件"_s;
        QTest::newRow("slogan") << u"Label5"_s << QRect(3720, 13680, 19815, 735) << u"宋体"_s << 24
                                << QString();
        QTest::newRow("picture 4")
            << u"Image4"_s << QRect(14280, 6960, 8475, 4995) << QString() << 0 << QString();
        QTest::newRow("avatar") << u"Image6"_s << QRect(25320, 360, 3015, 1800) << QString() << 0
                                << QString();
    }

    void controlsStandWhereDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, face);
        QFETCH(int, points);
        QFETCH(QString, text);
        Fixture f;
        f.app.start();
        QWidget* widget = f.home()->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(),
                 twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        if (!face.isEmpty()) {
            QCOMPARE(widget->font().family(), face);
            QCOMPARE(widget->font().pointSize(), points);
        }
        if (!text.isEmpty()) {
            if (auto* label = qobject_cast<QLabel*>(widget))
                QCOMPARE(label->text(), text);
            else
                QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), text);
        }
    }

    // Every row of the window's tables, the teacher's tools and the restore's confirmation
    // with them, is a control the window made, inside the window; the design numbers above are
    // the test's own and say where it must stand.
    void everyPlacementIsMade()
    {
        Fixture f;
        f.app.start();
        form0& home = *f.home();
        QString fault;
        QVERIFY2(placementsAreMade(home, home, homePlacements(), &fault), qPrintable(fault));
        QVERIFY2(placementsAreMade(home, home, teacherToolPlacements(), &fault), qPrintable(fault));
        QVERIFY2(placementsAreMade(home, *f.control<QWidget>("frmRestore"),
                                   restoreConfirmationPlacements(), &fault),
                 qPrintable(fault));
    }

    // What the user sees: the red title is drawn inside its designed box, the grey rule along
    // its line, and the start button 3 is where a click on its designed place lands.
    void renderedWhereDesigned()
    {
        Fixture f;
        f.app.start();
        QTRY_VERIFY(f.home()->isVisible());
        const QImage shot = f.home()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const auto count = [&](const QRect& twips, auto&& matches) {
            const QRect box = twipsRect(twips.x(), twips.y(), twips.width(), twips.height());
            int n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QPoint at = (QPointF(x, y) * ratio).toPoint();
                    if (shot.rect().contains(at) && matches(QColor(shot.pixel(at))))
                        ++n;
                }
            }
            return n;
        };
        const auto red = [](const QColor& c) {
            return c.red() > 180 && c.green() < 90 && c.blue() < 90;
        };
        const auto grey = [](const QColor& c) {
            return qAbs(c.red() - c.green()) < 12 && qAbs(c.green() - c.blue()) < 12 &&
                   c.red() > 90 && c.red() < 200;
        };
        // The title, 黑体 48 in red, fills a good part of its box and spills nowhere below it.
        QVERIFY(count(QRect(4680, 0, 17160, 1185), red) > 2000);
        QCOMPARE(count(QRect(4680, 1400, 17160, 500), red), 0);
        // The rule: 6 pixels of grey from 2880 to 23880 twips at 13440.
        QVERIFY(count(QRect(2880, 13395, 21000, 90), grey) > 1200 * 5);
        // A click at the centre of button 3's designed box starts line group 3.
        QSignalSpy chosen(f.home(), &form0::groupChosen);
        const QRect three = twipsRect(7200, 12240, 1672, 1000);
        QWidget* target = f.home()->childAt(three.center());
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(f.home(), three.center()));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toString(), u"3"_s);
    }

    void windowAndPictureButtons()
    {
        Fixture f;
        f.app.start();
        QVERIFY(f.home()->isMaximized());
        const auto* image3 = f.control<QLabel>("Image3");
        QCOMPARE(image3->toolTip(), u"点击进入 第一段"_s);
        QCOMPARE(image3->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(f.control<QLabel>("Label1")->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!image3->pixmap().isNull());
        QVERIFY(f.home()->windowTitle().startsWith(u"韵对晨读"_s));
        QVERIFY(f.control<QLabel>("Label5")->text().startsWith(
            u"启蒙教育，把握机会； 科学训练，事半功倍； 寓教于乐，新颖趣味；"_s));
    }

    void homeLoadRestoresTheStoredChoices_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("rewritten");
        QTest::newRow("first start") << QByteArray() << u"1号选手"_s << u"上卷"_s << u"已会朗读"_s
                                     << QByteArray("\"1\",\"1\",0\r\n");
        QTest::newRow("second player, lower volume, waiting")
            << QByteArray("\"2\",\"2\",2\r\n") << u"2号选手"_s << u"下卷"_s << u"等待朗读"_s
            << QByteArray("\"2\",\"2\",2\r\n");
        // A status outside the list selects nothing and the value stays as stored.
        QTest::newRow("status out of range")
            << QByteArray("\"2\",\"1\",7\r\n") << u"2号选手"_s << u"上卷"_s << QString()
            << QByteArray("\"2\",\"1\",7\r\n");
    }

    void homeLoadRestoresTheStoredChoices()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, player);
        QFETCH(QString, volume);
        QFETCH(QString, status);
        QFETCH(QByteArray, rewritten);
        Fixture f;
        if (!stored.isEmpty())
            f.folder.writeBytes(kState, stored);
        f.app.start();
        QCOMPARE(f.control<QListWidget>("List1")->count(), 2);
        QCOMPARE(f.control<QListWidget>("List1")->item(0)->text(), u"1号选手"_s);
        QCOMPARE(f.current("List1"), player);
        QCOMPARE(f.current("List3"), volume);
        QCOMPARE(f.current("List2"), status);
        QCOMPARE(f.session.state().player.name(), player);
        QCOMPARE(f.folder.readBytes(kState), rewritten);
    }

    void startButtonsOpenTheReaderInTheirGroup_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("code");
        QTest::newRow("Commandtext1") << u"Commandtext1"_s << u"1"_s;
        QTest::newRow("Commandtext7") << u"Commandtext7"_s << u"7"_s;
        QTest::newRow("Commandtext10") << u"Commandtext10"_s << u"10"_s;
        QTest::newRow("Image1") << u"Image1"_s << u"1"_s;
        QTest::newRow("Image2") << u"Image2"_s << u"2"_s;
        QTest::newRow("Image3") << u"Image3"_s << u"7"_s;
        QTest::newRow("Image4") << u"Image4"_s << u"10"_s;
    }

    void startButtonsOpenTheReaderInTheirGroup()
    {
        QFETCH(QString, button);
        QFETCH(QString, code);
        Fixture f;
        f.folder.writeBytes(kState, "\"2\",\"2\",2\r\n");
        f.app.start();
        QPointer<form0> home = f.home();
        QWidget* target = home->findChild<QWidget*>(button);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QCOMPARE(f.session.state().flag, GroupCode::fromText(code));
        QVERIFY(f.app.readerWindow());
        QCOMPARE(f.app.readerWindow()->windowModality(), Qt::ApplicationModal);
        QVERIFY(!f.app.homeWindow());
        QTRY_VERIFY(home.isNull()); // closed and destroyed, the session survives it

        f.app.ReturnHome();
        QVERIFY(!f.app.readerWindow());
        QVERIFY(f.home());
        QCOMPARE(f.current("List1"), u"2号选手"_s);
        QCOMPARE(f.current("List3"), u"下卷"_s);
        QCOMPARE(f.current("List2"), u"等待朗读"_s);
        QCOMPARE(f.session.state().flag, GroupCode::fromText(code));
    }

    void choosingAPlayerShowsTheirAvatarAndStoresTheChoice()
    {
        Fixture f;
        writeAvatar(f.folder, u"1号选手"_s, Qt::red);
        writeAvatar(f.folder, u"2号选手"_s, Qt::blue);
        f.app.start();
        const auto* avatar = f.control<QLabel>("Image6");
        QCOMPARE(QColor(avatar->pixmap().toImage().pixel(30, 20)).red() > 200, true);

        f.control<QListWidget>("List1")->setCurrentRow(1);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"2\",\"1\",0\r\n"));
        const QColor now(avatar->pixmap().toImage().pixel(30, 20));
        QVERIFY(now.blue() > 200 && now.red() < 60);

        // A click on the avatar changes nothing.
        const QByteArray before = f.folder.readBytes(kState);
        QTest::mouseClick(const_cast<QLabel*>(avatar), Qt::LeftButton);
        QCOMPARE(f.folder.readBytes(kState), before);
        QCOMPARE(f.session.state().player.name(), u"2号选手"_s);
    }

    // The guide page sends the user to the player list; it must name the side where it is.
    void guidePageNamesTheSideOfThePlayerList()
    {
        Fixture f;
        f.app.start();
        const auto* players = f.control<QListWidget>("List1");
        const bool right = players->geometry().center().x() > f.home()->width() / 2;
        const QString guide = QString::fromUtf8(yd::data::guidePage());
        const qsizetype at = guide.indexOf(u"选一位选手"_s);
        QVERIFY(at > 0);
        const qsizetype from = guide.lastIndexOf(u'>', at) + 1;
        const QString where = guide.mid(from, at - from);
        QVERIFY2(where.contains(right ? u"右边"_s : u"左边"_s), qPrintable(where));
        QVERIFY2(!where.contains(right ? u"左边"_s : u"右边"_s), qPrintable(where));
    }

    // A photo straight from a camera is not decoded whole: it comes at an eighth of its size,
    // which still covers its box.
    void avatarIsReadAtTheSizeOfItsBox()
    {
        Fixture f;
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(QColor(255, 200, 120));
        QVERIFY(photo.save(f.folder.file(u"\\image\\1号选手.jpg"_s), "JPG"));
        f.app.start();
        const auto* avatar = f.control<QLabel>("Image6");
        const QPixmap shown = avatar->pixmap();
        const QSize box = (QSizeF(avatar->size()) * shown.devicePixelRatio()).toSize();
        QVERIFY2(shown.width() >= box.width() && shown.height() >= box.height() &&
                     shown.width() <= 500 && shown.height() <= 375,
                 qPrintable(u"%1x%2 for a box of %3x%4"_s.arg(shown.width())
                                .arg(shown.height())
                                .arg(box.width())
                                .arg(box.height())));
        const QColor colour = shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2);
        QVERIFY2(colour.red() > 230 && colour.green() > 170 && colour.blue() < 150,
                 qPrintable(colour.name()));
    }

    void missingAvatarLeavesTheBoxEmpty()
    {
        Fixture f;
        f.app.start();
        QVERIFY(f.control<QLabel>("Image6")->pixmap().isNull());
    }

    void linkOpensTheMakersPage()
    {
        Fixture f;
        f.app.start();
        f.launcher.opened.clear();
        QTest::mouseClick(f.control<QLabel>("Label1"), Qt::LeftButton);
        QCOMPARE(f.launcher.opened,
                 QList<QUrl>{QUrl::fromLocalFile(f.folder.path() + u"/pages/about.html"_s)});
    }

    void certificateOpensCentredEachTime()
    {
        Fixture f;
        f.app.start();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(f.control<QPushButton>("Command4"), Qt::LeftButton);
            auto* page = f.home()->findChild<zhengshu*>();
            QVERIFY(page);
            QCOMPARE(page->windowTitle(), u"zhengshu"_s);
            QCOMPARE(page->windowModality(), Qt::WindowModal);
            QCOMPARE(page->size(), QSize(twipsToPixels(10335), twipsToPixels(14115)));
            QVERIFY(qAbs(page->frameGeometry().center().x() - screen.center().x()) <= 1);
            const auto* picture = page->findChild<QLabel*>(u"Image1"_s);
            QCOMPARE(picture->geometry(), twipsRect(0, -120, 10395, 14265));
            QVERIFY(!picture->pixmap().isNull());
            QPointer<zhengshu> guard(page);
            page->close();
            QTRY_VERIFY(guard.isNull());
        }
        QCOMPARE(f.current("List1"), u"1号选手"_s);
    }

    void exitWritesNothing()
    {
        Fixture f;
        f.app.start();
        const auto before = snapshot(f.folder.path());
        QSignalSpy quit(&f.app, &AppController::quitRequested);
        QTest::mouseClick(f.control<QPushButton>("Command0"), Qt::LeftButton);
        QCOMPARE(quit.size(), 1);
        QCOMPARE(snapshot(f.folder.path()), before);
    }

    void closingByTheFrameEndsTheProgram()
    {
        Fixture f;
        f.app.start();
        QSignalSpy quit(&f.app, &AppController::quitRequested);
        f.home()->close();
        QCOMPARE(quit.size(), 1);
    }

    // The start-up copy rendered at build time and the vector drawing must show the same picture
    // at whatever size is asked for.
    void picturesComeAtTheSizeAsked_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("design size, prerendered") << QSize(565, 309);
        QTest::newRow("other size, drawn") << QSize(300, 164);
    }

    void picturesComeAtTheSizeAsked()
    {
        QFETCH(QSize, size);
        const QImage picture = renderArt(u"illustration1.svg"_s, size).toImage();
        QCOMPARE(picture.size(), size);
        const QImage reference = renderArt(u"illustration1.svg"_s, QSize(565, 309))
                                     .toImage()
                                     .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Same picture: the colour at a few places agrees closely.
        for (const QPointF at : {QPointF(0.25, 0.5), QPointF(0.5, 0.8), QPointF(0.8, 0.3)}) {
            const QPoint p(int(at.x() * size.width()), int(at.y() * size.height()));
            const QColor a = picture.pixelColor(p), b = reference.pixelColor(p);
            QVERIFY(qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) +
                        qAbs(a.blue() - b.blue()) <
                    60);
        }
    }

    // The home window's pictures at the design size come ready-made from the build: a rule
    // that stopped making one would leave start-up drawing its vector paths again.
    void designSizePicturesComeReadyMade_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("opaque");
        QTest::newRow("logo") << u"logo"_s << QSize(48, 48) << false;
        QTest::newRow("illustration1") << u"illustration1"_s << QSize(565, 309) << true;
        QTest::newRow("illustration4") << u"illustration4"_s << QSize(565, 333) << true;
        QTest::newRow("certificate") << u"certificate"_s << QSize(693, 951) << true;
    }

    void designSizePicturesComeReadyMade()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(bool, opaque);
        initArtResources();
        const QResource resource(u":/art/"_s + name + u".pixels"_s);
        QVERIFY(resource.isValid());
        const QImage image = artPixelsImage(resource.uncompressedData());
        QCOMPARE(image.size(), size);
        QCOMPARE(image.hasAlphaChannel(), !opaque);
        // Something was drawn: not one colour all over.
        const QRgb corner = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != corner;
        QVERIFY(varied);
    }

    void pixelsKeepThePictureOrAreRefused_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<int>("cut");   // bytes taken off the end
        QTest::addColumn<int>("spoil"); // byte index set to 0xFF, or -1
        QTest::addColumn<bool>("kept");
        QTest::newRow("opaque") << QImage::Format_RGB32 << 0 << -1 << true;
        QTest::newRow("with alpha") << QImage::Format_ARGB32_Premultiplied << 0 << -1 << true;
        QTest::newRow("cut short") << QImage::Format_RGB32 << 4 << -1 << false;
        QTest::newRow("not ours") << QImage::Format_RGB32 << 0 << 0 << false;
        QTest::newRow("width too large") << QImage::Format_RGB32 << 0 << 5 << false;
        QTest::newRow("unknown format") << QImage::Format_RGB32 << 0 << 12 << false;
        QTest::newRow("header only") << QImage::Format_RGB32 << 7 * 5 * 4 << -1 << false;
    }

    void pixelsKeepThePictureOrAreRefused()
    {
        QFETCH(QImage::Format, format);
        QFETCH(int, cut);
        QFETCH(int, spoil);
        QFETCH(bool, kept);
        QImage picture(7, 5, format);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(
                    x, y, QColor(30 * x, 40 * y, 200, format == QImage::Format_RGB32 ? 255 : 128));
        QByteArray bytes = artPixelsBytes(picture);
        bytes.chop(cut);
        if (spoil >= 0)
            bytes[spoil] = char(0xFF);
        QImage back = artPixelsImage(bytes);
        // The picture outlives the bytes it was read from.
        bytes = QByteArray();
        QCOMPARE(!back.isNull(), kept);
        if (kept) {
            QCOMPARE(back.format(), format);
            QCOMPARE(back, picture);
        }
    }

    // A class of forty: every child is on the list in rows as tall as the type, the list scrolls
    // past its box, and the last child is chosen by a click like any other.
    void aClassOfFortyScrollsToItsLastChild()
    {
        Fixture f;
        QString roster;
        for (int n = 40; n >= 3; --n)
            roster += u"\"孩子%1\"\r\n"_s.arg(n, 2, 10, QChar(u'0'));
        roster += u"\"2号选手\"\r\n\"1号选手\"\r\n"_s;
        f.folder.writeGbk(u"\\选手名单.txt"_s, roster);
        writeAvatar(f.folder, u"1号选手"_s, Qt::red);
        writeAvatar(f.folder, u"孩子40"_s, Qt::green);
        f.app.start();
        QVERIFY(QTest::qWaitForWindowExposed(f.home()));
        auto* list = f.control<QListWidget>("List1");
        QCOMPARE(list->count(), 40);
        QCOMPARE(list->item(0)->text(), u"1号选手"_s);
        QCOMPARE(list->item(1)->text(), u"2号选手"_s);
        QCOMPARE(list->item(39)->text(), u"孩子40"_s);
        // As tall as the type is: one em, as the two designed entries are.
        const int em = qRound(list->font().pointSizeF() * list->logicalDpiY() / 72.0);
        for (int row : {0, 20, 39})
            QCOMPARE(list->visualItemRect(list->item(row)).height(), em);
        QVERIFY(list->verticalScrollBar()->isVisible());
        // The scroll bar takes no row: the box still shows two names whole.
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QVERIFY(list->viewport()->height() >= 2 * em);

        // The wheel over the list brings the end of the class into view.
        for (int turn = 0; turn < 60; ++turn) {
            const QPoint at = list->viewport()->rect().center();
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &wheel);
        }
        const QRect last = list->visualItemRect(list->item(39));
        // Wholly in sight, top to bottom; the name itself is far narrower than the row.
        QVERIFY2(last.top() >= 0 && last.bottom() < list->viewport()->height(),
                 qPrintable(u"scrolled %1 of %2; row %3,%4 %5 high in a view %6 high"_s
                                .arg(list->verticalScrollBar()->value())
                                .arg(list->verticalScrollBar()->maximum())
                                .arg(last.x())
                                .arg(last.y())
                                .arg(last.height())
                                .arg(list->viewport()->height())));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, last.center().y()));
        QCOMPARE(f.current("List1"), u"孩子40"_s);
        QCOMPARE(f.session.state().player.name(), u"孩子40"_s);
        const QPixmap avatar = f.control<QLabel>("Image6")->pixmap();
        QVERIFY(!avatar.isNull());
        const QColor middle = avatar.toImage().pixelColor(avatar.width() / 2, avatar.height() / 2);
        QVERIFY(middle.green() > 200 && middle.red() < 60);
    }

    // Renders the window at design size for a person to look at; asserts only that it drew.
    void screenshot()
    {
        Fixture f;
        writeAvatar(f.folder, u"1号选手"_s, QColor(255, 200, 120));
        f.app.start();
        form0* home = f.home();
        home->showNormal();
        home->resize(twipsToPixels(29910), twipsToPixels(15465));
        const QString dir = QStringLiteral(YD_TEST_BINARY_DIR "/../screens");
        QDir().mkpath(dir);
        QVERIFY(home->grab().save(dir + u"/home.png"_s));
        QTest::mouseClick(f.control<QPushButton>("Command4"), Qt::LeftButton);
        auto* page = home->findChild<zhengshu*>();
        QVERIFY(page->grab().save(dir + u"/certificate.png"_s));
    }
};

QTEST_MAIN(TestHomeWindow)
#include "tst_home_window.moc"
