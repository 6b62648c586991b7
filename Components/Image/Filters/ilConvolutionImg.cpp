/*
 * Convolves an image of unsigned bytes with 1 or 4 channels in place. Convolve first turns away
 * unsupported layouts and returns early when there is nothing to do; the kernel then decides the
 * route. A fast blur works directly on the image's buffer, while a weighted window reads a
 * temporary copy and writes the buffer, using the kernel's fixed weights where they apply. After
 * either route the image is marked as altered.
 */
#include "ilConvolutionImg.h"

#include "ConvolutionKernel.h"
#include "ConvolveImage.h"

#include "awMemAllocator.h"

#include <cstdint>
#include <cstring>

const ilClassList ilConvolutionImg::classList = {"ilConvolutionImg", &ilSPMemoryImg::classList};

namespace {

// The source copy of a convolution, from awMemAllocator; freed also when a row buffer of the
// window throws.
class ConvolutionSourceImpl {
public:
    // The size is kept because the allocator wants it back on free. A null result is not handled
    // here; Convolve tests data() before it uses the copy.
    explicit ConvolutionSourceImpl(unsigned long bytes) : m_bytes(bytes), m_data(awMemAllocator::alloc(bytes)) {}
    ~ConvolutionSourceImpl() { awMemAllocator::free(m_data, m_bytes); }
    ConvolutionSourceImpl(const ConvolutionSourceImpl&) = delete;
    ConvolutionSourceImpl& operator=(const ConvolutionSourceImpl&) = delete;
    void* data() const { return m_data; }

private:
    unsigned long m_bytes;
    void* m_data;
};

} // namespace

ilConvolutionImg::ilConvolutionImg(const ilSize& size, ilType type, ilOrder order) : ilSPMemoryImg(size, type, order) {}

ilConvolutionImg::ilConvolutionImg(ilImage* image) : ilSPMemoryImg(image) {}

const char* ilConvolutionImg::getDefaultDescription() const { return "Convolution Image"; }

ilStatus ilConvolutionImg::Convolve(const ConvolutionKernel& kernel)
{
    if (const ilStatus st = resetCheck(); st != ilStatusOK)
        return st;
    const int channels = getNumChans();
    // Four channels have to be interleaved because each pixel is read and written as one 32-bit
    // word. With one channel the order makes no difference.
    if (getDataType() != ilUChar || (channels != 1 && channels != 4) || getZsize() != 1 ||
        (channels == 4 && getOrder() != ilInterleaved))
        return ilStatusNotSupported;
    void* data = getDataPtr();
    const int width = getXsize(), height = getYsize();
    const int side = kernel.GetSide();
    // An empty image or a kernel that is not ready counts as success and leaves the pixels
    // unchanged.
    if (!data || width <= 0 || height <= 0 || !kernel.IsReady() || side < 1)
        return ilStatusOK;
    const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);

    if (kernel.IsFastBlur()) {
        // The blur reads all of its source before it writes: the buffer is both.
        const bool done = channels == 4 ? FastBlurImage4(static_cast<unsigned*>(data), static_cast<unsigned*>(data),
                                                         side, width, height)
                                        : FastBlurImage1(static_cast<unsigned char*>(data),
                                                         static_cast<unsigned char*>(data), side, width, height);
        if (!done)
            return ilStatusNoMemory;
        (void)setAltered(ilAltDataOnly);
        return ilStatusOK;
    }
    // The window needs an image larger than its side in both directions: a side of 5 leaves an
    // image of 5 by 100 as it is. The fast blur has already returned and is not bound by this.
    if (w <= static_cast<unsigned>(side) || h <= static_cast<unsigned>(side))
        return ilStatusOK;

    // The window reads the source around every pixel it writes, so it reads a copy and writes
    // the image's own buffer, whose border strip thereby keeps its pixels.
    const unsigned long bytes = static_cast<unsigned long>(w) * h * channels;
    ConvolutionSourceImpl copy(bytes);
    void* source = copy.data();
    if (!source)
        return ilStatusNoMemory;
    std::memcpy(source, data, bytes);
    const std::int16_t* fixed = kernel.GetFixedWeights();
    // Fixed weights serve only odd sides from 3 up, and only if the kernel has them; sides such as
    // 1 or 4 take the general functions.
    const bool useFixed = side > 2 && (side & 1) && fixed;
    if (channels == 4) {
        auto* dst = static_cast<unsigned*>(data);
        const auto* src = static_cast<const unsigned*>(source);
        if (useFixed)
            ConvolveImage4_(dst, src, fixed, side, w, h);
        else
            ConvolveImage4(dst, src, kernel.GetWeights(), side, w, h);
    } else {
        auto* dst = static_cast<unsigned char*>(data);
        const auto* src = static_cast<const unsigned char*>(source);
        if (useFixed)
            ConvolveImage1_(dst, src, fixed, side, w, h);
        else
            ConvolveImage1(dst, src, kernel.GetWeights(), side, w, h);
    }
    (void)setAltered(ilAltDataOnly);
    return ilStatusOK;
}
