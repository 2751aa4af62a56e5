#include "core/reader/bookshelf.h"

#include "core/common/list_input.h"
#include "core/common/records.h"
#include "core/common/text_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// A name the shelf shows on one row: something, and not more than a row holds.
constexpr qsizetype kMaxNameLength = 16;

bool isShowableName(const QString& name)
{
    return !name.trimmed().isEmpty() && name.size() <= kMaxNameLength &&
           !name.contains(QChar::ReplacementCharacter);
}

ShelfBook primer()
{
    return {Book::Primer,
            bookTitle(Book::Primer),
            {{Volume::Upper, u"上卷"_s}, {Volume::Lower, u"下卷"_s}},
            {}};
}

} // namespace

BookFileRead parseBookFile(Book book, const QString& text)
{
    BookFileRead read;
    ListInput input(text);
    const std::optional<ListField> title = input.nextField();
    if (!title || !isShowableName(title->text)) {
        read.problem = u"no title on its first line"_s;
        return read;
    }
    ShelfBook made{book, title->text.trimmed(), {}, {}};
    while (const std::optional<ListField> field = input.nextField()) {
        const std::optional<Volume> volume = Volume::of(book, made.volumes.size() + 1);
        if (!volume) {
            read.problem = u"more than %1 volumes"_s.arg(Volume::maxNumber(book));
            return read;
        }
        if (!isShowableName(field->text)) {
            read.problem = u"volume %1 has no name of 1 to %2 characters (line %3)"_s
                               .arg(made.volumes.size() + 1)
                               .arg(kMaxNameLength)
                               .arg(made.volumes.size() + 2);
            return read;
        }
        made.volumes.append({*volume, field->text.trimmed()});
    }
    if (made.volumes.isEmpty()) {
        read.problem = u"no volume"_s;
        return read;
    }
    read.book = made;
    return read;
}

QString bookFileText(const QString& title, const QStringList& volumeNames)
{
    QString text = plainLine(title);
    for (const QString& name : volumeNames)
        text += plainLine(name);
    return text;
}

std::optional<ShelfBook> readShelfBook(const AppFolder& folder, Book book)
{
    if (book == Book::Primer)
        return primer();
    const std::optional<QString> path = folder.bookFile(book);
    if (!path || !QFileInfo::exists(*path))
        return std::nullopt;
    const std::optional<QString> text = readGbkFile(*path);
    BookFileRead read;
    if (text)
        read = parseBookFile(book, *text);
    else
        read.problem = u"cannot be read"_s;
    if (read.book)
        return read.book;
    ShelfBook damaged{book, bookTitle(book), {}, {}};
    damaged.problem = AppFolder::displayName(*AppFolder::bookName(book)) + u": "_s + read.problem;
    return damaged;
}

QList<ShelfBook> readShelf(const AppFolder& folder)
{
    QList<ShelfBook> shelf;
    for (const Book book : kBooks) {
        if (std::optional<ShelfBook> found = readShelfBook(folder, book))
            shelf.append(std::move(*found));
    }
    return shelf;
}

QString volumeName(const AppFolder& folder, Volume volume)
{
    if (const std::optional<ShelfBook> book = readShelfBook(folder, volume.book())) {
        for (const ShelfVolume& v : book->volumes) {
            if (v.volume == volume)
                return v.name;
        }
    }
    return volume.numberText();
}

QString volumeLongName(const AppFolder& folder, Volume volume)
{
    if (volume.isPrimer())
        return volumeName(folder, volume);
    return bookTitle(volume.book()) + u' ' + volumeName(folder, volume);
}

Volume availableVolume(const QList<ShelfBook>& shelf, Volume wanted)
{
    for (const ShelfBook& book : shelf) {
        if (book.book != wanted.book() || !book.usable())
            continue;
        for (const ShelfVolume& v : book.volumes) {
            if (v.volume == wanted)
                return wanted;
        }
        return book.volumes.first().volume;
    }
    return Volume::Upper;
}

} // namespace yd
