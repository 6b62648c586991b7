#pragma once
// The recorded Save As command, and the base of every file command: each carries the answers the
// file flow gathered (the target path, whether the layers may be flattened into the chosen
// format, whether a copy is saved), so that a replay repeats them without asking. Performing it
// runs the window controller's save-as with the action itself.
//
// Performed live, the action answers true (the controller has told the user about any failure);
// during playback it answers the controller's result, so that playback counts a failed file
// command as an error.

#include "awAction.h"
#include "awOSFilename.h"

class TpSketchWindowController;

class TpSaveFileAsAction : public awAction {
public:
    void setFileToSave(const awOS::Filename& file) { m_fileToSave = file; }
    // False, file untouched, when the stored path is empty.
    bool getFileToSave(awOS::Filename& file) const;
    bool okToFlatten() const { return m_okToFlatten; }
    void setOkToFlatten(bool ok) { m_okToFlatten = ok; }
    bool saveAsCopy() const { return m_saveAsCopy; }
    void setSaveAsCopy(bool copy) { m_saveAsCopy = copy; }

    bool performAction() override;
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    awString::CString stringName() const override { return sName(); }
    static awString::CString sName() { return "SaveFileAs"; }

    // The window controller the application holds (null without one).
    static TpSketchWindowController* sController();
    // What a file action answers for the controller's result: the result during playback, else
    // true.
    static bool sAnswer(bool result);

private:
    awOS::Filename m_fileToSave;
    bool m_okToFlatten = false;
    bool m_saveAsCopy = false;
};
