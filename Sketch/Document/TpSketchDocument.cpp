#include "TpSketchDocument.h"

#include <algorithm>

#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "TpCanvasLink.h"
#include "TpDocumentManager.h"
#include "TpPanelLink.h"
#include "awFileMetadata.h"
#include "awImageFileIO.h"
#include "awUndoManager.h"
#include "awUserPreference.h"
#include "ilSPMemoryImg.h"

namespace {

// The document's preference keys, in the order their handles are fetched.
const wchar_t* const kSaveForDeviceKey = L"Save for iOS Resolution";
const wchar_t* const kDocumentKeys[] = {
    L"New Canvas Size From Window",
    L"New Canvas Width",
    L"New Canvas Width Unit",
    L"New Canvas Height",
    L"New Canvas Height Unit",
    L"New Canvas Resolution",
    L"New Canvas Resolution Unit",
    L"Undo Queue Size",
    L"Display Layers Introduction",
    L"Enable Scroll Bars",
    L"Page Up Is Previous",
    L"Import a image into a new layer",
    L"Default save format is Tiff",
    L"Default file location is icloud",
    L"Default background is transparent",
    L"Default symmetry stop at center",
};

constexpr float kLowestResolution = 0.001f;
constexpr float kHighestResolution = 100000.0f;
// The general group of a preference reset.
constexpr awPersistentData::PrefResetType kResetGeneral = 8;

// The document whose undo manager is the installed one. Installing a manager deletes the one
// before, so a document made after another takes the undo stack over: the earlier document must
// then never touch the manager it made.
TpSketchDocument* s_undoOwner = nullptr;

bool documentResolutionInRange(float value) { return value >= kLowestResolution && value <= kHighestResolution; }

} // namespace

TpSketchDocument::TpSketchDocument()
    : m_mainThread(std::this_thread::get_id()),
      m_sizeFromWindow(awUserPreferenceBool::sCreate(kDocumentKeys[0], true)),
      m_newWidth(awUserPreferenceFloat::sCreate(kDocumentKeys[1], 1024.0f)),
      m_newWidthUnit(awUserPreferenceString::sCreate(kDocumentKeys[2], L"pixel")),
      m_newHeight(awUserPreferenceFloat::sCreate(kDocumentKeys[3], 1024.0f)),
      m_newHeightUnit(awUserPreferenceString::sCreate(kDocumentKeys[4], L"pixel")),
      m_newResolution(awUserPreferenceFloat::sCreate(kDocumentKeys[5], 100.0f)),
      m_newResolutionUnit(awUserPreferenceString::sCreate(kDocumentKeys[6], L"pixels/inch")),
      m_undoQueueSize(awUserPreferenceUInt::sCreate(kDocumentKeys[7], 30u)),
      m_displayLayersIntroduction(awUserPreferenceBool::sCreate(kDocumentKeys[8], true)),
      m_enableScrollBars(awUserPreferenceBool::sCreate(kDocumentKeys[9], true)),
      m_pageUpIsPrevious(awUserPreferenceBool::sCreate(kDocumentKeys[10], true)),
      m_importIntoNewLayer(awUserPreferenceBool::sCreate(kDocumentKeys[11], false)),
      m_defaultSaveFormatIsTiff(awUserPreferenceBool::sCreate(kDocumentKeys[12], true)),
      m_defaultBackgroundIsTransparent(awUserPreferenceBool::sCreate(kDocumentKeys[14], false)),
      m_defaultSymmetryStopAtCenter(awUserPreferenceBool::sCreate(kDocumentKeys[15], false))
{
    awPersistentData::registerResetHandler(this);
    InitUndo();
    updateBackground();
    PaintCore.m_symmetryStopsAtCentre = *m_defaultSymmetryStopAtCenter;
}

TpSketchDocument::~TpSketchDocument()
{
    // The history's last signals must not reach a document that is going.
    m_undoClient.disconnectAll();
    // The paint records go first, all at once: the commands that go after them then have none
    // left to fold into the images before them, which would be work for nothing.
    PaintCore.FlushUndoQueue();
    if (awUndo::Manager* manager = undoManager())
        manager->clearAllGroups();
    // The install slot owns the manager: installing none deletes it.
    if (undoManager()) {
        awUndo::installManager(nullptr);
        s_undoOwner = nullptr;
    }
    m_undoManager = nullptr;
    if (m_metadata) {
        m_metadata->FreeData();
        delete m_metadata;
    }
    awPersistentData::revokeResetHandler(this);
}

void TpSketchDocument::InitUndo()
{
    // Installing the manager ends the history of the one before (see the destructor).
    PaintCore.FlushUndoQueue();
    m_undoManager = awUndo::newManager();
    // A hand-edited or damaged preference file may hold any 32-bit value (4294967295 would
    // become a limit of -1): the preference itself is brought into range, so the dialog and the
    // next save see the value in force.
    *m_undoQueueSize = std::clamp(*m_undoQueueSize, kSmallestUndoQueue, kLargestUndoQueue);
    m_undoManager->setUndoGroupLimit(static_cast<int>(*m_undoQueueSize));
    awUndo::installManager(m_undoManager);
    s_undoOwner = this;
    // Every move of the history (an edit, an undo, a redo, a trim) may take the drawing to or
    // from its saved state.
    (void)m_undoManager->queueChangedSignal.connect(m_undoClient, [this](bool alive) {
        if (!alive) {
            // Another document's history took this one's place: the drawing stays as marked.
            m_changedWithoutHistory = m_markedDirty;
            return;
        }
        // A record made on the background worker: the job runner brings the mark in line.
        if (std::this_thread::get_id() == m_mainThread)
            syncDirtyMark();
    });
    m_undoManager->clearAllGroups();
    updateUndoRedoStatus();
}

