/*
 * Sends each panel-link call to the registered part that serves it, and falls back to the base
 * class's inert answer when that slot is empty. Two arrays of unowned pointers hold the parts; one
 * object may sit in several slots, so broadcasts first gather the distinct pointers. Each change
 * to the slots ends in updateInstallation, which puts the router in as the installed link only
 * while it is wanted and has a part. Pen events also depend on a remembered flag, whether the
 * colour pad holds the current press, which keeps the brush-resize pad from being asked.
 */
#include "TpPanelLinkRouter.h"

#include "LayerTextObj.h"
#include "ilSPMemoryImg.h"

#include <algorithm>

TpPanelLinkRouter& TpPanelLinkRouter::sRouter()
{
    // Built on the first call, so a part can register during start-up before sInstall has run.
    static TpPanelLinkRouter router;
    return router;
}

void TpPanelLinkRouter::sInstall()
{
    // Only the wish is recorded here; with no part registered yet, the first later setPart or
    // setPanelPart does the installing.
    sRouter().m_wanted = true;
    sRouter().updateInstallation();
}

void TpPanelLinkRouter::sUninstall()
{
    TpPanelLinkRouter& router = sRouter();
    router.m_wanted = false;
    router.updateInstallation();
}

// Brings the installed link into line with m_wanted and the slots, and changes nothing when they
// already agree. For example, with m_wanted set, registering a first layer part installs the
// router, and setting that slot back to null removes it again.
void TpPanelLinkRouter::updateInstallation()
{
    const bool installed = TpPanelLink::sInstalled() == this;
    const bool want = m_wanted && !distinctParts().empty();
    // A link installed by someone else is never displaced. Once that link is gone, the router
    // steps in only at the next change that calls this method, since nothing announces the
    // removal.
    if (want && !installed && !TpPanelLink::sInstalled())
        TpPanelLink::sInstall(this);
    else if (!want && installed)
        TpPanelLink::sInstall(nullptr);
}

void TpPanelLinkRouter::setPanelPart(Panel panel, TpPanelLink* part)
{
    // ePanelCount is the number of slots and not a panel, so it is refused along with negative
    // values before it can index past the array.
    if (panel < 0 || panel >= ePanelCount)
        return;
    m_panels[panel] = part;
    // Needed for null as well: emptying the last slot must take the router out.
    updateInstallation();
}

void TpPanelLinkRouter::setPart(Part group, TpPanelLink* part)
{
    if (group < 0 || group >= ePartCount)
        return;
    m_parts[group] = part;
    updateInstallation();
}

TpPanelLink* TpPanelLinkRouter::panelPart(Panel panel) const
{
    return panel >= 0 && panel < ePanelCount ? m_panels[panel] : nullptr;
}

TpPanelLink* TpPanelLinkRouter::part(Part group) const
{
    return group >= 0 && group < ePartCount ? m_parts[group] : nullptr;
}

// m_wanted is left as it was, so after sInstall the next registered part installs the router
// again.
void TpPanelLinkRouter::clear()
{
    std::fill(std::begin(m_panels), std::end(m_panels), nullptr);
    std::fill(std::begin(m_parts), std::end(m_parts), nullptr);
    // The pad that took the press is forgotten, so a drag that follows must not be held back for
    // it.
    m_colourPadHasPen = false;
    updateInstallation();
}

// Collects the panel slots first and then the group slots, keeping the first place of each
// pointer. A part registered as both eBrushPalette and eToolPart therefore appears once, ahead of
// parts found only in the group slots. The list is a copy, so a part that changes the slots while
// being notified does not disturb the caller's loop.
std::vector<TpPanelLink*> TpPanelLinkRouter::distinctParts() const
{
    std::vector<TpPanelLink*> parts;
    auto add = [&parts](TpPanelLink* p) {
        // A linear search is enough: there are at most eleven slots, eight panels and three
        // groups.
        if (p && std::find(parts.begin(), parts.end(), p) == parts.end())
            parts.push_back(p);
    };
    for (TpPanelLink* p : m_panels)
        add(p);
    for (TpPanelLink* p : m_parts)
        add(p);
    return parts;
}

// One object may serve as both tool part and lagoon part; the search keeps it from hearing the
// same call twice. The tool part comes first.
std::vector<TpPanelLink*> TpPanelLinkRouter::toolAndLagoon() const
{
    std::vector<TpPanelLink*> parts;
    for (TpPanelLink* p : {m_parts[eToolPart], m_parts[eLagoonPart]})
        if (p && std::find(parts.begin(), parts.end(), p) == parts.end())
            parts.push_back(p);
    return parts;
}

// --- Panels

