#pragma once
// One point of a selection outline, in layer-stack (canvas) coordinates.

struct LassoPt {
    float x = 0.0f;
    float y = 0.0f;
};
