#pragma once
// The open drawing: the file it belongs to and the format it is saved in, whether it is still
// the state last saved or opened, its undo manager, its file metadata (resolution and descriptive
// texts) and the settings a new canvas is made with. The layers live in the paint engine's layer
// stack; the document describes and feeds that stack.
//
// Opening is two steps: an entry point (open, openTemplate, openTarvexFile, open of a snapshot)
// records the source, then the canvas controller calls populateLayerStack, which fills the stack
// (reading files on the background worker) or makes a blank canvas. Saving composites the canvas,
// picks the format and writes through a temporary file that takes the target's place only once
// it is complete (awOS::FileReplacement), never touching the target before that.
//
// The edited mark comes from the undo history: the drawing is unedited only while the history
// stands at the position of the last save or open (the undo manager's saved position), so an
// undo past a save followed by a new edit, or a change the history does not hold, leaves it
// edited until the next save. A change shown while it is made (a slider, a drag) is held from
// the first by the live step its maker opened (awUndo::Manager::newPreviewGroup), never outside
// the history: undone or cancelled, it leaves the mark as it was.
//
// Main thread, except setDirty, which the canvas commands on the background worker may call:
// there it only notes that a change happened, and the edited mark and undo buttons follow when
// the job has ended (sSyncCurrentDocument).

#include "TpUnits.h"
#include "awPreferenceResetEventHandler.h"
#include "awRTBSignalClient.h"
#include "awReference.h"
#include "awStringCString.h"
#include "awStringIString.h"
#include "awUtilError.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class TpSketchSnapshotImage;
class ilSPMemoryImg;
struct awFileMetadata;
struct awImageFileRead;
namespace awOS {
class Filename;
}
namespace awUndo {
class Manager;
}

class TpSketchDocument : public awPreferenceResetEventHandler {
public:
    // The range of "Undo Queue Size" (undo steps kept); a stored value outside it is taken as
    // the nearest end.
    static constexpr unsigned kSmallestUndoQueue = 1;
    static constexpr unsigned kLargestUndoQueue = 75;

    // Registers for preference resets, makes and installs the undo manager, sets the current
    // stack's background and the engine's symmetry setting from the preferences.
    TpSketchDocument();
    ~TpSketchDocument() override;
    TpSketchDocument(const TpSketchDocument&) = delete;
    TpSketchDocument& operator=(const TpSketchDocument&) = delete;

    // --- State
    void InitUndo();
    void FlushUndoQueue();
    // The document's undo manager while it is the installed one; null once a later document
    // (or anything else) installed another, which deleted this one.
    awUndo::Manager* undoManager() const;
    // true reports a change of the drawing (made, undone or redone; see
    // awUndo::Manager::noteDocumentChanged); false: the drawing is now what its file holds.
    void setDirty(bool dirty);
    // The drawing differs, or may differ, from the state last saved or opened: the edited mark,
    // and what Quit, close, New, Open, Revert and Save go by.
    bool isDirty() const;
    // The undo and redo buttons of the lagoon, the tool palette and the tool pane.
    static void updateUndoRedoStatus();
    // The current document's edited mark brought in line with its state, and the undo buttons
    // refreshed: after background work that may have changed the drawing.
    static void sSyncCurrentDocument();
    void updateBackground();
    // With metadata, its x resolution and unit (inch 2, centimetre 3); otherwise value and unit
    // stay as passed. Anything outside 0.001 to 100000 or without a unit gives 100 pixels/inch.
    void getResolution(float& value, TpUnits::ResolutionUnit& unit) const;
    // Pixels per millimetre are stored as pixels per centimetre. False for another unit or a
    // value outside 0.001 to 100000, the metadata then unchanged.
    bool setResolution(float value, TpUnits::ResolutionUnit unit);
    // The current layer of the current stack has no pixels.
    bool isEmpty() const;
    void OnToResetData(awPersistentData::PrefResetType resetType) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

