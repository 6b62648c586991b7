/*
 * Keeps the lagoon panel and its small nub form in two parallel sets, 0 with normal and 1 with
 * double-size pictures, and shows the composite of the set in use in the viewer. Changes of mode,
 * hand, colour, tool icon or undo state go to the overlays of both sets. Where places may change,
 * a layout text is read again, which moves the overlays and rebuilds the hot regions. updatePanel
 * comes last: it composes the picture, finds the panel's final position and hands both to the
 * viewer. The mode and hand fields must be set before the layout is read, because they choose it.
 */
#include "TpSketchLagoon.h"

#include "TpColorIndicatorLagoonOverlay.h"
#include "TpLagoonImage.h"
#include "TpLagoonMMData.h"
#include "TpMMLagoonOverlay.h"
#include "TpToolIndicatorLagoonOverlay.h"
#include "awHotSpotOverlay.h"

#include "HDImageUtil.h"
#include "TpChangeColorAction.h"
#include "TpDocumentManager.h"
#include "TpLSVBase.h"
#include "TpSketchDocument.h"

#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "awUndoManager.h"
#include "awUserPreference.h"

#include <cmath>
#include <cwctype>

// Each entry gives centre x, centre y and radius at normal size; set 1 uses the doubled values.
// MM2 to MM4 leave out the radius and get 25 from sReadHotSpot. The right-handed layout has no MM6
// and the left-handed one no MM5, so that button gets no hot region.
const wchar_t* const TpSketchLagoon::kRightLagoonLayout =
    L"Hotspot[MM0]=(55, 131,26);Hotspot[MM1]=(96, 111, 35);Hotspot[MM2]=(131,87);Hotspot[MM3]=(159,56);"
    L"Hotspot[MM4]=(179,18);Hotspot[MM5]=(6,  141,20);Hotspot[CurColor]=(17, 60,15);Hotspot[CurTool]=(16, 87,15);"
    L"Hotspot[Notification]=(16, 16,15);Hotspot[UndoButton]=(94, 16,15);Hotspot[RedoButton]=(128,16,13)";
const wchar_t* const TpSketchLagoon::kLeftLagoonLayout =
    L"Hotspot[MM0]=(196,131,26);Hotspot[MM1]=(154,111, 35);Hotspot[MM2]=(120,87);Hotspot[MM3]=(92, 56);"
    L"Hotspot[MM4]=(73, 18);Hotspot[MM6]=(245,141,20);Hotspot[CurColor]=(235,60,15);Hotspot[CurTool]=(234,87,15);"
    L"Hotspot[Notification]=(234, 16,15);Hotspot[UndoButton]=(120,16,15);Hotspot[RedoButton]=(154,16,13)";
// The nub layouts carry an Offset entry, which readLayout takes as the panel position. The lagoon
// layouts have none, so their panel starts at 0, 0.
const wchar_t* const TpSketchLagoon::kRightNubLayout =
    L"Offset[MM5]=(0,0);Hotspot[MM5]=(6,  141, 20);Hotspot[UndoButton]=(94, 16,15);Hotspot[RedoButton]=(128,16,13)";
const wchar_t* const TpSketchLagoon::kLeftNubLayout =
    L"Offset[MM6]=(0,0);Hotspot[MM6]=(245,141, 20);Hotspot[UndoButton]=(120,16,15);Hotspot[RedoButton]=(154,16,13)";

