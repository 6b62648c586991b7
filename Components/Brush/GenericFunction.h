#pragma once
// Brush profiles: one-dimensional functions of the distance from a dab's centre divided by the
// dab's radius (0 at the centre, 1 at the rim) whose value is the paint coverage there (1 full,
// 0 none). GenericFunction is the abstract base of the four kinds (Poly1D, SolidProfile,
// SplineProfile, LinearProfile); MakeProfile (BrushProfile.h) builds them from brush records.
//
// Function objects are reference-counted (Resource: the stamp, the dab images' profile tables
// and the dab cache keys each hold one) and immutable after construction, apart from
// Poly1D::set_coeff. Equality compares the kind and the data, so dab images of equal profiles
// share one profile table. Main thread only: the id counters are plain data.

#include "Resource.h"

#include <cstdint>

// The identity of one kind of function. Each kind has one instance, made on first use, whose id
// is the next value of last_id_ (1, 2, ...: only their distinctness matters). A destroyed
// instance, and a destroyed function object, takes the next value of last_invalid_id_ (-1, -2,
// ...), so a dead function never compares equal to a live one.
struct GenericFunctionID {
    static std::int32_t last_id_;
    static std::int32_t last_invalid_id_;

    std::int32_t id;

    GenericFunctionID() : id(++last_id_) {}
    ~GenericFunctionID() { id = sNextInvalidId(); }
    GenericFunctionID(const GenericFunctionID&) = delete;
    GenericFunctionID& operator=(const GenericFunctionID&) = delete;

    static std::int32_t sNextInvalidId() { return --last_invalid_id_; }
};

class GenericFunction : public Resource {
public:
    // Replaces the kind id by a fresh invalid id.
    ~GenericFunction() override;

    // The value at x, normally in [0, 1].
    virtual float operator()(float x) const = 0;
    // The same at x converted to float.
    virtual float operator()(double x) const;
    // A new object of the same kind and data, reference count 0: the caller takes the references.
    virtual GenericFunction* copy() const = 0;
    // False unless both are of the same kind; then the kind's data is compared (floats that are
    // unordered, NaN, count as different).
    virtual bool operator==(const GenericFunction& other) const = 0;
    virtual bool operator!=(const GenericFunction& other) const { return !(*this == other); }
    virtual bool is_solid() const { return false; }

    std::int32_t getKindId() const { return m_kindId; }

protected:
    explicit GenericFunction(const GenericFunctionID& kind) : m_kindId(kind.id) {}
    // A copy is a new resource (count 0, new resource id) of the same kind.
    GenericFunction(const GenericFunction&) = default;
    GenericFunction& operator=(const GenericFunction&) = delete;

    bool sameKind(const GenericFunction& other) const { return m_kindId == other.m_kindId; }

private:
    std::int32_t m_kindId;
};
