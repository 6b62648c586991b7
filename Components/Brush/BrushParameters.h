#pragma once
// What describes a brush to the engine: colour, profile, tip shape and texture images, the
// radius and opacity ranges that pen pressure moves between, the clone and smear settings and
// those of the marker and smudge blend styles. The brush tool fills one from a brush preset, the
// paint manager keeps the current one. A value type: copies hold their own references on the
// tip shape and the texture. Main thread only.

#include "BrushProfile.h"

#include <cstdint>

class ImagePaintObj;

class BrushParameters {
public:
    // Everything 0, profile all zero, no shape or texture, source layer -1, flags false.
    BrushParameters();
    // Copies every field, taking one reference on each of other's shape and texture.
    BrushParameters(const BrushParameters& other);
    // Copies every field; a shape or texture that differs is released and other's referenced
    // (the same pointer, and so self-assignment, leaves the counts as they are).
    BrushParameters& operator=(const BrushParameters& other);
    // Releases the shape and the texture.
    ~BrushParameters();

    // The tip shape (a grey image that masks every dab) and the texture (an image that replaces
    // the plain colour as the dab's source); null allowed. A different pointer releases the
    // current object and takes one reference on the new one.
    void SetBrushShape(ImagePaintObj* shape);
    void SetBrushTexture(ImagePaintObj* texture);
    ImagePaintObj* GetBrushShape() const { return m_shape; }
    ImagePaintObj* GetBrushTexture() const { return m_texture; }

    float color[4] = {};            // red, green, blue, alpha, each 0 to 1 (not premultiplied)
    BrushProfile profile;           // profile type and custom profile record
    float sourceOffsetX = 0.0f;     // shift of the clone source, pixels
    float sourceOffsetY = 0.0f;
    std::int32_t sourceLayer = -1;  // layer handle the clone source comes from; -1 none
    bool cloneFromLayer = false;    // dabs take their colour from the source layer, shifted
    bool smear = false;             // dabs take their colour from the layer being painted
    float minRadius = 0.0f;         // radius at zero pressure, pixels
    float maxRadius = 0.0f;         // radius at full pressure, pixels
    float minOpacity = 0.0f;        // opacity at zero pressure, 0 to 1
    float maxOpacity = 0.0f;        // opacity at full pressure, 0 to 1
    float markerWetness = 0.0f;     // of the marker blend style
    float smudgeStrength = 0.0f;    // of the smudge, acrylic and colourless-marker styles
    float smudgeBlending = 0.0f;

private:
    // Copies every field but the two images.
    void copyValues(const BrushParameters& other);

    ImagePaintObj* m_shape = nullptr;   // one reference held
    ImagePaintObj* m_texture = nullptr; // one reference held
};