bool TpPanelLinkRouter::isVisible(Panel panel)
{
    TpPanelLink* p = panelPart(panel);
    // The qualified name calls the base version directly; a plain isVisible(panel) would dispatch
    // back to this override and recurse without end. The other fallbacks in this file are written
    // the same way for the same reason.
    return p ? p->isVisible(panel) : TpPanelLink::isVisible(panel);
}

void TpPanelLinkRouter::show(Panel panel)
{
    if (TpPanelLink* p = panelPart(panel))
        p->show(panel);
}

void TpPanelLinkRouter::hide(Panel panel)
{
    if (TpPanelLink* p = panelPart(panel))
        p->hide(panel);
}

void TpPanelLinkRouter::persistVisible(Panel panel)
{
    if (TpPanelLink* p = panelPart(panel))
        p->persistVisible(panel);
}

aw::Reference<ilSPMemoryImg> TpPanelLinkRouter::loadBrushTexture(const awString::IString& name)
{
    TpPanelLink* p = m_panels[eBrushEditor];
    return p ? p->loadBrushTexture(name) : TpPanelLink::loadBrushTexture(name);
}

void TpPanelLinkRouter::saveBrushTexture(ilSPMemoryImg* image, const awString::IString& name,
                                         const awString::IString& type)
{
    if (TpPanelLink* p = m_panels[eBrushEditor])
        p->saveBrushTexture(image, name, type);
}

void TpPanelLinkRouter::brushCaptured(int outcome)
{
    if (TpPanelLink* p = m_panels[eBrushEditor])
        p->brushCaptured(outcome);
}

void TpPanelLinkRouter::setMarkerColorlessMode(bool on)
{
    if (TpPanelLink* p = m_panels[eMarkerColorLibrary])
        p->setMarkerColorlessMode(on);
}

// --- Lagoon, pen and nub

bool TpPanelLinkRouter::isLagoonNub()
{
    TpPanelLink* p = m_parts[eLagoonPart];
    return p ? p->isLagoonNub() : TpPanelLink::isLagoonNub();
}

void TpPanelLinkRouter::setLagoonNub(bool nub)
{
    if (TpPanelLink* p = m_parts[eLagoonPart])
        p->setLagoonNub(nub);
}

// Decides whether the brush-resize pad has to stand back for this event. Down, in-air and hit-test
// events ask the colour pad's part with eHitTest, which takes nothing, so the real event can still
// be offered to it afterwards. Without a colour pad part the answer is false.
bool TpPanelLinkRouter::colourPadOnTop(PenPhase phase, const TpPenEvent& event) const
{
    // The colour pad, and the palette it opens, is drawn over the brush-resize pad: where they
    // overlap the pen goes to it. A press it took stays its own until the pen is up.
    if (phase == ePenDrag || phase == ePenUp)
        return m_colourPadHasPen;
    TpPanelLink* colour = panelPart(eColorPad);
    return colour != nullptr && colour->offerPen(eColorPadTarget, eHitTest, event);
}

// Relies on the resize pad being offered each event before the colour pad. Take a press where both
// overlap: the resize pad's offer returns false because the hit test succeeds, then the colour pad
// takes the press and sets m_colourPadHasPen. Each drag is then refused for the resize pad and
// goes to the colour pad, even outside the overlap. On pen-up the flag still refuses the resize
// pad, and the colour pad's own offer clears it.
bool TpPanelLinkRouter::offerPen(PenTarget target, PenPhase phase, const TpPenEvent& event)
{
    // A pad that registered its own part takes its pen; otherwise the lagoon part answers.
    // Every caller offers the brush-resize pad first and the colour pad next: the one on top
    // where the pen is answers.
    if (target == eBrushResizePadTarget || target == eColorPadTarget) {
        if (TpPanelLink* pad = panelPart(target == eBrushResizePadTarget ? eBrushResizePad : eColorPad)) {
            if (target == eBrushResizePadTarget) {
                // When the colour pad is on top, the && keeps the resize pad's part from seeing
                // the event at all.
                const bool taken = !colourPadOnTop(phase, event) && pad->offerPen(target, phase, event);
                // A press the resize pad took may never be offered to the colour pad, so a flag
                // left from an earlier press is cleared here; otherwise the drags of this press
                // would be refused.
                if (taken && phase == ePenDown)
                    m_colourPadHasPen = false;
                return taken;
            }
            const bool taken = pad->offerPen(target, phase, event);
            // Stores a refusal as well as an acceptance, so each press offered to the colour pad
            // starts from a fresh answer.
            if (phase == ePenDown)
                m_colourPadHasPen = taken;
            else if (phase == ePenUp)
                m_colourPadHasPen = false;
            return taken;
        }
    }
    // Reached for eLagoon, and for a pad that has no part of its own.
    TpPanelLink* p = m_parts[eLagoonPart];
    return p ? p->offerPen(target, phase, event) : TpPanelLink::offerPen(target, phase, event);
}

