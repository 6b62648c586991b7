#pragma once
// What becomes of a screen capture handed over by the screen-capture program. One announced
// while the application runs is opened at once (the window controller decides whether the
// current drawing may close). One found waiting at launch opens at once only when it is fresh:
// taken at most 20 seconds before the application started, with no file opened meanwhile;
// otherwise the user chooses to open it, copy it to the clipboard or discard it. Main thread.

#include <cstdint>
#include <functional>
#include <optional>

class TpSketchSnapshotImage;
class TpSketchWindowController;

namespace TpSnapshotHandover {

enum Sender { eAtLaunch = 0,
              eAnnounced };
enum Choice { eOpen = 0,
              eCopyToClipboard,
              eDiscard };

// Seconds before start-up within which a waiting capture counts as just taken.
constexpr std::int64_t kFreshSeconds = 20;

// Whether a capture found at launch is asked about: the document has a file, or the capture's
// time (seconds since 1970, UTC) lies more than kFreshSeconds before startupTime.
bool asksAtLaunch(bool documentHasFile, std::optional<std::int64_t> captureTime, std::int64_t startupTime);

// The question, through the installed message box (its buttons "Open", "Copy To Clipboard"
// with Ctrl+C and "Discard" with Ctrl+D); any other answer opens.
Choice ask();

// Gives a valid capture to the controller, after asking when the rule says so; bringToFront is
// called for an announced capture before it opens.
void handle(TpSketchWindowController& controller, TpSketchSnapshotImage& image,
            std::optional<std::int64_t> captureTime, Sender sender, std::int64_t startupTime,
            const std::function<void()>& bringToFront);

} // namespace TpSnapshotHandover