namespace {

// The order must match the item numbers that overlay() takes, because setAsLagoon pairs name i
// with index i.
const wchar_t* const kItemNames[TpSketchLagoon::eItemCount] = {
    L"MM0", L"MM1", L"MM2", L"MM3", L"MM4", L"MM5", L"MM6", L"Notification", L"CurColor", L"CurTool", L"UndoButton",
    L"RedoButton"};

aw::Reference<ilSPMemoryImg> loadNormal(const wchar_t* name) { return TpLagoonOverlay::sLoad(awString::IString(name)); }

aw::Reference<ilSPMemoryImg> loadDouble(const awString::IString& name)
{
    // A menu definition may leave picture names empty; such a name gives a null reference without
    // asking the loader.
    return name.isEmpty() ? aw::Reference<ilSPMemoryImg>() : HDImageUtil::loadImageHD(name);
}

awString::IString upper(const wchar_t* text)
{
    // Layouts and keys are both put in upper case before the search, so "Hotspot[CurColor]=" in a
    // layout matches whatever the case of the name asked for.
    awString::IString s(text);
    s.toUpperCase();
    return s;
}

// Reads "(n,n,...)" as scanf's "(%u,%u,%u)" would, at most max numbers from text at pos: unsigned
// decimals, blanks allowed before each, the parentheses and commas matching. The count read.
int readNumbers(const awString::IString& text, std::uint32_t pos, unsigned* out, int max)
{
    const std::uint32_t n = text.length();
    if (pos >= n || text[pos] != L'(')
        return 0;
    ++pos;
    int count = 0;
    while (count < max) {
        if (count > 0) {
            // For "(131,87)" with max 3 the closing parenthesis stands where a comma is needed, so
            // the count is 2 and out[2] keeps the value the caller put there. sReadHotSpot relies
            // on this for its default radius.
            if (pos >= n || text[pos] != L',')
                return count;
            ++pos;
        }
        while (pos < n && std::iswspace(static_cast<wint_t>(text[pos])))
            ++pos;
        if (pos >= n || text[pos] < L'0' || text[pos] > L'9')
            return count;
        std::uint64_t value = 0;
        while (pos < n && text[pos] >= L'0' && text[pos] <= L'9') {
            // Layout numbers are small; a runaway one saturates rather than wraps.
            value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[pos] - L'0'), 0xFFFFFFFFu);
            ++pos;
        }
        out[count++] = static_cast<unsigned>(value);
    }
    return count;
}

// The position just after the key's "=", or npos when the layout lacks the key.
std::uint32_t afterKey(const awString::IString& layout, const awString::IString& key)
{
    const std::uint32_t at = layout.find(key);
    return at == awString::IString::npos ? at : at + key.length();
}

// The packed byte of a colour component: clamped to 0 to 1 first (NaN as 0), so that a value
// out of range shows its nearest colour instead of wrapping.
std::uint32_t componentByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    if (c > 1.0f)
        c = 1.0f;
    // Adding 0.5 before the cut rounds to the nearest byte: 0.5 becomes 127.5, then 128.
    return static_cast<std::uint32_t>(static_cast<int>(c * 255.0f + 0.5f)) & 0xFFu;
}

float byteComponent(std::uint32_t byte)
{
    // The ends are snapped so that bytes 0 and 255 give exactly 0 and 1 despite the inexact
    // factor. The neighbouring bytes, about 0.0039 and 0.9961, lie well outside the snapping
    // limits.
    const float v = static_cast<float>(byte) * (1.0f / 255.0f);
    return v < 0.0001f ? 0.0f : v > 0.9999f ? 1.0f : v;
}

} // namespace

