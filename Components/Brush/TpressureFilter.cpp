/*
 * Maps a raw pressure through a threshold and a power curve, then blends it with the previous
 * output, so results depend on the order of calls. The table is sized once from the raw range, on
 * the first setter call or in init(), and both setters need that size before they work. The first
 * filtered value runs init(), which fills in what no setter has chosen from defaults shared by the
 * whole process.
 */
#include "TpressureFilter.h"

#include "ilTruncate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::int32_t kEmptyRangeSpan = 1024;
constexpr std::int32_t kLargestRangeUpper = 65535 * 16;

// The decimal value of an environment variable as atof reads it, but always with a decimal
// point: the process locale may use a comma once the application has set it up.
float pressureEnvValue(const char* text)
{
    // from_chars accepts neither leading whitespace nor a plus sign, so both are skipped here;
    // text after the number is ignored, so "0.5x" reads as 0.5.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text;
    while (*end)
        ++end;
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(text, end, value, std::chars_format::general);
    return ec == std::errc() && ptr != text ? value : 0.0f;
}

std::unique_ptr<TpressureFilter::FilterParms>& pressureDefaults()
{
    static std::unique_ptr<TpressureFilter::FilterParms> parms;
    return parms;
}

} // namespace

TpressureFilter::FilterParms::FilterParms()
    : hardness(defaultHardness), threshold(defaultThreshold), smoothness(defaultResponsive)
{
    if (const char* v = std::getenv("SID_PRESSURE_HARDNESS"))
        hardness = pressureEnvValue(v);
    if (const char* v = std::getenv("SID_PRESSURE_THRESHOLD"))
        threshold = pressureEnvValue(v);
    if (const char* v = std::getenv("SID_PRESSURE_SMOOTHNESS"))
        smoothness = pressureEnvValue(v);
}

const TpressureFilter::FilterParms& TpressureFilter::sDefaults()
{
    auto& parms = pressureDefaults();
    if (!parms)
        parms = std::make_unique<FilterParms>();
    return *parms;
}

// Frees the old record, so a reference kept from sDefaults() must not be used afterwards; values a
// filter has already taken stay as they are.
void TpressureFilter::sReloadDefaults() { pressureDefaults() = std::make_unique<FilterParms>(); }

std::int32_t TpressureFilter::sRangeUpper(float multiplier)
{
    if (!(multiplier > 0.0f) || !std::isfinite(multiplier))
        multiplier = 1.0f;
    // A multiplier of 2 gives 32767, so about half the raw pressure already reaches the top of the
    // range.
    const double upper = std::trunc(65535.0 / multiplier);
    return static_cast<std::int32_t>(std::clamp(upper, 2.0, static_cast<double>(kLargestRangeUpper)));
}

int TpressureFilter::sRawFromUnit(double pressure)
{
    // Written as a negated comparison so that NaN also ends up here; 0.5 becomes 32768 below.
    if (!(pressure > 0.0))
        return 0;
    return static_cast<int>(std::min(pressure, 1.0) * 65535.0 + 0.5);
}

TpressureFilter::TpressureFilter(std::int32_t minimum, std::int32_t maximum) : m_minimum(minimum), m_maximum(maximum)
{
    (void)sDefaults();
}

void TpressureFilter::makeTable()
{
    if (m_tableMade)
        return;
    // Computed in 64 bits because the difference of two 32-bit limits can overflow 32.
    const std::int64_t span = std::int64_t(m_maximum) - m_minimum;
    if (span <= 0 || span > kLargestRangeUpper) {
        // An empty or reversed range would leave no table to read (a reversed one a negative
        // size); a huge one a table of gigabytes.
        if (span <= 0) {
            m_minimum = 0;
            m_maximum = kEmptyRangeSpan;
        } else {
            m_maximum = m_minimum + kLargestRangeUpper;
        }
    }
    m_n = m_maximum - m_minimum;
    m_nMinus1 = static_cast<float>(m_n - 1);
    m_nFloat = static_cast<float>(m_n);
    m_invN = 1.0f / m_nFloat;
    m_table.assign(static_cast<std::size_t>(m_n) + 1, 0.0f);
    m_tableMade = true;
}

void TpressureFilter::fillTable()
{
    // Hardness 0.5 gives an exponent of 2.1, so an input halfway along the table comes out near
    // 0.23; hardness 0 gives 0.1, which lifts light pressure steeply.
    const double exponent = 8.0 * static_cast<double>(m_hardness) * m_hardness + 0.1;
    const double last = m_n > 1 ? static_cast<double>(m_n - 1) : 1.0;
    for (int i = 0; i < m_n; ++i)
        m_table[static_cast<std::size_t>(i)] = static_cast<float>(std::pow(i / last, exponent));
}

void TpressureFilter::setHardness(float h)
{
    if (m_hardnessSet && h == m_hardness)
        return;
    if (!(h >= 0.0f && h <= 1.0f))
        h = sDefaults().hardness;
    m_hardness = h;
    m_hardnessSet = true;
    makeTable();
    fillTable();
}

void TpressureFilter::setThreshold(float t)
{
    if (m_thresholdSet && t == m_threshold)
        return;
    if (!(t >= 0.0f && t <= 1.0f))
        t = sDefaults().threshold;
    // Must come before the clamping, which divides by the table size.
    makeTable();
    t = std::min(t, 1.0f - 1.0f / m_nFloat);
    // Applied last, so the lower bound wins in tiny ranges: with n = 3 it is 1, the case where the
    // scale below becomes 0 instead of a division by zero.
    t = std::max(t, 3.0f / m_nFloat);
    m_threshold = t;
    m_thresholdSet = true;
    m_thresholdScale = t == 1.0f ? 0.0f : 1.0f / (1.0f - t);
}

void TpressureFilter::init()
{
    makeTable();
    if (!m_hardnessSet)
        setHardness(sDefaults().hardness);
    if (!m_thresholdSet)
        setThreshold(sDefaults().threshold);
    if (!m_smoothnessSet) {
        const float s = sDefaults().smoothness;
        // At a smoothness of 1 the output would never leave its previous value, hence the cap; NaN
        // fails both comparisons and becomes 0.
        m_smoothness = s > 0.95f ? 0.95f : (s >= 0.0f ? s : 0.0f);
        m_smoothnessSet = true;
    }
    m_initialised = true;
}

float TpressureFilter::getFilteredValue(int raw)
{
    if (!m_initialised)
        init();
    const int r = std::clamp(raw, m_minimum, m_maximum);
    const float e = static_cast<float>(r - m_minimum) * m_invN;
    if (e >= m_threshold) {
        // Rounding may carry the index one past the last entry filled.
        const int index = std::clamp(il::truncToInt32((e - m_threshold) * m_thresholdScale * m_nMinus1), 0, m_n - 1);
        const float v = m_table[static_cast<std::size_t>(index)];
        // With smoothness 0.2 and full pressure from rest, v is 1 and the output goes 0.8, then
        // 0.96.
        m_last = (m_last - v) * m_smoothness + v;
    } else {
        m_last = m_last * m_smoothness;
        // Cuts off the fading tail, which would otherwise only creep towards 0: with threshold
        // 0.15 and smoothness 0.2, 0.8 falls to 0.16 and then straight to 0.
        if (m_last < m_threshold)
            m_last = 0.0f;
    }
    return m_last;
}

float TpressureFilter::tableAt(int i) const
{
    return m_tableMade && i >= 0 && i < m_n ? m_table[static_cast<std::size_t>(i)] : 0.0f;
}
