#pragma once
// The identity of a dab image in the dab cache: everything that shapes a dab's pixels (profile,
// colour source, tip mask, opacity level, profile table size, source channel count and the dab
// matrix). The sub-pixel centre offset is carried but not compared, so all dabs of one shape
// share one cached image. A value type holding one reference on each of its three objects.
// Main thread only.

#include "Matrix2D.h"

#include <cstdint>

class GenericFunction;
class ImagePaintObj;
class Stamp;

class ILStampImgKey {
public:
    // The empty key: no objects, opacity level and table size -1, identity matrix.
    ILStampImgKey();
    // The key of stamp at the sub-pixel offset (fx, fy) (each 0 to 1, kept for small radii only).
    // With a non-zero flag the source is left out (null), so that a key matches the dab of any
    // source of the same channel count: the dab cache makes all its keys this way.
    ILStampImgKey(const Stamp* stamp, float fx, float fy, int flag);
    ILStampImgKey(const ILStampImgKey& other);
    ILStampImgKey& operator=(const ILStampImgKey& other);
    ~ILStampImgKey();

    // True when this key's source is null or the same object as other's, the masks are the same
    // object, the profiles are the same object or both present and equal, and the source
    // channels, opacity level, table size and matrix are equal. The centre offsets are not
    // compared. Not symmetric in the source: a key without one matches any.
    bool operator==(const ILStampImgKey& other) const;
    bool operator!=(const ILStampImgKey& other) const { return !(*this == other); }

    // The dab cache's bucket: (4 table size + opacity level + trunc(((m1 217 + m0) + m2 81) +
    // m3 3), the sum in float) AND bucketMask.
    std::uint32_t hash(std::uint32_t bucketMask) const;

    // The dab matrix of a stamp: its radius, squish, angle (degrees) and extra transform T as
    // R(phi) L, phi a multiple of 3 degrees, L = [[h, 0], [e h, g]], h and g snapped to 1/16
    // pixel for small untransformed dabs and to whole pixels otherwise, the shear e limited to
    // [-1.5, 1.5] and otherwise snapped to tenths. A degenerate T (no area) gives a line dab
    // along its image of the unit disc.
    static void MakeStampXform(Matrix2D& out, const Stamp* stamp);

    const GenericFunction* getProfile() const { return m_profile; }
    ImagePaintObj* getSource() const { return m_source; }
    ImagePaintObj* getMask() const { return m_mask; }
    std::int32_t getOpacityLevel() const { return m_opacityLevel; }
    std::int32_t getTableSize() const { return m_tableSize; }
    std::int32_t getCenterOffsetX() const { return m_centerOffsetX; }
    std::int32_t getCenterOffsetY() const { return m_centerOffsetY; }
    std::int16_t getSourceChannels() const { return m_sourceChannels; }
    const Matrix2D& getTransform() const { return m_transform; }

private:
    void hold();
    void release();

    const GenericFunction* m_profile = nullptr;
    ImagePaintObj* m_source = nullptr;
    ImagePaintObj* m_mask = nullptr;
    std::int32_t m_opacityLevel = -1;
    std::int32_t m_tableSize = -1;
    std::int32_t m_centerOffsetX = 0, m_centerOffsetY = 0;
    std::int16_t m_sourceChannels = 0;
    Matrix2D m_transform;
};
