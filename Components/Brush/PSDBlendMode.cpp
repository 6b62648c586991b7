#include "PSDBlendMode.h"

#include <cstring>

// The keys are the layered file format's own; "mul " ends in a space and Add is stored as
// "lddg", the format's name for the additive mode.
const PSDBlendModeInfo kPSDBlendModes[kPSDBlendModeCount] = {
    {kPSDNormal, "Normal", "norm"},
    {kPSDMultiply, "Multiply", "mul "},
    {kPSDAdd, "Add", "lddg"},
    {kPSDScreen, "Screen", "scrn"},
    {kPSDOverlay, nullptr, "over"},
};

const char* PSDBlendModeLabel(std::int32_t mode)
{
    return PSDBlendModeIsKnown(mode) ? kPSDBlendModes[mode].label : nullptr;
}

const char* PSDBlendModeKey(std::int32_t mode)
{
    return kPSDBlendModes[PSDBlendModeIsKnown(mode) ? mode : kPSDNormal].key;
}

PSDBlendMode PSDBlendModeFromKey(const char* key)
{
    if (key)
        for (const PSDBlendModeInfo& info : kPSDBlendModes)
            if (std::memcmp(info.key, key, 4) == 0)
                return info.mode;
    return kPSDNormal;
}