TpSketchLagoon::TpSketchLagoon(TpZazevaDeroController* controller) : m_controller(controller)
{
    m_images[0] = std::make_unique<TpLagoonImage>(loadNormal(L"SketchLagoon.png").get(),
                                                  loadNormal(L"SketchLagoon_L.png").get(), loadNormal(L"Nub.png").get(),
                                                  loadNormal(L"Nub_L.png").get(), 0u, nullptr);
    m_images[1] = std::make_unique<TpLagoonImage>(
        loadDouble(L"SketchLagoon.png").get(), loadDouble(L"SketchLagoon_L.png").get(), loadDouble(L"Nub.png").get(),
        loadDouble(L"Nub_L.png").get(), 0u, nullptr);
    m_leftHanded = *awTypedUserPreference<bool>::sGet(L"Left Handed");
    // Needs m_leftHanded, which decides the menu button to hide. It runs before the other overlays
    // are added further down, which puts the menu buttons below them.
    addMMOverlays();

    const wchar_t* const undoNames[4] = {L"undo_button.png", L"undo_button_dim.png", L"undo_button_over.png",
                                         L"undo_button_press.png"};
    const wchar_t* const redoNames[4] = {L"redo_button.png", L"redo_button_dim.png", L"redo_button_over.png",
                                         L"redo_button_press.png"};
    // Set 0 passes names, which the overlay loads and keeps; set 1 passes loaded pictures, so its
    // buttons report no file names.
    auto button = [](int set, const wchar_t* const* names) {
        if (set == 0)
            return std::make_unique<TpMMLagoonOverlay>(0, 0, names[0], names[1], names[2], names[3]);
        // The loaded references are temporaries that last until the constructor has returned; by
        // then the overlay holds references of its own.
        return std::make_unique<TpMMLagoonOverlay>(0, 0, loadDouble(names[0]).get(), loadDouble(names[1]).get(),
                                                   loadDouble(names[2]).get(), loadDouble(names[3]).get());
    };
    for (int set = 0; set < 2; ++set) {
        m_undoButton[set] = button(set, undoNames);
        m_redoButton[set] = button(set, redoNames);
        // Both buttons start disabled; updateUndoConnection corrects them once a document with an
        // undo manager is found.
        m_undoButton[set]->SetState(TpLagoonOverlay::eDisabled);
        m_redoButton[set]->SetState(TpLagoonOverlay::eDisabled);
    }
    for (int set = 0; set < 2; ++set) {
        m_notification[set] = std::make_unique<TpToolIndicatorLagoonOverlay>(0, 0);
        m_notification[set]->SetIcon(set == 0 ? loadNormal(L"Notification.png").get()
                                              : loadDouble(L"Notification.png").get());
        m_notification[set]->SetRollOverImage(set == 0 ? loadNormal(L"Notification_over.png").get()
                                                       : loadDouble(L"Notification_over.png").get());
        m_notification[set]->SetState(TpLagoonOverlay::eHidden);
    }
    const wchar_t* const colourNames[5] = {L"CurrentColour.png", L"CurrentColour_over.png", L"CurrentColourMask.png",
                                           L"CurrentColourTransparency.png", L"CurrentColourTransparency_over.png"};
    for (int set = 0; set < 2; ++set) {
        awString::IString n[5];
        for (int i = 0; i < 5; ++i)
            n[i] = set == 0 ? awString::IString(colourNames[i]) : HDImageUtil::name2x(colourNames[i]);
        m_colorIndicator[set] = std::make_unique<TpColorIndicatorLagoonOverlay>(0, 0, n[0], n[1], n[2], n[3], n[4]);
    }
    // The images, the undo and redo buttons and both colour indicators must exist by now:
    // SetCurrentColor reads indicator 0 and, when the colour differs, runs updatePanel, which
    // composes the panel and may change the buttons. Without a controller the colour is opaque
    // black.
    SetCurrentColor(m_controller ? m_controller->initialColor() : PaintColor{0.0f, 0.0f, 0.0f, 1.0f});
    // Recorded and performed, so the brush and the engine start with the lagoon's colour.
    awPlaybackManager::instance()->addAction(new TpChangeColorAction(currentColor(), nullptr), true);

    for (int set = 0; set < 2; ++set) {
        m_toolIndicator[set] = std::make_unique<TpToolIndicatorLagoonOverlay>(0, 0);
        if (set == 0)
            m_toolIndicator[set]->SetIcon(awString::IString(L"modeIndicator_pencil.png"));
        else
            m_toolIndicator[set]->SetIcon(loadDouble(L"modeIndicator_pencil.png").get());
        m_toolIndicator[set]->SetRollOverImage(set == 0 ? loadNormal(L"currentTool_over.png").get()
                                                        : loadDouble(L"currentTool_over.png").get());
    }
    // Both sets get their overlays in the same order, after the menu buttons, so the stacking is
    // the same at either size.
    for (int set = 0; set < 2; ++set) {
        TpLagoonImage& image = *m_images[set];
        image.SetHandedness(m_leftHanded);
        image.AddOverlay(m_notification[set].get());
        image.AddOverlay(m_colorIndicator[set].get());
        image.AddOverlay(m_toolIndicator[set].get());
        image.AddOverlay(m_undoButton[set].get());
        image.AddOverlay(m_redoButton[set].get());
    }
    m_compassList.assign(std::begin(awMarkingMenu::kPositions), std::end(awMarkingMenu::kPositions));
    // Must be known before updatePanel, which places a left-handed panel by the right edge of the
    // view.
    m_viewWidth = m_controller ? m_controller->widthInPixel() : 0;
    setAsLagoon();
    updatePanel();
}

