/*
 * Finds where a dragged pane item may land by testing run-time classes, pointer position and an
 * optional filter. addInfo builds the rules as a tree: the manager holds one entry per source
 * class, and each entry holds its groups of targets. startDrag picks the entry, allowDrop passes
 * the event down through it and stores the target and group found, and getPreviewInfo reads that
 * stored group, so it has to follow a successful allowDrop. endDrag clears the state the calls
 * share.
 */
#include "TpDragAndDropManager.h"

#include "TpPaneUtil.h"
#include "awUIEvent.h"
#include "awUIImage.h"
#include "awUIWindow.h"
#include "ilSPMemoryImg.h"

#include <typeinfo>

bool tpSameItemClass(awUI::WindowLayoutItem const* a, awUI::WindowLayoutItem const* b)
{
    // The null tests come first because typeid on a dereferenced null pointer throws
    // std::bad_typeid for a polymorphic class.
    return a != nullptr && b != nullptr && typeid(*a) == typeid(*b);
}

// --- one group of targets

TpDroppableInfo::TpDroppableInfo(aw::Reference<awUI::WindowLayoutItem> const& source,
                                 aw::Reference<awUI::WindowLayoutItem> const& targetKind,
                                 aw::vector<awUI::WindowLayoutItem*> const& droppables, awString::IString const& previewName,
                                 int offsetX, int offsetY, Filter filter)
    : m_source(source), m_targetKind(targetKind), m_droppables(droppables), m_previewName(previewName),
      m_offsetX(offsetX), m_offsetY(offsetY), m_filter(filter)
{
}

TpDroppableInfo::~TpDroppableInfo() = default;

bool TpDroppableInfo::allowDrop(awUI::Window* window, awUI::MouseEvent* event, awUI::WindowLayoutItem*& target,
                                TpDroppableInfo*& group)
{
    target = nullptr;
    group = nullptr;
    if (window == nullptr || event == nullptr)
        return false;
    const awLinear::Point2& at = event->getLocalXY();
    for (awUI::WindowLayoutItem* item : m_droppables) {
        awUI::Rectangle region;
        // An item with no region in this window is passed over like one the pointer misses, so
        // neither ends the search. With overlapping items, list order decides which one is the
        // candidate.
        if (!TpPaneUtil::itemRegion(window, item, region) || !region.contains(at))
            continue;
        // The first item under the pointer decides, accepted or not.
        if (m_filter != nullptr && !m_filter(item))
            return false;
        target = item;
        group = this;
        return true;
    }
    return false;
}

aw::Reference<awUI::Image> TpDroppableInfo::getPreviewImage()
{
    aw::Reference<ilSPMemoryImg> picture = TpPaneUtil::resources().loadImage(m_previewName);
    // A picture that did not load gives a null image, which replaces the one kept from the call
    // before.
    m_previewImage = aw::Reference<awUI::Image>(picture ? new awUI::Image(picture.get(), 1.0f) : nullptr);
    return m_previewImage;
}

// --- the rules of one kind of dragged item

TpDragAndDropInfo::TpDragAndDropInfo(aw::Reference<awUI::WindowLayoutItem> const& source) : m_source(source) {}

TpDragAndDropInfo::~TpDragAndDropInfo() = default;

aw::Reference<TpDroppableInfo> TpDragAndDropInfo::findDroppableInfo(aw::Reference<awUI::WindowLayoutItem> const& targetKind)
{
    // With two groups of the same target class only the one registered first is found, so
    // updateDroppables never reaches the second.
    for (aw::Reference<TpDroppableInfo> const& group : m_groups)
        if (tpSameItemClass(group->targetKind(), targetKind.get()))
            return group;
    return {};
}

void TpDragAndDropInfo::updateDroppables(aw::Reference<awUI::WindowLayoutItem> const& targetKind,
                                         aw::vector<awUI::WindowLayoutItem*> const& droppables)
{
    if (aw::Reference<TpDroppableInfo> group = findDroppableInfo(targetKind))
        group->setDroppables(droppables);
}

