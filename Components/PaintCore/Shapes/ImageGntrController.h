#pragma once
// The holder of a shape texture's image generator and of the last image it made. A shape's
// parameters keep two (fill and stroke texture); the renderers paint the image they hand out
// through their masks. The engine never creates a generator itself: a host that has generators
// gives the controller one (SetGenerator), and without one every texture is null and nothing is
// painted through a mask. Copies and comparisons work with or without generators.
//
// The first controller event of the process (construction, SetGeneratorType, ClearAll, Copy or
// destruction) runs the host's image-generator set-up once (host slot 41). Main thread only.

#include "awReference.h"
#include "ilSIDImage.h"

#include <cstddef>
#include <memory>

class ImageGntrController;

// A maker of texture images, named by its type (for example "ImageGeneratorSolid").
class ImageGenerator {
public:
    virtual ~ImageGenerator() = default;
    virtual const char* TypeName() const = 0;
    // A new image of width by height (one count, the caller's), or null.
    virtual ilSIDImage* MakeImage(int width, int height) = 0;
    // A copy of this generator working for owner.
    virtual std::unique_ptr<ImageGenerator> Duplicate(ImageGntrController* owner) const = 0;
    // True when other (of the same type) would make different images.
    virtual bool IsDifferent(const ImageGenerator& other) const = 0;
    virtual std::size_t GetAllocatedBytes() const = 0;
};

class ImageGntrController {
public:
    ImageGntrController();
    virtual ~ImageGntrController();
    ImageGntrController(const ImageGntrController&) = delete;
    ImageGntrController& operator=(const ImageGntrController&) = delete;

    // Only the one-time host set-up: the type name picks nothing yet. Returns 0.
    int SetGeneratorType(const char* type);
    // Hands the controller its generator (null: none); the image held is released and the
    // controller counts as changed.
    void SetGenerator(std::unique_ptr<ImageGenerator> generator);
    ImageGenerator* GetGenerator() const { return m_generator.get(); }
    // Without a generator the image held (null). Otherwise a new image of that size from the
    // generator replaces the one held and is returned (owned by the controller); changed
    // becomes false.
    ilSIDImage* GetImage(int width, int height);
    // Releases the image; changed becomes false.
    void ClearAll();
    // A copy of other's generator (none when other has none, or for null), no image, changed.
    void Copy(const ImageGntrController* other);
    // True for null; true when exactly one of the two has a generator or their types differ;
    // false when neither has one; otherwise the generators' own comparison.
    virtual bool IsDifferent(const ImageGntrController* other) const;
    // The controller's own size and the generator's allocated bytes.
    virtual std::size_t GetBytesUsed() const;
    virtual std::size_t GetAllocatedBytes() const;
    bool IsChanged() const { return m_changed; }
    // A render has taken the change into account (whether or not it needed the texture).
    void ClearChanged() { m_changed = false; }
    ilSIDImage* GetHeldImage() const { return m_image.get(); }

private:
    std::unique_ptr<ImageGenerator> m_generator;
    bool m_changed = true;
    aw::Reference<ilSIDImage> m_image;
};
