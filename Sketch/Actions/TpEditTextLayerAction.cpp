/*
 * Carries a text edit as two text objects and moves them through recordings as RTF strings.
 * properties() turns each object into RTF and setProperties() builds new objects from it, both
 * through the installed panel link when it can convert text. performAction then passes the pair to
 * the edit command, which makes the change and its undo.
 */
#include "TpEditTextLayerAction.h"

#include "LayerTextObj.h"
#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpEditTextLayerCommand.h"
#include "TpPanelLink.h"
#include "awStringValue.h"

namespace {

TpPanelLink* textConverter()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    return panels != nullptr && panels->convertsText() ? panels : nullptr;
}

// A missing converter or text gives an empty string, so both keys are still written; textFromValue
// reads an empty string back as no text.
awStringValue* rtfValue(TpPanelLink* converter, const LayerTextObj* text)
{
    const awString::CString rtf = converter != nullptr && text != nullptr ? converter->textToRTF(*text) : awString::CString();
    return new awStringValue(awString::IString(rtf.asChar(), awString::eUTF8));
}

aw::Reference<LayerTextObj> textFromValue(TpPanelLink* converter, awDictionary* properties, const wchar_t* key)
{
    if (converter == nullptr)
        return {};
    const awString::IString rtf = properties->stringValueForKey(key);
    if (rtf.isEmpty())
        return {};
    return converter->textFromRTF(awString::CString(rtf.asUTF8()));
}

} // namespace

TpEditTextLayerAction::TpEditTextLayerAction() = default;

TpEditTextLayerAction::TpEditTextLayerAction(LayerTextObj* oldText, LayerTextObj* newText)
    : m_oldText(oldText), m_newText(newText)
{
}

// Defined here because the header only forward-declares LayerTextObj, while releasing the
// references may need the full type.
TpEditTextLayerAction::~TpEditTextLayerAction() = default;

awAction* TpEditTextLayerAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpEditTextLayerAction>(properties, events);
}

awDictionary* TpEditTextLayerAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpPanelLink* converter = textConverter();
    properties->setValueForKey(L"oldText", rtfValue(converter, m_oldText.get()));
    properties->setValueForKey(L"newText", rtfValue(converter, m_newText.get()));
    return properties;
}

void TpEditTextLayerAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpPanelLink* converter = textConverter();
    // Assigned without a check, so a missing key clears the text held before, and performAction
    // then refuses.
    m_oldText = textFromValue(converter, properties, L"oldText");
    m_newText = textFromValue(converter, properties, L"newText");
}

bool TpEditTextLayerAction::performAction()
{
    if (textConverter() == nullptr || !m_oldText || !m_newText)
        return false;
    return TpEditTextLayerCommand::performCommand(m_oldText.get(), m_newText.get());
}
