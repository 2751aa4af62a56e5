#include "core/app/key_table.h"

#include <vector>

namespace yd::keys {

using namespace Qt::StringLiterals;

namespace {

QList<QKeySequence> digits(int first, int last)
{
    QList<QKeySequence> keys;
    for (int digit = first; digit <= last; ++digit)
        keys.append(QKeySequence(Qt::Key(Qt::Key_0 + digit % 10)));
    return keys;
}

// A presenter's clicker sends PageDown and PageUp; a keyboard has the arrows too.
const QList<QKeySequence> kForward{Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Down};
const QList<QKeySequence> kBack{Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Up};

std::vector<KeyRow> makeTable()
{
    return {
        {Place::Everywhere, Action::Guide, {Qt::Key_F1}, u"打开这份使用指南"_s, {}},

        {Place::Home, Action::HomeStartGroup, digits(1, 10),
         u"开始朗读：1 一/二字对、2 二字对、3 三/二字对、4 五字对、5 七字对、6 十一字对、"
         u"7 歌谣一、8 歌谣二、9 歌谣三、0 全文"_s,
         u"1 到 10"_s},
        {Place::Home, Action::HomeGrowth, {Qt::Key_F9}, u"打开所选选手的成长记录"_s, u"成长记录"_s},
        {Place::Home,
         Action::HomeClassRoster,
         {QKeySequence(Qt::CTRL | Qt::Key_L)},
         u"班级名单：添加、改名、移走和排列孩子，选头像"_s,
         u"班级"_s},
        {Place::Home,
         Action::HomeClassPage,
         {Qt::Key_F11},
         u"班级进度：全班每个孩子每一首的朗读情况，可排序、可打印"_s,
         u"班级进度"_s},
        {Place::Home,
         Action::HomeShelf,
         {Qt::Key_F3},
         u"书架：选一本书和一册（↑↓ 选择，Enter 打开，Esc 不换）"_s,
         u"书  架"_s},

        {Place::Reader, Action::ReaderNext, kForward, u"下一首"_s, u"下一首"_s},
        {Place::Reader, Action::ReaderPrevious, kBack, u"上一首"_s, u"上一首"_s},
        {Place::Reader, Action::ReaderAgain, {Qt::Key_Space}, u"把这一首再读一遍"_s, {}},
        {Place::Reader,
         Action::ReaderPractice,
         {Qt::Key_F5},
         u"跟读：示范读一对，孩子跟着说一对，再听自己的声音；再按一次结束"_s,
         u"跟读"_s},
        {Place::Reader,
         Action::ReaderSlow,
         {Qt::Key_F6},
         u"慢速：示范朗读放慢四分之一，音调不变；每位选手各自记住"_s,
         u"慢速"_s},
        {Place::Reader,
         Action::ReaderPinyin,
         {Qt::Key_F7},
         u"拼音：每个字上面标出带声调的拼音；每位选手各自记住"_s,
         u"拼音"_s},
        {Place::Reader,
         Action::ReaderStudio,
         {Qt::Key_F10},
         u"录示范：老师给这一首录自己的示范朗读"_s,
         {}},
        {Place::Reader,
         Action::ReaderBack,
         {Qt::Key_Escape},
         u"跟读时结束跟读，否则返回首页"_s,
         u"返回首页"_s},

        {Place::Reader,
         Action::ReaderHide,
         {Qt::Key_F8},
         u"背诵：看全文、首字提示、全隐藏，依次换；每位选手各自记住"_s,
         u"背诵"_s},
        {Place::Reader,
         Action::ReaderPeek,
         {Qt::Key_H},
         u"按住时看一眼藏起来的字，松开又藏起来"_s,
         {}},
        {Place::Reader, Action::ReaderRecited, {Qt::Key_B}, u"背会：这一首背下来了"_s, u"背会"_s},
        {Place::Reader,
         Action::ReaderReciteAgain,
         {QKeySequence(Qt::SHIFT | Qt::Key_B)},
         u"再练练：这一首明天再背"_s,
         u"再练练"_s},
        {Place::Reader, Action::ReaderCues, {Qt::Key_F12}, u"提示音关上或打开"_s, {}},

        {Place::Studio, Action::StudioPair, digits(1, 6), u"选第几对句子"_s, {}},
        {Place::Studio, Action::StudioRecord, {Qt::Key_R}, u"开始或停止录这一对"_s, u"录音"_s},
        {Place::Studio,
         Action::StudioKeep,
         {Qt::Key_Return, Qt::Key_Enter},
         u"把刚录的这一遍保存为老师示范"_s,
         u"保存"_s},
        {Place::Studio,
         Action::StudioListen,
         {Qt::Key_Space},
         u"听这一对现在的示范"_s,
         u"听一听"_s},
        {Place::Studio,
         Action::StudioMachine,
         {Qt::Key_Delete},
         u"这一对换回机器朗读"_s,
         u"换回机器"_s},
        {Place::Studio,
         Action::StudioNextMissing,
         {Qt::Key_N},
         u"跳到下一对还没有老师示范的"_s,
         u"跳到没录的"_s},
        {Place::Studio, Action::StudioNext, kForward, u"下一首"_s, u"下一首"_s},
        {Place::Studio, Action::StudioPrevious, kBack, u"上一首"_s, u"上一首"_s},
        {Place::Studio,
         Action::StudioClose,
         {Qt::Key_Escape},
         u"关闭录示范，回到朗读窗口；还没保存的一遍会先问一声"_s,
         {}},

        {Place::Growth,
         Action::GrowthClose,
         {Qt::Key_Escape, Qt::Key_F9},
         u"返回首页"_s,
         u"返回首页"_s},
        {Place::Growth, Action::GrowthNextPage, kForward, u"录音的下一页"_s, u"下一页"_s},
        {Place::Growth, Action::GrowthPreviousPage, kBack, u"录音的上一页"_s, u"上一页"_s},
        {Place::Growth,
         Action::GrowthReview,
         digits(1, 5),
         u"今日复习：打开第几首要复习的，从朗读窗口读起"_s,
         {}},
    };
}

int digitOf(const QKeySequence& key)
{
    if (key.count() != 1)
        return -1;
    const QKeyCombination combination = key[0];
    if (combination.keyboardModifiers() != Qt::NoModifier)
        return -1;
    const int code = combination.key();
    return code >= Qt::Key_0 && code <= Qt::Key_9 ? code - Qt::Key_0 : -1;
}

} // namespace

std::span<const KeyRow> keyTable()
{
    static const std::vector<KeyRow> table = makeTable();
    return table;
}

const KeyRow& rowOf(Action action)
{
    for (const KeyRow& row : keyTable()) {
        if (row.action == action)
            return row;
    }
    // An action without its row binds no key, and its window's own key test says so.
    static const KeyRow none{};
    return none;
}

QString placeName(Place place)
{
    switch (place) {
    case Place::Everywhere:
        return u"每个窗口"_s;
    case Place::Home:
        return u"首页"_s;
    case Place::Reader:
        return u"朗读窗口"_s;
    case Place::Studio:
        return u"录示范"_s;
    case Place::Growth:
        return u"成长记录"_s;
    }
    return {};
}

QString keyName(const QKeySequence& key)
{
    if (key.count() == 1 && key[0].keyboardModifiers() == Qt::NoModifier) {
        switch (key[0].key()) {
        case Qt::Key_Right:
            return u"→"_s;
        case Qt::Key_Left:
            return u"←"_s;
        case Qt::Key_Up:
            return u"↑"_s;
        case Qt::Key_Down:
            return u"↓"_s;
        case Qt::Key_Space:
            return u"空格"_s;
        case Qt::Key_PageDown:
            return u"PageDown"_s;
        case Qt::Key_PageUp:
            return u"PageUp"_s;
        case Qt::Key_Escape:
            return u"Esc"_s;
        case Qt::Key_Return:
            return u"Enter"_s;
        case Qt::Key_Enter:
            return u"小键盘 Enter"_s;
        case Qt::Key_Delete:
            return u"Delete"_s;
        default:
            break;
        }
    }
    // F5, R, 1, Shift+B: the portable form is what the keyboard prints.
    return key.toString(QKeySequence::PortableText);
}

QString keyNames(const KeyRow& row)
{
    QStringList names;
    const QList<QKeySequence>& keys = row.keys;
    for (qsizetype i = 0; i < keys.size();) {
        // A run of digits, each one more than the last.
        qsizetype end = i + 1;
        if (digitOf(keys[i]) >= 0) {
            while (end < keys.size() && digitOf(keys[end]) == digitOf(keys[end - 1]) + 1)
                ++end;
        }
        if (end - i >= 3) {
            names << keyName(keys[i]) + u'–' + keyName(keys[end - 1]);
        } else {
            for (qsizetype k = i; k < end; ++k)
                names << keyName(keys[k]);
        }
        i = end;
    }
    return names.join(u"、"_s);
}

} // namespace yd::keys
