#pragma once
// The New Custom Brush dialog: what a new brush of the brush palette is based on (the current
// brush, or one of seven media types), or which brush file to import instead. The view is the
// platform subclass's; create() makes the one the dialogs' Qt library installed. Main thread.

#include "awStringIString.h"

class TpNewCustomBrushController {
public:
    // The view's choices: 0 to 6 the media types of the table, 99 the current brush.
    static constexpr int kCurrentBrushTag = 99;
    static constexpr int kCustomMediaType = 23;

    using Maker = TpNewCustomBrushController* (*)();
    static void sInstallMaker(Maker maker);
    static TpNewCustomBrushController* create();
    // The brush media type of a choice (awBrushPreset::eMediaType); 23 (custom) for any other.
    static int sMediaTypeForTag(int tag);
    // Runs a new dialog. In: based on the current brush, the choice's tag, a file path (normally
    // empty). Out, only on Create or a chosen import: the flag, the media type (not the tag) and
    // the imported file's path (left as it was without one). False for Cancel or without a maker.
    static bool showDialog(bool& currentBrush, int& mediaType, awString::IString& path);

    TpNewCustomBrushController() = default;
    virtual ~TpNewCustomBrushController();
    TpNewCustomBrushController(const TpNewCustomBrushController&) = delete;
    TpNewCustomBrushController& operator=(const TpNewCustomBrushController&) = delete;

    // Shows the choice and runs; on true the arguments hold the choice (tag, not media type).
    virtual bool doModal(bool& currentBrush, int& tag, awString::IString& path) = 0;
};
