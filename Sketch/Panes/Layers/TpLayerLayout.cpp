/*
 * Builds and runs one row of the layer list: thumbnail, eye, colour label and, on the current row,
 * the opacity slider, move handle and transparency lock. init() creates the child items and
 * connects their signals to the row's handlers, which pass the change to the shared pane
 * controller. update() then reads the layer's state back from that controller and sets pictures,
 * visibility and name from it. m_layerIndex ties the row to its layer. While a temporary selection
 * layer exists, rows above the active one address the stack one index lower, and commands are
 * bracketed by beforeCommand() and afterCommand().
 */
#include "TpLayerLayout.h"

#include "TpLayerPaneController.h"
#include "TpLayersLayout.h"
#include "TpPane.h"
#include "TpPaneGenericItemRep.h"
#include "awResourceManager.h"
#include "awUIEvent.h"
#include "awUIImage.h"
#include "ilSPMemoryImg.h"

#include <cstdio>

namespace {

using RowState = awUI::WindowLayoutItemRep::EState;

TpLayerPaneController* rowController() { return TpLayerPaneController::instance(); }

// A representation named after its item (plus suffix) with the four state pictures.
TpPaneGenericItemRep* rowRep(awString::CString const& itemName, const char* suffix, const wchar_t* normal,
                             const wchar_t* over, const wchar_t* pressed, const wchar_t* disabled)
{
    // The suffix keeps the two pictures of a double-state item apart: "eye" gives "eyeRepOn" and
    // "eyeRepOff".
    awString::CString name(itemName);
    name += suffix;
    auto* rep = new TpPaneGenericItemRep(name);
    rep->setImages(awString::IString(normal), awString::IString(over), awString::IString(pressed),
                   awString::IString(disabled));
    return rep;
}

awString::IString rowLocalized(const wchar_t* key)
{
    const awString::IString text(key);
    // Without a resource manager the key itself is shown, so keys are written as readable English.
    return awResourceManager::_theOne ? awResourceManager::_theOne->localizedString(text) : text;
}

} // namespace

// --- items

TpLayerLayoutItem::TpLayerLayoutItem(awString::CString const& name) : awUI::WindowLayoutItem(name) {}

TpLayerLayoutItem::~TpLayerLayoutItem() = default;

bool TpLayerLayoutItem::onMouseEvent(awUI::MouseEvent& event)
{
    mouseSignal(event);
    return true;
}

TpLayerDoubleStateLayoutItem::TpLayerDoubleStateLayoutItem(awString::CString const& name) : TpLayerLayoutItem(name) {}

TpLayerDoubleStateLayoutItem::~TpLayerDoubleStateLayoutItem() = default;

void TpLayerDoubleStateLayoutItem::setOnRep(awUI::WindowLayoutItemRep* rep)
{
    // The first on picture is also installed at once, so the item has something to show before
    // setStatue() is first called.
    m_onRep = rep;
    if (itemRep() == nullptr && rep != nullptr) {
        setItemRep(rep);
        rep->setState(RowState::eNormal);
    }
}

void TpLayerDoubleStateLayoutItem::setOffRep(awUI::WindowLayoutItemRep* rep) { m_offRep = rep; }

void TpLayerDoubleStateLayoutItem::setStatue(int state)
{
    m_state = state;
    // Any value other than eOn selects the off picture. A missing picture leaves the present one
    // in place. No signal is sent from here, so update() can set the state without running the
    // row's handlers.
    awUI::WindowLayoutItemRep* rep = state != eOn ? m_offRep.get() : m_onRep.get();
    if (rep != nullptr && rep != itemRep())
        setItemRep(rep);
}

bool TpLayerDoubleStateLayoutItem::onMouseEvent(awUI::MouseEvent& event)
{
    if (event.isButtonDown()) {
        // The state flips before the signal goes out, so listeners receive the new state: a press
        // on an item that is on sends false. This override does not send mouseSignal.
        setStatue(m_state == eOn ? eOff : eOn);
        stateSignal(m_state == eOn);
    }
    // Fetched after the possible flip, since setStatue() may have installed the other picture; the
    // pointer is still over the item, so the new one must show its hover state.
    if (awUI::WindowLayoutItemRep* rep = itemRep())
        rep->setState(RowState::eOver);
    return true;
}

