#pragma once
// One grip or button of the warp manipulator (the four corner grips, the bias grip, OK and
// cancel) as a manipulator overlay of the layer-stack viewer: which of its three pictures shows
// (normal, rolled over, pressed), where (its centre in layer-stack coordinates) and whether it is
// visible. A plain record the manipulator keeps by value in its map and copies field by field;
// it owns no overlay: the manipulator removes them. Main thread only.

#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

class TpLSVBase;

class ButtonManipInfo {
public:
    // The rows of the handle pictures, each with the states 0 normal, 1 rolled over, 2 pressed.
    enum Row { eRowGrip = 0,
               eRowCentre = 1,
               eRowOK = 2,
               eRowCancel = 3,
               eRowCount = 4 };
    enum State { eNormal = 0,
                 eRolledOver = 1,
                 ePressed = 2 };
    // The picture name of a row's state ("warp_grip_over.png"); empty when the row has none.
    static const char* sImageName(int row, int state);

    // Brings the overlay in line with state, position and visibility: swaps the picture in place
    // when the state changed, adds the overlay at its first update, moves it when the position
    // changed; the dirty region becomes the union of its regions before and after. Without
    // force, only when something changed. A handle whose picture is missing shows nothing.
    void update(bool force);

    TpLSVBase* viewer = nullptr;
    // A row of three pictures (not owned); null for none.
    aw::Reference<ilSPMemoryImg>* images = nullptr;
    int state = eNormal;
    aw::Reference<ilSPMemoryImg> shownImage;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    unsigned overlayId = 0;
    int zPosition = 0;
    ilTile dirtyRegion{0, 0, 0, 0, 0, 0};
    bool visible = true;
    bool dirty = true;
    bool moved = true;
};
