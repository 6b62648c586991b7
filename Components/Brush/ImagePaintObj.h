#pragma once
// An image that brushes use as material: a tip shape, a texture, the source image of a smudge or
// clone dab, the picked-up shape and texture of the pickup tools. Several stamps and brush
// records may hold one, so it is reference-counted (Resource), and the stamps that use it
// observe it (Observable), so that a new image reaches every dab built from the old one.
//
// Besides the image it was given (level 0) it keeps bilinear reductions of it (levels), built
// once when the image is set, so that a dab renderer picks the smallest level that still covers
// its dab instead of resampling a large image for every dab. Main thread only.

#include "Observable.h"
#include "Resource.h"

#include <vector>

class ilImage;

class ImagePaintObj : public Resource, public Observable {
public:
    // Starts with no levels and sets image (which may be null). Reference count 0: the holders
    // take references.
    explicit ImagePaintObj(ilImage* image);
    // Releases every level (an image nobody else holds is deleted), then disconnects the
    // observers.
    ~ImagePaintObj() override;
    ImagePaintObj(const ImagePaintObj&) = delete;
    ImagePaintObj& operator=(const ImagePaintObj&) = delete;

    // The level to draw a dab of width by height pixels from: level 0 for 0 by 0; else the last
    // level (the smallest) at least that wide and that high; level 0 when none is. The object
    // keeps the image: the caller takes no reference. Null for an object without an image.
    virtual ilImage* image(int width, int height) const;
    // Replaces the image and rebuilds the levels, then notifies the observers once. Nothing
    // happens (and nobody is notified) when image already is level 0. A null image leaves the
    // object empty without notifying. The object holds one reference on the image (and on each
    // reduction) from now on.
    //
    // Levels: with m the smaller and M the larger side, an image with m above 512 or M below 2
    // is the only level. Otherwise k octaves (the halvings of m until it is 3 or less: 1 up to
    // m = 7, 2 up to 15, ..., 8 for 512), 2 k^2 levels: octave j holds its base B (the image,
    // then each base halved), B's height chain (B scaled in height by 0.7071 and by 0.5, then the
    // latter again, k - j times), the diagonal D = B scaled by 0.7071 in both directions, and D's
    // height chain.
    virtual void set_image(ilImage* image);

    int getLevelCount() const { return static_cast<int>(m_levels.size()); }
    // Level i (0 <= i < getLevelCount()), or null.
    ilImage* getLevel(int i) const;

private:
    void releaseLevels();
    // Appends the reduction of source by (sx, sy) and returns it; null (and nothing appended)
    // when the reduction could not be made.
    ilImage* appendScaled(ilImage* source, float sx, float sy);
    // Appends r pairs: source scaled in height by 0.7071 and by 0.5, the latter being the next
    // pair's source.
    void appendHeightChain(ilImage* source, int r);

    std::vector<ilImage*> m_levels; // each holds one reference on its image
};
