#include "core/roster/avatar.h"

#include "core/common/text_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

using namespace Qt::StringLiterals;

namespace yd {

QImage avatarFromPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage covering =
        picture.scaled(kAvatarPixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle(QPoint((covering.width() - kAvatarPixels.width()) / 2,
                              (covering.height() - kAvatarPixels.height()) / 2),
                       kAvatarPixels);
    return covering.copy(middle).convertToFormat(QImage::Format_RGB32);
}

std::variant<QImage, QString> avatarFromPhoto(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return u"找不到这张照片。"_s;
    if (info.size() > kLargestPhotoBytes)
        return u"这张照片太大了（%1 MB）：请选一张小于 %2 MB 的。"_s.arg(info.size() >> 20)
            .arg(kLargestPhotoBytes >> 20);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!reader.canRead() || !full.isValid())
        return u"这个文件不是能读的图片（请选 JPG、PNG 或 BMP 照片）。"_s;
    if (qint64(full.width()) * full.height() > kLargestPhotoPixels)
        return u"这张照片的像素太多了（%1 × %2）：请选一张小一些的。"_s.arg(full.width())
            .arg(full.height());
    // Decoded straight to the size the avatar needs where the format allows it (a JPEG does).
    QSize box = kAvatarPixels;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        box.transpose();
    const QSize covering = full.scaled(box, Qt::KeepAspectRatioByExpanding);
    if (covering.width() < full.width())
        reader.setScaledSize(covering);
    QImage picture;
    if (!reader.read(&picture))
        return u"这张照片坏了，读不出来：%1"_s.arg(reader.errorString());
    return avatarFromPicture(picture);
}

WriteResult saveAvatar(const AppFolder& folder, const Player& player, const QImage& avatar)
{
    const std::optional<QString> path = folder.avatarFile(player.name(), u".jpg"_s);
    if (!path)
        return WriteResult(WriteError::Kind::Refused, u"the name cannot be a file name"_s);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    if (avatar.isNull() || !writer.write(avatar))
        return WriteResult(WriteError::Kind::Refused, writer.errorString());
    // A folder laid out before avatars were kept may lack the picture folder.
    QDir().mkpath(QFileInfo(*path).path());
    return writeFileAtomically(*path, bytes);
}

} // namespace yd