bool TpLayerDoubleStateLayoutItem::onLeave()
{
    if (awUI::WindowLayoutItemRep* rep = itemRep())
        rep->setState(RowState::eNormal);
    return true;
}

// --- the row

TpLayerLayout::TpLayerLayout(TpLayersLayout* list) : awUI::WindowLayout("NULL", eHorizontal), m_list(list)
{
    setHitable(true);
    // A click on the row chooses its layer; a press held on its picture opens the layer menu.
    setTip(rowLocalized(L"Select layer; hold for layer menu"));
    init();
}

TpLayerLayout::~TpLayerLayout() = default;

int TpLayerLayout::rowHeight() const { return m_list->layerImageHeight(); }

void TpLayerLayout::init()
{
    // The vertical margins below are derived from this height so that the columns fill the row. In
    // the eye column 2 + 25 for the eye and (h - 54) + 25 + 2 for the colour label add up to h.
    const int h = rowHeight();

    auto* eyeColumn = new awUI::WindowLayout("eyeAndColor", eVertical);
    insertItemFront(eyeColumn);
    eyeColumn->setMargin(2, 0, 3, 0);
    m_eye = new TpLayerDoubleStateLayoutItem("eye");
    eyeColumn->addItem(m_eye);
    m_eye->setSize(25, 25)->setMargin(0, 2, 0, 0);
    m_eye->setHitable(true);
    m_eye->setOnRep(rowRep("eye", "RepOn", L"LayerEye.png", L"LayerEyeOver.png", L"LayerEyeOver.png", L"LayerEyeOver.png"));
    m_eye->setOffRep(rowRep("eye", "RepOff", L"LayerEyeClose.png", L"LayerEyeCloseOver.png",
                            L"LayerEyeCloseOver.png", L"LayerEyeCloseOver.png"));
    m_colorLabel = new TpLayerLayoutItem("colorMM");
    eyeColumn->insertItemFront(m_colorLabel);
    m_colorLabel->setSize(25, 25)->setMargin(0, h - 54, 0, 2);
    m_colorLabel->setHitable(true);
    m_colorLabel->setItemRep(rowRep("colorMM", "Rep", L"layer_mm_label_nocolor.png", L"layer_mm_label_nocolor.png",
                                    L"layer_mm_label_nocolor.png", L"layer_mm_label_nocolor.png"));

    m_layersMM = new TpLayerLayoutItem("layersMM");
    addItem(m_layersMM);
    // Equal margins above and below centre the marker; integer division may drop a pixel, as with
    // h = 60, where 17 + 25 + 17 gives 59.
    m_layersMM->setSize(25, 25)->setMargin(15, (h - 25) / 2, 0, (h - 25) / 2);
    // Presses on the marker belong to the row (its menu).
    m_layersMM->setHitable(false);
    m_layersMM->setItemRep(
        rowRep("layersMM", "Rep", L"PrimeMMBlue.png", L"PrimeMMBlue.png", L"PrimeMMBlue.png", L"PrimeMMBlue.png"));

    m_slider = new awUI::WindowLayout(opacitySliderName(), eVertical);
    addItem(m_slider);
    m_slider->setSize(15, kTrackHeight)->setMargin(35, (h - kTrackHeight) / 2, 0, (h - kTrackHeight) / 2);
    m_slider->setHitable(true);
    m_slider->setTip(rowLocalized(L"Layer opacity"));
    m_slider->setItemRep(rowRep(opacitySliderName(), "Rep", L"SliderBkg.png", L"SliderBkg.png", L"SliderBkg.png",
                                L"SliderBkg_disabled.png"));
    m_fill = new awUI::WindowLayout("opacity_pos_layout", eHorizontal);
    m_slider->addItem(m_fill);
    m_fill->setSize(15, kTrackHeight)->setPos(0, 0);
    auto* fillRep = rowRep("opacity_pos_layout", "Rep", L"SliderMid.png", L"SliderMid.png", L"SliderMid.png", L"SliderMid.png");
    fillRep->setImageDrawKind(awUI::GenericLayoutItemRep::eTiled);
    m_fill->setItemRep(fillRep);
    m_marker = new awUI::WindowLayoutItem("opacity_pos");
    m_fill->addItem(m_marker);
    m_marker->setSize(15, 5)->setPos(0, kMarkerTop);
    // The marker takes no hits itself; the slider that holds it is the hit target.
    m_marker->setHitable(false);
    m_marker->setItemRep(rowRep("opacity_pos", "Rep", L"PosBlue.png", L"PosBlue.png", L"PosBlue.png", L"PosBlue.png"));

    auto* moveColumn = new awUI::WindowLayout("moveAndLockLayout", eVertical);
    addItem(moveColumn);
    moveColumn->setMargin(1, 0, 0, 0);
    m_moveHandle = new TpLayerLayoutItem(moveLayerName());
    moveColumn->insertItemFront(m_moveHandle);
    m_moveHandle->setSize(25, 25)->setMargin(0, 5, 4, 0);
    m_moveHandle->setHitable(true);
    m_moveHandle->setTip(rowLocalized(L"Drag to move the layer"));
    m_moveHandle->setItemRep(rowRep(moveLayerName(), "Rep", L"LayerMove.png", L"LayerMoveOver.png",
                                    L"LayerMoveOver.png", L"LayerMoveOver.png"));
    m_lock = new TpLayerDoubleStateLayoutItem("lock");
    moveColumn->insertItemFront(m_lock);
    // Same scheme as the eye column: 5 + 25 for the move handle and (h - 60) + 25 + 5 for the lock
    // add up to h.
    m_lock->setSize(25, 25)->setMargin(0, h - 60, 4, 5);
    m_lock->setHitable(true);
    // On means unlocked here, so the on picture is the unlock one. update() and onSetLock() rely
    // on the same sense.
    m_lock->setOnRep(rowRep("lock", "RepOn", L"LayerUnlockTrans.png", L"LayerUnlockTransOver.png",
                            L"LayerUnlockTransOver.png", L"LayerUnlockTransOver.png"));
    m_lock->setOffRep(rowRep("lock", "RepOff", L"LayerLockTrans.png", L"LayerLockTransOver.png",
                             L"LayerLockTransOver.png", L"LayerLockTransOver.png"));

    m_colorLabel->mouseSignal.connect(this, &TpLayerLayout::onCustomMMMouseEvent);
    m_eye->stateSignal.connect(this, &TpLayerLayout::onSetHide);
    m_lock->stateSignal.connect(this, &TpLayerLayout::onSetLock);

    // The items that only the current row shows; the eye and the colour label are left out and
    // stay on other rows too. The layout is calculated before they are hidden, and update() shows
    // them again when the status is eCurrent.
    m_currentItems = {m_layersMM, m_slider, m_fill, m_marker, m_moveHandle, m_lock, moveColumn};
    calcAndUpdateLayoutRect();
    for (awUI::WindowLayoutItem* item : m_currentItems)
        item->setVisible(false);
}