bool TpDragAndDropInfo::allowDrop(awUI::Window* window, awUI::MouseEvent* event, awUI::WindowLayoutItem*& target,
                                  TpDroppableInfo*& group)
{
    target = nullptr;
    group = nullptr;
    // A refusal by a filter ends the search only inside its own group. If group 1 refuses the item
    // under the pointer, group 2 is still asked and may accept the same item or another one there.
    for (aw::Reference<TpDroppableInfo> const& candidate : m_groups)
        if (candidate->allowDrop(window, event, target, group))
            return true;
    return false;
}

// --- the manager

TpDragAndDropManager::TpDragAndDropManager() = default;

TpDragAndDropManager::~TpDragAndDropManager() = default;

TpDragAndDropInfo* TpDragAndDropManager::findInfo(awUI::WindowLayoutItem const* source) const
{
    for (aw::Reference<TpDragAndDropInfo> const& info : m_infos)
        if (info->allowDrag(const_cast<awUI::WindowLayoutItem*>(source)))
            return info.get();
    return nullptr;
}

TpDragAndDropInfo* TpDragAndDropManager::addInfo(aw::Reference<awUI::WindowLayoutItem> const& source,
                                                 aw::Reference<awUI::WindowLayoutItem> const& groupSource,
                                                 aw::Reference<awUI::WindowLayoutItem> const& targetKind,
                                                 aw::vector<awUI::WindowLayoutItem*> const& droppables,
                                                 awString::IString const& previewName, int offsetX, int offsetY,
                                                 TpDroppableInfo::Filter filter)
{
    // A second call with a source of the same class extends the existing entry, and the first
    // source stays its prototype. Two calls for one class with different target kinds give one
    // entry with two groups.
    TpDragAndDropInfo* info = findInfo(source.get());
    if (info == nullptr) {
        m_infos.push_back(aw::Reference<TpDragAndDropInfo>(new TpDragAndDropInfo(source)));
        // The raw pointer stays valid when m_infos grows, since the vector holds counted
        // references and entries are not removed.
        info = m_infos.back().get();
    }
    info->addDroppableInfo(aw::Reference<TpDroppableInfo>(
        new TpDroppableInfo(groupSource, targetKind, droppables, previewName, offsetX, offsetY, filter)));
    return info;
}

void TpDragAndDropManager::updateDroppables(aw::Reference<awUI::WindowLayoutItem> const& source,
                                            aw::Reference<awUI::WindowLayoutItem> const& targetKind,
                                            aw::vector<awUI::WindowLayoutItem*> const& droppables)
{
    if (TpDragAndDropInfo* info = findInfo(source.get()))
        info->updateDroppables(targetKind, droppables);
}

bool TpDragAndDropManager::startDrag(awUI::WindowLayoutItem* item)
{
    // The item and its rules are set together or are both null, so a failed start also drops an
    // earlier drag.
    m_dragInfo = item != nullptr ? findInfo(item) : nullptr;
    m_dragItem = m_dragInfo != nullptr ? item : nullptr;
    return m_dragInfo != nullptr;
}

bool TpDragAndDropManager::allowDrop(awUI::Window* window, awUI::MouseEvent* event)
{
    // Cleared before the drag test, so a call without a drag also leaves no old target behind.
    m_dropTarget = nullptr;
    m_dropGroup = nullptr;
    if (m_dragInfo == nullptr)
        return false;
    return m_dragInfo->allowDrop(window, event, m_dropTarget, m_dropGroup);
}

bool TpDragAndDropManager::getPreviewInfo(aw::Reference<awUI::Image>& image, int& offsetX, int& offsetY)
{
    if (m_dropGroup == nullptr)
        return false;
    // The image may be null even though the result is true, which only says that a drop group
    // exists.
    image = m_dropGroup->getPreviewImage();
    offsetX = m_dropGroup->offsetX();
    offsetY = m_dropGroup->offsetY();
    return true;
}

bool TpDragAndDropManager::endDrag()
{
    // These are plain pointers, so clearing them releases nothing; the registered rules stay for
    // the next drag.
    m_dragItem = nullptr;
    m_dragInfo = nullptr;
    m_dropTarget = nullptr;
    m_dropGroup = nullptr;
    return false;
}
