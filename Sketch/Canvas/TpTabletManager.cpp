/*
 * Turns raw tablet events into the pen state that the static getters report. handlePointer() and
 * handleProximity() store a new value first and then send a signal, so a listener that reads the
 * state back gets the new one. startup() creates the single instance and its filter;
 * resetPressureRange() has to be called for a later change of the multiplier to take effect.
 */
#include "TpTabletManager.h"

#include "TpressureFilter.h"
#include "awUserPreference.h"

namespace {
std::unique_ptr<TpTabletManager>& tabletInstance()
{
    static std::unique_ptr<TpTabletManager> s_instance;
    return s_instance;
}
constexpr float kRawFullPressure = 65535.0f;
} // namespace

TpTabletManager::TpTabletManager() = default;

TpTabletManager::~TpTabletManager() = default;

void TpTabletManager::startup()
{
    if (tabletInstance())
        return;
    tabletInstance().reset(new TpTabletManager());
    // The constructor leaves the filter null; until this call pressure would be plain raw / 65535.
    tabletInstance()->rebuildFilter();
}

void TpTabletManager::shutdown() { tabletInstance().reset(); }

TpTabletManager* TpTabletManager::instance() { return tabletInstance().get(); }

bool TpTabletManager::isPointerEraser() { return instance() && instance()->m_pointerIsEraser; }

bool TpTabletManager::isPointerInUse() { return instance() && instance()->m_pointerIsInUse; }

float TpTabletManager::pressure() { return instance() ? instance()->m_scaledPressure : 1.0f; }

float TpTabletManager::filteredPressureOf(int raw)
{
    return instance() ? instance()->filteredPressure(raw) : static_cast<float>(raw) / kRawFullPressure;
}

void TpTabletManager::resetPressureRange()
{
    if (instance())
        instance()->rebuildFilter();
}

void TpTabletManager::rebuildFilter()
{
    const float multiplier = *awTypedUserPreference<float>::sCreate(L"Pen Pressure Multiplier", 1.0f);
    m_rangeUpper = TpressureFilter::sRangeUpper(multiplier);
    // The stored pressure is not recomputed, so a new range shows from the next pen sample on.
    m_filter = std::make_unique<TpressureFilter>(0, m_rangeUpper);
}

float TpTabletManager::filteredPressure(int raw)
{
    return m_filter ? m_filter->getFilteredValue(raw) : static_cast<float>(raw) / kRawFullPressure;
}

void TpTabletManager::handlePointer(int raw)
{
    const float p = filteredPressure(raw);
    if (p == m_scaledPressure)
        return;
    m_scaledPressure = p;
    pressureChangedSignal.send();
}

void TpTabletManager::handleProximity(bool entering, bool eraser)
{
    bool changed = false;
    if (entering != m_pointerIsInUse) {
        m_pointerIsInUse = entering;
        changed = true;
    }
    // The eraser flag counts only in proximity, so leaving with eraser still true clears it.
    const bool nowEraser = entering && eraser;
    if (nowEraser != m_pointerIsEraser) {
        m_pointerIsEraser = nowEraser;
        changed = true;
    }
    // Sent after both fields are set, so no listener sees a new in-use state beside an old eraser
    // state.
    if (changed)
        pointerChangedSignal.send();
}