bool TpLayerLayout::ensureRepValid()
{
    bool created = false;
    // True is returned only by the call that creates the representation; update() uses that to
    // draw a first thumbnail even without force.
    if (itemRep() == nullptr) {
        setItemRep(new awUI::WindowLayoutItemRep("LayerThumbnail"));
        created = true;
    }
    if (isVisible()) {
        m_eye->setTip(getLayerVisibleTooltip());
        m_colorLabel->setTip(rowLocalized(L"Color Label"));
        m_lock->setTip(getLayerTransparencyTooltip());
    }
    return created;
}

void TpLayerLayout::updateThumbnail(bool moving, bool far)
{
    TpLayerPaneController* controller = rowController();
    // Must come before viewScale() is read below, so that the picture is made and wrapped at the
    // same, current scale.
    controller->updateViewScale();
    ensureRepValid();
    if (!isVisible())
        return;
    aw::Reference<ilSPMemoryImg> picture =
        controller->updateLayerItemImage(m_layerIndex, moving, far, m_movingAbove, m_movingBelow, false);
    // When the controller gives no picture, the old image and m_pictureLayer both stay, so
    // m_pictureLayer still names the layer whose picture is shown.
    if (picture) {
        itemRep()->setImage(new awUI::Image(picture.get(), static_cast<float>(controller->viewScale())));
        m_pictureLayer = m_layerIndex;
    }
}

