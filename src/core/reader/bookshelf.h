#pragma once

#include "core/common/app_folder.h"
#include "core/common/piece_address.h"
#include "core/common/volumes_in_use.h"

#include <QList>
#include <QString>

#include <optional>

namespace yd {

// One volume as the shelf and the home window's volume list show it.
struct ShelfVolume
{
    Volume volume;
    QString name; // "上卷", "五言绝句", "七言绝句 二"...
};

// A book as installed in a folder: its volumes, or why it could not be read.
struct ShelfBook
{
    Book book = Book::Primer;
    QString title;
    QList<ShelfVolume> volumes;
    // Set when the book's folder is there but its book file is damaged: the shelf names the
    // book and says it could not be read, and offers none of its volumes.
    QString problem;

    bool usable() const { return problem.isEmpty() && !volumes.isEmpty(); }
};

// The book file books/<key>/book.txt: the title, then each volume's name in order, one field
// each (GBK, as every data file). Nothing and a reason when it is not such a file.
struct BookFileRead
{
    std::optional<ShelfBook> book;
    QString problem;
};
BookFileRead parseBookFile(Book book, const QString& text);

// The book file's text for a title and volume names.
QString bookFileText(const QString& title, const QStringList& volumeNames);

// One book of the folder: the primer always has its two volumes; another book is there when
// its book file is, and the teacher's own texts once one has been saved. Nothing when the book
// is not installed.
std::optional<ShelfBook> readShelfBook(const AppFolder& folder, Book book);

// Every book installed in the folder, in shelf order. Reads only the small book files: a
// volume's text is read when the volume is opened.
QList<ShelfBook> readShelf(const AppFolder& folder);

// The volume's name ("上卷", "五言绝句"...); the number when the book file cannot say.
QString volumeName(const AppFolder& folder, Volume volume);

// The volume as a report or a page names it beside others: "上卷" for the primer's, "千家诗
// 五言绝句" for another book's.
QString volumeLongName(const AppFolder& folder, Volume volume);

// The volume of the shelf to fall back on when a remembered one is gone: the book's first, or
// the primer's 上卷.
Volume availableVolume(const QList<ShelfBook>& shelf, Volume wanted);

} // namespace yd
