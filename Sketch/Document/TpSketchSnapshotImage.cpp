/*
 * Defines the snapshot interface's virtual destructor out of line, so implementations link against
 * it.
 */
#include "TpSketchSnapshotImage.h"

TpSketchSnapshotImage::~TpSketchSnapshotImage() = default;
