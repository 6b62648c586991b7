#pragma once
// An item shown by three named images: normal, selected (roll-over) and disabled. Every image
// item is made by create(), which calls the maker the platform installed; without one it makes a
// portable item that has a fixed size (setWidth) and draws nothing, for tests and tools without a
// window system.

#include "awMarkItem.h"

class awMarkImageItem : public awMarkItem {
public:
    using Maker = awMarkImageItem* (*)(const awString::IString& normal, const awString::IString& selected,
                                       const awString::IString& disabled, const awString::IString& tooltip,
                                       int command, const awMarkPosition& position, void* userData);

    awMarkImageItem(const awString::IString& normal, const awString::IString& selected,
                    const awString::IString& disabled, const awString::IString& tooltip, int command,
                    const awMarkPosition& position, void* userData);

    // The caller owns the new item (usually by handing it to awMarkMenu::addItem).
    static awMarkImageItem* create(const awString::IString& normal, const awString::IString& selected,
                                   const awString::IString& disabled, const awString::IString& tooltip,
                                   int command, const awMarkPosition& position, void* userData);
    // Null restores the portable item.
    static void setMaker(Maker maker);

    const awString::IString& normalImageName() const { return m_normalImage; }
    const awString::IString& selectedImageName() const { return m_selectedImage; }
    const awString::IString& disabledImageName() const { return m_disabledImage; }

    // Also sets the item's name. Platform items reload the image only when the name changes.
    virtual awMarkImageItem* setNormalImageName(const awString::IString& name);
    virtual awMarkImageItem* setSelectedImageName(const awString::IString& name);
    virtual awMarkImageItem* setDisabledImageName(const awString::IString& name);

    float width() const override { return m_width; }
    float height() const override { return m_width; }
    void drawSelf(awMarkRender&, bool) override {}

private:
    awString::IString m_normalImage;
    awString::IString m_selectedImage;
    awString::IString m_disabledImage;
};
