#include "support/offscreen_screen.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace yd::test {

void useOffscreenScreen(QSize size, qreal devicePixelRatio)
{
    const QJsonObject screen{{QStringLiteral("name"), QStringLiteral("classroom")},
                             {QStringLiteral("x"), 0},
                             {QStringLiteral("y"), 0},
                             {QStringLiteral("width"), size.width()},
                             {QStringLiteral("height"), size.height()},
                             {QStringLiteral("logicalDpi"), 96},
                             {QStringLiteral("logicalBaseDpi"), 96},
                             {QStringLiteral("dpr"), devicePixelRatio}};
    const QJsonObject config{{QStringLiteral("screens"), QJsonArray{screen}}};
    // One file per process, left in the temporary folder: the platform reads it at start-up.
    const QString path = QDir::temp().filePath(
        QStringLiteral("yd-offscreen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(config).toJson());
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(path));
}

} // namespace yd::test
