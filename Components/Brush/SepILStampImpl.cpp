#include "SepILStampImpl.h"

#include "ILStampImg.h"
#include "ImagePaintObj.h"
#include "PaintOps.h"
#include "SoftPaintOps.h"
#include "Stamp.h"
#include "StrokeThreads.h"

#include "ilConstImg.h"
#include "ilPixel.h"
#include "ilSPMemoryImg.h"
#include "ilTruncate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// (above[j] * wy0 + below[j] * wy1) >> 16 for the eight columns from j: the two 32-bit products
// as high and low halves, the low halves' carry added to the high ones.
inline __m128i shiftMixColumns8(__m128i a, __m128i b, __m128i w0, __m128i w1)
{
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i loA = _mm_mullo_epi16(a, w0), hiA = _mm_mulhi_epu16(a, w0);
    const __m128i loB = _mm_mullo_epi16(b, w1), hiB = _mm_mulhi_epu16(b, w1);
    const __m128i lo = _mm_add_epi16(loA, loB);
    // The low halves carried where their sum came out below either of them (unsigned).
    const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(loA, bias), _mm_xor_si128(lo, bias));
    return _mm_sub_epi16(_mm_add_epi16(hiA, hiB), carry);
}

inline __m128i shiftMixColumns8(const std::uint16_t* above, const std::uint16_t* below, __m128i w0, __m128i w1)
{
    return shiftMixColumns8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(below)), w0, w1);
}
#endif

// The columns a mixed row is worked in: w + 1 rounded up to whole groups of eight (the columns
// past w + 1 mix the zero border and come out 0).
constexpr int shiftLanes(int sw) { return (sw + 7) & ~7; }

} // namespace

SepILStampImpl::SepILStampImpl(Stamp* stamp, PaintOps& painter)
    : ILStampImpl(nullptr, painter), m_softPainter(dynamic_cast<SoftPaintOps*>(&painter))
{
    (void)implement(stamp);
}

SepILStampImpl::~SepILStampImpl()
{
    if (m_sepStamp)
        m_sepStamp->detach(this);
    // The base observes the coverage stamp: it lets go before the stamp does.
    (void)ILStampImpl::implement(nullptr);
    Resource::unref(m_covStamp);
    Resource::unref(m_covSource);
    ilImage::sRelease(m_srcImage);
    ilImage::sRelease(m_oneColor);
    ilImage::sRelease(m_dabSource);
    ilImage::sRelease(m_shifted);
}

ilImage* SepILStampImpl::stampSource() const
{
    ImagePaintObj* source = m_sepStamp ? m_sepStamp->get_source() : nullptr;
    return source ? source->image(0, 0) : nullptr;
}

void SepILStampImpl::setSourceImage(ilImage* image)
{
    if (image == m_srcImage)
        return;
    if (image)
        image->ref();
    ilImage::sRelease(m_srcImage);
    m_srcImage = image;
}

void SepILStampImpl::releaseDabSource()
{
    ilImage::sRelease(m_dabSource);
    m_dabSource = nullptr;
}

void SepILStampImpl::makeDabSource(int channels)
{
    if (m_dabSource && m_dabSource->getNumChans() != channels)
        releaseDabSource();
    if (!m_dabSource) {
        m_dabSource = new ilSPMemoryImg(ilSize(kDabSourceSide, kDabSourceSide, 1, channels), ilUChar, ilInterleaved);
        m_dabSource->ref();
    }
}

void SepILStampImpl::makeCoverageStamp()
{
    Resource::unref(m_covStamp);
    m_covStamp = new Stamp(*m_sepStamp);
    m_covStamp->ref();
    m_covStamp->set_source(m_covSource);
    m_covStamp->set_method(eSrcToStampOwn);
}

bool SepILStampImpl::implement(Stamp* stamp)
{
    if (stamp && implementing(stamp))
        return implemented();
    if (m_sepStamp)
        m_sepStamp->detach(this);
    (void)ILStampImpl::implement(nullptr);
    Resource::unref(m_covStamp);
    m_covStamp = nullptr;
    m_sepStamp = stamp;
    if (m_sepStamp) {
        m_sepStamp->attach(this);
        (void)make_alpha_source_();
        make_src_img_(-1);
        makeCoverageStamp();
        (void)ILStampImpl::implement(m_covStamp);
    }
    return implemented();
}

