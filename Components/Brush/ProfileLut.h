#pragma once
// A brush profile sampled for the dab images: 25 rows, one per opacity level of ILStampImg,
// of 4097 coverage values (0 to 255) at the distances i / 4095 of the radius, the last entry 0
// (where distances beyond the rim land). Dab images of equal profiles share one table (see
// ILStampImg). Reference-counted (Resource); immutable after construction; main thread only.

#include "Resource.h"

#include <cstdint>
#include <memory>

class GenericFunction;

class ProfileLut : public Resource {
public:
    static constexpr int kLevels = 25;
    static constexpr int kEntries = 4097;

    // Samples a private copy of f (held by one reference): entry i of level L is 0 where
    // f(x) L <= 0 or is not a finite number, 255 where it is >= 1, else trunc(255 f(x) L), with
    // x = i * (1/4095 in float). A null f gives a table of zeros.
    explicit ProfileLut(const GenericFunction* f);
    ~ProfileLut() override;
    ProfileLut(const ProfileLut&) = delete;
    ProfileLut& operator=(const ProfileLut&) = delete;

    // The sampled function (the private copy), or null.
    const GenericFunction* getFunction() const { return m_function; }
    // True when the table was made for a function equal to f (both null counts as equal).
    bool samples(const GenericFunction* f) const;
    // The kEntries values of one opacity level (0 to kLevels - 1).
    const std::uint16_t* row(int level) const { return m_table.get() + level * kEntries; }

private:
    GenericFunction* m_function = nullptr;
    std::unique_ptr<std::uint16_t[]> m_table;
};
