#include "narration.h"

#include "core/common/app_folder.h"
#include "core/common/text_file.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace yd::data {

namespace {

// A narration file as a teacher reads its name: "mp3\1\3\12.mp3".
QString shownNarration(const QString& name)
{
    return AppFolder::displayName(AppFolder::narrationName(name));
}

// Raised whenever the way the text is put together changes, so every file is made anew.
constexpr auto kNarrationFormat = "narration-4-recitation";

struct Job
{
    QString name;
    QString label;
    QString speech;
    QByteArray key;
};

QList<Job> allJobs(const QList<NarrationVolume>& volumes, const QString& identity)
{
    QList<Job> jobs;
    for (const NarrationVolume& volume : volumes) {
        for (int subGroup = 1; subGroup <= 6; ++subGroup) {
            for (int piece = 1; piece <= volume.pinyin.size(); ++piece) {
                Job job;
                job.name = narrationName(volume.book, subGroup, piece);
                job.label = pairName(volume.book, subGroup, piece);
                job.speech = narrationSpeech(volume.pieces.value(piece - 1),
                                             volume.pinyin.at(piece - 1), subGroup);
                job.key = narrationKey(job.speech, identity);
                jobs.append(job);
            }
        }
    }
    return jobs;
}

// Runs `count` tasks, `parallel` at a time, in an event loop of its own; a task calls the
// function it is handed once it has finished.
void runAll(qsizetype count, int parallel,
            const std::function<void(qsizetype, std::function<void()>)>& task)
{
    if (count == 0)
        return;
    QEventLoop loop;
    qsizetype next = 0;
    qsizetype finished = 0;
    int running = 0;
    std::function<void()> launch;
    launch = [&]() {
        while (running < std::max(parallel, 1) && next < count) {
            const qsizetype index = next++;
            ++running;
            task(index, [&]() {
                --running;
                if (++finished == count)
                    loop.quit();
                else
                    QTimer::singleShot(0, &loop, launch);
            });
        }
    };
    QTimer::singleShot(0, &loop, launch);
    loop.exec();
}

// What the trace check finds wrong with each job; empty where it stays in Mandarin.
QStringList traceProblems(const QList<Job>& jobs, Synthesizer& synthesizer, int parallel)
{
    QStringList problems(jobs.size());
    runAll(jobs.size(), parallel, [&](qsizetype index, std::function<void()> finished) {
        const Job& job = jobs.at(index);
        synthesizer.trace(
            job.speech, [&, index, finished](const QString& phonemes, const QString& error) {
                const Job& done = jobs.at(index);
                if (!error.isEmpty()) {
                    problems[index] = done.label + u": the speech engine's trace failed: " + error;
                } else if (const QString other = languageSwitch(phonemes); !other.isEmpty()) {
                    problems[index] =
                        done.label + QStringLiteral(" (%1): the speech engine "
                                                    "leaves Mandarin for (%2) in \"%3\"")
                                         .arg(shownNarration(done.name), other, done.speech);
                }
                finished();
            });
    });
    return problems;
}

} // namespace

QString languageSwitch(const QString& phonemes)
{
    static const QRegularExpression marker(QStringLiteral("\\(([a-z]{2,3}(?:-[a-z0-9]+)*)\\)"));
    const QRegularExpressionMatch match = marker.match(phonemes);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString narrationName(int book, int subGroup, int piece)
{
    return QStringLiteral("%1\\%2\\%3.mp3").arg(book).arg(subGroup).arg(piece);
}

QString pairName(int book, int subGroup, int piece)
{
    return QStringLiteral("%1, piece %2, pair %3 (lines %4-%5)")
        .arg(volumeName(book))
        .arg(piece)
        .arg(subGroup)
        .arg(2 * subGroup - 1)
        .arg(2 * subGroup);
}

QByteArray narrationKey(const QString& speech, const QString& synthesizerIdentity)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(kNarrationFormat);
    hash.addData("\n");
    hash.addData(synthesizerIdentity.toUtf8());
    hash.addData("\n");
    hash.addData(speech.toUtf8());
    return hash.result().toHex();
}

QMap<QString, QByteArray> readManifest(const AppFolder& appFolder)
{
    return voice::readLibraryManifest(appFolder.file(AppFolder::narrationManifestName()));
}

WriteResult writeManifest(const AppFolder& appFolder, const QMap<QString, QByteArray>& manifest)
{
    QByteArray bytes;
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it)
        bytes += it.key().toUtf8() + ' ' + it.value() + '\n';
    return writeFileAtomically(appFolder.file(AppFolder::narrationManifestName()), bytes);
}

QStringList checkNarrationLanguage(const QList<NarrationVolume>& volumes, Synthesizer& synthesizer,
                                   int parallel)
{
    QStringList problems =
        traceProblems(allJobs(volumes, synthesizer.identity()), synthesizer, parallel);
    problems.removeAll(QString());
    return problems;
}

NarrationReport buildNarration(const AppFolder& appFolder, const QList<NarrationVolume>& volumes,
                               Synthesizer& synthesizer, int parallel, QTextStream& out)
{
    NarrationReport report;
    QMap<QString, QByteArray> manifest = readManifest(appFolder);

    QList<Job> jobs;
    for (const Job& job : allJobs(volumes, synthesizer.identity())) {
        const QFileInfo file(appFolder.narrationPath(job.name));
        const bool present = file.isFile() && file.size() > 0;
        const QByteArray known = manifest.value(job.name);
        if (present && isOwnRecording(known))
            ++report.ownKept;
        else if (present && known == job.key)
            ++report.upToDate;
        else
            jobs.append(job);
    }
    if (jobs.isEmpty())
        return report;

    // A text the engine would read in another language is not spoken at all: a child would
    // learn a wrong reading from it.
    const QStringList problems = traceProblems(jobs, synthesizer, parallel);
    QList<Job> sound;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (problems.at(i).isEmpty())
            sound.append(jobs.at(i));
        else
            report.failures.append(problems.at(i));
    }

    // A file leaves the manifest before it is remade, so an interrupted run never vouches for
    // a file that still holds the old text.
    for (const Job& job : jobs)
        manifest.remove(job.name);
    writeManifest(appFolder, manifest);

    qsizetype finished = 0;
    runAll(sound.size(), parallel, [&](qsizetype index, std::function<void()> next) {
        synthesizer.start(
            sound.at(index).speech, [&, index, next](const QByteArray& mp3, const QString& error) {
                const Job& job = sound.at(index);
                const QString path = appFolder.narrationPath(job.name);
                if (mp3.isEmpty()) {
                    report.failures.append(shownNarration(job.name) + u": " + error);
                } else if (const WriteResult written = writeFileAtomically(path, mp3); !written) {
                    report.failures.append(shownNarration(job.name) + u": cannot be written" +
                                           failureReason(written));
                } else {
                    manifest.insert(job.name, job.key);
                    ++report.made;
                }
                out << "[" << ++finished << "/" << sound.size() << "] " << shownNarration(job.name)
                    << Qt::endl;
                // Progress survives an interruption: what is done stays done.
                if (finished % 20 == 0)
                    writeManifest(appFolder, manifest);
                next();
            });
    });
    writeManifest(appFolder, manifest);
    return report;
}

} // namespace yd::data
