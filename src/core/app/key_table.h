#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <span>

// The one list of the program's keys. The windows bind their shortcuts from it and the guide
// page lists it, so a key can be neither added nor changed without the guide saying so. A new
// feature's key is one more Action and one more row in keyTable(); the window binds the action.
namespace yd::keys {

// Where a key works. Everywhere rows are bound by the program for every window it shows.
enum class Place
{
    Everywhere,
    Home,
    Reader,
    Studio,
    Growth,
};

enum class Action
{
    Guide,

    HomeStartGroup,
    HomeGrowth,
    HomeClassRoster,
    HomeClassPage,
    HomeShelf,

    ReaderNext,
    ReaderPrevious,
    ReaderAgain,
    ReaderPractice,
    ReaderSlow,
    ReaderPinyin,
    ReaderStudio,
    ReaderBack,
    ReaderHide,
    ReaderPeek,
    ReaderRecited,
    ReaderReciteAgain,
    ReaderCues,

    StudioPair,
    StudioRecord,
    StudioKeep,
    StudioListen,
    StudioMachine,
    StudioNextMissing,
    StudioNext,
    StudioPrevious,
    StudioClose,

    GrowthClose,
    GrowthNextPage,
    GrowthPreviousPage,
    GrowthReview,
};

struct KeyRow
{
    Place place;
    Action action;
    // In the order the guide names them. A row of digits binds them in this order too: the
    // first digit to the first of its buttons.
    QList<QKeySequence> keys;
    QString does;   // what it does, as the guide says it
    QString button; // the caption of the button it presses; empty when it has none
};

std::span<const KeyRow> keyTable();

// The row of an action; every Action has exactly one (an action without one has no keys).
const KeyRow& rowOf(Action action);

// The place's name as the guide heads its table: 首页, 朗读窗口...
QString placeName(Place place);

// A key as printed on a keyboard and in the guide: "F5", "PageDown", "→", "空格", "Shift+B".
QString keyName(const QKeySequence& key);

// The keys of a row as the guide shows them: names joined by "、", runs of three or more
// consecutive digits written "1–6".
QString keyNames(const KeyRow& row);

} // namespace yd::keys
