// The guide page a teacher opens with F1 names every key the windows bind, in the table of the
// window where it works, because both come from one key table.
#include "core/app/key_table.h"
#include "product_pages.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

namespace {

struct GuideRow
{
    QString place; // the heading of the table it stands in
    QString keys;  // the key cell as shown
    QString does;
    QString button;
};

// The key tables of the guide as a reader sees them: each row under its window's heading.
QList<GuideRow> guideRows(const QString& html)
{
    QList<GuideRow> rows;
    static const QRegularExpression part(
        u"<h3>([^<]*)</h3>|<tr><td class=\"key\">([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td></tr>"_s);
    QString place;
    for (const QRegularExpressionMatch& m : part.globalMatch(html)) {
        if (!m.captured(1).isEmpty())
            place = m.captured(1);
        else
            rows.append({place, m.captured(2), m.captured(3), m.captured(4)});
    }
    return rows;
}

// "1–9、0" → {"1", ..., "9", "0"}: the keys a reader of the cell would press.
QSet<QString> pressed(const QString& cell)
{
    QSet<QString> keys;
    for (const QString& part : cell.split(u"、"_s)) {
        const QStringList range = part.split(u'–');
        if (range.size() == 2) {
            for (int d = range[0].toInt(); d <= range[1].toInt(); ++d)
                keys.insert(QString::number(d));
        } else {
            keys.insert(part);
        }
    }
    return keys;
}

} // namespace

class TestGuidePage : public QObject
{
    Q_OBJECT

private slots:
    // Every row of the key table, with each of its keys, in the guide's table of its window.
    void everyKeyOfTheTableIsInTheGuide()
    {
        const QList<GuideRow> rows = guideRows(QString::fromUtf8(data::guidePage()));
        QVERIFY(!rows.isEmpty());
        for (const keys::KeyRow& row : keys::keyTable()) {
            const QString place = keys::placeName(row.place);
            const auto found = std::find_if(rows.begin(), rows.end(), [&](const GuideRow& shown) {
                return shown.place == place && shown.does == row.does.toHtmlEscaped();
            });
            QVERIFY2(found != rows.end(), qPrintable(place + u": "_s + row.does));
            QSet<QString> bound;
            for (const QKeySequence& key : row.keys)
                bound.insert(keys::keyName(key));
            QCOMPARE(pressed(found->keys), bound);
        }
    }

    // What a teacher looks for, written down here and not taken from the table: the feature,
    // its key as printed on the keyboard, and the window where it works.
    void featuresAndTheirKeys_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("feature");
        QTest::newRow("guide") << u"每个窗口"_s << u"F1"_s << u"指南"_s;
        QTest::newRow("start") << u"首页"_s << u"1–9、0"_s << u"全文"_s;
        QTest::newRow("growth") << u"首页"_s << u"F9"_s << u"成长记录"_s;
        QTest::newRow("next") << u"朗读窗口"_s << u"PageDown、→、↓"_s << u"下一首"_s;
        QTest::newRow("previous") << u"朗读窗口"_s << u"PageUp、←、↑"_s << u"上一首"_s;
        QTest::newRow("again") << u"朗读窗口"_s << u"空格"_s << u"再读一遍"_s;
        QTest::newRow("echo") << u"朗读窗口"_s << u"F5"_s << u"跟读"_s;
        QTest::newRow("slow") << u"朗读窗口"_s << u"F6"_s << u"慢速"_s;
        QTest::newRow("pinyin") << u"朗读窗口"_s << u"F7"_s << u"拼音"_s;
        QTest::newRow("studio") << u"朗读窗口"_s << u"F10"_s << u"录示范"_s;
        QTest::newRow("home") << u"朗读窗口"_s << u"Esc"_s << u"返回首页"_s;
        QTest::newRow("hide") << u"朗读窗口"_s << u"F8"_s << u"背诵"_s;
        QTest::newRow("peek") << u"朗读窗口"_s << u"H"_s << u"看一眼"_s;
        QTest::newRow("recited") << u"朗读窗口"_s << u"B"_s << u"背会"_s;
        QTest::newRow("recite again") << u"朗读窗口"_s << u"Shift+B"_s << u"再练练"_s;
        QTest::newRow("cues") << u"朗读窗口"_s << u"F12"_s << u"提示音"_s;
        QTest::newRow("pairs") << u"录示范"_s << u"1–6"_s << u"第几对"_s;
        QTest::newRow("record") << u"录示范"_s << u"R"_s << u"录"_s;
        QTest::newRow("keep") << u"录示范"_s << u"Enter、小键盘 Enter"_s << u"保存"_s;
        QTest::newRow("machine") << u"录示范"_s << u"Delete"_s << u"机器朗读"_s;
        QTest::newRow("missing") << u"录示范"_s << u"N"_s << u"还没有老师示范"_s;
        QTest::newRow("review") << u"成长记录"_s << u"1–5"_s << u"今日复习"_s;
        QTest::newRow("leave growth") << u"成长记录"_s << u"Esc、F9"_s << u"返回首页"_s;
    }

    void featuresAndTheirKeys()
    {
        QFETCH(QString, place);
        QFETCH(QString, keys);
        QFETCH(QString, feature);
        const QList<GuideRow> rows = guideRows(QString::fromUtf8(data::guidePage()));
        const bool shown = std::any_of(rows.begin(), rows.end(), [&](const GuideRow& row) {
            return row.place == place && row.keys == keys && row.does.contains(feature);
        });
        QVERIFY2(shown, qPrintable(place + u" " + keys + u" " + feature));
    }

    // Two actions on one key in one window: Qt then runs neither, and the key does nothing.
    void noKeyDoesTwoThingsInOneWindow()
    {
        using keys::Place;
        for (const Place place : {Place::Home, Place::Reader, Place::Studio, Place::Growth}) {
            QSet<QKeySequence> taken;
            for (const keys::KeyRow& row : keys::keyTable()) {
                if (row.place != place && row.place != Place::Everywhere)
                    continue;
                for (const QKeySequence& key : row.keys) {
                    QVERIFY2(!taken.contains(key),
                             qPrintable(keys::placeName(place) + u": "_s + keys::keyName(key)));
                    taken.insert(key);
                }
            }
        }
    }

    // The features the guide must tell of, and the home window's tools, in its text.
    void guideTellsOfEveryFeature_data()
    {
        QTest::addColumn<QString>("words");
        for (const char16_t* words :
             {u"跟读", u"慢速", u"拼音", u"背一背", u"成长记录", u"今日复习", u"录示范", u"示范包",
              u"“备份…”", u"“恢复…”", u"replaced-by-restore", u"yd-data restore"})
            QTest::newRow(QString::fromUtf16(words).toUtf8().constData())
                << QString::fromUtf16(words);
    }

    void guideTellsOfEveryFeature()
    {
        QFETCH(QString, words);
        QVERIFY(QString::fromUtf8(data::guidePage()).contains(words));
    }
};

QTEST_MAIN(TestGuidePage)
#include "tst_guide_page.moc"