int SepILStampImpl::make_alpha_source_()
{
    ilImage* source = stampSource();
    PaintOps& p = painter();
    const bool plainStyle = !(p.IsMarkerBlend() || p.IsSmudgeBlend() || p.IsAcrylicBlend() || p.IsMarkerColorlessBlend());
    if (m_covSource && source && plainStyle) {
        ilImage* coverage = m_covSource->image(0, 0);
        if (coverage && coverage->getDataType() == source->getDataType())
            return 0;
    }
    Resource::unref(m_covSource);
    ilPixel full(source ? source->getDataType() : ilUChar, 1);
    full.setElem(source ? source->getMaxValue() : 255.0, 0);
    m_covSource = new ImagePaintObj(new ilConstImg(full));
    m_covSource->ref();
    return 1;
}

void SepILStampImpl::make_src_img_(int size)
{
    if (!m_sepStamp)
        return;
    ilImage* source = stampSource();
    const SrcToStampMethod method = m_sepStamp->get_method();
    if (method != eSrcToStampOwn && method != eSrcToStampCanvas)
        return;
    if (method == eSrcToStampOwn) {
        releaseDabSource();
        if (source && source->getWidth() == 1 && source->getHeight() == 1) {
            int n = size;
            if (size == -1)
                n = 2 * il::truncToInt32(std::ceil(m_sepStamp->getMaxRadius()));
            n += 2;
            if (!m_oneColor || size != -1 || m_oneColor->getWidth() != n || m_oneColor->getHeight() != n) {
                ilImage::sRelease(m_oneColor);
                m_oneColor = new ilSPMemoryImg(source);
                m_oneColor->ref();
                m_oneColor->setAutoSync(1);
                (void)m_oneColor->setSize(n, n);
            } else if (m_oneColor->getParent(0) != source) {
                (void)m_oneColor->setInput(source, 0);
            }
            setSourceImage(m_oneColor);
            SoftPaintOps::SingleColorStamp_ = 1;
            return;
        }
    }
    // A texture, or an image read under each dab: both go through the dab source buffer.
    SoftPaintOps::SingleColorStamp_ = 0;
    ilImage::sRelease(m_oneColor);
    m_oneColor = nullptr;
    if (source) {
        makeDabSource(source->getNumChans());
        setSourceImage(source);
    } else if (method == eSrcToStampCanvas) {
        releaseDabSource();
        setSourceImage(nullptr);
    }
}

void SepILStampImpl::shiftCoverage(ILStampImg* coverage, int w, int h, int bx, int by)
{
    const int sw = w + 1, sh = h + 1;
    if (!m_shifted || m_shiftedWidth != sw || m_shiftedHeight != sh) {
        ilImage::sRelease(m_shifted);
        m_shifted = new ilSPMemoryImg(ilSize(sw, sh, 1, 1), ilUChar, ilInterleaved);
        m_shifted->ref();
        m_shiftedWidth = sw;
        m_shiftedHeight = sh;
        m_shiftedPixels = static_cast<std::uint8_t*>(m_shifted->getDataPtr());
    }
    std::uint8_t* out = m_shiftedPixels;
    if (!out || w > kMaxShiftedSide || h > kMaxShiftedSide)
        return;
    // The coverage read in place, with a border of one zero pixel around it (none at all when it
    // cannot be drawn): padded pixel (i, j) is coverage pixel (i - 1, j - 1).
    const ShiftJob job{w >= 1 ? coverage->pixels() : nullptr, w, h, static_cast<unsigned>(bx + 1),
                       static_cast<unsigned>(255 - bx), static_cast<unsigned>(by + 1), static_cast<unsigned>(255 - by), out};
    // A large dab's rows in bands on the stroke threads; each output row depends on two input rows only.
    const int bands = StrokeThreadsBands(std::int64_t(sw) * sh, sh);
    if (bands <= 1) {
        if (sw <= 16)
            job.narrowRows(0, sh);
        else
            job.rows(0, sh);
        return;
    }
    struct Bands {
        const ShiftJob* job;
        int rows, last;
    } run{&job, (sh + bands - 1) / bands, sh};
    StrokeThreadsRun(bands, [](void* context, int band) {
        const Bands& b = *static_cast<const Bands*>(context);
        b.job->rows(band * b.rows, std::min(b.last, (band + 1) * b.rows));
    }, &run);
}