void TpPanelLinkRouter::setLagoonHandedness(bool leftHanded)
{
    if (TpPanelLink* p = m_parts[eLagoonPart])
        p->setLagoonHandedness(leftHanded);
}

bool TpPanelLinkRouter::lagoonColor(PaintColor& colour)
{
    TpPanelLink* p = m_parts[eLagoonPart];
    return p && p->lagoonColor(colour);
}

// Without a lagoon the base version still writes the outputs, zeros and false, unlike lagoonColor,
// which leaves its argument untouched.
bool TpPanelLinkRouter::lagoonGeometry(int& width, int& height, bool& leftHanded, bool& showing)
{
    TpPanelLink* p = m_parts[eLagoonPart];
    return p ? p->lagoonGeometry(width, height, leftHanded, showing)
             : TpPanelLink::lagoonGeometry(width, height, leftHanded, showing);
}

void TpPanelLinkRouter::onCanvasViewResized()
{
    if (TpPanelLink* p = m_parts[eLagoonPart])
        p->onCanvasViewResized();
    for (Panel pad : {eBrushResizePad, eColorPad}) {
        TpPanelLink* p = panelPart(pad);
        // A pad served by the lagoon part was already told by the call above.
        if (p != nullptr && p != m_parts[eLagoonPart])
            p->onCanvasViewResized();
    }
}

void TpPanelLinkRouter::setPadsEnabled(bool enabled)
{
    if (TpPanelLink* p = m_parts[eLagoonPart])
        p->setPadsEnabled(enabled);
    // Pads with parts of their own must be told separately, since the lagoon part does not know of
    // them through the router.
    for (Panel pad : {eBrushResizePad, eColorPad}) {
        TpPanelLink* p = panelPart(pad);
        if (p != nullptr && p != m_parts[eLagoonPart])
            p->setPadsEnabled(enabled);
    }
}

void TpPanelLinkRouter::setColorPadEnabled(bool enabled)
{
    if (TpPanelLink* p = m_parts[eLagoonPart])
        p->setColorPadEnabled(enabled);
    TpPanelLink* pad = panelPart(eColorPad);
    // Again skips the part that has just been called as the lagoon part.
    if (pad != nullptr && pad != m_parts[eLagoonPart])
        pad->setColorPadEnabled(enabled);
}

void TpPanelLinkRouter::pushEyeDropperButton()
{
    if (TpPanelLink* p = panelPart(eColorEditor))
        p->pushEyeDropperButton();
}

void TpPanelLinkRouter::popEyeDropperButton()
{
    if (TpPanelLink* p = panelPart(eColorEditor))
        p->popEyeDropperButton();
}

void TpPanelLinkRouter::notifyEyedropperSample(const PaintColor& color, void* source)
{
    // Goes to every distinct part rather than to chosen slots; parts that do not override the
    // notice inherit the empty default.
    for (TpPanelLink* p : distinctParts())
        p->notifyEyedropperSample(color, source);
}

bool TpPanelLinkRouter::isPenOverLagoon(int x, int y)
{
    TpPanelLink* p = m_parts[eLagoonPart];
    return p ? p->isPenOverLagoon(x, y) : TpPanelLink::isPenOverLagoon(x, y);
}

void TpPanelLinkRouter::setCurrentToolIcon(const awString::IString& name)
{
    if (TpPanelLink* p = m_parts[eLagoonPart])
        p->setCurrentToolIcon(name);
}

void TpPanelLinkRouter::setCurrentToolIcon(ilSPMemoryImg* normal, ilSPMemoryImg* doubled)
{
    if (TpPanelLink* p = m_parts[eLagoonPart])
        p->setCurrentToolIcon(normal, doubled);
}

// --- Tools and undo

void TpPanelLinkRouter::onToolChanged(int tool, bool on)
{
    // The lagoon part is included because it may show the current tool too; see toolAndLagoon for
    // the order.
    for (TpPanelLink* p : toolAndLagoon())
        p->onToolChanged(tool, on);
}

bool TpPanelLinkRouter::isToolPaneInUpperHalf(bool palette)
{
    TpPanelLink* tools = part(eToolPart);
    return tools ? tools->isToolPaneInUpperHalf(palette) : TpPanelLink::isToolPaneInUpperHalf(palette);
}

void TpPanelLinkRouter::updateUndoConnection()
{
    for (TpPanelLink* p : toolAndLagoon())
        p->updateUndoConnection();
}

// --- Notices

