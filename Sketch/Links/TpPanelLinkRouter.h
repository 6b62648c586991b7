#pragma once
// The application's panel link: one object that forwards each group of TpPanelLink calls to the
// part that serves it, so the panels, the layer logic, the lagoon and the tool pane each
// register a TpPanelLink subclass of their own and no library needs another's headers. Groups:
// each panel's visibility (show, hide, persistVisible, isVisible) to the part registered for
// that panel, the brush textures and the capture's outcome to the brush editor's, the colourless
// mode to the marker-colour library's; the layer calls to the layer part; the
// lagoon's, the pen's and the nub's calls to the lagoon part (a pad registered as its panel's part
// takes the pen offered to it and hears setPadsEnabled); onToolChanged and
// updateUndoConnection to the tool part and the lagoon part; isToolPaneInUpperHalf to the tool
// part; the brush and colour notices to
// every part once; the brush editor's brush notice, the pad's toggle notice, hideBrushLibrary and
// deactivateFillBrush to the brush palette's part. A call whose part is missing answers TpPanelLink's default.
//
// The router is the installed panel link only while a part is registered (between sInstall and
// sUninstall): code that asks whether a panel link exists keeps its menu items disabled until
// something can answer them. Parts are not owned; a part unregisters itself (null) before it
// goes. Main thread only.

#include "TpPanelLink.h"

#include <vector>

class TpPanelLinkRouter final : public TpPanelLink {
public:
    enum Part { eLayerPart = 0,
                eLagoonPart,
                eToolPart,
                ePartCount };

    // The one router of the process.
    static TpPanelLinkRouter& sRouter();
    // From now on the router is the installed link whenever a part is registered.
    static void sInstall();
    // Removes the router as the installed link (a link installed by someone else stays).
    static void sUninstall();

    // Null removes the part.
    void setPanelPart(Panel panel, TpPanelLink* part);
    void setPart(Part group, TpPanelLink* part);
    TpPanelLink* panelPart(Panel panel) const;
    TpPanelLink* part(Part group) const;
    // Forgets every part.
    void clear();

    bool isVisible(Panel panel) override;
    void show(Panel panel) override;
    void hide(Panel panel) override;
    void persistVisible(Panel panel) override;
    bool isLagoonNub() override;
    void setLagoonNub(bool nub) override;
    void setLagoonHandedness(bool leftHanded) override;
    void updateUndoConnection() override;

    void refreshLayerPanel() override;
    void setUpdatesBlocked(bool blocked, bool flag) override;
    void setUpdatesHeld(bool held) override;
    bool updatesHeld() override;
    void onActiveLayerChanged(int layer) override;
    void setText(LayerTextObj* text) override;

    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent& event) override;
    bool lagoonGeometry(int& width, int& height, bool& leftHanded, bool& showing) override;
    bool lagoonColor(PaintColor& colour) override;
    void onCanvasViewResized() override;
    void setPadsEnabled(bool enabled) override;
    void setColorPadEnabled(bool enabled) override;
    void pushEyeDropperButton() override;
    void popEyeDropperButton() override;
    void notifyEyedropperSample(const PaintColor& color, void* source) override;
    bool isPenOverLagoon(int x, int y) override;
    void setCurrentToolIcon(const awString::IString& name) override;
    void setCurrentToolIcon(ilSPMemoryImg* normal, ilSPMemoryImg* doubled) override;
    void onToolChanged(int tool, bool on) override;
    // The tool part's answer.
    bool isToolPaneInUpperHalf(bool palette) override;
    void notifyBrushChanged() override;
    // The brush palette's part alone hears these four.
    void notifyBrushChanged(bool refreshItem, bool fromEditor) override;
    void notifyPadToggled() override;
    void hideBrushLibrary() override;
    void deactivateFillBrush() override;
    void notifyColorChanged(const PaintColor& color, void* source) override;

    aw::Reference<ilSPMemoryImg> loadBrushTexture(const awString::IString& name) override;
    void saveBrushTexture(ilSPMemoryImg* image, const awString::IString& name, const awString::IString& type) override;
    // The brush editor's part alone hears it.
    void brushCaptured(int outcome) override;
    // The marker-colour library's part alone hears it.
    void setMarkerColorlessMode(bool on) override;

    bool layerTest(LayerTest test) override;
    bool convertsText() override;
    awString::CString textToRTF(const LayerTextObj& text) override;
    aw::Reference<LayerTextObj> textFromRTF(const awString::CString& rtf) override;
    bool addNewLayer() override;
    void selectUpperLayer() override;
    void selectLowerLayer() override;
    void mergeLayerWithBelow() override;
    void handleLayerMenuSelection(int command) override;
    void resetLayerCounter() override;
    void stopChangeTransparency() override;
    bool shouldShowLayersIntro() override;
    void setShouldShowLayersIntroAgain(bool again) override;

private:
    // Whether the colour pad lies over the brush-resize pad's claim to this pen event.
    bool colourPadOnTop(PenPhase phase, const TpPenEvent& event) const;
    TpPanelLinkRouter() = default;
    // Installs or removes the router as the panel link by whether any part is registered.
    void updateInstallation();
    // Every registered part once, in registration slots' order.
    std::vector<TpPanelLink*> distinctParts() const;
    // The tool part and the lagoon part, each once.
    std::vector<TpPanelLink*> toolAndLagoon() const;

    TpPanelLink* m_panels[ePanelCount] = {};
    TpPanelLink* m_parts[ePartCount] = {};
    // Whether the colour pad took the press the pen is in.
    bool m_colourPadHasPen = false;
    bool m_wanted = false;
};
