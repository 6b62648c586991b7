// Our PSD files in other programs: Debian's ImageMagick and GIMP (in batch mode) read what the
// writer made. Labelled interop; the tests need /usr/bin/identify, /usr/bin/convert and
// gimp-console (scripts/deps.sh installs them) and fail without them.
#include "PSD/awPhotoshopFileExporter.h"
#include "PSD/awPhotoshopFileImporter.h"
#include "PsdEngineFixture.h"

#include "Layer.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

using namespace PsdTestFiles;
using LayerStackTestSupport::addLayer;

namespace {

std::string run(const std::string& command)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// identify -verbose describes each image in a block that starts with "Image:"; the value of
// "key: value" in each block, "-" where a block has none.
std::vector<std::string> values(const std::string& text, const std::string& key)
{
    std::vector<std::string> out;
    std::size_t block = text.find("Image:");
    while (block != std::string::npos) {
        const std::size_t next = text.find("\nImage:", block + 1);
        const std::string part = text.substr(block, next == std::string::npos ? std::string::npos : next - block);
        const std::size_t at = part.find("\n" + key + ": ") == std::string::npos ? part.find(" " + key + ": ")
                                                                                : part.find("\n" + key + ": ");
        if (at == std::string::npos) {
            out.push_back("-");
        } else {
            const std::size_t start = part.find(": ", at) + 2;
            out.push_back(part.substr(start, part.find('\n', start) - start));
        }
        block = next == std::string::npos ? next : next + 1;
    }
    return out;
}

} // namespace

class PsdInteropTest : public PsdEngineFixture {
protected:
    // A canvas whose two bottom layers are "Sky" (multiply, opacity 0.5) and "Trees" (screen).
    LayerStack* skyAndTrees(int width, int height)
    {
        m_slot = newSlot(width, height);
        m_width = width;
        m_height = height;
        LayerStack* stack = PaintCore.GetLayerStack(m_slot);
        Layer* sky = solid(rgba(200, 100, 50, 255));
        sky->SetLayerName("Sky");
        sky->SetLayerBlendMode(kPSDMultiply);
        sky->SetOpacity(0.5f);
        m_trees = solid(rgba(10, 90, 20, 255));
        m_trees->SetLayerName("Trees");
        m_trees->SetLayerBlendMode(kPSDScreen);
        return stack;
    }
    Layer* solid(std::uint32_t pixel)
    {
        return addLayer(PaintCore.GetLayerStack(m_slot), ilTile(0, 0, 0, m_width, m_height, 1),
                        [pixel](int, int) { return pixel; });
    }
    // GIMP's layers of file, top first, each "name|opacity in per cent|visibility|layer mode|"
    // (GIMP's output is printed when it lists none).
    std::vector<std::string> gimpLayers(const std::string& file)
    {
        const std::string script =
            "(begin (gimp-message-set-handler 1) (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"" + file +
            "\" \"" + file +
            "\"))) (layers (cadr (gimp-image-get-layers image)))) (let loop ((i 0)) (if (< i (vector-length layers)) "
            "(let ((l (vector-ref layers i))) (gimp-message (string-append \"LAYER|\" (car (gimp-item-get-name l)) "
            "\"|\" (number->string (car (gimp-layer-get-opacity l))) \"|\" (number->string (car (gimp-item-get-visible "
            "l))) \"|\" (number->string (car (gimp-layer-get-mode l))) \"|\")) (loop (+ i 1)))))))";
        const std::string home = dir / "gimp-home";
        const std::string output = run("mkdir -p '" + home + "' && HOME='" + home + "' gimp-console -i -d -f -b '" +
                                       script + "' -b '(gimp-quit 0)' 2>&1");
        std::vector<std::string> layers;
        for (std::size_t at = output.find("LAYER|"); at != std::string::npos; at = output.find("LAYER|", at + 1))
            layers.push_back(output.substr(at + 6, output.find('\n', at) - at - 6));
        if (layers.empty())
            ADD_FAILURE() << "GIMP listed no layers: " << output;
        return layers;
    }
    int m_slot = -1;
    int m_width = 0, m_height = 0;
    Layer* m_trees = nullptr;
};

