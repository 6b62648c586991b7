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

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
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
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.put(*QGuiApplication::clipboard());
        EXPECT_EQ(TpClipboard::sHasImage(), c.offered);
        EXPECT_FALSE(TpClipboard::sGetImage());
    }
}
