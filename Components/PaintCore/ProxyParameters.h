#pragma once
// What a running proxy covers: the scope hint and the images, recorded by each layer's BeginProxy.
// The layer stack's record of a proxy (with its end signals) builds on these two types.

#include <cstdint>

class ProxyParameters {
public:
    enum ScopeHint : std::int32_t {
        // A transform of whole layers: bounds are shrunk and the stencil collapsed first.
        eScopeWholeLayers = 0,
        // Any other value: a light preview (the brush preview passes 1) whose working images read
        // through to the untouched ones without copying pixels.
        eScopePreview = 1,
    };
    enum Images : std::int32_t {
        eImagesLayer = 1, // every caller passes 1
    };
};
