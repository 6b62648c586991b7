#pragma once
// The dialog in which the user gives a custom brush a name and an icon of their own: the name,
// the list of icons ("Default" first, then the user's icons, then the application's, a user icon
// hiding an application icon of the same name in any case), the chosen icon's normal, hovered and
// pressed images, and a check box that shows the brush's captured texture as its icon instead.
//
// This class is the dialog's logic; the window library derives the dialog's controls and installs
// its maker. Until then there is none, and the brush editor's Edit button does nothing. The
// editor fills name, icon, defaultIcon, textureName and useTextureIcon, runs doModal, and reads
// name, icon and useTextureIcon back after a confirmation. Main thread only.

#include "awStringIString.h"

class TpSketchWindowController;

class TpBrushPersonalizationController {
public:
    TpBrushPersonalizationController();
    virtual ~TpBrushPersonalizationController();
    TpBrushPersonalizationController(const TpBrushPersonalizationController&) = delete;
    TpBrushPersonalizationController& operator=(const TpBrushPersonalizationController&) = delete;

    using Maker = TpBrushPersonalizationController* (*)();
    // Null withdraws the maker.
    static void sSetMaker(Maker maker);
    // A new dialog (the caller deletes it), or null without a maker.
    static TpBrushPersonalizationController* create();

    // Runs the dialog modally over the application's window; true when the user confirmed, false
    // when cancelled or when the dialog could not be made.
    virtual bool doModal(TpSketchWindowController* window) = 0;

    // --- Called by the dialog
    // The dialog is about to show: the name, the icon list with the stored icon selected, the
    // texture check box, and the images of the icon (or of the texture) shown.
    virtual void onInitDialog();
    // Takes the name and the chosen icon; true: the dialog may close.
    virtual bool onOKClicked();
    virtual void onCancelClicked();
    // The help page in the browser.
    virtual void onHelpClicked();
    // Shows the three images of the selected icon (the default icon for none or "Default").
    virtual void onIconListSelectionChanged();
    // The texture check box: on clears and disables the list and shows the texture's images;
    // off enables the list and selects the stored icon again.
    virtual void onTextureIconSelected(bool on);

    // --- The dialog's controls: each does nothing (false, empty) until a window overrides it.
    virtual void setNameText(const awString::IString&) {}
    virtual void getNameText(awString::IString& text) { text = awString::IString(); }
    virtual void addIconToList(const awString::IString&) {}
    // Empty for no selection and for "Default".
    virtual void getSelectedIconInList(awString::IString& icon) { icon = awString::IString(); }
    // A name not in the list selects "Default".
    virtual void selectIconInList(const awString::IString&) {}
    virtual void clearSelectionInList() {}
    // Each shows the named image with its tool tip (none for an empty text); whether it loaded.
    virtual bool setNormalIcon(const awString::IString&, const awString::IString&) { return false; }
    virtual bool setRolledOverIcon(const awString::IString&, const awString::IString&) { return false; }
    virtual bool setPressedIcon(const awString::IString&, const awString::IString&) { return false; }
    virtual void setOKButtonEnabled(bool) {}
    virtual void setIconListEnabled(bool) {}
    virtual void setTextureIconEnabled(bool) {}
    virtual void setTextureIconChecked(bool) {}

    // The list's first entry, localised.
    static awString::IString defaultEntryText();
    // The pictures shown for an image that is not there, or not a usable icon.
    static const wchar_t* const kMissingIconImage;
    static const wchar_t* const kInvalidIconImage;

    // The brush's name; in: shown, out: as typed.
    awString::IString name;
    // The chosen icon's base name; empty for the default icon.
    awString::IString icon;
    // The base name of the media type's own icon, shown for "Default".
    awString::IString defaultIcon;
    // The brush's texture file name; empty when it has none.
    awString::IString textureName;
    bool cancelled = false;
    bool useTextureIcon = false;
    // "Missing. See Help for more details." and "This is not a valid icon. See Help for more
    // details.", localised.
    awString::IString missingIconMessage;
    awString::IString invalidIconMessage;

protected:
    // Fills the list: "Default", then each icon name not yet listed (compared in lower case).
    void populateIconList();
    // Shows the three images, a missing or invalid picture with its tool tip for each that does
    // not load; OK is enabled only when all three loaded.
    void showIconImages(const awString::IString& normal, const awString::IString& over, const awString::IString& press);
};
