#pragma once
// The recorded Add Image command: reads an image file as one picture and pastes it into the
// current layer as a floating selection (through the lasso when the lasso is the current tool,
// else through the rectangle selection). A layered file (PSD, QVX) gives the composite of all
// its layers, at the size of its flattened picture.
//
// Refuses (false) an inactive or locked current layer silently; an unreadable file is reported
// in a message box with the cause except during playback, where it is written to the console log
// instead, and a test run names it on the failure stream ("velloquine: FILE: cannot be added:
// why", TpTestHarness::reportRefusedFile).

#include "awAction.h"
#include "awStringIString.h"

class TpAddImageAction : public awAction {
public:
    TpAddImageAction() = default;
    explicit TpAddImageAction(const awString::IString& path) : m_filePath(path) {}

    const awString::IString& filePath() const { return m_filePath; }

    bool performAction() override;
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    awString::CString stringName() const override { return sName(); }
    static awString::CString sName() { return "AddImage"; }

private:
    // The file could not be read: the failure line and the box, both with the cause.
    void refuse() const;

    awString::IString m_filePath;
};
