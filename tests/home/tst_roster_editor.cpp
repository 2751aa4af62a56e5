#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/home/roster_editor.h"
#include "support/fake_capture_device.h"
#include "support/fake_file_chooser.h"
#include "support/fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    Fixture()
    {
        folder.writeGbk(u"选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeBytes(u"txt/d.txt"_s, "12-23-2024\r\n");
        app.start();
    }

    SandboxFolder folder;
    QTemporaryDir homeDir;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    FakeFileChooser files;
    Session session{
        {yd::AppFolder(folder.path()), homeDir.filePath(u"选手名单.txt"_s)}, clock, launcher};
    AppController app{session,
                      {clock, launcher, settings, player, capture, nullptr, nullptr, &files}};

    form0* home() const { return app.homeWindow(); }
    RosterEditor* editor() const { return home()->findChild<RosterEditor*>(); }
    template <typename T> T* in(QWidget* window, const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    QStringList homeList() const
    {
        QStringList names;
        const auto* list = home()->findChild<QListWidget*>(u"List1"_s);
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
};

void click(QWidget* widget)
{
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Chinese names arrive as an input method hands them over: a committed string.
void typeName(QWidget* box, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(box, &commit);
}

void clickRow(QListWidget* list, int row)
{
    const QRect box = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(list->currentRow(), row);
}

} // namespace

class tst_roster_editor : public QObject
{
    Q_OBJECT

private slots:
    void aTeacherTypesRenamesRemovesAndBringsBack();
    void refusesAHostileNameWithItsReason();
    void aChildsOptionsFollowRenameAndArchive();
    void anAvatarIsABundledPictureOrAPhoto();
};

void tst_roster_editor::aTeacherTypesRenamesRemovesAndBringsBack()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.home()));
    auto* classButton = f.in<QPushButton>(f.home(), u"cmdClass"_s);
    click(classButton);
    RosterEditor* editor = f.editor();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));

    auto* name = f.in<QLineEdit>(editor, u"txtName"_s);
    auto* children = f.in<QListWidget>(editor, u"lstChildren"_s);
    name->setFocus();
    typeName(name, u"小明"_s);
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(f.folder.readGbk(u"选手名单.txt"_s), u"\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    QCOMPARE(f.homeList(), (QStringList{u"1号选手"_s, u"2号选手"_s, u"小明"_s}));

    // 小明 records something; a rename takes it along.
    const QString key = Player::fromText(u"小明")->storageKey();
    f.folder.writeBytes(u"wav/1/%1/3/12.wav"_s.arg(key), "RIFF-take");
    f.folder.writeBytes(u"txt/1/小明3.txt"_s, " 2 \r\n");
    clickRow(children, 2);
    typeName(name, u"小明明"_s);
    click(f.in<QPushButton>(editor, u"cmdRename"_s));
    QCOMPARE(children->item(2)->text(), u"小明明"_s);
    const QString newKey = Player::fromText(u"小明明")->storageKey();
    QCOMPARE(f.folder.readBytes(u"wav/1/%1/3/12.wav"_s.arg(newKey)), QByteArray("RIFF-take"));
    QCOMPARE(f.folder.readBytes(u"txt/1/小明明3.txt"_s), QByteArray(" 2 \r\n"));
    QCOMPARE(f.homeList().last(), u"小明明"_s);

    // Removed: off both lists, the files in the archive; brought back whole.
    clickRow(children, 2);
    click(f.in<QPushButton>(editor, u"cmdRemove"_s));
    QCOMPARE(children->count(), 2);
    QCOMPARE(f.homeList().size(), 2);
    QVERIFY(!f.folder.exists(u"txt/1/小明明3.txt"_s));
    auto* archive = f.in<QListWidget>(editor, u"lstArchive"_s);
    QCOMPARE(archive->count(), 1);
    QVERIFY(archive->item(0)->text().startsWith(u"小明明"_s));
    clickRow(archive, 0);
    click(f.in<QPushButton>(editor, u"cmdBringBack"_s));
    QCOMPARE(archive->count(), 0);
    QCOMPARE(f.homeList().last(), u"小明明"_s);
    QCOMPARE(f.folder.readBytes(u"wav/1/%1/3/12.wav"_s.arg(newKey)), QByteArray("RIFF-take"));
    QCOMPARE(f.folder.readBytes(u"txt/1/小明明3.txt"_s), QByteArray(" 2 \r\n"));

    // Ctrl+L on the home window opens it again after 关闭.
    click(f.in<QPushButton>(editor, u"cmdClose"_s));
    QTRY_VERIFY(!f.editor());
    f.home()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.home()));
    QTest::keyClick(f.home(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(f.editor());
}

void tst_roster_editor::refusesAHostileNameWithItsReason()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.home()));
    QTest::keyClick(f.home(), Qt::Key_L, Qt::ControlModifier);
    RosterEditor* editor = f.editor();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    const QByteArray before = f.folder.readBytes(u"选手名单.txt"_s);
    auto* name = f.in<QLineEdit>(editor, u"txtName"_s);
    typeName(name, u"小\"明"_s);
    click(f.in<QPushButton>(editor, u"cmdAdd"_s));
    QVERIFY(f.in<QLabel>(editor, u"lblReason"_s)->text().contains(u"双引号"_s));
    QCOMPARE(f.folder.readBytes(u"选手名单.txt"_s), before);
    // The numbered players cannot be renamed or removed.
    clickRow(f.in<QListWidget>(editor, u"lstChildren"_s), 0);
    QVERIFY(!f.in<QPushButton>(editor, u"cmdRemove"_s)->isEnabled());

    // A hand edit while the editor is open is read, and shown.
    f.folder.writeGbk(u"选手名单.txt"_s, u"\"小红\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    QTRY_COMPARE(f.in<QListWidget>(editor, u"lstChildren"_s)->count(), 3);
    QVERIFY(f.in<QLabel>(editor, u"lblReason"_s)->text().contains(u"重新读入"_s));
    QCOMPARE(f.homeList().last(), u"小红"_s);
}

