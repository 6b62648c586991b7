#pragma once
// The transform of a view or of layers: an offset, a scale in x and y, and a rotation in degrees
// about a centre, with the inverse scales and the sine and cosine kept ready. A layer stack holds
// one as its view transform (canvas to screen); layer moves and transforms take one as argument.
//
// A plain value, copied whole. Set the first seven fields and call RegenMatrix(); the members
// start as the identity. The writers keep the centre at (0, 0) whenever the rotation is 0; the
// mappings do not rely on it: at rotation 0 the centre plays no part, as in the display's matrix.

#include "ilTile.h"

#include <cstdint>

struct LayerStackTransform {
    // Used by XformTile only.
    enum ScaleStrategy : std::int32_t {
        eScaleAlways = 0,
        eScaleNever = 1,     // any value but 0 and 2 acts like this
        eScaleReduceOnly = 2, // scale only while scale x is below 1
    };

    float offsetX = 0.0f, offsetY = 0.0f; // translation, pixels
    float scaleX = 1.0f, scaleY = 1.0f;
    float centerX = 0.0f, centerY = 0.0f; // the point the rotation turns about
    float rotation = 0.0f;                // degrees, counter-clockwise
    // Derived by RegenMatrix.
    float invScaleX = 1.0f, invScaleY = 1.0f; // 1 / scale, or 0 for a scale of 0
    float sine = 0.0f, cosine = 1.0f;
    float negSine = 0.0f, negCosine = 1.0f; // sin(-rotation), and the cosine again (inverse mapping)

    // The identity with its derived fields.
    static LayerStackTransform sIdentity() { return LayerStackTransform(); }

    // Recomputes the derived fields from the scales and the rotation.
    void RegenMatrix();
    // A point forward in place: scale (skipped at unit scale), translate by minus the offset,
    // turn about the centre unless noRotation. The strategy is not used.
    void XformCoords(float& x, float& y, ScaleStrategy strategy, bool noRotation) const;
    // A point back in place: the forward steps undone in the opposite order.
    void InvXformCoords(float& x, float& y, ScaleStrategy strategy, bool noRotation) const;
    // A tile forward in place (origin and size scaled as the strategy says, origin translated by
    // minus the offset, each rounded to the nearest integer, halves away from zero). The rotation
    // is ignored; z and nz are kept. The bool is not used.
    void XformTile(ilTile& tile, ScaleStrategy strategy, bool unused) const;

    // Both scales within 0.000001 of 1.
    bool isUnitScale() const;
    bool isUnitInverseScale() const;
};