void TpPanelLinkRouter::notifyBrushChanged()
{
    for (TpPanelLink* p : distinctParts())
        p->notifyBrushChanged();
}

void TpPanelLinkRouter::notifyBrushChanged(bool refreshItem, bool fromEditor)
{
    // This overload goes to one slot only, while the one without arguments is broadcast. A part
    // that overrides just one of them does not hear the other.
    if (TpPanelLink* p = m_panels[eBrushPalette])
        p->notifyBrushChanged(refreshItem, fromEditor);
}

void TpPanelLinkRouter::notifyPadToggled()
{
    if (TpPanelLink* p = m_panels[eBrushPalette])
        p->notifyPadToggled();
}

void TpPanelLinkRouter::hideBrushLibrary()
{
    if (TpPanelLink* p = m_panels[eBrushPalette])
        p->hideBrushLibrary();
}

void TpPanelLinkRouter::deactivateFillBrush()
{
    if (TpPanelLink* p = m_panels[eBrushPalette])
        p->deactivateFillBrush();
}

void TpPanelLinkRouter::notifyColorChanged(const PaintColor& color, void* source)
{
    // source is passed on unchanged to every part, including the one that made the change, which
    // has to recognise itself by it.
    for (TpPanelLink* p : distinctParts())
        p->notifyColorChanged(color, source);
}

// --- Layers

void TpPanelLinkRouter::refreshLayerPanel()
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->refreshLayerPanel();
}

void TpPanelLinkRouter::setUpdatesBlocked(bool blocked, bool flag)
{
    // The router keeps no count of blocks, so a block and its unblock must reach the same part: do
    // not replace the layer part between them.
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->setUpdatesBlocked(blocked, flag);
}

void TpPanelLinkRouter::setUpdatesHeld(bool held)
{
    // The hold lives in the part, not here; a layer part registered later does not receive a hold
    // set earlier.
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->setUpdatesHeld(held);
}

bool TpPanelLinkRouter::updatesHeld()
{
    TpPanelLink* p = m_parts[eLayerPart];
    return p != nullptr && p->updatesHeld();
}

void TpPanelLinkRouter::onActiveLayerChanged(int layer)
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->onActiveLayerChanged(layer);
}

void TpPanelLinkRouter::setText(LayerTextObj* text)
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->setText(text);
}

bool TpPanelLinkRouter::layerTest(LayerTest test)
{
    TpPanelLink* p = m_parts[eLayerPart];
    return p ? p->layerTest(test) : TpPanelLink::layerTest(test);
}

bool TpPanelLinkRouter::convertsText()
{
    TpPanelLink* p = m_parts[eLayerPart];
    // Lets a caller tell a missing converter from a text that converts to an empty string, which
    // textToRTF alone cannot show.
    return p ? p->convertsText() : TpPanelLink::convertsText();
}

awString::CString TpPanelLinkRouter::textToRTF(const LayerTextObj& text)
{
    TpPanelLink* p = m_parts[eLayerPart];
    return p ? p->textToRTF(text) : TpPanelLink::textToRTF(text);
}

aw::Reference<LayerTextObj> TpPanelLinkRouter::textFromRTF(const awString::CString& rtf)
{
    TpPanelLink* p = m_parts[eLayerPart];
    return p ? p->textFromRTF(rtf) : TpPanelLink::textFromRTF(rtf);
}

bool TpPanelLinkRouter::addNewLayer()
{
    TpPanelLink* p = m_parts[eLayerPart];
    // False covers both a missing layer part and a part that could not add the layer.
    return p ? p->addNewLayer() : TpPanelLink::addNewLayer();
}

void TpPanelLinkRouter::selectUpperLayer()
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->selectUpperLayer();
}

void TpPanelLinkRouter::selectLowerLayer()
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->selectLowerLayer();
}

void TpPanelLinkRouter::mergeLayerWithBelow()
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->mergeLayerWithBelow();
}

void TpPanelLinkRouter::handleLayerMenuSelection(int command)
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->handleLayerMenuSelection(command);
}

void TpPanelLinkRouter::resetLayerCounter()
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->resetLayerCounter();
}

void TpPanelLinkRouter::stopChangeTransparency()
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->stopChangeTransparency();
}

bool TpPanelLinkRouter::shouldShowLayersIntro()
{
    TpPanelLink* p = m_parts[eLayerPart];
    // Without a layer part the answer is false, so no introduction is started that nothing could
    // show.
    return p != nullptr && p->shouldShowLayersIntro();
}

void TpPanelLinkRouter::setShouldShowLayersIntroAgain(bool again)
{
    if (TpPanelLink* p = m_parts[eLayerPart])
        p->setShouldShowLayersIntroAgain(again);
}
