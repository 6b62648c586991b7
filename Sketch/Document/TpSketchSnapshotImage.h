#pragma once
// A screen capture handed over by another program, which the application opens as a new drawing
// of two layers: the capture, locked, under an empty layer for notes. The platform makes the
// concrete image from what it received.

#include "awReference.h"

class ilSPMemoryImg;

class TpSketchSnapshotImage {
public:
    virtual ~TpSketchSnapshotImage();

    // Puts the capture on the general clipboard; false without a capture.
    virtual bool copyToClipboard() = 0;
    // The capture as an 8-bit, 4-channel picture; none without one.
    virtual aw::Reference<ilSPMemoryImg> copyToMemoryImage() = 0;
    virtual bool isValid() = 0;

    // The names of the two layers of a snapshot drawing.
    static const char* getSnapshotLayerName() { return "Velloquine Snapshot Layer"; }
    static const char* getAnnotationLayerName() { return "Annotation Layer"; }
};