void SepILStampImpl::ShiftJob::narrowRows(int first, int end) const
{
#if defined(__SSE2__)
    const int sw = w + 1;
    const __m128i zero = _mm_setzero_si128();
    const __m128i x0 = _mm_set1_epi16(static_cast<short>(wx0)), x1 = _mm_set1_epi16(static_cast<short>(wx1));
    const __m128i y0 = _mm_set1_epi16(static_cast<short>(wy0)), y1 = _mm_set1_epi16(static_cast<short>(wy1));
    // Padded row k mixed across (column j: padded[j] wx0 + padded[j + 1] wx1), columns 0 to 7
    // and 8 to 15; every column past the row mixes zeros. The padded row (byte j is coverage
    // column j - 1, with a zero border) is put together in registers: bytes 1 to 7 from the
    // row's first eight, 8 to 15 from its last eight moved down to start at column 7.
    const auto across = [&](int k, __m128i& lo, __m128i& hi) {
        if (!in || k < 1 || k > h) {
            lo = hi = zero;
            return;
        }
        const std::uint8_t* from = in + std::size_t(k - 1) * std::size_t(w);
        std::uint64_t head = 0, tail = 0;
        if (w >= 8) {
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + w - 8, 8);
            tail >>= 8 * (15 - w);
        } else {
            std::memcpy(&head, from, static_cast<std::size_t>(w));
        }
        const __m128i p = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head << 8));
        const __m128i r = _mm_srli_si128(p, 1); // padded[16] is 0: w is below 16
        lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), x0), _mm_mullo_epi16(_mm_unpacklo_epi8(r, zero), x1));
        hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), x0), _mm_mullo_epi16(_mm_unpackhi_epi8(r, zero), x1));
    };
    // An output row is stored sixteen bytes at a time where the store stays inside this call's
    // rows (what runs past the row's end is written again with the row after it), else through
    // a row buffer.
    const std::size_t callEnd = static_cast<std::size_t>(end) * static_cast<std::size_t>(sw);
    __m128i aboveLo, aboveHi, belowLo, belowHi;
    across(first, aboveLo, aboveHi);
    for (int i = first; i < end; ++i) {
        across(i + 1, belowLo, belowHi);
        const __m128i row = _mm_packus_epi16(shiftMixColumns8(aboveLo, belowLo, y0, y1),
                                             shiftMixColumns8(aboveHi, belowHi, y0, y1));
        const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(sw);
        if (at + 16 <= callEnd) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), row);
        } else {
            alignas(16) std::uint8_t buffer[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(buffer), row);
            std::memcpy(out + at, buffer, static_cast<std::size_t>(sw));
        }
        aboveLo = belowLo;
        aboveHi = belowHi;
    }
#else
    rows(first, end);
#endif
}

void SepILStampImpl::ShiftJob::rows(int first, int end) const
{
    const int sw = w + 1, lanes = shiftLanes(sw);
    // The padded rows first to end (the output rows mix each with the one below), each with its
    // zero border: padded[j] is coverage column j - 1, and every column read past the row is 0.
    constexpr int kPadStride = shiftLanes(kMaxShiftedSide + 1) + 16;
    constexpr int kMixStride = shiftLanes(kMaxShiftedSide + 1);
    const int padStride = lanes + 16;
    alignas(16) std::uint8_t padded[(kMaxShiftedSide + 2) * kPadStride];
    std::memset(padded, 0, static_cast<std::size_t>(end - first + 1) * static_cast<std::size_t>(padStride));
    for (int i = std::max(first, 1); in && i <= std::min(end, h); ++i) {
        const std::uint8_t* from = in + std::size_t(i - 1) * std::size_t(w);
        std::uint8_t* to = padded + std::size_t(i - first) * std::size_t(padStride) + 1;
        if (w >= 8 && w <= 16) {
            // Two eight-byte moves, overlapping where w is below 16.
            std::uint64_t head = 0, tail = 0;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + w - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + w - 8, &tail, 8);
        } else {
            std::memcpy(to, from, static_cast<std::size_t>(w));
        }
    }
    // Every padded row mixed across (column j: padded[j] wx0 + padded[j + 1] wx1), then the
    // rows below: each mixed row is written and read in whole groups of eight columns.
    alignas(16) std::uint16_t mixes[(kMaxShiftedSide + 2) * kMixStride];
    for (int i = first; i <= end; ++i) {
        const std::uint8_t* row = padded + std::size_t(i - first) * std::size_t(padStride);
        std::uint16_t* mix = mixes + std::size_t(i - first) * kMixStride;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i w0 = _mm_set1_epi16(static_cast<short>(wx0)), w1 = _mm_set1_epi16(static_cast<short>(wx1));
        for (int j = 0; j < lanes; j += 8) {
            const __m128i l = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j)), zero);
            const __m128i r = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j + 1)), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(mix + j), _mm_add_epi16(_mm_mullo_epi16(l, w0), _mm_mullo_epi16(r, w1)));
        }
