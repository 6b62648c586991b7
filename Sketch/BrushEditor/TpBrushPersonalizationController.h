#pragma once
// The dialog in which the user gives the current brush a name and an icon of their own. The
// window library installs its maker; until then there is none, and the brush editor's Edit
// button does nothing. Main thread only.

#include "awStringIString.h"

class TpBrushPersonalizationController {
public:
    virtual ~TpBrushPersonalizationController();

    using Maker = TpBrushPersonalizationController* (*)();
    // Null withdraws the maker.
    static void sSetMaker(Maker maker);
    // A new dialog (the caller deletes it), or null without a maker.
    static TpBrushPersonalizationController* create();

    // Runs the dialog modally over the application's window; true when the user confirmed.
    virtual bool doModal() = 0;

    // In: the brush's display name, its personal icon, the base name of its media type's icon
    // (the "Default" choice), its texture name and whether its texture shows as its icon.
    awString::IString name;
    awString::IString icon;
    awString::IString defaultIconBase;
    awString::IString textureName;
    bool useTextureIcon = false;
    // Out, after a confirmation: the name typed, the icon chosen (empty for "Default") and
    // whether the texture is to show as the icon.
    awString::IString enteredName;
    awString::IString chosenIcon;
    bool chosenUseTextureIcon = false;
};
