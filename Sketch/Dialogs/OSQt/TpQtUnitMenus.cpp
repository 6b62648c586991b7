/*
 * Fills a combo box with the length units and converts between item positions and unit numbers
 * through one table, read forwards by item and searched by unit.
 */
#include "TpQtUnitMenus.h"

#include "TpFileMessages.h"
#include "awQtString.h"

#include <QComboBox>

namespace {
// Must follow the key order in sLengthMenu: item 0, percent, is unit 4, and item 1, pixels, is
// unit 0.
constexpr int kLengthItemUnits[] = {4, 0, 1, 2, 3};
constexpr int kPixelsItem = 1;
} // namespace

QComboBox* TpQtUnitMenus::sLengthMenu()
{
    auto* menu = new QComboBox;
    for (const char* key : {"percent", "pixels", "inches", "cm", "mm"})
        menu->addItem(awQtString::fromIString(TpFileMessages::sLocalized(key)));
    return menu;
}

int TpQtUnitMenus::sLengthUnitForItem(int item)
{
    return item >= 0 && item < 5 ? kLengthItemUnits[item] : kLengthItemUnits[kPixelsItem];
}

int TpQtUnitMenus::sItemForLengthUnit(int unit)
{
    for (int item = 0; item < 5; ++item)
        if (kLengthItemUnits[item] == unit)
            return item;
    return kPixelsItem;
}