#else
        for (int j = 0; j < lanes; ++j)
            mix[j] = static_cast<std::uint16_t>(row[j] * wx0 + row[j + 1] * wx1);
#endif
    }
#if defined(__SSE2__)
    const __m128i w0 = _mm_set1_epi16(static_cast<short>(wy0)), w1 = _mm_set1_epi16(static_cast<short>(wy1));
#endif
    // An output row is stored sixteen bytes at a time where the store stays inside this call's
    // rows (what runs past the row's end is written again with the rows after it), else through
    // a row buffer.
    const std::size_t callEnd = static_cast<std::size_t>(end) * static_cast<std::size_t>(sw);
    alignas(16) std::uint8_t buffer[kMixStride];
    for (int i = first; i < end; ++i) {
        const std::uint16_t* above = mixes + std::size_t(i - first) * kMixStride;
        const std::uint16_t* below = above + kMixStride;
        const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(sw);
        const bool direct = at + static_cast<std::size_t>((lanes + 15) & ~15) <= callEnd;
        std::uint8_t* row = direct ? out + at : buffer;
#if defined(__SSE2__)
        for (int j = 0; j < lanes; j += 16) {
            const __m128i a = shiftMixColumns8(above + j, below + j, w0, w1);
            const __m128i b = j + 8 < lanes ? shiftMixColumns8(above + j + 8, below + j + 8, w0, w1) : a;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), _mm_packus_epi16(a, b));
        }
#else
        for (int j = 0; j < lanes; ++j)
            row[j] = static_cast<std::uint8_t>((above[j] * wy0 + below[j] * wy1) >> 16);
#endif
        if (!direct)
            std::memcpy(out + at, buffer, static_cast<std::size_t>(sw));
    }
}

