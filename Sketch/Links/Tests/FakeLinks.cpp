/*
 * Holds the longer bodies of the link fakes. ScopedFakeLinks installs its five members as the
 * current links, so code under test reaches them through the link classes; the canvas fake falls
 * back on PaintCore where the test set nothing, and the panel fake turns text into a minimal RTF
 * string and back.
 */
#include "FakeLinks.h"

#include "LayerTextObj.h"
#include "PaintManager.h"
#include "ilSPMemoryImg.h"

#include <cstdio>
#include <cstdlib>
#include <string>

const awBrushPreset& FakeBrushLink::GetBrushPreset()
{
    ++m_calls;
    // The return type is a reference, so there is no null to answer with; the message and abort
    // make a forgotten setPreset show at once.
    if (!m_preset) {
        std::fprintf(stderr, "FakeBrushLink: asked for a preset before the test set one\n");
        std::abort();
    }
    return *m_preset;
}

std::string FakeBrushLink::describe(const PaintColor& colour)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", colour.r, colour.g, colour.b, colour.a);
    return text;
}

ScopedFakeLinks::ScopedFakeLinks()
{
    TpBrushLink::sInstall(&brush);
    TpPaintEngineLink::sInstall(&engine);
    TpCanvasLink::sInstall(&canvas);
    TpPanelLink::sInstall(&panels);
    TpProgressDisplay::sInstall(&progress);
}

// Installs null rather than whatever was installed before, so these objects must not be nested:
// the inner one's end would leave the outer one without links.
ScopedFakeLinks::~ScopedFakeLinks()
{
    TpBrushLink::sInstall(nullptr);
    TpPaintEngineLink::sInstall(nullptr);
    TpCanvasLink::sInstall(nullptr);
    TpPanelLink::sInstall(nullptr);
    TpProgressDisplay::sInstall(nullptr);
}

// Slot 0 is a valid choice; only a negative slot means that the test set none.
int FakeCanvasLink::GetLayerStackHandle() { return m_slot >= 0 ? m_slot : PaintCore.GetCurrentLayerStack(); }

void FakeCanvasLink::getCanvasSize(int& width, int& height)
{
    int x = 0, y = 0;
    width = height = 0;
    PaintCore.GetCanvasBounds(x, y, width, height, GetLayerStackHandle());
}

aw::Reference<ilSPMemoryImg> FakeCanvasLink::CacheCanvasImage()
{
    ++caches;
    if (m_image)
        return m_image;
    return PaintCore.GetCompositeImage(GetLayerStackHandle());
}

void FakeCanvasLink::setCanvasImage(aw::Reference<ilSPMemoryImg> image) { m_image = std::move(image); }

void FakeProgressDisplay::showDialog(TpProgressSource& source)
{
    ++shows;
    titles.push_back(source.getTitle().asUTF8());
    if (cancelOnShow && source.enableCancelButton())
        source.cancel();
    // Cancelling does not end the loop by itself: the source is ticked until it reports that it is
    // finished, so one that never does would hang the test.
    while (!source.isFinished())
        source.tick();
}

namespace {
const std::string kFakeRTFStart = "{\\rtf1 ";
} // namespace

awString::CString FakePanelLink::textToRTF(const LayerTextObj& text)
{
    std::string rtf = kFakeRTFStart;
    for (int i = 0; i < text.getRunCount(); ++i)
        rtf += text.getTextString(i);
    return awString::CString((rtf + "}").c_str());
}

aw::Reference<LayerTextObj> FakePanelLink::textFromRTF(const awString::CString& rtf)
{
    const std::string s = rtf.asChar();
    // The size check asks for the prefix and at least one more character, the closing brace, so
    // the length below cannot wrap. "{\rtf1 ab}" has 10 characters: less the 7 of the prefix and
    // the brace, 2 remain, "ab".
    if (s.size() < kFakeRTFStart.size() + 1 || s.compare(0, kFakeRTFStart.size(), kFakeRTFStart) != 0 || s.back() != '}')
        return {};
    const std::string run = s.substr(kFakeRTFStart.size(), s.size() - kFakeRTFStart.size() - 1);
    const char* texts[] = {run.c_str()};
    return aw::Reference<LayerTextObj>(new LayerTextObj(texts, nullptr, 1, 1.0f, 1.0f, 0.0f, LayerTextObj::Point(0.0f, 0.0f)));
}
