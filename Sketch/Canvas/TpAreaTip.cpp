/*
 * Turns repeated pointer reports into few tooltip calls: the remembered area and shown flag decide
 * when the current controller is asked to show or hide.
 */
#include "TpAreaTip.h"

#include "TpZazevaDeroController.h"

#include "awResourceManager.h"

void TpAreaTip::show(int area, const std::function<awString::IString()>& text)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    // With area 3 remembered, another 3 passes only if this control's tip was shown and the
    // controller says it is gone.
    if (area == m_area && !(m_shown && controller != nullptr && !controller->toolTipShown()))
        return;
    m_area = area;
    if (controller == nullptr)
        return;
    const awString::IString words = area == m_none ? awString::IString() : text();
    if (!words.isEmpty()) {
        controller->showToolTip(words);
        m_shown = true;
    } else if (m_shown) {
        controller->hideToolTip(false);
        m_shown = false;
    }
}

void TpAreaTip::forget()
{
    m_area = m_none;
    m_shown = false;
}

void TpAreaTip::hide()
{
    // Without this check, a tip put up by something else would be taken down.
    if (m_shown)
        if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
            controller->hideToolTip(false);
    forget();
}

awString::IString TpAreaTip::localized(const wchar_t* text)
{
    awResourceManager::makeMeTheOne();
    // Without a manager the text comes back untranslated.
    return awResourceManager::_theOne ? awResourceManager::_theOne->localizedString(awString::IString(text))
                                      : awString::IString(text);
}
