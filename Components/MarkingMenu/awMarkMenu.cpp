/*
 * Turns pen positions into a current item and keeps the items' states in step with it. addItem()
 * settles how close the items sit; selectItemAt() and selectItem() pick a candidate, and both hand
 * it to makeCurrent(), which releases the old item and marks the new one. selectedItem() answers
 * the current item only while its state is selected, so a disabled item can be current without
 * counting as chosen.
 */
#include "awMarkMenu.h"

#include "awMarkImageItem.h"
#include "awPortableMarkMenu.h"

#include <cmath>
#include <numbers>

float awMarkMenu::gDefaultActivationRadius = 25.0f;
float awMarkMenu::gDefaultDeactivationRadius = 250.0f;
float awMarkMenu::gDefaultHoleRadius = 36.0f;
bool awMarkMenu::gDefaultWarpToKeepOnscreen = true;
float awMarkMenu::gDefaultRadialTrackingTolerance = std::numbers::pi_v<float> / 2.0f;

namespace {
awMarkMenu::Maker s_menuMaker = nullptr;
}  // namespace

awMarkMenu* awMarkMenu::create()
{
    if (s_menuMaker)
        return s_menuMaker();
    return new awPortableMarkMenu;
}

void awMarkMenu::setMaker(Maker maker) { s_menuMaker = maker; }

// The defaults are copied here, so a change to the static values reaches only menus built
// afterwards.
awMarkMenu::awMarkMenu()
    : m_activationRadius(gDefaultActivationRadius),
      m_deactivationRadius(gDefaultDeactivationRadius),
      m_holeRadius(gDefaultHoleRadius),
      m_warpToKeepOnscreen(gDefaultWarpToKeepOnscreen),
      m_radialTrackingTolerance(gDefaultRadialTrackingTolerance)
{
}

awMarkMenu::~awMarkMenu()
{
    // Each pointer in the list is deleted, so an item must come from new and be added only once.
    for (awMarkItem* item : m_items)
        delete item;
}

awMarkItem* awMarkMenu::addItem(awMarkItem* item)
{
    m_items.push_back(item);
    item->setInTightPosition(m_tight);
    // Items sit closer to the hole only while every item stands on east, north, west or south.
    if (m_tight && item->position().isDiagonal()) {
        // The new item is already in the list, so it is loosened along with the earlier ones.
        // m_tight never turns true again, so this happens at most once in a menu's life.
        for (awMarkItem* each : m_items)
            each->setInTightPosition(false);
        m_tight = false;
    }
    return item;
}

awMarkImageItem* awMarkMenu::addImageItem(const awString::IString& normalImage,
                                          const awString::IString& selectedImage,
                                          const awString::IString& disabledImage,
                                          const awString::IString& tooltip, int command, int compass)
{
    if (compass == awMark::kFreeCompass) {
        // The counter moves on even when the point turns out to be taken: with 4 occupied, the
        // first automatic call returns null and the next one tries 3.
        compass = m_nextAutomaticCompass;
        m_nextAutomaticCompass = compass - 1 < 0 ? 15 : compass - 1;
    }
    if (compass < 0 || compass > 15 || itemAtCompass(compass))
        return nullptr;
    awMarkImageItem* item = awMarkImageItem::create(normalImage, selectedImage, disabledImage, tooltip, command,
                                                    awMarkPosition(compass, m_holeRadius), nullptr);
    addItem(item);
    return item;
}

awMarkItem* awMarkMenu::item(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items[index];
}

awMarkItem* awMarkMenu::itemAtCompass(int compass) const
{
    for (awMarkItem* each : m_items)
        if (each->position().compass() == compass)
            return each;
    return nullptr;
}

int awMarkMenu::cmdAtCompass(int compass) const
{
    const awMarkItem* found = itemAtCompass(compass);
    return found ? found->command() : 0;
}

awMarkItem* awMarkMenu::selectedItem() const
{
    if (m_currentItem && m_currentItem->selectionState() == awMarkItem::eSelected)
        return m_currentItem;
    return nullptr;
}

void awMarkMenu::setCenterImage(const awString::IString&, const awString::IString&) {}

void awMarkMenu::draw(awMarkRender& render, bool withShadows)
{
    if (!m_itemsShowing) {
        drawSelf(render);
        return;
    }
    // Shadows get a pass of their own first, so that none is painted over the menu's centre or a
    // neighbouring item.
    if (withShadows)
        for (awMarkItem* each : m_items)
            each->drawShadow(render);
    drawSelf(render);
    for (awMarkItem* each : m_items)
        each->draw(render, true);
}

bool awMarkMenu::goToParent(float, float) { return false; }

void awMarkMenu::selectItemAt(float x, float y, bool ignoreWhenHidden)
{
    if (!m_itemsShowing && ignoreWhenHidden)
        return;

    awMarkItem* candidate = nullptr;
    // A box hit wins over direction and radii, and where boxes overlap the item added first is
    // taken. Such a hit also skips the out-of-bounds update below.
    for (awMarkItem* each : m_items) {
        if (each->contains(x, y)) {
            candidate = each;
            break;
        }
    }

    if (!candidate) {
        const double pointerAngle = std::atan2(static_cast<double>(y), static_cast<double>(x));
        awMarkItem* best = nullptr;
        float limit = m_radialTrackingTolerance;
        for (awMarkItem* each : m_items) {
            float d = static_cast<float>(std::fabs(static_cast<double>(each->getCenter().angle()) - pointerAngle));
            // Takes the short way round the circle. West is stored as about -3.14, so for a
            // pointer at 3.04 the raw difference of 6.18 folds to 0.10.
            if (d >= std::numbers::pi_v<float>)
                d = 2.0f * std::numbers::pi_v<float> - d;
            if (d < limit) {  // strict: a tie keeps the earlier item
                best = each;
                limit = d;
            }
        }
        const float r = std::sqrt(x * x + y * y);
        // Both ends are exclusive: at the default radii a pen at exactly 25 or 250 gets no item by
        // direction, and at 250 it is not yet out of bounds.
        if (r > m_activationRadius && r < m_deactivationRadius)
            candidate = best;
        const bool beyond = r > m_deactivationRadius;
        if (beyond != m_outOfBounds)
            setOutOfBounds(beyond);
    }
    makeCurrent(candidate, false);
}

void awMarkMenu::selectItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    makeCurrent(m_items[index], true);
}

void awMarkMenu::makeCurrent(awMarkItem* candidate, bool selectEvenIfDisabled)
{
    if (m_currentItem) {
        clobberItem(m_currentItem);
        // A disabled item stays disabled when the pen leaves it. This step also runs when the
        // candidate is the same item, which is then selected again below.
        if (m_currentItem->selectionState() != awMarkItem::eDisabled)
            m_currentItem->setSelectionState(awMarkItem::eNormal);
    }
    m_currentItem = candidate;
    if (candidate) {
        clobberItem(candidate);
        if (selectEvenIfDisabled || candidate->selectionState() != awMarkItem::eDisabled)
            candidate->setSelectionState(awMarkItem::eSelected);
    }
}

void awMarkMenu::drawSelf(awMarkRender&) {}
void awMarkMenu::clobberItem(awMarkItem*) {}

void awMarkMenu::resetForInteraction()
{
    // The current item stays remembered, but with its state back at normal selectedItem() answers
    // null.
    if (awMarkItem* selected = selectedItem())
        selected->setSelectionState(awMarkItem::eNormal);
    if (m_currentItem)
        clobberItem(m_currentItem);
    hideItems();
}
