#pragma once
// Turns the raw pressure of a tablet pen into the 0 to 1 pressure that brushes use: pressure
// below a threshold does not count, the rest bends through a hardness curve held in a table,
// and successive values are smoothed. The canvas view's tablet manager owns one per pressure
// range and feeds it every raw pen pressure (0 to 65535; a platform pressure p in 0 to 1 comes
// as p * 65535).
//
// The process-wide defaults come from the class defaults, replaced by the environment variables
// "SID_PRESSURE_HARDNESS", "SID_PRESSURE_THRESHOLD" and "SID_PRESSURE_SMOOTHNESS" when set
// (read once, in the C locale whatever the process locale is). Main thread only.

#include <cstdint>
#include <vector>

class TpressureFilter {
public:
    struct FilterParms {
        static constexpr float defaultHardness = 0.5f;
        static constexpr float defaultThreshold = 0.15f;
        static constexpr float defaultResponsive = 0.2f; // the smoothness

        // The class defaults, each replaced by its environment variable's decimal value when
        // the variable is set (a value that does not read as a number counts as 0).
        FilterParms();
        float hardness;
        float threshold;
        float smoothness;
    };

    // The defaults, read from the environment by the first filter made.
    static const FilterParms& sDefaults();
    // Reads the environment again (for tests and for a host that changes it at start-up).
    static void sReloadDefaults();
    // The upper end of the raw range for the preference "Pen Pressure Multiplier" m: 65535 / m
    // truncated, where a multiplier that is not a positive number counts as 1, kept within
    // 2 .. 1048560 (multipliers from 1/16 up) so that the table stays a few megabytes.
    static std::int32_t sRangeUpper(float multiplier);
    // A platform pressure of 0 to 1 as the raw value the filter takes: p * 65535, rounded, p
    // kept within [0, 1] (not a number counts as 0).
    static int sRawFromUnit(double pressure);

    // The raw range; a range that is empty (or reversed) works as 0 to 1024. Everything else
    // starts unset and is filled by init at the first filtered value.
    TpressureFilter(std::int32_t minimum, std::int32_t maximum);
    TpressureFilter(const TpressureFilter&) = delete;
    TpressureFilter& operator=(const TpressureFilter&) = delete;

    // Nothing for the current hardness; a value outside [0, 1] gives the defaults' hardness
    // (which the environment may have put outside). Refills the table: entry i is
    // (i / (n - 1)) ^ (8 h^2 + 0.1).
    void setHardness(float h);
    // Nothing for the current threshold; a value outside [0, 1] gives the defaults' one. Kept
    // within [3 / n, 1 - 1 / n].
    void setThreshold(float t);
    // The table, and the defaults for whatever was not set (the smoothness kept within
    // [0, 0.95]).
    void init();
    // The filtered pressure of a raw value (init first when needed).
    float getFilteredValue(int raw);

    float hardness() const { return m_hardness; }
    float threshold() const { return m_threshold; }
    float smoothness() const { return m_smoothness; }
    std::int32_t minimum() const { return m_minimum; }
    std::int32_t maximum() const { return m_maximum; }
    std::int32_t tableSize() const { return m_n; }
    // Table entry i (0 to n - 1), or 0.
    float tableAt(int i) const;
    float lastOutput() const { return m_last; }

private:
    void makeTable();
    void fillTable();

    float m_hardness = 0.0f;
    float m_threshold = 0.0f;
    float m_smoothness = 0.0f;
    std::vector<float> m_table; // n + 1 entries, n filled
    bool m_initialised = false;
    bool m_hardnessSet = false;
    bool m_thresholdSet = false;
    bool m_smoothnessSet = false;
    bool m_tableMade = false;
    float m_last = 0.0f;
    std::int32_t m_minimum;
    std::int32_t m_maximum;
    std::int32_t m_n = 0;
    float m_nMinus1 = 0.0f, m_nFloat = 0.0f, m_invN = 0.0f;
    float m_thresholdScale = 0.0f;
};
