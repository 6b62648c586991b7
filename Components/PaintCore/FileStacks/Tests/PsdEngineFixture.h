#pragma once
// The engine fixture of the PSD and TZD tests on layer stacks: canvases in the paint manager's
// slots, as the formats' stack entry points address them, over the PSD and TZD file builders.

#include "LayerStack.h"
#include "LayerStackTestSupport.h"
#include "PaintManager.h"
#include "PsdTestFiles.h"
#include "awTestTempFolder.h"

#include <cstdint>
#include <vector>

namespace PsdTestFiles {

// Canvases in the paint manager's slots, as the PSD writer and importer address them.
class PsdEngineFixture : public LayerStackTestSupport::LayerStackFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    void releaseStacks() override;
    // A new stack of width by height in a free slot.
    int newSlot(int width, int height);
    // Layer index's pixel (bytes R, G, B, A) at canvas (x, y), wherever the layer's image lies.
    static std::uint32_t canvasPixel(int slot, int index, int x, int y);
    // The area of layer index's image that may differ from its fill (empty: the layer keeps no
    // pages), in the image's own pixels.
    static ilTile paintedBounds(int slot, int index);

    awTest::TempFolder dir;
    std::vector<int> slots;
    bool m_undoWasSuspended = false;
};

} // namespace PsdTestFiles