awUndo::Manager* TpSketchDocument::undoManager() const
{
    return s_undoOwner == this && awUndo::getInstalledManager() == m_undoManager ? m_undoManager : nullptr;
}

void TpSketchDocument::FlushUndoQueue()
{
    PaintCore.FlushUndoQueue(); // first, as in the destructor
    if (awUndo::Manager* manager = undoManager())
        manager->clearAllGroups();
}

void TpSketchDocument::updateUndoRedoStatus()
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->updateUndoConnection();
}

void TpSketchDocument::setDirty(bool dirty)
{
    if (std::this_thread::get_id() != m_mainThread) {
        // A canvas command on the background worker: the main thread waits in the job runner,
        // which hands the change to the history when the job has ended. Saves run on the main
        // thread only.
        if (dirty)
            m_pendingChange.store(true);
        return;
    }
    if (TpCanvasLink::sInstalled() && !TpCanvasLink::sLayerStackBusy())
        updateUndoRedoStatus();
    if (dirty) {
        noteChange();
    } else {
        m_pendingChange.store(false);
        m_changedWithoutHistory = false;
        if (awUndo::Manager* manager = undoManager())
            manager->setCleanPoint();
    }
    syncDirtyMark();
}

void TpSketchDocument::noteChange()
{
    awUndo::Manager* manager = undoManager();
    if (manager == nullptr)
        m_changedWithoutHistory = true;
    else
        (void)manager->noteDocumentChanged(); // false: outside the history, the manager is no longer saved
}

bool TpSketchDocument::isDirty() const
{
    if (m_changedWithoutHistory || m_pendingChange.load())
        return true;
    awUndo::Manager* manager = undoManager();
    return manager != nullptr && !manager->atCleanPoint();
}

void TpSketchDocument::syncDirtyMark()
{
    const bool dirty = isDirty();
    if (dirty == m_markedDirty)
        return;
    m_markedDirty = dirty;
    if (TpCanvasLink* canvas = TpCanvasLink::sInstalled())
        canvas->setDocumentIsDirty(dirty);
}

void TpSketchDocument::sSyncCurrentDocument()
{
    if (TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument()) {
        if (document->m_pendingChange.exchange(false))
            document->noteChange();
        document->syncDirtyMark();
    }
    updateUndoRedoStatus();
}

void TpSketchDocument::updateBackground()
{
    const PaintColor colour = *m_defaultBackgroundIsTransparent ? PaintColor{0.0f, 0.0f, 0.0f, 0.0f}
                                                                : PaintColor{1.0f, 1.0f, 1.0f, 1.0f};
    PaintCore.SetBackgroundColor(colour, PaintManager::kCurrentSlot, true);
}

void TpSketchDocument::setRequestedCanvas(int width, int height, float resolution, TpUnits::ResolutionUnit unit)
{
    m_requestedWidth = width;
    m_requestedHeight = height;
    m_requestedResolution = resolution;
    m_requestedResolutionUnit = unit;
}

awFileMetadata& TpSketchDocument::ensureMetadata()
{
    if (!m_metadata)
        m_metadata = new awFileMetadata();
    return *m_metadata;
}

void TpSketchDocument::getResolution(float& value, TpUnits::ResolutionUnit& unit) const
{
    if (m_metadata) {
        value = static_cast<float>(m_metadata->xResolution);
        unit = m_metadata->resolutionUnit == 2   ? TpUnits::ePixelsPerInch
               : m_metadata->resolutionUnit == 3 ? TpUnits::ePixelsPerCentimeter
                                                 : TpUnits::eNoResolutionUnit;
    }
    if (!documentResolutionInRange(value) || unit < TpUnits::ePixelsPerInch || unit > TpUnits::ePixelsPerMillimeter) {
        value = 100.0f;
        unit = TpUnits::ePixelsPerInch;
    }
}

bool TpSketchDocument::storeResolution(float value, TpUnits::ResolutionUnit unit)
{
    std::int32_t code = 0;
    switch (unit) {
    case TpUnits::ePixelsPerInch:
        code = 2;
        break;
    case TpUnits::ePixelsPerCentimeter:
        code = 3;
        break;
    case TpUnits::ePixelsPerMillimeter:
        value = TpUnits::convertResolution(value, TpUnits::ePixelsPerMillimeter, TpUnits::ePixelsPerCentimeter);
        code = 3;
        break;
    default:
        return false;
    }
    if (!documentResolutionInRange(value))
        return false;
    awFileMetadata& metadata = ensureMetadata();
    metadata.xResolution = value;
    metadata.yResolution = value;
    metadata.resolutionUnit = code;
    return true;
}

bool TpSketchDocument::setResolution(float value, TpUnits::ResolutionUnit unit)
{
    // The range applies to the value as given, before a conversion.
    if (!documentResolutionInRange(value))
        return false;
    return storeResolution(value, unit);
}

bool TpSketchDocument::isEmpty() const
{
    LayerStack* stack = PaintCore.GetCurrentLayerStackPtr_Private_();
    Layer* layer = stack ? stack->GetCurrentLayerPtr() : nullptr;
    if (!layer || !layer->GetImage())
        return true;
    const ilTile bounds = layer->getLayerBounds(false);
    return bounds.nx <= 0 || bounds.ny <= 0 || bounds.nz <= 0;
}

void TpSketchDocument::OnToResetData(awPersistentData::PrefResetType resetType)
{
    if (!(resetType & kResetGeneral))
        return;
    awUserPreference::reset(kSaveForDeviceKey);
    for (const wchar_t* key : kDocumentKeys)
        awUserPreference::reset(key);
}

int TpSketchDocument::readSaveForiOSType() const { return *awUserPreferenceInt::sCreate(kSaveForDeviceKey, 4); }
