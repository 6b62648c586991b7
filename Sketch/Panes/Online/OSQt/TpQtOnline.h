#pragma once
// The program's registration of the online services: the Qt dialogs and the notice pane, the
// Help menu's two update checks, the lagoon's notice command, the update program's answers, and
// the start-up and shutdown steps. A headless run (a recorded test, or no display) registers the
// shutdown only: no dialog, no pane, no request.

namespace TpQtOnline {
void sRegister(bool headless);
} // namespace TpQtOnline
