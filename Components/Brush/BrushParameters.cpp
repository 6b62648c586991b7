/*
 * Keeps the reference counts of a brush's two images right while its plain fields are simply
 * copied. Copying, assignment and the setters leave one reference per held pointer, which the
 * destructor gives back.
 */
#include "BrushParameters.h"

#include "ImagePaintObj.h"

namespace {

// Replaces a held image: releases the current one and references the new one, unless equal.
void brushParamsReplace(ImagePaintObj*& field, ImagePaintObj* image)
{
    if (field == image)
        return;
    // The new image is referenced before the old one is released, so it survives even if the old
    // one held its last other reference.
    Resource::ref(image);
    Resource::unref(field);
    field = image;
}

} // namespace

BrushParameters::BrushParameters() = default;

BrushParameters::BrushParameters(const BrushParameters& other) : m_shape(other.m_shape), m_texture(other.m_texture)
{
    copyValues(other);
    // The initialisers copied bare pointers, so this object adds its own references; without them
    // its destructor would release other's.
    Resource::ref(m_shape);
    Resource::ref(m_texture);
}

BrushParameters& BrushParameters::operator=(const BrushParameters& other)
{
    brushParamsReplace(m_shape, other.m_shape);
    brushParamsReplace(m_texture, other.m_texture);
    copyValues(other);
    return *this;
}

BrushParameters::~BrushParameters()
{
    Resource::unref(m_shape);
    Resource::unref(m_texture);
    m_shape = m_texture = nullptr;
}

void BrushParameters::SetBrushShape(ImagePaintObj* shape) { brushParamsReplace(m_shape, shape); }

void BrushParameters::SetBrushTexture(ImagePaintObj* texture) { brushParamsReplace(m_texture, texture); }

// A field added to the class must be added here too, or copies will miss it.
void BrushParameters::copyValues(const BrushParameters& other)
{
    for (int i = 0; i < 4; ++i)
        color[i] = other.color[i];
    profile = other.profile;
    sourceOffsetX = other.sourceOffsetX;
    sourceOffsetY = other.sourceOffsetY;
    sourceLayer = other.sourceLayer;
    cloneFromLayer = other.cloneFromLayer;
    smear = other.smear;
    minRadius = other.minRadius;
    maxRadius = other.maxRadius;
    minOpacity = other.minOpacity;
    maxOpacity = other.maxOpacity;
    markerWetness = other.markerWetness;
    smudgeStrength = other.smudgeStrength;
    smudgeBlending = other.smudgeBlending;
}
