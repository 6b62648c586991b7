#pragma once
// One row of the layer pane: the layer's picture as the row's background and, over it, the
// visibility eye and the colour-label button; the current layer's row adds the marker of the
// layer marking menu, the opacity slider, the move handle and the transparency lock. The row
// reads the layer through the layer pane controller and changes it only through it. Owned by
// the list (TpLayersLayout); reused for whatever layer index the list gives it. Main thread only.

#include "awRTBSignal.h"
#include "awReference.h"
#include "awUIWindowLayout.h"
#include "awVector.h"

class TpLayersLayout;
namespace awUI {
class Image;
class MouseEvent;
}

// An item that emits the mouse events it receives.
class TpLayerLayoutItem : public awUI::WindowLayoutItem, public awRTB::SignalClient {
public:
    explicit TpLayerLayoutItem(awString::CString const& name);
    ~TpLayerLayoutItem() override;

    bool onMouseEvent(awUI::MouseEvent& event) override;
    bool onLeave() override { return false; }

    awRTB::SignalArg<bool> stateSignal;
    awRTB::SignalArg<awUI::MouseEvent&> mouseSignal;
};

// A two-state toggle: a press flips it, shows the matching picture and emits the new state
// (true for on).
class TpLayerDoubleStateLayoutItem : public TpLayerLayoutItem {
public:
    enum EState { eOn = 0,
                  eOff = 1 };

    explicit TpLayerDoubleStateLayoutItem(awString::CString const& name);
    ~TpLayerDoubleStateLayoutItem() override;

    // The first one given also becomes the item's representation.
    void setOnRep(awUI::WindowLayoutItemRep* rep);
    void setOffRep(awUI::WindowLayoutItemRep* rep);
    void setStatue(int state);
    int state() const { return m_state; }

    bool onMouseEvent(awUI::MouseEvent& event) override;
    bool onLeave() override;

private:
    aw::Reference<awUI::WindowLayoutItemRep> m_onRep;
    aw::Reference<awUI::WindowLayoutItemRep> m_offRep;
    int m_state = eOn;
};

class TpLayerLayout : public awUI::WindowLayout, public awRTB::SignalClient {
public:
    enum EStatus { eNormal = 0,
                   eCurrent = 1 };
    static constexpr int kTrackHeight = 64;
    static constexpr int kMarkerTop = 59;
    // The rightmost part of a row where a press only selects.
    static constexpr int kSelectOnlyWidth = 45;

    explicit TpLayerLayout(TpLayersLayout* list);
    ~TpLayerLayout() override;

    void setLayerIndex(int index) { m_layerIndex = index; }
    int getLayerIndex() const { return m_layerIndex; }
    void setStatus(EStatus status) { m_status = status; }
    EStatus status() const { return m_status; }
    void setMovingAbove(bool on) { m_movingAbove = on; }
    void setMovingBelow(bool on) { m_movingBelow = on; }
    bool movingAbove() const { return m_movingAbove; }
    bool movingBelow() const { return m_movingBelow; }

    // Brings the row in step with its layer (items, eye, lock, label, opacity); force also
    // redraws the picture.
    void update(bool force);
    // The row's picture; a plain representation until the row pictures are drawn.
    void updateThumbnail(bool moving, bool far);
    // The row's picture for the drag cursor (scale 1, a new image each call); null without one.
    aw::Reference<awUI::Image> getPreviewImage();
    // Gives the row its representation when it has none (true then) and sets the tips again.
    bool ensureRepValid();
    // The slider for opacity t: the fill trunc(64 t) high, the marker trunc(59 t) up.
    void doChangeTransparency(float t, bool redraw);
    void startChangeTransparency() {}
    void stopChangeTransparency() {}
    void startMoveLayer();
    void stopMoveLayer();
    // The label's picture on all four states of the item's representation.
    void updateItemColorLabel(TpLayerLayoutItem* item, int label);
    awString::IString getLayerVisibleTooltip() const;
    awString::IString getLayerTransparencyTooltip() const;
    static awString::IString colorLabelImage(int label);

    static const char* opacitySliderName() { return "opacity_slider"; }
    static const char* moveLayerName() { return "move_layer"; }

    void onSetHide(bool visible);
    void onSetLock(bool unlocked);
    void onCustomMMMouseEvent(awUI::MouseEvent& event);
    bool onMouseEvent(awUI::MouseEvent& event) override;
    bool onLeave() override;
    bool onUpdate(awUI::WindowUpdateContext* ctx) override;

    TpLayerDoubleStateLayoutItem* eye() const { return m_eye; }
    TpLayerDoubleStateLayoutItem* lock() const { return m_lock; }
    TpLayerLayoutItem* layersMarker() const { return m_layersMM; }
    awUI::WindowLayout* opacitySlider() const { return m_slider; }
    awUI::WindowLayout* opacityFill() const { return m_fill; }
    awUI::WindowLayoutItem* opacityMarker() const { return m_marker; }
    TpLayerLayoutItem* moveHandle() const { return m_moveHandle; }
    TpLayerLayoutItem* colorLabel() const { return m_colorLabel; }
    int shownColorLabel() const { return m_shownLabel; }
    // The layer whose picture the row shows; 0 before one is drawn.
    int pictureLayer() const { return m_pictureLayer; }

private:
    void init();
    // The row's height H.
    int rowHeight() const;
    void redrawItem(awUI::WindowLayoutItem* item);
    void refreshPane();

    TpLayersLayout* m_list;
    EStatus m_status = eNormal;
    int m_layerIndex = 0;
    TpLayerDoubleStateLayoutItem* m_eye = nullptr;
    TpLayerDoubleStateLayoutItem* m_lock = nullptr;
    TpLayerLayoutItem* m_layersMM = nullptr;
    awUI::WindowLayout* m_slider = nullptr;
    awUI::WindowLayout* m_fill = nullptr;
    awUI::WindowLayoutItem* m_marker = nullptr;
    TpLayerLayoutItem* m_moveHandle = nullptr;
    TpLayerLayoutItem* m_colorLabel = nullptr;
    aw::vector<awUI::WindowLayoutItem*> m_currentItems;
    int m_shownLabel = 0;
    int m_pictureLayer = 0;
    bool m_movingAbove = false;
    bool m_movingBelow = false;
};
