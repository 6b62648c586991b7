/*
 * Decides what happens to a screen capture and passes it on. handle is the entry: an announced
 * capture goes straight to the controller, while one found at launch first passes asksAtLaunch,
 * and ask puts the question when that returns true. Nothing is remembered between calls.
 */
#include "TpSnapshotHandover.h"

#include "TpFileMessages.h"
#include "TpSketchDocument.h"
#include "TpSketchSnapshotImage.h"
#include "TpSketchWindowController.h"
#include "awAlertMessage.h"

namespace TpSnapshotHandover {

bool asksAtLaunch(bool documentHasFile, std::optional<std::int64_t> captureTime, std::int64_t startupTime)
{
    if (documentHasFile)
        return true;
    // A capture without a known time is not asked about. With start-up at 1000, one taken at 980
    // opens at once and one at 979 is asked about; a time after start-up gives a negative
    // difference and opens too.
    return captureTime && startupTime - *captureTime > kFreshSeconds;
}

Choice ask()
{
    awAlertBackend::Request request;
    request.title = TpFileMessages::sLocalized("There is an unopened screen capture image from Varnholt Velloquine Snapshot.");
    request.message = TpFileMessages::sLocalized("Do you want to open this image? If not, you can either copy the image "
                                                 "to the clipboard or permanently discard it.");
    request.style = awAlertMessage::eInformational;
    request.count = 3;
    // The order must follow the Choice values, because the pressed index is cast to Choice.
    const char* const titles[3] = {"Open", "Copy To Clipboard", "Discard"};
    const char keys[3] = {0, 'C', 'D'};
    for (int i = 0; i < 3; ++i) {
        // No button of this box is a Cancel: Escape leaves it open rather than answering.
        request.buttons[i] = awAlertMessage::eOK;
        request.titles[i] = TpFileMessages::sLocalized(titles[i]);
        request.keys[i] = keys[i];
    }
    const int pressed = awAlertMessage::backend().run(request);
    // Any unexpected index becomes eOpen, so an image is discarded on an explicit press alone.
    return pressed == eCopyToClipboard || pressed == eDiscard ? static_cast<Choice>(pressed) : eOpen;
}

void handle(TpSketchWindowController& controller, TpSketchSnapshotImage& image,
            std::optional<std::int64_t> captureTime, Sender sender, std::int64_t startupTime,
            const std::function<void()>& bringToFront)
{
    // Tested first, so an invalid image neither raises the window nor brings up a question.
    if (!image.isValid())
        return;
    if (sender == eAnnounced) {
        if (bringToFront)
            bringToFront();
        (void)controller.onOpenSnapshot(image);
        return;
    }
    const TpSketchDocument* document = controller.document();
    const bool hasFile = document && document->path().length() != 0;
    const Choice choice = asksAtLaunch(hasFile, captureTime, startupTime) ? ask() : eOpen;
    // eDiscard matches neither branch: the image is simply not passed on.
    if (choice == eOpen)
        (void)controller.onOpenSnapshot(image);
    else if (choice == eCopyToClipboard)
        (void)image.copyToClipboard();
}

} // namespace TpSnapshotHandover