aw::Reference<awUI::Image> TpLayerLayout::getPreviewImage()
{
    TpLayerPaneController* controller = rowController();
    controller->updateViewScale();
    // Differs from the row's thumbnail in the last argument and in the fixed scale of 1, and
    // leaves the row's own image alone. The result is empty when there is no picture.
    aw::Reference<ilSPMemoryImg> picture = controller->updateLayerItemImage(m_layerIndex, false, false, false, false, true);
    if (!picture)
        return {};
    return aw::Reference<awUI::Image>(new awUI::Image(picture.get(), 1.0f));
}

bool TpLayerLayout::onUpdate(awUI::WindowUpdateContext*)
{
    // Draws the thumbnail late, on the first update that finds a representation without an image;
    // once an image is set, this does nothing.
    if (itemRep() != nullptr && itemRep()->image() == nullptr)
        updateThumbnail(false, false);
    return false;
}

awString::IString TpLayerLayout::colorLabelImage(int label)
{
    static const wchar_t* const kImages[] = {L"layer_mm_label_nocolor.png", L"layer_mm_label_red.png",
                                             L"layer_mm_label_orange.png", L"layer_mm_label_yellow.png",
                                             L"layer_mm_label_green.png", L"layer_mm_label_blue.png",
                                             L"layer_mm_label_violet.png", L"layer_mm_label_gray.png"};
    // Labels run from 0 to 7 and index the table directly: 3 gives yellow, while -1 or 8 falls
    // back to the picture without a colour.
    return awString::IString(label >= 0 && label < 8 ? kImages[label] : kImages[0]);
}

void TpLayerLayout::updateItemColorLabel(TpLayerLayoutItem* item, int label)
{
    if (item == nullptr)
        return;
    TpPaneGenericItemRep* rep = TpPaneGenericItemRep::asMe(item->itemRep());
    if (rep == nullptr)
        return;
    rep->reset();
    const awString::IString image = colorLabelImage(label);
    // The label looks the same in all four states, so one picture fills every slot.
    rep->setImages(image, image, image, image);
}

awString::IString TpLayerLayout::getLayerVisibleTooltip() const
{
    return rowLocalized(rowController()->isHidden(m_layerIndex) ? L"Show Layer" : L"Hide Layer");
}

awString::IString TpLayerLayout::getLayerTransparencyTooltip() const
{
    return rowLocalized(rowController()->isTransparencyLocked(m_layerIndex) ? L"Unlock Transparency"
                                                                            : L"Lock Transparency");
}