    const awString::IString& path() const { return m_path; }
    const awString::CString& formatTag() const { return m_formatTag; }
    void setFormatTag(const awString::CString& tag) { m_formatTag = tag; }
    bool isNewPath() const { return m_newPath; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isFromSnapshot() const { return m_fromSnapshot; }
    bool isTemplate() const { return m_template; }
    bool isTarvex() const { return m_tarvex; }
    // The file's layers could not be read and its flattened picture was opened in their place:
    // a save over that file would replace its layers, so the save commands ask first. A save
    // clears it (the file then holds what the window shows).
    bool isOpenedFlattened() const { return m_openedFlattened; }
    const awString::IString& sourcePath() const { return m_sourcePath; }
    bool wasCancelled() const { return m_cancelled; }
    // Why the last open or save of a file failed, naming the file and the cause, for the message
    // the window shows; success after one that succeeded, and a failure without a message when
    // nothing could tell why.
    const awUtil::Error& fileError() const { return m_fileError; }
    awFileMetadata* metadata() const { return m_metadata; }
    aw::Reference<ilSPMemoryImg> deviceComposite() const { return m_deviceComposite; }
    // The canvas asked for by the new-file command (0: not given).
    void setRequestedCanvas(int width, int height, float resolution, TpUnits::ResolutionUnit unit);

    // --- Opening
    bool open(const awString::IString& path);
    bool openTemplate(const awString::IString& path);
    bool openTarvexFile(const awString::IString& path);
    bool open(TpSketchSnapshotImage& image);
    // The file of open or openTemplate, read whole before the drawing shown was closed:
    // populateLayerStack puts it into the stack instead of reading the file again.
    void takeReadAhead(std::unique_ptr<awImageFileRead> read);
    static bool isTarvexFile(const awString::IString& path);
    // Fills the engine stack from the recorded source, or makes a blank canvas; the canvas image
    // (its size is the canvas's), or none when the canvas is to take the window's size.
    aw::Reference<ilSPMemoryImg> populateLayerStack(int stack, int, int);

    // --- Saving
    bool save();
    bool saveAs(const awString::IString& path);
    bool saveCopyTo(const awString::IString& path);
    // Why no temporary file could be made beside target (its resolved path): the file and the
    // cause, for the message of a save that never started.
    static awUtil::Error sWhyNoTemporary(const std::string& target);
    // Writes the stack with image (held by an aw::Reference of the caller's) to target through a
    // temporary file; sets the document's cancelled flag when the user cancelled,
    // and fileError() when the save failed.
    static bool saveLayeredImageToFile(TpSketchDocument& doc, ilSPMemoryImg& image, int stack,
                                       awFileMetadata* metadata, const awOS::Filename& target,
                                       const awString::CString& tag, bool newPath);
    bool saveiOSCompatibleFile(ilSPMemoryImg& composite, int& stack, int width, int height);
    int readSaveForiOSType() const;
    void setSizeOptionForiOSCompatibleFile(int width, int height);

private:
    // The metadata record, made (resolution 100 pixels/inch) when missing.
    awFileMetadata& ensureMetadata();
    // Stores a resolution (unit code 2 or 3, pixels/mm as pixels/cm); false for another unit or
    // a value out of range.
    bool storeResolution(float value, TpUnits::ResolutionUnit unit);
    // After reading a file or a pen sketch: a failed one leaves an empty document (forgetting
    // the source path too when forgetSource), a template keeps no format and may be written.
    void settleOpen(bool opened, bool forgetSource);
    // The blank-canvas size from the request or the preferences, 0 by 0 for none.
    void newCanvasSize(int& width, int& height);
    // The edited mark sent to the canvas controller when it differs from the last one sent.
    void syncDirtyMark();
    // A change reported on the main thread: held by the undo history, or else remembered.
    void noteChange();

    awString::IString m_path;
    awString::CString m_formatTag;
    bool m_newPath = true;
    bool m_readOnly = false;
    // A change reported by the background worker, not yet given to the undo history.
    std::atomic<bool> m_pendingChange{false};
    // Changed in a way no undo history holds (none was installed, or it went): edited until saved.
    bool m_changedWithoutHistory = false;
    // A save of a copy leaves the drawing's state as it was.
    bool m_savingCopy = false;
    awRTB::SignalClient m_undoClient;
    bool m_fromSnapshot = false;
    aw::Reference<ilSPMemoryImg> m_sourceImage;
    std::unique_ptr<awImageFileRead> m_readAhead;
    aw::Reference<ilSPMemoryImg> m_deviceComposite;
    bool m_template = false;
    bool m_tarvex = false;
    bool m_openedFlattened = false;
    awString::IString m_sourcePath;
    awFileMetadata* m_metadata = nullptr;
    awUndo::Manager* m_undoManager = nullptr;
    std::int32_t m_requestedWidth = 0;
    std::int32_t m_requestedHeight = 0;
    float m_requestedResolution = 0.0f;
    TpUnits::ResolutionUnit m_requestedResolutionUnit = TpUnits::eNoResolutionUnit;
    bool m_cancelled = false;
    awUtil::Error m_fileError;
    // The edited mark last sent to the canvas controller.
    bool m_markedDirty = false;
    std::thread::id m_mainThread;

    bool* m_sizeFromWindow;
    float* m_newWidth;
    awString::IString* m_newWidthUnit;
    float* m_newHeight;
    awString::IString* m_newHeightUnit;
    float* m_newResolution;
    awString::IString* m_newResolutionUnit;
    std::uint32_t* m_undoQueueSize;
    bool* m_displayLayersIntroduction;
    bool* m_enableScrollBars;
    bool* m_pageUpIsPrevious;
    bool* m_importIntoNewLayer;
    bool* m_defaultSaveFormatIsTiff;
    bool* m_defaultBackgroundIsTransparent;
    bool* m_defaultSymmetryStopAtCenter;
};
