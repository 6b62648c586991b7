#pragma once
// A paint undo record: what the engine keeps to put a canvas back as it was before an edit and
// forward again, without copying pixels when it is made. The records form one class tree; each
// class appends its own identifier to the record's id list when it is constructed ("SidOper",
// "SidLS", "SidLayer", "SidStroke", "SidLayerStack", "SidCombo"), and every record is named after
// its own class, which the matching of records (CompareOperFromIDList) relies on.
//
// Every record takes the next serial number of one process-wide counter that starts at 1 and is
// never reset; the application's undo commands hold only that number. Records are reference
// counted (start at 0, held through aw::Reference, deleted when the count returns to 0).
//
// Byte accounting is by object sizes only: pixels never enter the count.
//
// Main thread (or the background worker while the main thread waits): the serial counter is a
// plain integer, so two threads never make records at the same time.

#include "IdList.h"
#include "awReference.h"
#include "awReferenceCount.h"

#include <cstddef>
#include <cstdint>

class PntUndoDatabase;

class PntUndoOper : public aw::ReferenceCount, public IdList {
public:
    // Copies name, appends "SidOper" and takes the next serial number.
    explicit PntUndoOper(const char* name);
    ~PntUndoOper() override;
    PntUndoOper(const PntUndoOper&) = delete;
    PntUndoOper& operator=(const PntUndoOper&) = delete;

    // Put the state before (after) the edit back. With redraw given, a record that changed
    // something sets *redraw and leaves the redrawing to its caller; with null it redraws itself.
    virtual void UndoOper(bool* redraw) = 0;
    virtual void RedoOper(bool* redraw) = 0;
    virtual std::size_t GetBytesUsed();
    virtual std::size_t GetAllocatedBytes();
    // Called by the paint undo list just before it drops the record from the old end of the
    // history: a stroke record folds its changes into the image from before it.
    virtual void Archive(PntUndoDatabase* list);
    virtual void Debug() {}
    // This record when it stands for the same target as other, else null.
    virtual aw::Reference<PntUndoOper> CompareOper(aw::Reference<PntUndoOper> other);
    // Whether other is of this record's kind and stands for the same target: for each of
    // other's ids equal to this record's name, other's CompareOper is asked with this record;
    // the first non-null answer (other, or its matching member), else null.
    aw::Reference<PntUndoOper> CompareOperFromIDList(aw::Reference<PntUndoOper> other);

    std::uint32_t GetSerialNumber() const { return m_serial; }
    // The number the next record will take.
    static std::uint32_t sPeekNextSerial() { return sm_nextSerial; }

private:
    static std::uint32_t sm_nextSerial;
    std::uint32_t m_serial = 0;
};
