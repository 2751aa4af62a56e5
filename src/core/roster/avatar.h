#pragma once

#include "core/common/app_folder.h"
#include "core/common/player.h"
#include "core/common/write_result.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <variant>

namespace yd {

// A child's avatar as the home window shows it: image\<name>.jpg, the shape of its picture box,
// at twice the box's size on a 1920 × 1080 screen so that it stays sharp on a whiteboard.
inline constexpr QSize kAvatarPixels{804, 480};
// A photo larger than this is refused before it is decoded: its pixels alone would take
// hundreds of megabytes, and no camera a teacher uses makes one.
inline constexpr qint64 kLargestPhotoBytes = 40LL << 20;
inline constexpr qint64 kLargestPhotoPixels = 60'000'000;

// A picture cut to the avatar's shape (the middle kept) and brought to kAvatarPixels.
QImage avatarFromPicture(const QImage& picture);

// Reads a photo from a file for an avatar: turned upright as the camera noted, decoded no larger
// than it needs to be, and cut to shape. The reason it cannot be used, in words for the
// teacher, when it is too large, not a picture, or damaged.
std::variant<QImage, QString> avatarFromPhoto(const QString& path);

// Writes the avatar as the child's image\<name>.jpg, atomically.
WriteResult saveAvatar(const AppFolder& folder, const Player& player, const QImage& avatar);

} // namespace yd
