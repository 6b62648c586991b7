#pragma once
// An in-memory image as a property value (a recording's attached picture). Holds one reference
// on the image for as long as the value lives; the image goes when its own count reaches 0.

#include "awValue.h"

class ilSPMemoryImg;

class awImageValue : public awValue {
public:
    // image may be null.
    explicit awImageValue(ilSPMemoryImg* image);

    ilSPMemoryImg* image() const { return m_image; }
    // "awImageValue image=%p {width=%d height=%d}", 0 and 0 without an image.
    awString::IString stringValue() const override;

protected:
    ~awImageValue() override;

private:
    ilSPMemoryImg* m_image;
};