void SepILStampImpl::fillTexture(ilImage* source, int w, int h)
{
    const int sw = source->getWidth(), sh = source->getHeight();
    auto* scaled = dynamic_cast<ilSPMemoryImg*>(source);
    void* buffer = m_dabSource->getDataPtr();
    const int bw = m_dabSource->getWidth(), bh = m_dabSource->getHeight();
    if (sw <= 0 || sh <= 0 || !buffer)
        return;
    const float d = 2.0f * m_sepStamp->get_radius();
    const float e = m_sepStamp->get_squish() * d;
    const float fx = d / static_cast<float>(sw), fy = e / static_cast<float>(sh);
    const float angle = m_sepStamp->get_angle();
    const int turn = 3 * il::truncToInt32(angle / 3.0f + (angle < 0.0f ? -0.5f : 0.5f));
    m_textureTurn = turn;

    if ((fx == 1.0f && fy == 1.0f && turn == 0) || !scaled) {
        // Without the scaled read (a source that is not an in-memory image) the texture is
        // taken unscaled.
        (void)m_dabSource->copyTile3D(0, 0, 0, w, h, 1, source, 0, 0, 0);
        return;
    }
    const auto unturned = [&] {
        if (w < 16 || h < 16)
            (void)m_dabSource->fillTile3D(0, 0, 0, w, h, 1, nullptr);
        (void)scaled->SetScaleAndRotation((static_cast<float>(w) - 0.499f) / static_cast<float>(sw),
                                          (static_cast<float>(h) - 0.499f) / static_cast<float>(sh), 0.0f, 0.0f, 0.0f);
        (void)scaled->getScaleTile(0.0f, 0.0f, static_cast<float>(sw), static_cast<float>(sh), buffer, bw, bh);
    };
    if (turn == 0) {
        unturned();
        return;
    }
    (void)scaled->SetScaleAndRotation(fx, fy, 0.0f, 0.0f, 0.0f);
    (void)scaled->getScaleTile(0.0f, 0.0f, static_cast<float>(sw), static_cast<float>(sh), buffer, bw, bh);
    (void)m_dabSource->SetScaleAndRotation(1.0f, 1.0f, static_cast<float>(turn), 0.0f, 0.0f);
    int tw = 0, th = 0, ox = 0, oy = 0;
    (void)m_dabSource->getTargetSizeAndOffset(0, 0, il::truncToInt32(d), il::truncToInt32(e), tw, th, ox, oy);
    m_rotated.assign(static_cast<std::size_t>(tw + 1) * static_cast<std::size_t>(th + 1) * 4, 0);
    // The whole turned box lands in a buffer of its size when read at origin (0, 0).
    const ilStatus st =
        tw > 0 && th > 0 ? m_dabSource->getScaleTile(0.0f, 0.0f, d, e, m_rotated.data(), 0, 0, tw, th) : ilStatusOK;
    (void)m_dabSource->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    if (st != ilStatusOK) {
        // A texture the turned read refuses is laid unturned, scaled to the dab.
        unturned();
        return;
    }
    if (tw > 0 && th > 0)
        (void)m_dabSource->setSubTile3D(il::truncToInt32(static_cast<float>(w - tw) * 0.5f),
                                        il::truncToInt32(static_cast<float>(h - th) * 0.5f), 0, tw, th, 1,
                                        m_rotated.data(), il::truncToInt32(static_cast<float>(w - tw) * 0.5f),
                                        il::truncToInt32(static_cast<float>(h - th) * 0.5f), 0, tw, th, 1);
}

bool SepILStampImpl::fillDabSource(int left, int top, int w, int h)
{
    const SrcToStampMethod method = m_sepStamp ? m_sepStamp->get_method() : eSrcToStampOwn;
    if (method != eSrcToStampCanvas && method != eSrcToStampOwn)
        return false;
    if (m_dabSource->getWidth() < w || m_dabSource->getHeight() < h) {
        // A dab larger than the buffer: the buffer grows to take it whole.
        const int channels = m_dabSource->getNumChans();
        releaseDabSource();
        m_dabSource = new ilSPMemoryImg(ilSize(std::max(w, +kDabSourceSide), std::max(h, +kDabSourceSide), 1, channels),
                                        ilUChar, ilInterleaved);
        m_dabSource->ref();
    }
    if (method == eSrcToStampCanvas) {
        (void)m_dabSource->copyTile3D(0, 0, 0, w, h, 1, m_srcImage, left + m_sepStamp->get_source_offset_x(),
                                      top + m_sepStamp->get_source_offset_y(), 0);
    } else {
        fillTexture(m_srcImage, w, h);
    }
    return true;
}

