#pragma once
// A memory viewer without a view, holding the overlays a brush test puts up; one reference for
// the life of the object.

#include "TpMemoryLayerStackView.h"

namespace brushtest {
struct OverlayViewer {
    OverlayViewer()
    {
        ViewerParms parms;
        parms.viewerImage = new ilSPMemoryImg(ilSize(8, 8, 1, 4), ilUChar, ilInterleaved);
        viewer = new TpMemoryLayerStackView(-1, parms);
        viewer->ref();
    }
    ~OverlayViewer() { viewer->unref(); }
    OverlayViewer(const OverlayViewer&) = delete;
    OverlayViewer& operator=(const OverlayViewer&) = delete;
    TpMemoryLayerStackView* viewer;
};
} // namespace brushtest