void tst_roster_editor::aChildsOptionsFollowRenameAndArchive()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.home()));
    QTest::keyClick(f.home(), Qt::Key_L, Qt::ControlModifier);
    RosterEditor* editor = f.editor();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    auto* name = f.in<QLineEdit>(editor, u"txtName"_s);
    auto* children = f.in<QListWidget>(editor, u"lstChildren"_s);
    typeName(name, u"小明"_s);
    click(f.in<QPushButton>(editor, u"cmdAdd"_s));
    QCOMPARE(children->count(), 3);

    // 小明 reads slowly with pinyin, and was the child on show.
    const auto key = [](const QString& section, const QString& k) {
        return MemorySettingsStore::fullKey(u"韵对晨读"_s, section, k);
    };
    f.settings.values.insert(key(u"Practice"_s, u"小明.Slow"_s), u"1"_s);
    f.settings.values.insert(key(u"Practice"_s, u"小明.Pinyin"_s), u"1"_s);
    f.settings.values.insert(key(u"Session"_s, u"Player"_s), u"小明"_s);
    f.session.state().player = *Player::fromText(u"小明");

    clickRow(children, 2);
    typeName(name, u"王小明"_s);
    click(f.in<QPushButton>(editor, u"cmdRename"_s));
    QCOMPARE(children->item(2)->text(), u"王小明"_s);
    QCOMPARE(f.settings.values.value(key(u"Practice"_s, u"王小明.Slow"_s)), u"1"_s);
    QCOMPARE(f.settings.values.value(key(u"Practice"_s, u"王小明.Pinyin"_s)), u"1"_s);
    QVERIFY(!f.settings.values.contains(key(u"Practice"_s, u"小明.Slow"_s)));
    QVERIFY(!f.settings.values.contains(key(u"Practice"_s, u"小明.Pinyin"_s)));
    QCOMPARE(f.settings.values.value(key(u"Session"_s, u"Player"_s)), u"王小明"_s);
    QCOMPARE(f.session.state().player.name(), u"王小明"_s);

    // Removed, a new child of the same name starts afresh; the one brought back has them again.
    clickRow(children, 2);
    click(f.in<QPushButton>(editor, u"cmdRemove"_s));
    QVERIFY(!f.settings.values.contains(key(u"Practice"_s, u"王小明.Slow"_s)));
    QVERIFY(!f.settings.values.contains(key(u"Practice"_s, u"王小明.Pinyin"_s)));
    auto* archive = f.in<QListWidget>(editor, u"lstArchive"_s);
    QCOMPARE(archive->count(), 1);
    clickRow(archive, 0);
    click(f.in<QPushButton>(editor, u"cmdBringBack"_s));
    QCOMPARE(children->item(2)->text(), u"王小明"_s);
    QCOMPARE(f.settings.values.value(key(u"Practice"_s, u"王小明.Slow"_s)), u"1"_s);
    QCOMPARE(f.settings.values.value(key(u"Practice"_s, u"王小明.Pinyin"_s)), u"1"_s);
}

