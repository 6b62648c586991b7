#pragma once
// Dragging one pane item onto others. A drag-and-drop manager keeps rules per kind of dragged
// item (TpDragAndDropInfo): for each kind of target (TpDroppableInfo) the items a drop may land
// on, an extra test of a candidate, and the picture that previews the drop with its offset. Kinds
// are told apart by class: a registered prototype stands for the items of exactly its class (one
// of a derived class does not match). The pane drives one drag at a time from its press, move and
// release handling and draws the preview itself. Counted; main thread only.

#include "awReference.h"
#include "awReferenceCount.h"
#include "awStringIString.h"
#include "awVector.h"

namespace awUI {
class Image;
class MouseEvent;
class Window;
class WindowLayoutItem;
} // namespace awUI

// Whether a and b are of the identical run-time class (false when either is null).
bool tpSameItemClass(awUI::WindowLayoutItem const* a, awUI::WindowLayoutItem const* b);

class TpDroppableInfo : public aw::ReferenceCount {
public:
    using Filter = bool (*)(awUI::WindowLayoutItem*);

    TpDroppableInfo(aw::Reference<awUI::WindowLayoutItem> const& source, aw::Reference<awUI::WindowLayoutItem> const& targetKind,
                    aw::vector<awUI::WindowLayoutItem*> const& droppables, awString::IString const& previewName, int offsetX,
                    int offsetY, Filter filter);
    ~TpDroppableInfo() override;

    // The first droppable item whose region holds the event's window position is the candidate;
    // it is the target when the filter (if any) accepts it. A refused candidate ends the search.
    bool allowDrop(awUI::Window* window, awUI::MouseEvent* event, awUI::WindowLayoutItem*& target, TpDroppableInfo*& group);
    // The preview picture, loaded again through the resource manager at every call (scale 1).
    aw::Reference<awUI::Image> getPreviewImage();

    awUI::WindowLayoutItem* source() const { return m_source.get(); }
    awUI::WindowLayoutItem* targetKind() const { return m_targetKind.get(); }
    aw::vector<awUI::WindowLayoutItem*> const& droppables() const { return m_droppables; }
    void setDroppables(aw::vector<awUI::WindowLayoutItem*> const& droppables) { m_droppables = droppables; }
    int offsetX() const { return m_offsetX; }
    int offsetY() const { return m_offsetY; }

private:
    aw::Reference<awUI::WindowLayoutItem> m_source;
    aw::Reference<awUI::WindowLayoutItem> m_targetKind;
    aw::vector<awUI::WindowLayoutItem*> m_droppables; // not owned
    awString::IString m_previewName;
    aw::Reference<awUI::Image> m_previewImage;
    int m_offsetX;
    int m_offsetY;
    Filter m_filter;
};

class TpDragAndDropInfo : public aw::ReferenceCount {
public:
    explicit TpDragAndDropInfo(aw::Reference<awUI::WindowLayoutItem> const& source);
    ~TpDragAndDropInfo() override;

    bool allowDrag(awUI::WindowLayoutItem* item) const { return tpSameItemClass(item, m_source.get()); }
    void addDroppableInfo(aw::Reference<TpDroppableInfo> const& info) { m_groups.push_back(info); }
    // The first group whose target prototype has the class of targetKind; null when none.
    aw::Reference<TpDroppableInfo> findDroppableInfo(aw::Reference<awUI::WindowLayoutItem> const& targetKind);
    void updateDroppables(aw::Reference<awUI::WindowLayoutItem> const& targetKind, aw::vector<awUI::WindowLayoutItem*> const& droppables);
    // The groups in registration order; the first that accepts gives target and group.
    bool allowDrop(awUI::Window* window, awUI::MouseEvent* event, awUI::WindowLayoutItem*& target, TpDroppableInfo*& group);

    awUI::WindowLayoutItem* source() const { return m_source.get(); }
    int numGroups() const { return m_groups.size(); }

private:
    aw::Reference<awUI::WindowLayoutItem> m_source;
    aw::vector<aw::Reference<TpDroppableInfo>> m_groups;
};

class TpDragAndDropManager : public aw::ReferenceCount {
public:
    TpDragAndDropManager();
    ~TpDragAndDropManager() override;

    // A group of targets for the kind of source (the rules of that kind made when missing).
    TpDragAndDropInfo* addInfo(aw::Reference<awUI::WindowLayoutItem> const& source,
                               aw::Reference<awUI::WindowLayoutItem> const& groupSource,
                               aw::Reference<awUI::WindowLayoutItem> const& targetKind,
                               aw::vector<awUI::WindowLayoutItem*> const& droppables, awString::IString const& previewName,
                               int offsetX, int offsetY, TpDroppableInfo::Filter filter);
    // Replaces the targets of the group of targetKind in the rules of source's kind; nothing
    // when either is missing.
    void updateDroppables(aw::Reference<awUI::WindowLayoutItem> const& source,
                          aw::Reference<awUI::WindowLayoutItem> const& targetKind,
                          aw::vector<awUI::WindowLayoutItem*> const& droppables);

    // The item's kind must be registered; false (and no drag) otherwise.
    bool startDrag(awUI::WindowLayoutItem* item);
    // Finds the drop target under the event; false (target and group cleared) when none.
    bool allowDrop(awUI::Window* window, awUI::MouseEvent* event);
    // The preview of the drop group found last; false without one.
    bool getPreviewInfo(aw::Reference<awUI::Image>& image, int& offsetX, int& offsetY);
    // Forgets the drag; always false.
    bool endDrag();

    awUI::WindowLayoutItem* dragItem() const { return m_dragItem; }
    TpDragAndDropInfo* dragInfo() const { return m_dragInfo; }
    awUI::WindowLayoutItem* dropTarget() const { return m_dropTarget; }
    TpDroppableInfo* dropGroup() const { return m_dropGroup; }
    int numInfos() const { return m_infos.size(); }

private:
    TpDragAndDropInfo* findInfo(awUI::WindowLayoutItem const* source) const;

    aw::vector<aw::Reference<TpDragAndDropInfo>> m_infos;
    awUI::WindowLayoutItem* m_dragItem = nullptr;
    TpDragAndDropInfo* m_dragInfo = nullptr;
    awUI::WindowLayoutItem* m_dropTarget = nullptr;
    TpDroppableInfo* m_dropGroup = nullptr;
};
