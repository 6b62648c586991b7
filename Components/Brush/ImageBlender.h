#pragma once
// A small compositor for drawing images into one target image outside the engine's layers:
// icons and palette images, thumbnails and previews, overlays, the layer stack's frame buffer.
// It wraps a painter over the target with five fixed rules. Reference-counted as a Resource;
// the target is not owned and must outlive the blender. Main thread only.

#include "Resource.h"

class ilImage;
struct ilConfig;
class PaintOps;

class ImageBlender : public Resource {
public:
    // The rules as (source, destination) factors; any other value copies.
    enum BlendFunc : int {
        eCopy = 0,    // (1, 0): the source replaces the target
        eOver = 1,    // (1, 7): premultiplied source over the target
        eUnder = 2,   // (9, 1): the source shows where the target is transparent
        eMaskIn = 3,  // (0, 6): the target kept in proportion to the source's alpha
        eMaskOut = 4, // (0, 7): the target removed in proportion to the source's alpha
    };

    // A painter over target; it copies until a rule is chosen.
    explicit ImageBlender(ilImage* target);
    ~ImageBlender() override;
    ImageBlender(const ImageBlender&) = delete;
    ImageBlender& operator=(const ImageBlender&) = delete;

    void SetBlendFunc(BlendFunc rule);
    // The source rectangle at (sourceX, sourceY) onto (x, y, w, h) through the rule; the
    // painter's rect_copy result (0 on success, -1 on failure).
    int copyTile(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY, const ilConfig* config);
    // One packed pixel in the target's channel order over the rectangle through the rule; the
    // painter's rect_fill result.
    int fillTile(int x, int y, int w, int h, unsigned* pixel);

    PaintOps* painter() const { return m_painter; }

private:
    PaintOps* m_painter; // one reference held
};