void tst_roster_editor::anAvatarIsABundledPictureOrAPhoto()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.home()));
    QTest::keyClick(f.home(), Qt::Key_L, Qt::ControlModifier);
    RosterEditor* editor = f.editor();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    auto* name = f.in<QLineEdit>(editor, u"txtName"_s);
    auto* children = f.in<QListWidget>(editor, u"lstChildren"_s);
    auto* preview = f.in<QLabel>(editor, u"imgAvatar"_s);
    auto* reason = f.in<QLabel>(editor, u"lblReason"_s);
    typeName(name, u"小明"_s);
    click(f.in<QPushButton>(editor, u"cmdAdd"_s));
    clickRow(children, 2);
    QVERIFY(preview->pixmap().isNull());

    // A bundled picture: saved as the home window reads it, and shown at once.
    click(f.in<QPushButton>(editor, u"cmdAvatar2"_s));
    const QString avatarFile = u"image/小明.jpg"_s;
    QImage avatar(f.folder.file(avatarFile));
    QCOMPARE(avatar.size(), QSize(804, 480));
    QVERIFY(!preview->pixmap().isNull());

    // A photo from the chooser replaces it: a wide green picture fills the box.
    QImage photo(3000, 1000, QImage::Format_RGB32);
    photo.fill(Qt::green);
    f.files.answer = f.folder.file(u"照片.png"_s);
    QVERIFY(photo.save(f.files.answer));
    click(f.in<QPushButton>(editor, u"cmdPhoto"_s));
    QVERIFY2(reason->text().isEmpty(), qPrintable(reason->text()));
    avatar = QImage(f.folder.file(avatarFile));
    QCOMPARE(avatar.size(), QSize(804, 480));
    QVERIFY(avatar.pixelColor(400, 240).green() > 200 && avatar.pixelColor(400, 240).red() < 60);

    // A file that is no picture is refused with its reason; the avatar stays.
    const QByteArray kept = f.folder.readBytes(avatarFile);
    f.folder.writeBytes(u"坏照片.jpg"_s, "not a picture");
    f.files.answer = f.folder.file(u"坏照片.jpg"_s);
    click(f.in<QPushButton>(editor, u"cmdPhoto"_s));
    QVERIFY(reason->text().contains(u"不是能读的图片"_s));
    QCOMPARE(f.folder.readBytes(avatarFile), kept);

    // On the home window, the child chosen shows the photo.
    click(f.in<QPushButton>(editor, u"cmdClose"_s));
    QTRY_VERIFY(!f.editor());
    auto* list = f.home()->findChild<QListWidget*>(u"List1"_s);
    list->scrollToItem(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QCOMPARE(f.session.state().player.name(), u"小明"_s);
    const QPixmap shown = f.home()->findChild<QLabel*>(u"Image6"_s)->pixmap();
    QVERIFY(!shown.isNull());
    const QColor middle = shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2);
    QVERIFY(middle.green() > 200 && middle.red() < 60);
}

QTEST_MAIN(tst_roster_editor)
#include "tst_roster_editor.moc"
