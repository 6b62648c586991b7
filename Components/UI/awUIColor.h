#pragma once
// The toolkit's colour: four values red, green, blue, alpha held in a value array the colour
// owns. Integer arrays (IntValueArray) hold 0 to 255; evaluation scales by a factor, so a
// reader asks for ints with factor 1 or for doubles 0 to 1 with factor 1/255. Reference-
// counted; main thread only.

#include "awReference.h"
#include "awReferenceCount.h"

#include <memory>

namespace awUI {

class IValueArray {
public:
    virtual ~IValueArray() = default;
    // out[i] = value[i] * factor for every value; the count.
    virtual int eval(double* out, double factor) const = 0;
    // out[i] = value[i] * factor + 0.5, truncated; the count.
    virtual int eval(int* out, double factor) const = 0;
    // The caller keeps index within the count.
    virtual void set(int index, double value) = 0;
    virtual void set(int index, int value) = 0;
    // A new array (the caller's) with its own copy of the values.
    virtual IValueArray* clone() const = 0;
    // How many values eval writes.
    virtual int count() const = 0;
};

template <class T>
class ValueArray;

// A read-only array of ints: both setters do nothing.
template <>
class ValueArray<int> : public IValueArray {
public:
    ValueArray(int const* values, int count);
    ValueArray(ValueArray const& other);
    ValueArray& operator=(ValueArray const&) = delete;
    ~ValueArray() override;

    int eval(double* out, double factor) const override;
    int eval(int* out, double factor) const override;
    void set(int, double) override {}
    void set(int, int) override {}
    IValueArray* clone() const override;

    int count() const override { return m_count; }

protected:
    std::unique_ptr<int[]> m_values;
    int m_count;
};

// Ints that may be set: a double is stored + 0.5, truncated.
class IntValueArray : public ValueArray<int> {
public:
    using ValueArray<int>::ValueArray;
    void set(int index, double value) override;
    void set(int index, int value) override;
    IValueArray* clone() const override;
};

class Color : public aw::ReferenceCount {
public:
    // Takes ownership of values.
    explicit Color(IValueArray* values);
    ~Color() override;
    Color(Color const&) = delete;
    Color& operator=(Color const&) = delete;

    // A colour of the four ints over a new IntValueArray.
    static aw::Reference<Color> fromRGBA(int r, int g, int b, int a);

    int eval(double* out, double factor) const { return m_values->eval(out, factor); }
    int eval(int* out, double factor) const { return m_values->eval(out, factor); }
    IValueArray* values() const { return m_values.get(); }
    // True when the values are integers 0 to 255 (else doubles 0 to 1).
    bool holdsIntValues() const;
    // Whether other shows the same colour: false for null; true for this colour or one sharing
    // its value array; otherwise both read as four ints 0 to 255 (an integer array as it is,
    // any other scaled by 255 and rounded) and compared.
    bool same(Color const* other) const;

private:
    std::unique_ptr<IValueArray> m_values;
};

} // namespace awUI
