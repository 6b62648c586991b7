// The clipboard of the selection commands through Qt (TpQtClipboard under TpClipboard): a copy
// goes on top row first and comes back as it went, the caller's picture untouched; without an
// installed clipboard nothing goes on or comes back; what other programs leave there (text, a
// format Qt does not read, a picture without pixels or beyond the canvas limits) is no picture.
// Qt's own clipboard of the process (offscreen platform).

#include "TpClipboard.h"
#include "TpQtClipboard.h"

#include "PaintManager.h"
#include "TpHostCallbacks.h"
#include "ilSPMemoryImg.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class TpSelectClipboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr)
            application = std::make_unique<QGuiApplication>(argc, argv);
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        QGuiApplication::clipboard()->clear();
        TpClipboard::install(&clipboard);
    }
    void TearDown() override
    {
        TpClipboard::install(nullptr);
        QGuiApplication::clipboard()->clear();
    }
    // A 3 x 2 picture (row 0 at the bottom), each pixel its own opaque colour.
    static aw::Reference<ilSPMemoryImg> picture()
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < 6; ++i)
            p[i] = 0xFF000000u | static_cast<std::uint32_t>(0x102030 * (i + 1));
        return image;
    }
    static std::vector<std::uint32_t> pixels(ilSPMemoryImg* image)
    {
        const auto* p = static_cast<const std::uint32_t*>(image->getDataPtr());
        return std::vector<std::uint32_t>(p, p + static_cast<std::size_t>(image->getWidth()) * image->getHeight());
    }

    int argc = 1;
    char name[24] = "TpSelectClipboardTest";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
    TpQtClipboard clipboard;
};

TEST_F(TpSelectClipboardTest, ACopyGoesOnTopRowFirstAndComesBackAsItWent)
{
    aw::Reference<ilSPMemoryImg> image = picture();
    const std::vector<std::uint32_t> before = pixels(image.get());
    ASSERT_TRUE(TpClipboard::sCopyImage(image.get()));
    EXPECT_EQ(pixels(image.get()), before) << "the caller's picture is left as it was";
    EXPECT_TRUE(TpClipboard::sHasImage());

    // Qt's picture: the top row (the picture's row 1) first.
    const QImage shown = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(shown.width(), 3);
    ASSERT_EQ(shown.height(), 2);
    std::uint32_t topLeft = 0;
    std::memcpy(&topLeft, shown.constScanLine(0), 4);
    EXPECT_EQ(topLeft, before[3]);

    aw::Reference<ilSPMemoryImg> back = TpClipboard::sGetImage();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getWidth(), 3);
    EXPECT_EQ(back->getHeight(), 2);
    EXPECT_EQ(pixels(back.get()), before);
}

TEST_F(TpSelectClipboardTest, WithoutAClipboardNothingGoesOnOrComesBack)
{
    ASSERT_TRUE(TpClipboard::sCopyImage(picture().get()));
    TpClipboard::install(nullptr);
    EXPECT_FALSE(TpClipboard::sCopyImage(picture().get()));
    EXPECT_FALSE(TpClipboard::sHasImage());
    EXPECT_FALSE(TpClipboard::sGetImage());
    EXPECT_FALSE(TpClipboard::sCopyImage(nullptr));
}

