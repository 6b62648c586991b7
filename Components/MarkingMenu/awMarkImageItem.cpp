/*
 * Builds image items through a replaceable factory and keeps their three image names. The maker
 * pointer is one setting for the whole program, read at each create(), so a platform has to
 * install its maker before the items are built; items made earlier keep the class they have. The
 * normal image's name doubles as the base item's name.
 */
#include "awMarkImageItem.h"

namespace {
awMarkImageItem::Maker s_imageItemMaker = nullptr;
}  // namespace

awMarkImageItem::awMarkImageItem(const awString::IString& normal, const awString::IString& selected,
                                 const awString::IString& disabled, const awString::IString& tooltip,
                                 int command, const awMarkPosition& position, void* userData)
    : awMarkItem(normal, tooltip, command, position, userData),
      m_normalImage(normal),
      m_selectedImage(selected),
      m_disabledImage(disabled)
{
}

awMarkImageItem* awMarkImageItem::create(const awString::IString& normal, const awString::IString& selected,
                                         const awString::IString& disabled, const awString::IString& tooltip,
                                         int command, const awMarkPosition& position, void* userData)
{
    if (s_imageItemMaker)
        return s_imageItemMaker(normal, selected, disabled, tooltip, command, position, userData);
    return new awMarkImageItem(normal, selected, disabled, tooltip, command, position, userData);
}

void awMarkImageItem::setMaker(Maker maker) { s_imageItemMaker = maker; }

awMarkImageItem* awMarkImageItem::setNormalImageName(const awString::IString& name)
{
    m_normalImage = name;
    // Keeps name() equal to the normal image, as the constructor set it up; without this name()
    // would still answer the old image.
    setName(name);
    return this;
}

awMarkImageItem* awMarkImageItem::setSelectedImageName(const awString::IString& name)
{
    m_selectedImage = name;
    return this;
}

awMarkImageItem* awMarkImageItem::setDisabledImageName(const awString::IString& name)
{
    m_disabledImage = name;
    return this;
}
