#pragma once
// An image that brushes use as material: a tip shape, a texture, the source image of a smudge or
// clone dab, the picked-up shape and texture of the pickup tools. Several stamps and brush
// records may hold one, so it is reference-counted (Resource), and the stamps that use it
// observe it (Observable), so that a new image reaches every dab built from the old one.
//
// It keeps the image it was given as level 0 of a list of levels, from which a dab renderer
// picks the smallest that still covers its dab. Main thread only.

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
    // object empty without notifying. The object holds one reference on the image from now on;
    // the image is its only level.
    virtual void set_image(ilImage* image);

    int getLevelCount() const { return static_cast<int>(m_levels.size()); }
    // Level i (0 <= i < getLevelCount()), or null.
    ilImage* getLevel(int i) const;

private:
    void releaseLevels();

    std::vector<ilImage*> m_levels; // each holds one reference on its image
};
