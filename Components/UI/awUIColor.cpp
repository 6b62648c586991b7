/*
 * Keeps integer component values in owned heap arrays and compares colours by what those arrays
 * evaluate to. A Color passes reads on to its value array, whose eval scales the stored values,
 * and same() brings both colours to integers before comparing. Cloning copies the storage, so
 * clone and source change independently.
 */
#include "awUIColor.h"

#include <algorithm>
#include <vector>

namespace awUI {

// A negative count becomes 0, keeping m_count equal to the allocated length; a null values pointer
// gives count zeros.
ValueArray<int>::ValueArray(int const* values, int count) : m_values(new int[count > 0 ? count : 0]), m_count(count > 0 ? count : 0)
{
    if (values)
        std::copy(values, values + m_count, m_values.get());
    else
        std::fill(m_values.get(), m_values.get() + m_count, 0);
}

ValueArray<int>::ValueArray(ValueArray const& other) : ValueArray(other.m_values.get(), other.m_count) {}

ValueArray<int>::~ValueArray() = default;

int ValueArray<int>::eval(double* out, double factor) const
{
    for (int i = 0; i < m_count; ++i)
        out[i] = m_values[i] * factor;
    return m_count;
}

int ValueArray<int>::eval(int* out, double factor) const
{
    // Adding 0.5 before truncation rounds non-negative results: 3 * 0.5 + 0.5 = 2.0 gives 2.
    for (int i = 0; i < m_count; ++i)
        out[i] = static_cast<int>(m_values[i] * factor + 0.5);
    return m_count;
}

IValueArray* ValueArray<int>::clone() const
{
    return new ValueArray<int>(*this);
}

void IntValueArray::set(int index, double value)
{
    m_values[index] = static_cast<int>(value + 0.5);
}

void IntValueArray::set(int index, int value)
{
    m_values[index] = value;
}

IValueArray* IntValueArray::clone() const
{
    // Overridden so that the clone stays settable; the inherited version would return a read-only
    // array.
    return new IntValueArray(*this);
}

Color::Color(IValueArray* values) : m_values(values) {}

Color::~Color() = default;

aw::Reference<Color> Color::fromRGBA(int r, int g, int b, int a)
{
    const int rgba[4] = {r, g, b, a};
    return aw::Reference<Color>(new Color(new IntValueArray(rgba, 4)));
}

bool Color::holdsIntValues() const
{
    return dynamic_cast<IntValueArray const*>(m_values.get()) != nullptr;
}

bool Color::same(Color const* other) const
{
    if (!other)
        return false;
    if (other == this || other->m_values.get() == m_values.get())
        return true;
    auto rgba = [](Color const& c, int(&out)[4]) {
        // Room for arrays of more than four values; only the first four count.
        std::vector<int> v(std::max(4, c.values()->count()), 0);
        // eval writes count() values whatever the caller needs, hence the vector; with fewer than
        // four, the remaining entries stay 0.
        c.eval(v.data(), c.holdsIntValues() ? 1.0 : 255.0);
        std::copy(v.begin(), v.begin() + 4, out);
    };
    int mine[4], theirs[4];
    rgba(*this, mine);
    rgba(*other, theirs);
    return std::equal(mine, mine + 4, theirs);
}

} // namespace awUI
