/*
 * Holds one table of action classes and drives both the registration and the list of names from
 * it, so the two cannot drift apart. A static initialiser runs the registration when the program
 * loads, and later calls simply walk the same table again. Registration also hooks the selection
 * mask into the start of a recording.
 */
#include "TpActionCatalogue.h"

#include "TpActualSizeAction.h"
#include "TpBrushResizeAction.h"
#include "TpCanvasSizeAction.h"
#include "TpChangeBrushAction.h"
#include "TpChangeColorAction.h"
#include "TpClearAction.h"
#include "TpCopyAction.h"
#include "TpCropAction.h"
#include "TpCutAction.h"
#include "TpDisplayEditorsAction.h"
#include "TpEditTextLayerAction.h"
#include "TpFlipAction.h"
#include "TpFlipBrushAction.h"
#include "TpFloodFillAction.h"
#include "TpGrowCanvasAction.h"
#include "TpImageColorAction.h"
#include "TpImageSizeAction.h"
#include "TpLassoAction.h"
#include "TpLastBrushAction.h"
#include "TpLayerTransparencyAction.h"
#include "TpNubAction.h"
#include "TpPanZoomAction.h"
#include "TpRenameLayerAction.h"
#include "TpRotateAction.h"
#include "TpScrollAction.h"
#include "TpSelectAction.h"
#include "TpSelectionMaskAction.h"
#include "TpTransformLayerAction.h"
#include "TpWarpAction.h"
#include "TpZoomToFitAction.h"
#include "awActionFactory.h"
#include "awPlaybackManager.h"

namespace {

// Holds functions rather than finished strings, so building the table creates neither names nor
// actions.
struct CatalogueEntry {
    awString::CString (*name)();
    awActionFactory::Creator create;
};

template <class Action>
CatalogueEntry entry()
{
    // Each class in the table has to offer a static sName() and a createInstance() of the
    // factory's creator type; otherwise its row does not compile.
    return {&Action::sName, &Action::createInstance};
}

// Every action of the catalogue; a name, once written into recordings, keeps its class.
const CatalogueEntry* catalogue(std::size_t& count)
{
    // Local to the function, so it is ready on the first call, even if that comes from another
    // source's static initialiser. The count is taken from the array, so a new action needs only
    // its include and a row.
    static const CatalogueEntry entries[] = {
        entry<TpActualSizeAction>(),
        entry<TpZoomToFitAction>(),
        entry<TpClearAction>(),
        entry<TpCopyAction>(),
        entry<TpCutAction>(),
        entry<TpFlipAction>(),
        entry<TpRotateAction>(),
        entry<TpFlipBrushAction>(),
        entry<TpImageColorAction>(),
        entry<TpNubAction>(),
        entry<TpFloodFillAction>(),
        entry<TpBrushResizeAction>(),
        entry<TpPanZoomAction>(),
        entry<TpTransformLayerAction>(),
        entry<TpWarpAction>(),
        entry<TpSelectAction>(),
        entry<TpLassoAction>(),
        entry<TpCropAction>(),
        entry<TpScrollAction>(),
        entry<TpChangeColorAction>(),
        entry<TpChangeBrushAction>(),
        entry<TpLastBrushAction>(),
        entry<TpDisplayEditorsAction>(),
        entry<TpCanvasSizeAction>(),
        entry<TpGrowCanvasAction>(),
        entry<TpImageSizeAction>(),
        entry<TpRenameLayerAction>(),
        entry<TpEditTextLayerAction>(),
        entry<TpLayerTransparencyAction>(),
        entry<TpSelectionMaskAction>(),
    };
    count = sizeof entries / sizeof entries[0];
    return entries;
}

// The comma runs the registration for its effect and then yields true. sRegisterAll() mentions
// this flag while it is still being initialised, but only to discard it.
const bool s_catalogueRegistered = (TpActionCatalogue::sRegisterAll(), true);

} // namespace

void TpActionCatalogue::sRegisterAll()
{
    (void)s_catalogueRegistered;
    std::size_t count = 0;
    const CatalogueEntry* entries = catalogue(count);
    for (std::size_t i = 0; i < count; ++i)
        awActionFactory::instance()->registerAction(entries[i].name(), entries[i].create);
    // The selection in force confines what a recording draws: its replay starts from it.
    awPlaybackManager::instance()->addRecordingStartHook(&TpSelectionMaskAction::sRecordAtStart);
}

std::vector<awString::CString> TpActionCatalogue::sNames()
{
    std::size_t count = 0;
    const CatalogueEntry* entries = catalogue(count);
    // Names are asked from the classes on each call, by the same function that the registration
    // uses.
    std::vector<awString::CString> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(entries[i].name());
    return names;
}
