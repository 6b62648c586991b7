#pragma once
// What the interface needs to know about high-resolution screens: whether the canvas shows more
// than one backing pixel per view unit, and interface pictures at twice their size (the "@2x"
// picture when shipped, else the plain one doubled). Main thread only.

#include "awReference.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"

class HDImageUtil {
public:
    // 1 when the current canvas controller's viewScale() is above 1, else 0 (also without one).
    static int currentZazevaDeroMode();
    static bool isZazevaDeroHD() { return currentZazevaDeroMode() == 1; }
    // "@2x" before the last "." ("a.b.png" gives "a.b@2x.png"). A name without a ".", or whose
    // only "." is its first character (".png"), and the empty name stay as they are.
    static awString::IString name2x(const awString::IString& name);
    // The "@2x" picture through the resource manager; else the plain picture scaled by 2 in one
    // read through its own magnification filter; null when neither exists.
    static aw::Reference<ilSPMemoryImg> loadImageHD(const awString::IString& name);
};
