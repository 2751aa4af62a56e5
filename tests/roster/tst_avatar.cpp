#include "core/roster/avatar.h"
#include "support/sandbox_folder.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTest>
#include <QtEndian>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The start of a PNG that promises a picture of the given size, with no pixels in it.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray chunk("IHDR");
    chunk.resize(17);
    qToBigEndian<quint32>(width, chunk.data() + 4);
    qToBigEndian<quint32>(height, chunk.data() + 8);
    chunk[12] = 8; // bits per sample
    chunk[13] = 2; // RGB
    chunk[14] = 0;
    chunk[15] = 0;
    chunk[16] = 0;
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(13, length.data());
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(chunk), crc.data());
    // The first data chunk, empty: a reader has the header once it meets it.
    QByteArray data(4, '\0');
    data += "IDAT";
    QByteArray dataCrc(4, '\0');
    qToBigEndian<quint32>(crc32("IDAT"), dataCrc.data());
    return bytes + length + chunk + crc + data + dataCrc;
}

// Left half red, right half blue: the middle of the picture is kept, its halves stay halves.
QImage halves(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                     Qt::blue);
    return picture;
}

} // namespace

class tst_avatar : public QObject
{
    Q_OBJECT

private slots:
    void aPhotoIsCutToTheBoxAndSavedAsTheHomeWindowReadsIt_data();
    void aPhotoIsCutToTheBoxAndSavedAsTheHomeWindowReadsIt();
    void aPhotoThatCannotBeUsedIsRefusedWithItsReason_data();
    void aPhotoThatCannotBeUsedIsRefusedWithItsReason();
};

void tst_avatar::aPhotoIsCutToTheBoxAndSavedAsTheHomeWindowReadsIt_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("a large camera JPEG") << QSize(4000, 3000) << QByteArray("jpg");
    QTest::newRow("a tall PNG") << QSize(600, 1200) << QByteArray("png");
    QTest::newRow("a small BMP") << QSize(100, 60) << QByteArray("bmp");
}

void tst_avatar::aPhotoIsCutToTheBoxAndSavedAsTheHomeWindowReadsIt()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    SandboxFolder folder;
    const QString photo = folder.file(u"照片."_s + QString::fromLatin1(format));
    QVERIFY(halves(size).save(photo, format.constData()));

    const std::variant<QImage, QString> read = avatarFromPhoto(photo);
    if (const QString* refusal = std::get_if<QString>(&read))
        QFAIL(qPrintable(*refusal));
    const Player child = *Player::fromText(u"小明");
    QVERIFY(saveAvatar(AppFolder(folder.path()), child, std::get<QImage>(read)));

    QImageReader saved(folder.file(u"image/小明.jpg"_s));
    QCOMPARE(saved.format(), QByteArray("jpeg"));
    const QImage avatar = saved.read();
    QCOMPARE(avatar.size(), kAvatarPixels);
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) < 40 && qAbs(a.blue() - b.blue()) < 40;
    };
    // A wide photo loses its sides, a tall one its top and bottom: red stays left, blue right.
    QVERIFY(near(avatar.pixelColor(20, 240), Qt::red));
    QVERIFY(near(avatar.pixelColor(780, 240), Qt::blue));
}

void tst_avatar::aPhotoThatCannotBeUsedIsRefusedWithItsReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a picture")
        << u"照片.jpg"_s << QByteArray("这不是图片") << u"不是能读的图片"_s;
    QTest::newRow("a picture of a billion pixels")
        << u"照片.png"_s << pngHeader(40000, 30000) << u"像素太多"_s;
    QByteArray truncated;
    {
        QBuffer buffer(&truncated);
        buffer.open(QIODevice::WriteOnly);
        halves(QSize(800, 600)).save(&buffer, "png");
    }
    truncated.truncate(truncated.size() / 3);
    QTest::newRow("a damaged PNG") << u"照片.png"_s << truncated << u"坏了"_s;
    QTest::newRow("larger than a camera makes")
        << u"照片.jpg"_s << QByteArray(kLargestPhotoBytes + 1, '\xff') << u"太大"_s;
}

void tst_avatar::aPhotoThatCannotBeUsedIsRefusedWithItsReason()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    SandboxFolder folder;
    folder.writeBytes(name, bytes);
    const std::variant<QImage, QString> read = avatarFromPhoto(folder.file(name));
    QVERIFY(std::holds_alternative<QString>(read));
    QVERIFY2(std::get<QString>(read).contains(reason), qPrintable(std::get<QString>(read)));
}

QTEST_MAIN(tst_avatar)
#include "tst_avatar.moc"
