#pragma once
// One named tuning value of a brush preset (size, flow, opacity, ...): the value and the range
// and step in which the brush editor moves it. All 0 in a new entry.

struct MetaParameter {
    float value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    float step = 0.0f;

    bool operator==(const MetaParameter&) const = default;
};