TpSketchLagoon::~TpSketchLagoon()
{
    // The viewer keeps its own reference to the composite it shows; the markers and overlays go
    // before the images that draw them.
    disconnectAll();
    resetHotSpots();
}

TpSketchLagoon* TpSketchLagoon::sCurrent()
{
    // Gives null when there is no current controller, or when its lagoon is null or of another
    // type.
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller ? dynamic_cast<TpSketchLagoon*>(controller->lagoon()) : nullptr;
}

// Picks the set that updatePanel shows. Since state changes are applied to both sets, the other
// one is ready when the answer changes.
int TpSketchLagoon::setInUse() const { return HDImageUtil::isZazevaDeroHD() ? 1 : 0; }

TpLagoonOverlay* TpSketchLagoon::overlay(int set, int item) const
{
    if (set < 0 || set > 1)
        return nullptr;
    // The size check matters while the menu overlays are removed: the list is then empty and the
    // item gives null instead of an index past the end.
    if (item >= eMM0 && item < eMM0 + 7)
        return static_cast<std::size_t>(item) < m_menuOverlays[set].size() ? m_menuOverlays[set][item].get() : nullptr;
    switch (item) {
    case eNotification: return m_notification[set].get();
    case eCurColor: return m_colorIndicator[set].get();
    case eCurTool: return m_toolIndicator[set].get();
    case eUndo: return m_undoButton[set].get();
    case eRedo: return m_redoButton[set].get();
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Menu overlays and layouts

void TpSketchLagoon::addMMOverlays()
{
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < 7; ++i) {
            awString::IString name;
            name.format(L"MM%d", i);
            const aw::vector<awString::IString>& stored = TpLagoonMMData::sGet(name).overlays();
            // A user's definition may name fewer than four pictures: the missing ones are none.
            awString::IString names[4];
            for (int k = 0; k < 4 && k < stored.size(); ++k)
                names[k] = stored[k];
            if (set == 0)
                m_menuOverlays[set].push_back(
                    std::make_unique<TpMMLagoonOverlay>(0, 0, names[0], names[1], names[2], names[3]));
            else
                m_menuOverlays[set].push_back(std::make_unique<TpMMLagoonOverlay>(
                    0, 0, loadDouble(names[0]).get(), loadDouble(names[1]).get(), loadDouble(names[2]).get(),
                    loadDouble(names[3]).get()));
        }
        // Button 5 belongs to the right-handed panel and button 6 to the left-handed one, as in
        // the layouts; the one for the other hand is hidden.
        m_menuOverlays[set][m_leftHanded ? 5 : 6]->SetState(TpLagoonOverlay::eHidden);
        // The nub shows its buttons in its own background: the menu buttons stay hidden there.
        if (m_nubMode)
            for (auto& menu : m_menuOverlays[set])
                menu->SetState(TpLagoonOverlay::eHidden);
        for (auto& menu : m_menuOverlays[set])
            m_images[set]->AddOverlay(menu.get());
    }
}

