#include "core/common/volumes_in_use.h"

#include <QDir>

#include <algorithm>

namespace yd {

QList<Volume> volumesInUse(const AppFolder& folder)
{
    QList<Volume> volumes(std::begin(kPrimerVolumes), std::end(kPrimerVolumes));
    for (const Book book : kBooks) {
        if (book == Book::Primer)
            continue;
        const QString bookFolder = AppFolder::bookFolderName(book);
        QList<int> numbers;
        for (const QString& area : {AppFolder::textFolderName(), AppFolder::recordingsFolderName(),
                                    AppFolder::voiceFolderName()}) {
            const QDir dir(folder.file(QString(bookFolder + u'/' + area)));
            for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const std::optional<Volume> volume =
                    volumeFromTag(QString(bookKey(book) + u':' + name));
                if (volume && !numbers.contains(volume->number()))
                    numbers.append(volume->number());
            }
        }
        std::sort(numbers.begin(), numbers.end());
        for (const int number : numbers)
            volumes.append(*Volume::of(book, number));
    }
    return volumes;
}

} // namespace yd
