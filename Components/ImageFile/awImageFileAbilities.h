#pragma once
// What a file type can hold and how the application treats it, as the registry answers for a
// type (awImageFileManager::abilities). Callers ask these questions instead of comparing type
// names: a format added to the registry brings its answers with it.
//
// A type no registered format reads or writes answers all false (depths 0). A plain value,
// copied freely.

#include <cstdint>

struct awImageFileAbilities {
    // Bits per channel, as a set in `depths`.
    enum Depth : std::uint8_t {
        eDepth8 = 1u << 0,
        eDepth16 = 1u << 1,
    };

    bool readable = false;
    bool writable = false;
    // Keeps everything a drawing holds, nothing lost on saving: the application's own format.
    bool lossless = false;
    // Keeps a stack of layers with their names, blend modes and opacities.
    bool layers = false;
    // Keeps text layers editable as text.
    bool textLayers = false;
    // Keeps transparent pixels; a transparent drawing saved without it goes onto white.
    bool alpha = false;
    // The depths the format writes (those it reads may be more).
    std::uint8_t depths = 0;
    // The person may choose a compression or quality for it (JPEG quality, PNG compression).
    bool compression = false;
    // A digital-pen sketch: drawn into the canvas as brush strokes, never opened as a picture.
    bool penStrokes = false;
    // Its one picture is its layers merged: the file's own flattened picture may be missing or
    // not match what the layers show.
    bool pictureFromLayers = false;
    // Saved resized and turned to fit a handheld device's screen, with a limit on layers.
    bool deviceSized = false;
    // Meant only for exchanging drawings with another program (the person is told so).
    bool exchangeOnly = false;
    // Files of the type are handed to the desktop as this application's own when saved; off for
    // types another program owns.
    bool ownedByApplication = false;
};