void TpLayerLayout::update(bool force)
{
    TpLayerPaneController* controller = rowController();
    const bool created = ensureRepValid();
    // A forced update redraws the thumbnail except on the active row while updates are blocked. A
    // newly created representation is drawn in any case, since it has no image yet.
    if (created || (force && (m_list->getActiveLayerIndex() != m_layerIndex || !controller->isUpdatesBlocked())))
        updateThumbnail(false, false);

    const int label = controller->getLayerColorLabel(m_layerIndex);
    // The shown label is remembered so that the pictures are replaced only when the label really
    // changes.
    if (label != m_shownLabel) {
        m_shownLabel = label;
        updateItemColorLabel(m_colorLabel, label);
    }

    if (m_status == eCurrent) {
        // Everything is shown first and the exceptions are hidden afterwards. The else branch
        // below therefore need not show the fill and marker again after a layer is unlocked or
        // unhidden.
        for (awUI::WindowLayoutItem* item : m_currentItems)
            item->setVisible(true);
        const bool locked = controller->isLocked(m_layerIndex);
        const bool transLocked = controller->isTransparencyLocked(m_layerIndex);
        const bool hidden = controller->isHidden(m_layerIndex);
        // Opacity cannot be dragged in these three cases: the track stays visible with its
        // disabled picture but takes no hits. Only a full lock also removes the transparency lock
        // button.
        if (locked || transLocked || hidden) {
            if (m_slider->itemRep() != nullptr)
                m_slider->itemRep()->setDisabled(true);
            m_slider->setHitable(false);
            m_fill->setVisible(false);
            m_marker->setVisible(false);
            if (locked)
                m_lock->setVisible(false);
        } else {
            if (m_slider->itemRep() != nullptr)
                m_slider->itemRep()->setDisabled(false);
            m_slider->setHitable(true);
        }
        // With a single visible layer there is nowhere to move it.
        m_moveHandle->setVisible(controller->numVisibleLayers() >= 2);
    } else {
        for (awUI::WindowLayoutItem* item : m_currentItems)
            item->setVisible(false);
    }

    char name[48];
    // The name carries the index, so it is rebuilt on each update in case the row now stands for
    // another layer; index 3 gives "LayerPane.layerLayout3". The longest int needs 33 bytes with
    // the terminator, which fits.
    std::snprintf(name, sizeof name, "LayerPane.layerLayout%d", m_layerIndex);
    setName(awString::CString(name));

    m_eye->setStatue(controller->isHidden(m_layerIndex) ? TpLayerDoubleStateLayoutItem::eOff
                                                        : TpLayerDoubleStateLayoutItem::eOn);
    m_lock->setStatue(controller->isTransparencyLocked(m_layerIndex) ? TpLayerDoubleStateLayoutItem::eOff
                                                                     : TpLayerDoubleStateLayoutItem::eOn);

    // The controller reports the value of the current layer only, so other rows must not take it.
    // A row without a position is skipped.
    if (m_list->getActiveLayerIndex() == m_layerIndex && hasPos())
        doChangeTransparency(controller->getCurrentLayerTransparency(), false);
}

void TpLayerLayout::doChangeTransparency(float t, bool redraw)
{
    // The fill's height and the marker's position both scale with t, truncated to whole pixels: t
    // = 0.5 gives half of kTrackHeight and half of kMarkerTop. Nothing clamps t here, so callers
    // pass 0 to 1.
    m_fill->setSize(15, static_cast<int>(kTrackHeight * t));
    m_marker->setPos(0, static_cast<int>(kMarkerTop * t));
    if (redraw)
        redrawItem(m_slider);
}

void TpLayerLayout::startMoveLayer()
{
    // Only the moving flag is set, so the controller makes the picture for a layer being dragged;
    // the list is then told to refresh this row.
    updateThumbnail(true, false);
    m_list->updateLayer(this);
}

void TpLayerLayout::stopMoveLayer()
{
    // Puts the handle back to its normal picture by hand, as the drag may end with the pointer
    // elsewhere.
    if (awUI::WindowLayoutItemRep* rep = m_moveHandle->itemRep())
        rep->setState(RowState::eNormal);
    redrawItem(m_moveHandle);
}

void TpLayerLayout::redrawItem(awUI::WindowLayoutItem* item)
{
    // The controller may have no pane; the item's new state is then kept and only the redraw is
    // left out.
    if (TpPane* pane = rowController()->pane())
        pane->updateItem(item, true, false);
}

void TpLayerLayout::refreshPane()
{
    if (TpPane* pane = rowController()->pane())
        pane->refresh();
}

void TpLayerLayout::onSetHide(bool visible)
{
    TpLayerPaneController* controller = rowController();
    int index = m_layerIndex;
    TpLayerLayout* affected = this;
    const bool temp = controller->tempSelectionLayerIndex() > 0;
    if (temp) {
        // With active row 2, a press on row 4 addresses layer 3, and row 3 is the one updated
        // below. A row at or below the active one keeps its index.
        controller->beforeCommand();
        // The rows count the temporary layer; the operation addresses the stack without it.
        if (index > m_list->getActiveLayerIndex()) {
            --index;
            affected = m_list->getLayer(index);
        }
    }
    // The eye's signal says visible, the controller wants hidden, hence the negation.
    controller->setLayerHidden(!visible, index);
    if (affected != nullptr) {
        // update() reads the hidden state back from the controller, so that row's eye shows what
        // the controller reports and not merely what was pressed. getLayer() may have given null,
        // which skips this.
        affected->update(true);
        m_list->updateLayer(affected);
    }
    m_eye->setTip(getLayerVisibleTooltip());
    refreshPane();
    // Pairs with beforeCommand() above, so it runs only under the same condition; temp was stored
    // at the start so that both tests agree.
    if (temp)
        controller->afterCommand(m_layerIndex, true);
}