int SepILStampImpl::put(float x, float y, ilTile& modified)
{
    if (!implemented() || !m_srcImage)
        return -1;
    int left = 0, top = 0, w = 0, h = 0;
    ILStampImg* coverage = impl_img_(x, y, left, top, w, h);
    if (!coverage)
        return -1;
    const bool texture = m_dabSource && m_sepStamp && m_sepStamp->get_method() == eSrcToStampOwn;
    ilImage* dabCoverage = coverage;
    int cw = w, ch = h;
    if (w <= kMaxShiftedSide && h <= kMaxShiftedSide && !texture && coverage->getNumChans() == 1 &&
        coverage->getDataType() == ilUChar) {
        const int bx = il::truncToInt32((x - std::floor(x)) * 255.0f);
        const int by = il::truncToInt32((y - std::floor(y)) * 255.0f);
        shiftCoverage(coverage, w, h, bx, by);
        dabCoverage = m_shifted;
        cw = w + 1;
        ch = h + 1;
    }
    // The one-colour source is sized for the stamp's largest radius; a dab asked for beyond it
    // (a caller that sets the radius past its brush's maximum) grows it, or the page walk would
    // read the source's fill value across the rows and columns past its edge. What it holds
    // (the colour a smudge picked up) goes into the larger one.
    if (m_oneColor && m_srcImage == m_oneColor && (m_oneColor->getWidth() < cw || m_oneColor->getHeight() < ch)) {
        const aw::Reference<ilSPMemoryImg> held(m_oneColor);
        make_src_img_(std::max(cw, ch));
        setStampSourceImage(held);
    }
    ilImage* source = m_srcImage;
    if (m_dabSource && fillDabSource(left, top, texture ? w : cw, texture ? h : ch))
        source = m_dabSource;

    PaintOps& p = painter();
    BlendFactor srcFactor = eBlendOne, dstFactor = eBlendZero;
    (void)p.get_blend_func(srcFactor, dstFactor);
    if (srcFactor == eBlendOne)
        (void)p.blend_func(eBlendSrcAlpha, dstFactor);
    p.src_alpha_img(dabCoverage);
    // A shifted dab of one colour goes straight to the target pages it lies in.
    std::optional<int> direct;
    if (m_softPainter && dabCoverage == m_shifted && source == m_oneColor)
        direct = m_softPainter->paintDabDirect(left, top, cw, ch, source, m_shiftedPixels);
    const int result = direct ? *direct : p.rect_copy(left, top, cw, ch, source, 0, 0, nullptr, 1.0f, 1.0f);
    if (result == 0) {
        modified.x = left;
        modified.y = top;
        modified.nx = cw;
        modified.ny = ch;
        scaleToTarget(modified);
    }
    p.src_alpha_img(nullptr);
    (void)p.blend_func(srcFactor, dstFactor);
    return result;
}

void SepILStampImpl::update(Observable* changed)
{
    if (!m_sepStamp || changed != static_cast<Observable*>(m_sepStamp)) {
        ILStampImpl::update(changed);
        return;
    }
    const Stamp& s = *m_sepStamp;
    Stamp* cov = m_covStamp;
    // The coverage takes every change of the dab's shape, the tip mask included.
    if (cov && copyShapeChange(*cov, s))
        return;
    switch (s.get_change_code()) {
    case Stamp::eChangeSource:
    case Stamp::eChangeSecondImage:
        if (make_alpha_source_() && cov)
            cov->set_source(m_covSource);
        make_src_img_(-1);
        break;
    case Stamp::eChangeMethod:
        make_src_img_(-1);
        break;
    case Stamp::eChangeAll:
        (void)make_alpha_source_();
        make_src_img_(-1);
        if (cov) {
            *cov = s;
            cov->set_source(m_covSource);
            cov->set_method(eSrcToStampOwn);
        }
        break;
    default:
        break;
    }
}

void SepILStampImpl::disconnect(Observable* dying)
{
    if (m_sepStamp && dying == static_cast<Observable*>(m_sepStamp)) {
        m_sepStamp = nullptr;
        return;
    }
    ILStampImpl::disconnect(dying);
}

void SepILStampImpl::setStampSourceImage(aw::Reference<ilSPMemoryImg> image)
{
    if (!image || !m_srcImage)
        return;
    (void)m_srcImage->copyTile3D(0, 0, 0, image->getWidth(), image->getHeight(), 1, image.get(), 0, 0, 0);
}

void SepILStampImpl::cleanStampSourceImage()
{
    if (m_srcImage)
        (void)m_srcImage->fillTile3D(0, 0, 0, m_srcImage->getWidth(), m_srcImage->getHeight(), 1, nullptr);
}

aw::Reference<ilSPMemoryImg> SepILStampImpl::getStampSourceImage() const
{
    return aw::Reference<ilSPMemoryImg>(dynamic_cast<ilSPMemoryImg*>(m_srcImage));
}

int SepILStampImpl::getStampWidth() const { return m_srcImage ? m_srcImage->getWidth() : 0; }

int SepILStampImpl::getStampHeight() const { return m_srcImage ? m_srcImage->getHeight() : 0; }
