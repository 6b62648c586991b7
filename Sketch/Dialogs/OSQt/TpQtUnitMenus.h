#pragma once
// The length unit menus of the size dialogs, in one item order: percent, pixels, inches,
// centimetres, millimetres. Units are the dialogs' shared numbering: 0 pixels, 1 inches,
// 2 centimetres, 3 millimetres, 4 percent. Main thread.

class QComboBox;

namespace TpQtUnitMenus {

QComboBox* sLengthMenu();
// Pixels for an item outside the menu.
int sLengthUnitForItem(int item);
// The pixels item for a unit outside the menu.
int sItemForLengthUnit(int unit);

} // namespace TpQtUnitMenus