TEST_F(PsdInteropTest, ImageMagickReadsOurLayers)
{
    constexpr int kWidth = 5, kHeight = 4;
    LayerStack* stack = skyAndTrees(kWidth, kHeight);
    const int slot = m_slot;
    Layer* clouds = addLayer(stack, ilTile(1, 1, 0, 2, 2, 1), [](int, int) { return rgba(64, 64, 64, 128); });
    clouds->SetLayerName("Clouds");
    clouds->SetLayerBlendMode(kPSDOverlay);
    Layer* hidden = solid(rgba(1, 2, 3, 255));
    hidden->SetLayerName("Hidden");
    hidden->SetLayerBlendMode(kPSDScreen);
    hidden->SetVisible(false);

    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(kWidth, kHeight, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(composite->getDataPtr());
    for (int i = 0; i < kWidth * kHeight; ++i)
        p[i] = rgba(static_cast<std::uint32_t>(i), 7, 200, 255);
    const std::string file = dir / "ours.psd";
    awPhotoshopFileExporter exporter;
    ASSERT_TRUE(exporter.savePSDImg(*composite, filename(file), slot, nullptr, false, nullptr));

    const std::string info = run("/usr/bin/identify -verbose '" + file + "' 2>&1");
    ASSERT_FALSE(info.empty()) << "ImageMagick's identify is missing";
    using Names = std::vector<std::string>;
    EXPECT_EQ(values(info, "label"), (Names{"-", "Sky", "Trees", "Clouds", "Hidden"})) << info;
    // A hidden layer composes as nothing there.
    EXPECT_EQ(values(info, "Compose"), (Names{"Over", "Multiply", "Screen", "Overlay", "None"}));
    EXPECT_EQ(values(info, "psd:layer.invisible"), (Names{"-", "-", "-", "-", "true"}));
    // Opacity 0.5 is 127 of 255 (49.8 %), which ImageMagick scales to 16 bits.
    EXPECT_EQ(values(info, "psd:layer.opacity"), (Names{"-", "32639", "65535", "65535", "65535"}));

    // The merged image, top row first, and the half-transparent layer un-premultiplied.
    const std::string merged = run("/usr/bin/convert '" + file + "[0]' -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(merged.size(), std::size_t(kWidth * kHeight * 3));
    EXPECT_EQ(static_cast<std::uint8_t>(merged[0]), 3 * kWidth); // top-left: the composite's row 3
    EXPECT_EQ(static_cast<std::uint8_t>(merged[1]), 7);
    const std::string layer = run("/usr/bin/convert '" + file + "[3]' -depth 8 rgba:- 2>/dev/null");
    ASSERT_EQ(layer.size(), std::size_t(kWidth * kHeight * 4));
    // Canvas row 1 from the bottom is row 2 from the top; pixel (1, 2) from the top-left.
    const std::size_t at = (std::size_t(2) * kWidth + 1) * 4;
    EXPECT_EQ(static_cast<std::uint8_t>(layer[at]), 128);
    EXPECT_EQ(static_cast<std::uint8_t>(layer[at + 3]), 128);
}

TEST_F(PsdInteropTest, GimpReadsOurLayers)
{
    constexpr int kWidth = 6, kHeight = 3;
    skyAndTrees(kWidth, kHeight);
    const int slot = m_slot;
    m_trees->SetVisible(false);
    Layer* clouds = solid(rgba(64, 64, 64, 128));
    clouds->SetLayerName("Clouds");
    clouds->SetLayerBlendMode(kPSDOverlay);
    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(kWidth, kHeight, 1, 4), ilUChar, ilInterleaved));
    std::fill_n(static_cast<std::uint32_t*>(composite->getDataPtr()), kWidth * kHeight, rgba(9, 9, 9, 255));
    const std::string file = dir / "ours.psd";
    awPhotoshopFileExporter exporter;
    ASSERT_TRUE(exporter.savePSDImg(*composite, filename(file), slot, nullptr, false, nullptr));

    const std::vector<std::string> layers = gimpLayers(file);
    ASSERT_EQ(layers.size(), 3u);
    // GIMP 2.10's modes: overlay 23, multiply 30, screen 31.
    EXPECT_EQ(layers[0], "Clouds|100.0|1|23|");
    EXPECT_EQ(layers[1], "Trees|100.0|0|31|");
    ASSERT_EQ(layers[2].substr(0, 4), "Sky|");
    EXPECT_NEAR(std::stod(layers[2].substr(4)), 49.8, 0.5);
    EXPECT_EQ(layers[2].substr(layers[2].find('|', 4)), "|1|30|");
}

// GIMP's PSD with a layer group opened here and saved again: GIMP reads back the group's layers
// as plain layers, and no records of the group as layers of their own.
TEST_F(PsdInteropTest, AGroupedGimpFileSavedHereHasNoGroupRecordsInGimp)
{
    const int slot = newSlot(8, 6);
    awPhotoshopFileImporter importer;
    bool loaded = false;
    importer.openPSDImage(filename(psdFixture("group-80.psd")), slot, loaded, nullptr, nullptr);
    ASSERT_TRUE(loaded);
    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(8, 6, 1, 4), ilUChar, ilInterleaved));
    const std::string file = dir / "again.psd";
    awPhotoshopFileExporter exporter;
    ASSERT_TRUE(exporter.savePSDImg(*composite, filename(file), slot, nullptr, false, nullptr));
    // GIMP 2.10's modes: normal 28, screen 31.
    EXPECT_EQ(gimpLayers(file),
              (std::vector<std::string>{"ScreenSmall|100.0|1|31|", "InnerYellow|100.0|1|28|", "Trees|100.0|1|28|"}));
}