void TpLayerLayout::onSetLock(bool unlocked)
{
    TpLayerPaneController* controller = rowController();
    // The on state of the button means unlocked, so true turns the transparency lock off.
    if (unlocked)
        controller->preserveTransparencyOFF(m_layerIndex);
    else
        controller->preserveTransparencyON(m_layerIndex);
    // Comes after the controller call because it reads the new lock state, which also decides
    // whether the opacity slider is enabled.
    update(true);
    m_lock->setTip(getLayerTransparencyTooltip());
    refreshPane();
    m_list->updateLayer(this);
}

void TpLayerLayout::onCustomMMMouseEvent(awUI::MouseEvent& event)
{
    if (!event.isButtonDown())
        return;
    TpLayerPaneController* controller = rowController();
    controller->beforeCommand();
    const awLinear::Point2 at = event.getScreenXY();
    // A result above 0 means the menu made a choice. The label is then read back from the
    // controller, and the pictures change only if it differs from the one shown.
    if (controller->startColorLabelMM(m_layerIndex, static_cast<float>(at.x), static_cast<float>(at.y), true, false) > 0) {
        const int label = controller->getLayerColorLabel(m_layerIndex);
        if (label != m_shownLabel) {
            m_shownLabel = label;
            updateItemColorLabel(m_colorLabel, label);
        }
        controller->updateLayerPane(false);
    }
    // Runs whether or not something was chosen, to close the beforeCommand() above.
    controller->afterCommand(m_layerIndex, false);
}

bool TpLayerLayout::onMouseEvent(awUI::MouseEvent& event)
{
    // Other events and other buttons are reported as handled, so they go no further and change
    // nothing.
    if (!event.isButtonDown() || event.getButtons() != 1)
        return true;
    TpLayerPaneController* controller = rowController();
    const bool temp = controller->tempSelectionLayerIndex() > 0;
    if (!temp) {
        controller->beforeCommand();
    } else {
        // With a temporary layer, updates are blocked around beforeCommand(), allowed again for
        // the layer change, then blocked once more until the end of the handler. Each block has
        // its release, and the early return above comes before the first one.
        controller->setUpdatesBlocked(true, true);
        controller->beforeCommand();
        controller->setUpdatesBlocked(false, true);
    }
    int target = m_layerIndex;
    // Same index shift as in onSetHide(): with active row 2, a press on row 4 makes layer 3
    // active.
    if (temp && m_layerIndex > m_list->getActiveLayerIndex())
        --target;
    const bool changed = m_list->changeActiveLayer(target);
    if (temp)
        controller->setUpdatesBlocked(true, true);
    const awUI::Rectangle frame = getFrame();
    // The strip of kSelectOnlyWidth at the right edge only selects the layer; a press left of it
    // selects and then opens the menu. Every path calls afterCommand() once, with true only when
    // the menu reported a choice.
    if (event.getLocalXY().x <= frame.width() - kSelectOnlyWidth) {
        // The layer marking menu at the press; with preview only on the layer already current.
        const awLinear::Point2 at = event.getScreenXY();
        if (controller->startMM(m_layerIndex, static_cast<float>(at.x), static_cast<float>(at.y), !changed, false) > 0) {
            if (!temp)
                controller->updateLayerPane(false);
            controller->afterCommand(target, true);
        } else {
            controller->afterCommand(target, false);
        }
    } else {
        controller->afterCommand(target, false);
    }
    if (temp)
        controller->setUpdatesBlocked(false, true);
    return true;
}

bool TpLayerLayout::onLeave()
{
    // A row that is not the active one falls back to eNormal, so its next update() hides the
    // current-row items. The active row keeps its status when the pointer leaves.
    if (m_list->getActiveLayerIndex() != m_layerIndex)
        m_status = eNormal;
    return true;
}