void TpSketchLagoon::removeMMOverlays()
{
    for (int set = 0; set < 2; ++set) {
        // The images were given bare pointers, so each overlay has to leave its image before clear
        // destroys it.
        for (auto& menu : m_menuOverlays[set])
            m_images[set]->RemoveOverlay(menu.get());
        m_menuOverlays[set].clear();
    }
}

void TpSketchLagoon::reloadMMOverlays()
{
    removeMMOverlays();
    // The new buttons sit below the indicators, as the first ones did.
    std::vector<TpLagoonOverlay*> rest[2];
    for (int set = 0; set < 2; ++set) {
        // Taking entry 0 until none is left collects the remaining overlays in their stacking
        // order, and adding them back in that order after the new buttons keeps it.
        while (m_images[set]->overlayCount() > 0) {
            TpLagoonOverlay* o = m_images[set]->GetOverlay(0);
            rest[set].push_back(o);
            m_images[set]->RemoveOverlay(o);
        }
    }
    addMMOverlays();
    for (int set = 0; set < 2; ++set)
        for (TpLagoonOverlay* o : rest[set])
            m_images[set]->AddOverlay(o);
    m_viewWidth = m_controller ? m_controller->widthInPixel() : 0;
    // The new buttons were made at 0, 0 and get their centres only when the layout is read again.
    if (m_nubMode)
        setAsNub();
    else
        setAsLagoon();
    updatePanel();
}

void TpSketchLagoon::updatePosition()
{
    // The view width is taken afresh because a left-handed panel is placed from it; the layout
    // call then resets the panel position before updatePanel settles it.
    m_viewWidth = m_controller ? m_controller->widthInPixel() : 0;
    if (m_nubMode)
        setAsNub();
    else
        setAsLagoon();
    updatePanel();
}

void TpSketchLagoon::resetHotSpots()
{
    for (int set = 0; set < 2; ++set) {
        m_hotRegions[set].reset();
        // Each marker is taken off its image before the clear below destroys it.
        for (auto& marker : m_markers[set])
            if (m_images[set])
                m_images[set]->RemoveOverlay(marker.get());
        m_markers[set].clear();
    }
}

// Replaces the panel offset and all hot spots with those of one layout. A name the layout lacks is
// skipped: its overlay keeps its former centre and gets no region, as MM6 does in the right-handed
// lagoon.
void TpSketchLagoon::readLayout(const wchar_t* layoutText, const wchar_t* offsetName, const wchar_t* const* names,
                                const int* indices, int count)
{
    const awString::IString layout = upper(layoutText);
    // These zeros stand when the layout has no offset entry or the entry holds fewer than two
    // numbers.
    m_panelX = m_panelY = 0;
    awString::IString key(L"OFFSET[");
    key.append(offsetName);
    key.append(L"]=");
    key.toUpperCase();
    if (const std::uint32_t at = afterKey(layout, key); at != awString::IString::npos) {
        unsigned xy[2] = {};
        if (readNumbers(layout, at, xy, 2) == 2) {
            m_panelX = static_cast<int>(xy[0]);
            m_panelY = static_cast<int>(xy[1]);
        }
    }
    // The old markers must go before the loop, since addHotSpotFromLayout appends to the list.
    resetHotSpots();
    for (int i = 0; i < count; ++i)
        (void)addHotSpotFromLayout(layout, names[i], static_cast<unsigned>(indices[i]));
}