// What other programs may leave on the clipboard; none of it is a picture to paste.
TEST_F(TpSelectClipboardTest, WhatIsNoPictureComesBackAsNone)
{
    struct Case {
        const char* what;
        void (*put)(QClipboard&);
        bool offered; // the clipboard says it holds an image (Paste is offered, and refuses it)
        const char* refusal = ""; // what the paste says instead of the picture ("": nothing of its own)
    };
    const Case cases[] = {
        {"text", [](QClipboard& c) { c.setText(QStringLiteral("not a picture")); }, false},
        {"a PICT picture",
         [](QClipboard& c) {
             auto* data = new QMimeData;
             data->setData(QStringLiteral("image/pict"), QByteArray(512, '\x11'));
             c.setMimeData(data);
         },
         false},
        {"a picture without pixels", [](QClipboard& c) { c.setImage(QImage()); }, true},
        {"a picture beyond the canvas limits",
         [](QClipboard& c) {
             QImage wide(40000, 1, QImage::Format_ARGB32_Premultiplied);
             wide.fill(Qt::red);
             c.setImage(wide);
         },
         true, "The picture on the clipboard cannot be pasted: 40000 x 1 pixels is larger than a drawing may be."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.put(*QGuiApplication::clipboard());
        EXPECT_EQ(TpClipboard::sHasImage(), c.offered);
        EXPECT_FALSE(TpClipboard::sGetImage());
        EXPECT_EQ(std::string(TpClipboard::sRefusal().asUTF8()), c.refusal);
    }
}

namespace {

std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    return QByteArray(b, 4);
}

QByteArray pngChunk(const QByteArray& kind, const QByteArray& data)
{
    const QByteArray body = kind + data;
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body + bigEndian(crc32(body));
}

// A PNG claiming width x height (8-bit RGBA) whose pixel data is empty: its size can be read,
// nothing decoded.
QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           pngChunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5)) +
           pngChunk("IDAT", QByteArray()) + pngChunk("IEND", QByteArray());
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Bytes another program offers as a picture: read when they are one within the limits; otherwise
// none, and the paste says what is wrong, with the picture's size when it is too large (for a
// drawing, or for the memory a decode may take), before any pixel is decoded.
TEST_F(TpSelectClipboardTest, OfferedPictureBytesAreReadOrRefusedWithTheCause)
{
    QImage small(5, 4, QImage::Format_ARGB32);
    small.fill(Qt::green);
    const QByteArray png = encoded(small, "PNG");
    struct Case {
        const char* what;
        const char* format;
        QByteArray bytes;
        int width;            // 0: refused
        const char* refusal;  // part of the refusal
    };
    const Case cases[] = {
        {"a PNG picture", "image/png", png, 5, nullptr},
        {"a BMP picture", "image/bmp", encoded(small, "BMP"), 5, nullptr},
        {"PNG bytes offered as BMP", "image/bmp", png, 5, nullptr},
        {"a PNG cut short", "image/png", png.left(png.size() - 16), 0, "cannot be decoded"},
        {"a PNG cut in its header", "image/png", png.left(20), 0, "not a picture"},
        {"a PNG without its pixels", "image/png", pngHeaderOnly(5, 4), 0, "cannot be decoded"},
        {"text offered as a PNG", "image/png", QByteArray("not a picture at all"), 0, "not a picture"},
        {"nothing offered as a PNG", "image/png", QByteArray(), 0, "not a picture"},
        {"wider than a drawing", "image/png", pngHeaderOnly(40000, 1), 0,
         "40000 x 1 pixels is larger than a drawing may be"},
        {"larger than a drawing", "image/png", pngHeaderOnly(20000, 20000), 0,
         "20000 x 20000 pixels is larger than a drawing may be"},
        // Told the size of its frame, decoded as its screen of 40000 x 256.
        {"a GIF whose screen is wider than it tells", "image/gif",
         QByteArray("\x47\x49\x46\x38\x39\x61\x40\x9c\x00\x01\x00\x00\x00\x2c\x00\x00\x30\x00\x28\x00\x00\x00\x00\x00"
                    "\x02\x00\x00\x00\x42\x00\x00\x00\x01\x8b\x18\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00\x32\x05"
                    "\x06\x07\x00\x00\x00\x00\x01\x02\x04\x05\x00\x00\x36",
                    61),
         0, "40000 x 256 pixels is larger than a drawing may be"},
        {"more than a decode may take", "image/png", pngHeaderOnly(6000, 6000), 0,
         "6000 x 6000 pixels needs more memory to decode than a picture may take"},
    };
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(c.format), c.bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_TRUE(TpClipboard::sHasImage());
        const aw::Reference<ilSPMemoryImg> image = TpClipboard::sGetImage();
        const std::string refusal = TpClipboard::sRefusal().asUTF8();
        if (c.width > 0) {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->getWidth(), c.width);
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_FALSE(image);
            EXPECT_EQ(refusal.rfind("The picture on the clipboard cannot be pasted: ", 0), 0u) << refusal;
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        }
    }
    QImageReader::setAllocationLimit(limit);
}
