#pragma once
// An in-memory image that filters its own pixels with a ConvolutionKernel: sharpening (unsharp
// mask) or, for a kernel of amount -1, the fast blur. Used for processed layer images, the flood
// fill's mask smoothing and the composite preview of the layers editor.
//
// Reference-counted like every image; one thread at a time.

#include "ilSPMemoryImg.h"

class ConvolutionKernel;

class ilConvolutionImg : public ilSPMemoryImg {
public:
    static const ilClassList classList; // "ilConvolutionImg", parent "ilSPMemoryImg"

    ilConvolutionImg(const ilSize& size, ilType type, ilOrder order);
    // A copy of image's pixels and attributes (see ilSPMemoryImg(ilImage*)).
    explicit ilConvolutionImg(ilImage* image);

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "Convolution Image"

    // Filters the pixels in place, in the image's own buffer (which may be caller memory): four
    // unsigned-byte channels as packed words, one channel as bytes. Convolution takes the fixed-
    // point path for kernels of side 3 or more that have fixed weights, else floating point;
    // pixels the window cannot reach (the border strip of side / 2) keep their values, and an
    // image not larger than the kernel in both directions is left as it is. Amount -1 blurs
    // every pixel. Answers ilStatusNoMemory, changing nothing, when the scratch memory cannot be
    // had; ilStatusNotSupported for other layouts; the image's status when its check fails.
    ilStatus Convolve(const ConvolutionKernel& kernel);
};
