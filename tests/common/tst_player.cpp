#include "core/common/player.h"
#include "core/common/safe_name.h"

#include <QSet>
#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

class TestPlayer : public QObject
{
    Q_OBJECT

private slots:
    // The keys below were worked out apart from the program: the readable part by hand, the hash
    // as the first 12 hex digits of SHA-256 over the name's UTF-8 bytes (Python's hashlib).
    void storageKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("player 1") << u"1号选手"_s << u"1"_s;
        QTest::newRow("player 2") << u"2号选手"_s << u"2"_s;
        QTest::newRow("a Chinese name") << u"小明"_s << u"小明-df3ea25a4369"_s;
        QTest::newRow("upper case") << u"Tom"_s << u"Tom-81f3bf42a93c"_s;
        QTest::newRow("lower case") << u"tom"_s << u"tom-e1608f75c5d7"_s;
        QTest::newRow("a space inside") << u"Anna Li"_s << u"Anna_Li-e98c6200fd70"_s;
        QTest::newRow("a slash") << u"a/b"_s << u"a_b-c14cddc033f6"_s;
        QTest::newRow("a backslash") << u"a\\b"_s << u"a_b-c62016d0f8ee"_s;
        QTest::newRow("a dot") << u"."_s << u"_-cdb4ee2aea69"_s;
        QTest::newRow("two dots") << u".."_s << u"_-5ec1f7e700f3"_s;
        QTest::newRow("a Windows device") << u"CON"_s << u"CON-a3dbc4b644a9"_s;
        QTest::newRow("a device with extension") << u"con.txt"_s << u"con_txt-d3bde286fd27"_s;
        QTest::newRow("emoji") << u"😀😀"_s << u"_-91ad485bf369"_s;
        QTest::newRow("twenty characters") << u"一二三四五六七八九十一二三四五六七八九十"_s
                                           << u"一二三四五六七八九十一二三四五六-18c41532cb9a"_s;
        QTest::newRow("100 characters")
            << QString(100, u'x') << QString(16, u'x') + u"-09ecb6ebc8bc"_s;
    }
    void storageKey()
    {
        QFETCH(QString, name);
        const std::optional<Player> player = Player::fromText(name);
        QVERIFY(player);
        QTEST(player->storageKey(), "key");
        // Whatever the name, the key is one plain folder name on Windows and Linux.
        QVERIFY(isSafeFileNamePart(player->storageKey()));
        QVERIFY(player->storageKey().size() <= 29);
    }

    // Two names never share a folder, also on a disk that ignores case.
    void keysNeverMeet()
    {
        QSet<QString> seen;
        const QStringList names = {u"1号选手"_s, u"2号选手"_s, u"小明"_s,     u"Tom"_s, u"tom"_s,
                                   u"TOM"_s,     u"a/b"_s,     u"a\\b"_s,     u"a:b"_s, u"a b"_s,
                                   u"."_s,       u".."_s,      u"_"_s,        u"1"_s,   u"2"_s,
                                   u"😀"_s,       u"😁"_s,       u"1号选手 2"_s};
        for (const QString& name : names) {
            const QString key = Player::fromText(name)->storageKey().toLower();
            QVERIFY2(!seen.contains(key), qPrintable(name));
            seen.insert(key);
        }
    }

    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks around") << u"  小明 "_s << u"小明"_s;
        QTest::newRow("blank inside kept") << u"Anna Li"_s << u"Anna Li"_s;
        QTest::newRow("padded numbered") << u"2号选手     "_s << u"2号选手"_s;
        QTest::newRow("only blanks") << u"    "_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        const std::optional<Player> player = Player::fromText(text);
        QCOMPARE(player.has_value(), !name.isEmpty());
        if (player)
            QCOMPARE(player->name(), name);
    }

    void numberedPlayersKeepTheirNumbers()
    {
        QCOMPARE(Player::numbered(1).name(), u"1号选手"_s);
        QCOMPARE(Player::numbered(1).number(), 1);
        QCOMPARE(Player::numbered(2).storageKey(), u"2"_s);
        QVERIFY(!Player::fromText(u"小明"_s)->number());
        QVERIFY(Player().isNull());
    }

    void keyShape_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("isKey");
        QTest::newRow("a key") << u"小明-df3ea25a4369"_s << true;
        QTest::newRow("filler only") << u"_-cdb4ee2aea69"_s << true;
        QTest::newRow("upper-case hash") << u"小明-DF3EA25A4369"_s << false;
        QTest::newRow("short hash") << u"小明-df3ea25a436"_s << false;
        QTest::newRow("no readable part") << u"-df3ea25a4369"_s << false;
        QTest::newRow("a dot in it") << u"a.b-df3ea25a4369"_s << false;
        QTest::newRow("a number") << u"1"_s << false;
    }
    void keyShape()
    {
        QFETCH(QString, folder);
        QTEST(isPlayerStorageKey(folder), "isKey");
    }
};

QTEST_APPLESS_MAIN(TestPlayer)
#include "tst_player.moc"
