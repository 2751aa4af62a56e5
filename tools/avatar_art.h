#pragma once

#include <QByteArray>
#include <QImage>

namespace yd::data {

// The two players' pictures, drawn from shapes alone so that no font or file is needed: a
// smiling child with pigtails on a warm ground for player 1, a child in a blue cap under a sky
// for player 2, each with its number in a badge. Shaped like the home window's picture box.
QImage drawAvatar(int player);

// The picture as JPEG bytes; empty if the image plugin is missing.
QByteArray avatarJpeg(int player);

} // namespace yd::data
