#pragma once
// The drawing window's words and picture sizes, apart from the window that shows them: its
// title, the save-changes question for each reason of closing, and the sizes of the thumbnails
// and preview kept beside a cloud document. Texts are localised. Main thread only.

#include "TpSketchWindowController.h"
#include "awStringIString.h"

namespace TpSketchWindowTexts {

// "<name> @ <zoom × 100 to one decimal> %": name is displayName ("Untitled" when empty), with
// " [Read Only]" when readOnly and " (iCloud)" when inCloud.
awString::IString windowTitle(const awString::IString& displayName, bool readOnly, bool inCloud, float zoom);
// The name a path is shown by: its last component.
awString::IString displayName(const awString::IString& path);

// The save-changes question: its texts, and its buttons in the order they are laid out, the
// first being the default; escapeAnswer is what Escape (closing the box) answers.
struct SaveChangesQuestion {
    awString::IString title;
    awString::IString message;
    int buttonCount = 0;
    awString::IString buttons[3];
    int answers[3] = {0, 0, 0}; // TpSketchWindowController::SaveAnswer of each button
    int escapeAnswer = TpSketchWindowController::eAnswerCancel;
};
SaveChangesQuestion saveChangesQuestion(TpSketchWindowController::CloseDocumentReason reason);
// Asks the question through the installed message box backend (awAlertMessage::backend()), so
// that Escape presses the Cancel button; answers 1 save, 0 don't save (or OK to revert), -1 cancel.
int askSaveChanges(TpSketchWindowController::CloseDocumentReason reason);

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize& o) const { return width == o.width && height == o.height; }
};
// A thumbnail fitting side by side with the picture's proportions; sides rounded, never below 1.
PictureSize thumbnailSize(int width, int height, int side);
// The gallery preview: computed at 1024 × 768 for a picture wider than high (and then stored
// turned a quarter to the left, 768 × 1024), else computed and stored at 768 × 1024.
PictureSize previewComputedSize(int width, int height);
PictureSize previewStoredSize();

} // namespace TpSketchWindowTexts
