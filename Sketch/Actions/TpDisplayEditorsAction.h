#pragma once
// "DisplayEditors": shows or hides one of the editor windows. Performed live it toggles the
// window and records the state it left, so that a replay puts the window in that state whatever
// it was when the replay began.

#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpDisplayEditorsAction : public awAction {
public:
    // The editor numbers.
    enum Editor : std::int32_t {
        eLayers = 1,      // the layer pane or the layers editor palette
        eBrushes = 2,     // the brush pane or the brush palette
        eTools = 3,       // the tool pane or the tool palette
        eColorEditor = 4, // the colour editor
        eMarkerColors = 5 // the marker-colour library window
    };

    // The load defaults: whichEditor -1, show true.
    TpDisplayEditorsAction();
    // show starts true.
    explicit TpDisplayEditorsAction(std::int32_t whichEditor);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "DisplayEditors"; }

    // "whichEditor" (int), "show" (bool).
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    // Live: the window is shown when it was hidden and hidden when it was shown, and show becomes
    // what it is now; played back: the window is shown or hidden as show says. False for a
    // negative number and, for a number that names a window, without the panels; true and
    // nothing done for 0 and for numbers above 5.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    std::int32_t whichEditor() const { return m_whichEditor; }
    bool show() const { return m_show; }

private:
    std::int32_t m_whichEditor = -1;
    bool m_show = true;
};
