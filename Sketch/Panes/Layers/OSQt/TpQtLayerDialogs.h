#pragma once
// The layer panel's Qt dialogs, installed for the layer logic: the layer name dialog, the
// text-layer dialog and the layers introduction. Main thread, after the QApplication exists;
// headless runs install none (their dialogs answer Cancel, the introduction never shows). They
// are withdrawn when the application is about to quit.

namespace TpQtLayerDialogs {

void sRegister();
// Withdraws the three (the introduction's window goes with it).
void sUnregister();

} // namespace TpQtLayerDialogs