void TpSketchLagoon::setAsLagoon()
{
    static const int indices[eItemCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The hand selects the layout, so m_leftHanded must already hold its new value. The offset key
    // becomes "OFFSET[LAGOON]=".
    readLayout(m_leftHanded ? kLeftLagoonLayout : kRightLagoonLayout, L"lagoon", kItemNames, indices, eItemCount);
    for (auto& image : m_images) {
        image->SetHandedness(m_leftHanded);
        image->SetAsLagoon();
    }
}

void TpSketchLagoon::setAsNub()
{
    for (auto& image : m_images) {
        image->SetHandedness(m_leftHanded);
        image->SetAsNub();
    }
    static const wchar_t* const names[4] = {L"MM5", L"MM6", L"UndoButton", L"RedoButton"};
    static const int indices[4] = {5, 6, 10, 11};
    // The offset is stored under the name of the nub's own menu, for example "OFFSET[MM5]=" for
    // the right hand. Undo and redo get hot regions here too, although restIndicators hides their
    // overlays in the nub.
    readLayout(m_leftHanded ? kLeftNubLayout : kRightNubLayout, m_leftHanded ? L"MM6" : L"MM5", names, indices, 4);
}

bool TpSketchLagoon::sReadHotSpot(const awString::IString& layout, const wchar_t* name, unsigned& x, unsigned& y,
                                  unsigned& radius)
{
    awString::IString key(L"HOTSPOT[");
    key.append(name);
    key.append(L"]=");
    key.toUpperCase();
    awString::IString upperLayout(layout);
    upperLayout.toUpperCase();
    const std::uint32_t at = afterKey(upperLayout, key);
    if (at == awString::IString::npos)
        return false;
    // The third value is the default radius. "(131,87)" therefore gives x 131, y 87 and radius 25,
    // while an entry with fewer than two numbers fails and leaves the caller's values untouched.
    unsigned v[3] = {0, 0, 25};
    if (readNumbers(upperLayout, at, v, 3) < 2)
        return false;
    x = v[0];
    y = v[1];
    radius = v[2];
    return true;
}

bool TpSketchLagoon::addHotSpotFromLayout(const awString::IString& layout, const wchar_t* name, unsigned index)
{
    unsigned v[3] = {};
    if (!sReadHotSpot(layout, name, v[0], v[1], v[2]))
        return false;
    unsigned x2 = 0, y2 = 0, r2 = 0;
    (void)getLayoutHotspotHD(layout, name, x2, y2, r2);
    // Row 0 holds the layout's values and row 1 their doubles: MM0 of the right-handed layout is
    // 55, 131, 26 in set 0 and 110, 262, 52 in set 1.
    const unsigned values[2][3] = {{v[0], v[1], v[2]}, {x2, y2, r2}};
    for (int set = 0; set < 2; ++set) {
        const int x = static_cast<int>(values[set][0]), y = static_cast<int>(values[set][1]);
        const unsigned r = values[set][2];
        if (TpLagoonOverlay* o = overlay(set, static_cast<int>(index)))
            o->SetCenter(x, y);
        if (m_showHotSpotMarkers) {
            m_markers[set].emplace_back(awHotSpotOverlay::sCreate(values[set][0], values[set][1], r));
            m_images[set]->AddOverlay(m_markers[set].back().get());
        }
        // Region ids are the item number plus one, so MM0 is 1 and RedoButton is 12; code that
        // turns a hit back into an item has to subtract one.
        m_hotRegions[set].addHotSpot(index + 1, x, y, r);
    }
    return true;
}

bool TpSketchLagoon::getLayoutHotspotHD(const awString::IString& layout, const wchar_t* name, unsigned& x, unsigned& y,
                                        unsigned& radius)
{
    if (!sReadHotSpot(layout, name, x, y, radius))
        return false;
    // The radius is doubled after the default has been filled in, so an entry without one gets 50
    // here.
    x *= 2;
    y *= 2;
    radius *= 2;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Modes

void TpSketchLagoon::setHandedness(bool leftHanded)
{
    if (leftHanded == m_leftHanded)
        return;
    // Set before the layout is read and updatePanel runs, since both go by this field.
    m_leftHanded = leftHanded;
    *awTypedUserPreference<bool>::sGet(L"Left Handed") = leftHanded;
    for (int set = 0; set < 2; ++set) {
        m_images[set]->SetHandedness(leftHanded);
        // In the nub both stay hidden: its background carries its button.
        if (!m_nubMode) {
            m_menuOverlays[set][5]->SetState(leftHanded ? TpLagoonOverlay::eHidden : TpLagoonOverlay::eNormal);
            m_menuOverlays[set][6]->SetState(leftHanded ? TpLagoonOverlay::eNormal : TpLagoonOverlay::eHidden);
        }
    }
    if (m_nubMode)
        setAsNub();
    else
        setAsLagoon();
    updatePanel();
}

// Puts the overlays of both sets in the resting state of the current mode and hand, which also
// ends any roll-over or pressed state. Undo and redo go by the availability last stored by
// OnUndoQueueChange.
void TpSketchLagoon::restIndicators()
{
    for (int set = 0; set < 2; ++set) {
        using O = TpLagoonOverlay;
        if (m_nubMode) {
            m_undoButton[set]->SetState(O::eHidden);
            m_redoButton[set]->SetState(O::eHidden);
        } else {
            m_undoButton[set]->SetState(m_undoAvailable ? O::eNormal : O::eDisabled);
            m_redoButton[set]->SetState(m_redoAvailable ? O::eNormal : O::eDisabled);
        }
        for (auto& menu : m_menuOverlays[set])
            menu->SetState(m_nubMode ? O::eHidden : O::eNormal);
        // The loop above has shown all seven buttons, so the one for the other hand has to be
        // hidden again.
        if (!m_nubMode) {
            m_menuOverlays[set][5]->SetState(m_leftHanded ? O::eHidden : O::eNormal);
            m_menuOverlays[set][6]->SetState(m_leftHanded ? O::eNormal : O::eHidden);
        }
        m_colorIndicator[set]->SetState(m_nubMode ? O::eHidden : O::eNormal);
        m_toolIndicator[set]->SetState(m_nubMode ? O::eHidden : O::eNormal);
    }
}

void TpSketchLagoon::setNubMode(bool nub)
{
    if (nub == m_nubMode)
        return;
    // restIndicators reads this field, so it must change first.
    m_nubMode = nub;
    *awTypedUserPreference<bool>::sGet(L"IsNub") = nub;
    restIndicators();
    if (m_nubMode)
        setAsNub();
    else
        setAsLagoon();
    updatePanel();
}

void TpSketchLagoon::showHotspotOverlay(bool show)
{
    // Markers are made only while a layout is read, so reading the current one again creates or
    // drops them.
    m_showHotSpotMarkers = show;
    if (m_nubMode)
        setAsNub();
    else
        setAsLagoon();
    updatePanel();
}

void TpSketchLagoon::updatePanel()
{
    ++m_panelUpdates;
    // Comes before the composite is fetched so that the picture shows the present undo state. A
    // new connection can lead through OnUndoQueueChange back into this method; the inner call
    // finds the connection already made and goes on to compose.
    updateUndoConnection();
    ilSPMemoryImg* composite = m_images[setInUse()]->GetImage();
    m_panelWidth = composite ? composite->getWidth() : 0;
    m_panelHeight = composite ? composite->getHeight() : 0;
    // A left-handed panel sits against the right edge, whatever x the layout gave: with a view
    // 1000 wide and a composite 250 wide, x becomes 750.
    if (m_leftHanded)
        m_panelX = m_viewWidth - m_panelWidth;
    TpLSVBase* viewer = m_controller ? m_controller->getLayerStackViewer() : nullptr;
    if (viewer)
        viewer->setUIOverlay(composite, m_panelX, m_panelY);
}

// ---------------------------------------------------------------------------------------------
// Colour, tool icon, undo

void TpSketchLagoon::SetCurrentColor(const PaintColor& colour)
{
    // Red is in the lowest byte and alpha in the highest, so opaque red packs to 0xFF0000FF.
    const std::uint32_t packed = componentByte(colour.r) | componentByte(colour.g) << 8 | componentByte(colour.b) << 16 |
                                 componentByte(colour.a) << 24;
    // The comparison is between packed bytes, so a change too small to alter a byte is ignored:
    // 0.5 and 0.501 both pack to 128. The controller is not told either.
    if (packed == m_colorIndicator[0]->GetBackgroundColor())
        return;
    if (m_controller) {
        // Written so that NaN fails the comparison and becomes 0, in line with componentByte.
        auto clamp = [](float c) { return !(c > 0.0f) ? 0.0f : c > 1.0f ? 1.0f : c; };
        m_controller->setInitialColor(PaintColor{clamp(colour.r), clamp(colour.g), clamp(colour.b), clamp(colour.a)});
    }
    for (auto& indicator : m_colorIndicator)
        indicator->SetBackgroundColor(packed);
    updatePanel();
}

// The colour indicator of set 0 is where the current colour is kept; both sets are given the same
// value.
std::uint32_t TpSketchLagoon::packedColor() const { return m_colorIndicator[0]->GetBackgroundColor(); }

PaintColor TpSketchLagoon::currentColor() const
{
    // The colour comes back in byte steps: a component set to 0.5 is stored as 128 and read as
    // about 0.502.
    const std::uint32_t c = packedColor();
    return PaintColor{byteComponent(c & 0xFFu), byteComponent(c >> 8 & 0xFFu), byteComponent(c >> 16 & 0xFFu),
                      byteComponent(c >> 24)};
}

void TpSketchLagoon::SetCurrentToolIcon(const awString::IString& name)
{
    m_toolIndicator[0]->SetIcon(name);
    // An empty name gives the double-size indicator a null icon.
    m_toolIndicator[1]->SetIcon(loadDouble(name).get());
    updatePanel();
}

void TpSketchLagoon::SetCurrentToolIcon(ilSPMemoryImg* icon, ilSPMemoryImg* doubleIcon)
{
    m_toolIndicator[0]->SetIcon(icon);
    m_toolIndicator[1]->SetIcon(doubleIcon);
    updatePanel();
}

void TpSketchLagoon::updateUndoConnection()
{
    // A manager that went without saying so took the connection with it (the receiver's list).
    if (m_undoConnection && hasConnections())
        return;
    // Cleared before the search, so without a document or manager the next updatePanel tries
    // again.
    m_undoConnection = nullptr;
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    awUndo::Manager* manager = document ? document->undoManager() : nullptr;
    if (!manager)
        return;
    m_undoConnection = manager->queueChangedSignal.connect(this, &TpSketchLagoon::OnUndoQueueChange);
    // The signal reports later changes only, so the buttons are brought up to date with the
    // present queue at once.
    OnUndoQueueChange(true);
}

void TpSketchLagoon::OnUndoQueueChange(bool changed)
{
    // False drops the connection and leaves the buttons as they are; the next updatePanel looks
    // for a manager again.
    if (!changed) {
        m_undoConnection = nullptr;
        return;
    }
    // In the nub both buttons must stay hidden, and giving them a resting state would show them.
    if (m_nubMode)
        return;
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    awUndo::Manager* manager = document ? document->undoManager() : nullptr;
    // Without a document or manager both flags become false and both buttons are disabled.
    m_undoAvailable = manager && manager->undoAvailable();
    m_redoAvailable = manager && manager->doAvailable();
    bool any = false;
    for (int set = 0; set < 2; ++set) {
        const struct {
            TpMMLagoonOverlay* button;
            bool available;
        } buttons[2] = {{m_undoButton[set].get(), m_undoAvailable}, {m_redoButton[set].get(), m_redoAvailable}};
        for (const auto& b : buttons) {
            const auto rest = b.available ? TpLagoonOverlay::eNormal : TpLagoonOverlay::eDisabled;
            // Only a real change counts, which spares needless composing and lets the calls
            // between this method and updatePanel come to an end. A rolled-over or pressed button
            // differs from its resting state too and is put back.
            if (b.button && b.button->GetState() != rest) {
                b.button->SetState(rest);
                any = true;
            }
        }
    }
    if (any)
        updatePanel();
}
