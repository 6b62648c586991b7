#pragma once
// The program's registration of this library's Qt dialogs: the about box (offered to the menus
// as eAboutBox), the progress dialog as the job runner's display, the canvas and image size
// dialogs (offered to the window controller), the playback options (to the Action menu), the pen
// panels, the new custom brush, the save panel's options, Send Mail (its temporary files removed
// at shutdown), the image colour dialog (offered to the window controller), the colour editor
// (offered to the menus and the panel link), and the graphics check, which runs once the event loop has started (after the
// start-up, so a start-up test never meets it).
// Headless runs register nothing: their jobs wait without a dialog. Main thread, once, after the
// QApplication exists.

#include <string>

namespace TpQtDialogs {

void sRegister(bool headless);

// GL_RENDERER of an offscreen OpenGL context; empty when none can be made.
std::string openGLRenderer();

} // namespace TpQtDialogs
