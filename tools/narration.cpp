#include "narration.h"

#include "common/app_paths.h"
#include "common/text_file.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace yd::data {

namespace {

// Raised whenever the way the text is put together changes, so every file is made anew.
constexpr auto kNarrationFormat = "narration-2";

struct Job
{
    QString name;
    QString text;
    QByteArray key;
};

} // namespace

QString narrationText(const QStringList& piece, int subGroup)
{
    // Field 0 is the number and field 1 the heading, so verse line i is field i + 1.
    return piece.value(2 * subGroup) + piece.value(2 * subGroup + 1);
}

QString narrationName(int book, int subGroup, int piece)
{
    return QStringLiteral("%1\\%2\\%3.mp3").arg(book).arg(subGroup).arg(piece);
}

QByteArray narrationKey(const QString& text, const QString& synthesizerIdentity)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(kNarrationFormat);
    hash.addData("\n");
    hash.addData(synthesizerIdentity.toUtf8());
    hash.addData("\n");
    hash.addData(text.toUtf8());
    return hash.result().toHex();
}

QMap<QString, QByteArray> readManifest(const QString& appFolder)
{
    QMap<QString, QByteArray> manifest;
    QFile file(appPath(appFolder, QString::fromLatin1(kManifestName)));
    if (!file.open(QIODevice::ReadOnly))
        return manifest;
    const QList<QByteArray> lines = file.read(kMaxDataFileBytes).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty())
            manifest.insert(QString::fromUtf8(parts.at(0)), parts.at(1));
    }
    return manifest;
}

bool writeManifest(const QString& appFolder, const QMap<QString, QByteArray>& manifest)
{
    QByteArray bytes;
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it)
        bytes += it.key().toUtf8() + ' ' + it.value() + '\n';
    return writeFileAtomically(appPath(appFolder, QString::fromLatin1(kManifestName)), bytes);
}

NarrationReport buildNarration(const QString& appFolder, const QList<NarrationVolume>& volumes,
                               Synthesizer& synthesizer, int parallel, QTextStream& out)
{
    NarrationReport report;
    QMap<QString, QByteArray> manifest = readManifest(appFolder);
    const QString identity = synthesizer.identity();

    QList<Job> jobs;
    for (const NarrationVolume& volume : volumes) {
        for (int subGroup = 1; subGroup <= 6; ++subGroup) {
            for (int piece = 1; piece <= volume.pieces.size(); ++piece) {
                Job job;
                job.name = narrationName(volume.book, subGroup, piece);
                job.text = narrationText(volume.pieces.at(piece - 1), subGroup);
                job.key = narrationKey(job.text, identity);
                const QFileInfo file(appPath(appFolder, QString(u"\\mp3\\" + job.name)));
                if (manifest.value(job.name) == job.key && file.isFile() && file.size() > 0)
                    ++report.upToDate;
                else
                    jobs.append(job);
            }
        }
    }
    if (jobs.isEmpty())
        return report;

    // A file leaves the manifest before it is remade, so an interrupted run never vouches for
    // a file that still holds the old text.
    for (const Job& job : jobs)
        manifest.remove(job.name);
    writeManifest(appFolder, manifest);

    QEventLoop loop;
    qsizetype next = 0;
    qsizetype finished = 0;
    int running = 0;
    std::function<void()> launch;
    launch = [&]() {
        while (running < std::max(parallel, 1) && next < jobs.size()) {
            const qsizetype index = next++;
            ++running;
            synthesizer.start(jobs.at(index).text, [&, index](const QByteArray& mp3,
                                                              const QString& error) {
                const Job& job = jobs.at(index);
                --running;
                ++finished;
                const QString path = appPath(appFolder, QString(u"\\mp3\\" + job.name));
                if (mp3.isEmpty()) {
                    report.failures.append(u"mp3\\" + job.name + u": " + error);
                } else if (!writeFileAtomically(path, mp3)) {
                    report.failures.append(u"mp3\\" + job.name + u": cannot be written");
                } else {
                    manifest.insert(job.name, job.key);
                    ++report.made;
                }
                out << "[" << finished << "/" << jobs.size() << "] mp3\\" << job.name << Qt::endl;
                // Progress survives an interruption: what is done stays done.
                if (finished % 20 == 0)
                    writeManifest(appFolder, manifest);
                if (finished == jobs.size())
                    loop.quit();
                else
                    QTimer::singleShot(0, &loop, launch);
            });
        }
    };
    QTimer::singleShot(0, &loop, launch);
    loop.exec();
    writeManifest(appFolder, manifest);
    return report;
}

} // namespace yd::data
