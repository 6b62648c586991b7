/*
 * Reads an image file and pastes it into the current layer through a selection tool. performAction
 * tests the layer first, then reads the file flattened, which also yields its type and size. For
 * types whose picture comes from layers, only that type and size are used further, and
 * layeredComposite builds the pixels anew in a temporary layer stack. Once reading has begun,
 * ending without an image leads to refuse, which words the cause for the failure line and the box.
 * The file path is the action's whole state and travels through the dictionary under one key.
 */
#include "TpAddImageAction.h"

#include "PaintCoreHost.h"
#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpFileActionProperties.h"
#include "TpFileMessages.h"
#include "TpTestHarness.h"
#include "TpToolLink.h"
#include "ViewerParms.h"
#include "awDictionary.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

namespace {

// Registration happens while this file's statics are initialized. performAction names the
// constant, which keeps it from being an unused variable.
const bool s_addImageRegistered = TpActionRegistration::sRegister<TpAddImageAction>();

// The composite of every layer of the layered file, as large as its flattened picture (width by
// height); none when no stack could be made for it. Undo stays suspended meanwhile, and the
// current stack is put back.
aw::Reference<ilSPMemoryImg> layeredComposite(const awString::IString& path, awString::CString type, int width,
                                              int height)
{
    const int current = PaintCore.GetCurrentLayerStack();
    // SuspendUndo hands back the earlier state, and both exits restore that state rather than
    // plain false, so a caller that had already suspended undo still finds it suspended.
    const bool undoWasSuspended = PaintCore.SuspendUndo(true);
    // The temporary stack takes the current stack's viewer parameters, or the defaults when the
    // current stack has none.
    ViewerParms parms;
    if (const ViewerParms* currentParms = PaintCore.GetViewerParms(current))
        parms = *currentParms;
    const int temporary = PaintCore.AddLayerStack(parms);
    if (temporary == -1) {
        PaintCore.SuspendUndo(undoWasSuspended);
        return nullptr;
    }
    bool readOnly = true;
    awFileMetadata metadata;
    (void)awImageFileManager::makeMeTheOne()->openImageIntoLayerStack(awOS::Filename(path), temporary, type, readOnly,
                                                                       &metadata, nullptr);
    aw::Reference<ilSPMemoryImg> copy;
    // The result of the open call is dropped, so the layer count decides: a stack still without
    // layers leaves copy null, and the caller then refuses the file.
    if (PaintCore.GetLayerCount(temporary) > 0) {
        PaintCore.MergeAllLayers(temporary);
        int x = 0, y = 0;
        ilSmartImage* merged = PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(1, temporary));
        if (merged != nullptr) {
            // The pixels are copied out because merged belongs to the temporary stack, which is
            // deleted below. The copy has the flattened picture's size, not that of the merged
            // layer, and keeps the merged layer's channel count.
            copy = aw::Reference<ilSPMemoryImg>(
                new ilSPMemoryImg(ilSize(width, height, 1, merged->getNumChans()), ilUChar, ilInterleaved));
            const unsigned char zero[4] = {0, 0, 0, 0};
            (void)copy->setFill(ilPixel(ilUChar, 4, zero));
            (void)copy->copyTile3D(0, 0, 0, width, height, 1, merged, 0, 0, 0);
        }
    }
    // Made current again before the deletion, so that the stack being deleted is not the current
    // one.
    PaintCore.SetCurrentLayerStack(current);
    // The stack holds the only count on its viewer: deleting it ends the viewer too.
    PaintCore.DeleteLayerStack(temporary);
    PaintCore.SuspendUndo(undoWasSuspended);
    return copy;
}

} // namespace

bool TpAddImageAction::performAction()
{
    (void)s_addImageRegistered;
    // The layer is tested before the file is touched, so an inactive or locked layer costs no
    // reading and never reaches refuse.
    const int stack = PaintCore.GetCurrentLayerStack();
    const int layer = PaintCore.GetCurrentLayer(stack);
    if (!PaintCore.isLayerActive(layer, stack) || PaintCore.isLayerLocked(layer, stack))
        return false;

    awString::CString type;
    aw::Reference<ilSPMemoryImg> image =
        awImageFileManager::makeMeTheOne()->openFlattenedImageFile(awOS::Filename(m_filePath), type, nullptr);
    // type was filled in by the flattened read above. A null composite replaces the flattened
    // picture, so such a file is refused rather than pasted flat.
    if (image && awImageFileManager::makeMeTheOne()->abilities(type).pictureFromLayers)
        image = layeredComposite(m_filePath, type, image->getWidth(), image->getHeight());
    if (!image) {
        refuse();
        return false;
    }

    TpToolLink* tools = TpToolLink::sInstalled();
    // The lasso is chosen only when a tool link is installed and reports it active; with no link
    // the choice falls to the rectangle selection.
    const int tool = tools != nullptr && tools->isToolActive(eToolLassoSelect) ? eToolLassoSelect : eToolRectSelect;
    if (TpSelectRole* select = TpToolLink::sTool<TpSelectRole>(tool))
        select->performPaste(image.get());
    return true;
}

void TpAddImageAction::refuse() const
{
    // The cause, when a format tells one ("Cannot open "FILE": why" or "Cannot read ..."), goes into
    // the box and, without the file's name, onto the failure line.
    const awUtil::Error why = awImageFileManager::makeMeTheOne()->whyUnreadable(awOS::Filename(m_filePath));
    // This general reason stands unless a message below matches one of the two known openings.
    std::string reason = "cannot be added: not a readable image file, or its format is not supported";
    if (why.hasMessage()) {
        const std::string message = why.messageString()->asUTF8();
        // For the path /a/b.png, the message 'Cannot open "/a/b.png": no permission' loses
        // everything up to the colon and space, giving "cannot be added: no permission". The size
        // test keeps the general reason when nothing follows the opening. The box shows the whole
        // message, path included.
        for (const char* verb : {"Cannot open \"", "Cannot read \""}) {
            const std::string lead = std::string(verb) + m_filePath.asUTF8() + "\": ";
            if (message.compare(0, lead.size(), lead) == 0 && message.size() > lead.size())
                reason = "cannot be added: " + message.substr(lead.size());
        }
    }
    TpTestHarness::theOne()->reportRefusedFile(m_filePath, reason);
    TpFileMessages::sShow(TpFileMessages::sWithPath("Couldn't add the image file \"%S\".", m_filePath),
                          why.hasMessage() ? *why.messageString()
                                           : TpFileMessages::sLocalized(
                                                 "This is not a valid image file, its format is not supported, or "
                                                 "you may not have read permission for it."),
                          awAlertMessage::eInformational, awAlertMessage::eButtonsOK, awAlertMessage::eOK);
}

awDictionary* TpAddImageAction::properties()
{
    auto* d = new awDictionary;
    d->retain();
    TpFileActionProperties::putString(d, L"filePath", m_filePath);
    return d;
}

void TpAddImageAction::setProperties(awDictionary* properties)
{
    // The key must stay the one properties() writes. A null dictionary leaves the path as it was.
    if (properties != nullptr)
        m_filePath = properties->stringValueForKey(L"filePath");
}
