#pragma once
// The separate-source stamp implementation: the dab cache renders only the dab's coverage (one
// channel, from a copy of the stamp whose source is a constant full value), and the colour
// comes from a source image: one colour, a texture scaled and turned to the dab, or the pixels
// under the dab read from an image (smudging, cloning). The painter blends the source through
// the coverage (factor 6, source alpha). Dabs up to 127 pixels a side are shifted by their
// sub-pixel offset, so that the dabs of a stroke land between pixels where the pen was.
//
// The source image is also where the smudge and colourless-marker blends keep the colour they
// pick up: it persists from dab to dab and stroke to stroke, rebuilt only by implement and the
// stamp's change notifications. Main thread only.

#include "ILStampImpl.h"

#include "awReference.h"

#include <cstdint>
#include <vector>

class ilImage;
class ilSPMemoryImg;
class ImagePaintObj;
class SoftPaintOps;

class SepILStampImpl : public ILStampImpl {
public:
    // The dab source buffer's side.
    static constexpr int kDabSourceSide = 512;
    // Dabs up to this size are shifted by their sub-pixel offset.
    static constexpr int kMaxShiftedSide = 127;

    SepILStampImpl(Stamp* stamp, PaintOps& painter);
    // Stops observing the stamp, releases the coverage stamp, the coverage source and the images.
    ~SepILStampImpl() override;

    // One dab centred at (x, y): -1 without a stamp or a source image, else the rectangle
    // copy's result. The painter's source factor 1 becomes 6 for the dab and its source alpha
    // image the coverage; both are restored afterwards, whatever the result.
    int put(float x, float y, ilTile& modified) override;
    bool implementing(Stamp* stamp) override { return m_sepStamp == stamp; }
    // Takes stamp (null allowed): rebuilds the coverage source and the source image and makes
    // the coverage stamp, which the base implements. Nothing for the stamp already taken.
    bool implement(Stamp* stamp) override;
    void update(Observable* changed) override;
    void disconnect(Observable* dying) override;

    // A new coverage source unless the one kept still fits (same type as the source image, and
    // the painter paints in the plain style): 1 when one was made, 0 when kept.
    int make_alpha_source_();
    // The source image for the stamp's method; size is the one-colour source's side before its
    // border of 2 (-1: twice the stamp's largest radius, rounded up).
    void make_src_img_(int size);

    // The painter's stamp source operations: copy image into the source image at (0, 0); fill
    // the source image with zeros; the source image when it is an in-memory image.
    void setStampSourceImage(aw::Reference<ilSPMemoryImg> image);
    void cleanStampSourceImage();
    aw::Reference<ilSPMemoryImg> getStampSourceImage() const;
    // The source image's size; 0 without one.
    int getStampWidth() const;
    int getStampHeight() const;

    Stamp* callerStamp() const { return m_sepStamp; }
    Stamp* coverageStamp() const { return m_covStamp; }
    ImagePaintObj* coverageSource() const { return m_covSource; }
    ilImage* sourceImage() const { return m_srcImage; }
    ilSPMemoryImg* oneColorSource() const { return m_oneColor; }
    ilSPMemoryImg* dabSourceBuffer() const { return m_dabSource; }
    ilSPMemoryImg* shiftedCoverage() const { return m_shifted; }
    // The turn (degrees, a multiple of 3) the last texture dab was given.
    int textureTurn() const { return m_textureTurn; }

private:
    // The stamp's source at level 0, or null.
    ilImage* stampSource() const;
    void setSourceImage(ilImage* image);
    void releaseDabSource();
    void makeDabSource(int channels);
    void makeCoverageStamp();
    // The coverage image moved by (bx, by) / 255 pixel into the shifted coverage.
    void shiftCoverage(ILStampImg* coverage, int w, int h, int bx, int by);
    // One shift: the coverage pixels (w x h, or null for none), the weights of the two columns
    // and rows mixed, and the (w + 1) x (h + 1) output.
    struct ShiftJob {
        const std::uint8_t* in;
        int w, h;
        unsigned wx0, wx1, wy0, wy1;
        std::uint8_t* out;
        // Output rows first to end - 1.
        void rows(int first, int end) const;
        // The same for a shifted row of at most 16 pixels, each mixed row held in registers.
        void narrowRows(int first, int end) const;
    };
    // Fills the dab source buffer for a dab of w x h at (left, top); false when it stays unused.
    bool fillDabSource(int left, int top, int w, int h);
    void fillTexture(ilImage* source, int w, int h);

    SoftPaintOps* m_softPainter;          // the painter, when it is the software one
    Stamp* m_sepStamp = nullptr;          // observed, not referenced
    Stamp* m_covStamp = nullptr;          // one reference
    ImagePaintObj* m_covSource = nullptr; // one reference
    ilImage* m_srcImage = nullptr;        // one reference
    ilSPMemoryImg* m_oneColor = nullptr;  // one reference
    ilSPMemoryImg* m_dabSource = nullptr; // one reference
    ilSPMemoryImg* m_shifted = nullptr;   // one reference
    // The shifted coverage's size and pixels, as made (nothing else resizes it).
    int m_shiftedWidth = 0, m_shiftedHeight = 0;
    std::uint8_t* m_shiftedPixels = nullptr;
    std::vector<std::uint32_t> m_rotated;
    int m_textureTurn = 0;
};
