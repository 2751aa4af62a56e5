#include "voice_command.h"

#include "verse_check.h"

#include "app_files.h"

#include "core/voice/voice_pack.h"

#include <QDateTime>

namespace yd::data {

namespace {

QString shown(const voice::PairId& id)
{
    return QStringLiteral("piece %1, pair %2 (lines %3-%4)")
        .arg(id.piece)
        .arg(id.pair)
        .arg(2 * id.pair - 1)
        .arg(2 * id.pair);
}

} // namespace

int exportVoices(const AppFolder& folder, int book, const QString& zipPath, bool withTakes,
                 Console console)
{
    const voice::ExportResult result = voice::exportPack(folder, primerVolume(book), zipPath,
                                                         withTakes, QDateTime::currentDateTime());
    if (!result.ok()) {
        console.err << "export refused: " << result.written.error().message << Qt::endl;
        return kExitRefused;
    }
    console.out << zipPath << ": " << result.pairs << " teacher's voices of " << volumeName(book)
                << Qt::endl;
    return kExitOk;
}

int importVoices(const AppFolder& folder, const QString& zipPath, bool force, Console console)
{
    voice::ImportOptions options;
    options.force = force;
    const voice::ImportResult result = voice::importPack(zipPath, folder, options);
    if (result.refused.refusal != backup::Refusal::None) {
        console.err << "import refused: " << result.refused.reason << Qt::endl;
        console.err << "nothing in " << folder.root() << " was changed" << Qt::endl;
        return kExitRefused;
    }
    for (const voice::PairId& id : result.installed)
        console.out << shown(id) << ": the pack's voice"
                    << (result.replaced.contains(id) ? ", the voice recorded here is kept" : "")
                    << Qt::endl;
    for (const voice::PairId& id : result.otherText)
        console.err << shown(id) << ": skipped, the pack was read from another text of the piece"
                    << Qt::endl;
    for (const voice::PairId& id : result.recordedHere)
        console.err << shown(id)
                    << ": skipped, recorded on this computer (give --force to replace it)"
                    << Qt::endl;
    if (!result.written) {
        console.err << "import stopped: " << result.written.error().message
                    << "; the voices not yet written keep what they had" << Qt::endl;
        return kExitFailed;
    }
    console.out << volumeTag(result.volume) << ": " << result.installed.size() << " voices taken, "
                << result.unchanged.size() << " already the same, " << result.otherText.size()
                << " of another text, " << result.recordedHere.size() << " recorded here kept"
                << Qt::endl;
    for (const QString& kept : result.keptFolders)
        console.out << "the replaced voices are kept in " << kept << Qt::endl;
    // As with a teacher's recordings: a voice that did not come in is worth a look.
    return result.otherText.isEmpty() && result.recordedHere.isEmpty() ? kExitOk : kExitFailed;
}

} // namespace yd::data
