#include "app_layout.h"

#include "app_files.h"

#include "avatar_art.h"
#include "product_pages.h"

#include "core/common/app_folder.h"
#include "core/common/codec.h"
#include "core/common/list_input.h"
#include "core/common/records.h"
#include "core/common/text_file.h"
#include "core/reader/sound_file_reader.h"
#include "core/reader/volume_text.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>

#include <array>
#include <vector>

namespace yd::data {

int importVolume(const AppFolder& appFolder, int book, const QString& file,
                 Synthesizer& synthesizer, PinyinConverter& converter, int parallel,
                 Console console)
{
    if (!QFileInfo(appFolder.textFolder()).isDir()) {
        console.err << "import refused: " << appFolder.root()
                    << " holds no installed program; run the layout command first" << Qt::endl;
        return kExitRefused;
    }
    const VolumeCheck check = loadVolumeFile(file, volumeName(book));
    CompanionCheck pinyin;
    if (check.ok())
        pinyin = loadCompanion(file, check.pieces, converter, console);
    if (!printProblems(check.problems, console.err) ||
        !printProblems(pinyin.problems, console.err)) {
        console.err << "import refused: nothing in " << appFolder.root() << " was changed"
                    << Qt::endl;
        return kExitRefused;
    }
    QDir root(appFolder.root());
    for (int k = 1; k <= kSubGroups; ++k) {
        const QString folder = AppFolder::narrationFolderName(primerVolume(book), k);
        if (!root.mkpath(folder)) {
            console.err << "cannot create the folder " << root.filePath(folder) << Qt::endl;
            return kExitFailed;
        }
    }

    // The pinyin goes first: should the text then not follow, the next layout finds the
    // project's text and puts its pinyin back.
    const QString pinyinRelative = installedCompanionRelative(book);
    if (const WriteResult written =
            writeFileAtomically(appFolder.file(pinyinRelative), companionBytes(pinyin.pieces));
        !written) {
        console.err << shown(pinyinRelative) << ": could NOT be written" << reason(written)
                    << Qt::endl;
        return kExitFailed;
    }
    const QString relative = volumeRelative(book);
    const QString text = volumeFileText(check.pieces);
    if (const WriteResult written = writeGbkFile(appFolder.file(relative), text); !written) {
        console.err << shown(relative) << ": could NOT be written" << reason(written) << Qt::endl;
        return kExitFailed;
    }
    console.out << shown(relative) << ": written from " << file << Qt::endl;
    QMap<int, QByteArray> marks = readImportMarks(appFolder);
    marks.insert(book, fileHash(encodeGbk(text).value()));
    const WriteResult marked = writeImportMarks(appFolder, marks);
    bool ok = marked.ok();
    if (!ok)
        console.err << shown(kImportMarks) << ": could NOT be written" << reason(marked)
                    << "; a later layout would restore the project's text" << Qt::endl;

    const NarrationReport report = buildNarration(appFolder, {{book, check.pieces, pinyin.pieces}},
                                                  synthesizer, parallel, console.out);
    ok = reportNarration(report, console) && ok;
    return ok ? kExitOk : kExitFailed;
}

} // namespace yd::data
