#include "ILStampImg.h"

#include "ilTruncate.h"
#include "GenericFunction.h"
#include "ILStampImgKey.h"
#include "ImagePaintObj.h"
#include "NullPixel.h"
#include "ProfileLut.h"
#include "Stamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const ilClassList ILStampImg::classList = {"ILStampImg", &ilSPMemoryImg::classList};

bool ILStampImg::maps_built_ = false;
std::uint16_t ILStampImg::dist_map_[kMapSide][kMapSide];
float ILStampImg::opacity_level_[kOpacityLevels];
std::int32_t ILStampImg::opacity_map_[101];
std::int32_t ILStampImg::EnableMaxAARadius = 1;
float ILStampImg::max_radius_for_subpixel_accuracy_ = 64.0f;
ProfileLut* ILStampImg::sm_sharedLut = nullptr;

namespace {

// Scales an offset from the dab centre, in units of the unit disc, to profile-row indices:
// 4095 * 255 / 255.5, the distance map's scale.
constexpr float kStampRowScale = 4086.9863f;
// kStampRowScale squared: offsets at or beyond it lie outside the dab.
constexpr float kStampRowLimit = 16703457.0f;
// Small dabs smooth the first entries of the current profile over 16 neighbours.
constexpr int kStampSmoothedTableSize = 159;
constexpr int kStampSmoothedEntries = 160;
// A dab matrix beyond this half size is refused (it could not come from a stamp radius).
constexpr int kStampMaxHalfSize = 32767;

// The four bytes of a pixel from one 32-bit copy: the tables and pixels are unaligned bytes.
inline void stampCopy4(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 4); }

// The whole pixels of a mask (one byte per pixel) or a texture (channels bytes per pixel): rows
// of the image's width from the bottom row. An in-memory image of that layout (textures and
// their reductions are) is read in place; any other image is copied into scratch. Copying a
// large texture for every new dab cost more than drawing it.
ilStatus stampWholePixels(ilImage* image, int channels, std::vector<std::uint8_t>& scratch,
                          const std::uint8_t*& pixels, int& width, int& height)
{
    pixels = nullptr;
    width = height = 0;
    if (!image)
        return ilStatusBadInput;
    const int w = image->getWidth(), h = image->getHeight();
    if (w <= 0 || h <= 0)
        return ilStatusOK; // nothing to sample: every sample falls outside
    auto* memory = dynamic_cast<ilMemoryImg*>(image);
    // A dab image computes its pixels at its reads, not in its buffer.
    if (memory && !dynamic_cast<ILStampImg*>(image) && memory->getDataType() == ilUChar &&
        memory->getNumChans() == channels && memory->getZsize() == 1 &&
        (channels == 1 || memory->getOrder() == ilInterleaved) && memory->getCoordSpace() == ilLowerLeftOrigin) {
        if (const void* data = memory->getDataPtr()) {
            pixels = static_cast<const std::uint8_t*>(data);
            width = w;
            height = h;
            return ilStatusOK;
        }
    }
    scratch.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(channels));
    const ilConfig cfg(ilUChar, ilInterleaved, channels);
    if (const ilStatus st = image->getTile3D(0, 0, 0, w, h, 1, scratch.data(), &cfg))
        return st;
    pixels = scratch.data();
    width = w;
    height = h;
    return ilStatusOK;
}

// The sample grid of a transformed mask or texture: position (ox + hx a, oy + hy b) of the image
// for the unit-disc coordinates (a, b) of a dab pixel.
struct StampSampler {
    const std::uint8_t* data = nullptr;
    int width = 0, height = 0, channels = 1;
    float ox = 0, oy = 0, hx = 0, hy = 0;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    const std::uint8_t* at(int x, int y) const
    {
        return data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                          static_cast<std::size_t>(channels);
    }
    // The pixel under (sx, sy) in 16.16 fixed point; null outside.
    const std::uint8_t* nearest(float sx, float sy) const
    {
        const int x = il::truncToInt32(sx * 65536.0f) >> 16;
        const int y = il::truncToInt32(sy * 65536.0f) >> 16;
        return inside(x, y) ? at(x, y) : nullptr;
    }
    // The cell at (sx, sy) and its 8-bit weights: fractions times 255, truncated.
    void cell(float sx, float sy, int& x, int& y, int& wx, int& wy) const
    {
        const float fx = std::floor(sx), fy = std::floor(sy);
        x = il::truncToInt32(fx);
        y = il::truncToInt32(fy);
        wx = il::truncToInt32((sx - fx) * 255.0f);
        wy = il::truncToInt32((sy - fy) * 255.0f);
        if (wx < 0 || wx > 255)
            wx = 0;
        if (wy < 0 || wy > 255)
            wy = 0;
    }
    // One-channel bilinear sample; neighbours past the image count as 0, so the mask fades out.
    int maskBilinear(float sx, float sy) const
    {
        int x, y, wx, wy;
        cell(sx, sy, x, y, wx, wy);
        auto v = [&](int i, int j) { return inside(i, j) ? static_cast<int>(*at(i, j)) : 0; };
        return (v(x, y) * (256 - wx) * (256 - wy) + v(x + 1, y) * wx * (256 - wy) + v(x, y + 1) * (256 - wx) * wy +
                v(x + 1, y + 1) * wx * wy) >>
               16;
    }
    // Per-channel bilinear sample into out; false (a zero pixel) when the cell reaches past the
    // image.
    bool textureBilinear(float sx, float sy, std::uint8_t* out) const
    {
        int x, y, wx, wy;
        cell(sx, sy, x, y, wx, wy);
        if (!inside(x, y) || !inside(x + 1, y + 1))
            return false;
        const std::uint8_t *p00 = at(x, y), *p10 = at(x + 1, y), *p01 = at(x, y + 1), *p11 = at(x + 1, y + 1);
        const int w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
        for (int k = 0; k < channels; ++k)
            out[k] = static_cast<std::uint8_t>((p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11) >> 16);
        return true;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Class-wide tables

void ILStampImg::make_maps()
{
    if (maps_built_)
        return;
    for (int i = 0; i < kMapSide; ++i) {
        for (int j = 0; j < kMapSide; ++j) {
            const float dx = static_cast<float>(j - kMapCentre), dy = static_cast<float>(i - kMapCentre);
            const float d = std::sqrt(dx * dx + dy * dy) * 0.0039138943f * 4095.0f;
            dist_map_[i][j] = static_cast<std::uint16_t>(std::min(4096, static_cast<int>(d)));
        }
    }
    for (int k = 0; k < kOpacityLevels; ++k)
        opacity_level_[k] = static_cast<float>((std::pow(10.0, k / 24.0) - 1.0) / 9.0);
    for (int p = 0; p <= 100; ++p) {
        const double target = p / 100.0;
        int best = 0;
        for (int k = 1; k < kOpacityLevels; ++k)
            if (std::fabs(opacity_level_[k] - target) <= std::fabs(opacity_level_[best] - target))
                best = k; // a tie goes to the higher level
        opacity_map_[p] = best;
    }
    maps_built_ = true;
}

void ILStampImg::max_radius_for_aa_stamp(float r)
{
    if (r >= 0.0f && r <= 255.0f)
        max_radius_for_subpixel_accuracy_ = r;
}

bool ILStampImg::sIsSmallRadius(float r) { return EnableMaxAARadius && r <= kMaxSmallRadius; }

std::int32_t ILStampImg::sTableSize(float r)
{
    if (sIsSmallRadius(r))
        return il::truncToInt32(16.058825f * r);
    return il::truncToInt32(std::ceil(static_cast<double>(r)) * 16.0588245392);
}

std::int32_t ILStampImg::sOpacityLevel(float dabOpacity)
{
    make_maps();
    const int p = std::clamp(il::truncToInt32(100.0f * dabOpacity + 0.5f), 0, 100);
    return opacity_map_[p];
}

// ---------------------------------------------------------------------------------------------
// Life cycle

ILStampImg::ILStampImg(Stamp* stamp, const Matrix2D* transform)
    : m_scaling(kScalingEntries, 0), m_currentProfile(kCurrentProfileEntries, 0)
{
    (void)setDataType(ilUChar);
    (void)setOrder(ilInterleaved);
    (void)setCoordSpace(ilLowerLeftOrigin);
    make_maps();
    new_stamp(stamp, transform);
}

ILStampImg::~ILStampImg()
{
    if (m_stamp) {
        m_stamp->detach(this);
        m_stamp->unref();
        m_stamp = nullptr;
    }
    Resource::unref(m_lut);
    m_lut = nullptr;
}

const char* ILStampImg::getDefaultDescription() const { return "IL Stamp"; }

void ILStampImg::new_stamp(Stamp* stamp, const Matrix2D* transform)
{
    if (stamp == m_stamp)
        return;
    Stamp* old = m_stamp;
    Resource::ref(stamp);
    if (old)
        old->detach(this);
    (void)setFill(NullPixel);
    if (stamp) {
        const GenericFunction* was = old ? old->get_profile() : nullptr;
        const GenericFunction* now = stamp->get_profile();
        const bool newProfile = !old || (was != now && (!was || !now || *now != *was));
        const bool newRadius = !old || stamp->get_radius() != old->get_radius();
        if (newProfile)
            m_profilesDirty = true;
        if (newRadius)
            m_scalingDirty = true;
        if (newProfile || newRadius || stamp->get_opacity() != old->get_opacity())
            m_currentProfileDirty = true;
        m_colorDirty = true;
        stamp->attach(this);
    }
    m_stamp = stamp;
    Resource::unref(old);
    if (transform)
        m_transform = *transform;
    else
        ILStampImgKey::MakeStampXform(m_transform, stamp);
    m_transformValid = true;
    markAltered();
}

void ILStampImg::set_center_offset(float fx, float fy)
{
    int x = 0, y = 0;
    if (m_stamp && sIsSmallRadius(m_stamp->get_radius())) {
        x = il::truncToInt32(255.0f * fx);
        y = il::truncToInt32(255.0f * fy);
    }
    if (x == m_centerOffsetX && y == m_centerOffsetY)
        return;
    m_centerOffsetX = x;
    m_centerOffsetY = y;
    (void)setAltered(ilAttrContents);
}

void ILStampImg::markAltered()
{
    // Statuses stick in memory images; this one describes the stamp as it was (no source, an
    // unreadable mask), so the stamp's change lets the next read try again.
    m_status = ilStatusOK;
    (void)setAltered(ilAttrContents);
}

void ILStampImg::update(Observable*)
{
    if (!m_stamp)
        return;
    switch (m_stamp->get_change_code()) {
    case Stamp::eChangeRadius:
        if (sTableSize(m_stamp->get_radius()) != m_tableSize) {
            m_currentProfileDirty = true;
            m_scalingDirty = true;
        }
        // The dab matrix holds the radius: kept, a larger dab would be cut to the old square.
        m_transformValid = false;
        break;
    case Stamp::eChangeProfile:
        m_currentProfileDirty = true;
        m_profilesDirty = true;
        break;
    case Stamp::eChangeSource:
        m_colorDirty = true;
        break;
    case Stamp::eChangeMask:
        break;
    case 6:
    case Stamp::eChangeMethod:
        std::printf("SID: Unexpected change in stamp\n");
        return;
    case Stamp::eChangeOpacity:
        if (sOpacityLevel(m_stamp->get_opacity()) != m_opacityLevel)
            m_currentProfileDirty = true;
        break;
    case Stamp::eChangeSquish:
    case Stamp::eChangeAngle:
    case Stamp::eChangeXform:
        m_transformValid = false;
        break;
    case Stamp::eChangeAll:
        m_currentProfileDirty = true;
        m_scalingDirty = true;
        m_profilesDirty = true;
        m_colorDirty = true;
        // Radius, squish, angle or transform may have changed too.
        m_transformValid = false;
        break;
    default:
        return;
    }
    markAltered();
}

void ILStampImg::disconnect(Observable*) {}

std::int32_t ILStampImg::mem_used() const
{
    std::int64_t bytes = m_dataSize + kTableBytes;
    if (!m_colorTable.empty())
        bytes += 256 * static_cast<std::int64_t>(m_colorChannels);
    return static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX));
}

ilImage* ILStampImg::sourceImage() const
{
    ImagePaintObj* source = m_stamp ? m_stamp->get_source() : nullptr;
    return source ? source->image(0, 0) : nullptr;
}

ilImage* ILStampImg::maskImage() const
{
    ImagePaintObj* mask = m_stamp ? m_stamp->get_stamp_mask() : nullptr;
    return mask ? mask->image(0, 0) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tables of one dab image

void ILStampImg::make_scaling_lut()
{
    float r = m_stamp->get_radius();
    if (r > 255.0f) {
        std::printf("SID: Warning -- clamping stamp radius. (%f)\n", static_cast<double>(r));
        m_stamp->set_radius(r);
        r = m_stamp->get_radius();
    }
    int n = sTableSize(r);
    if (n > kMaxTableSize) {
        std::printf("SID: Warning -- Clamping profile LUT size (%d)\n", n);
        n = kMaxTableSize;
    }
    if (n < 0) // only a radius that is not a number
        n = 0;
    m_tableSize = n;
    if (m_status != ilStatusOK)
        return;
    m_scaling[0] = 0;
    const float step = 1.0f / static_cast<float>(n);
    for (int i = 1; i <= n; ++i)
        m_scaling[i] = static_cast<std::uint16_t>(step * 4095.0f * static_cast<float>(i));
    // Beyond the radius every entry selects the zero entry of a profile row. From entry 1 on at
    // least: with n = 0 (radius 0) nothing above wrote entry 1.
    for (int i = std::max(1, n + 1); i < kScalingEntries; ++i)
        m_scaling[i] = 4096;
}

void ILStampImg::make_profiles()
{
    if (m_status != ilStatusOK)
        return;
    Resource::unref(m_lut);
    m_lut = nullptr;
    const GenericFunction* profile = m_stamp->get_profile();
    if (!sm_sharedLut || !sm_sharedLut->samples(profile)) {
        Resource::unref(sm_sharedLut);
        sm_sharedLut = new ProfileLut(profile);
        sm_sharedLut->ref();
    }
    m_lut = sm_sharedLut;
    m_lut->ref();
}

void ILStampImg::make_premult_pix()
{
    if (m_status != ilStatusOK)
        return;
    ilImage* source = sourceImage();
    if (!source) {
        m_colorTable.clear();
        m_status = ilStatusBadInput;
        return;
    }
    if (source->getWidth() != 1 || source->getHeight() != 1) {
        m_colorTable.clear(); // a texture
        return;
    }
    const int c = source->getNumChans();
    std::vector<std::uint8_t> pixel(static_cast<std::size_t>(std::max(c, 1)), 0);
    const ilConfig cfg(ilUChar, ilInterleaved, c);
    if (c < 1 || source->getTile3D(0, 0, 0, 1, 1, 1, pixel.data(), &cfg) != ilStatusOK) {
        m_colorTable.clear();
        return;
    }
    m_colorTable.assign(static_cast<std::size_t>(256 * c), 0);
    m_colorChannels = c;
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < c; ++k)
            m_colorTable[static_cast<std::size_t>(v * c + k)] = static_cast<std::uint8_t>((v * pixel[k]) >> 8);
}

void ILStampImg::make_cur_profile()
{
    m_opacityLevel = sOpacityLevel(m_stamp->get_opacity());
    std::uint16_t* cur = m_currentProfile.data();
    if (m_lut) {
        const std::uint16_t* row = m_lut->row(m_opacityLevel);
        for (int i = 0; i < kScalingEntries; ++i)
            cur[i] = row[m_scaling[i]];
    } else {
        std::fill(cur, cur + kScalingEntries, std::uint16_t(0));
    }
    std::fill(cur + kScalingEntries, cur + kCurrentProfileEntries, std::uint16_t(0));

    // Small dabs: the rim blurs over about one pixel, each entry the mean of the 16 unsmoothed
    // entries i - 7 to i + 8 (mirrored at 0).
    if (m_tableSize <= kStampSmoothedTableSize) {
        const int count = std::min(m_tableSize + 8, kStampSmoothedEntries);
        std::uint16_t unsmoothed[kStampSmoothedEntries + 8];
        std::copy(cur, cur + kStampSmoothedEntries + 8, unsmoothed);
        for (int i = 0; i < count; ++i) {
            int sum = 0;
            for (int k = i - 7; k <= i + 8; ++k)
                sum += unsmoothed[std::abs(k)];
            cur[i] = static_cast<std::uint16_t>(sum >> 4);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Recompute

void ILStampImg::reset()
{
    // Nothing to draw without a stamp: refuse reads rather than hand out an unmade buffer.
    if (!m_stamp) {
        m_status = ilStatusBadInput;
        return;
    }
    if (m_status != ilStatusOK)
        return;
    if (m_scalingDirty) {
        m_scalingDirty = false;
        make_scaling_lut();
    }
    if (m_profilesDirty) {
        m_profilesDirty = false;
        make_profiles();
    }
    if (m_colorDirty) {
        m_colorDirty = false;
        make_premult_pix();
    }
    if (m_currentProfileDirty) {
        m_currentProfileDirty = false;
        make_cur_profile();
    }
    ilImage* source = sourceImage();
    if (!source) {
        m_status = ilStatusBadInput;
        return;
    }
    if (!m_transformValid) {
        ILStampImgKey::MakeStampXform(m_transform, m_stamp);
        m_transformValid = true;
    }

    const Matrix2D& m = m_transform;
    const int hw = il::truncToInt32(std::ceil(std::hypot(m.m0, m.m1)));
    const int hh = il::truncToInt32(std::ceil(std::hypot(m.m2, m.m3)));
    if (hw < 0 || hh < 0 || hw > kStampMaxHalfSize || hh > kStampMaxHalfSize) {
        m_status = ilStatusBadInput; // a matrix that is not a number or beyond any dab
        return;
    }
    const int w = 2 * hw + 1, h = 2 * hh + 1;
    const int c = source->getNumChans();
    if (c < 1) {
        m_status = ilStatusBadInput;
        return;
    }
    m_mapOrigin = kMapCentre - hw;
    (void)setSize(w, h);
    (void)setZsize(1);
    (void)setNumChans(c);
    (void)setColorModel(source->getColorModel());
    (void)setCoordSpace(source->getCoordSpace());

    m_cStride = 1;
    m_xStride = c;
    m_yStride = w * c;
    m_zStride = w * h * c;
    m_fastPath = !m_colorTable.empty() && c == 4 && m_xStride == 4 && m_cStride == 1;
    m_sourceChannels = c;
    m_dataSize = std::int64_t(w) * h * c;
    m_regenerate = true;

    ilSPMemoryImg::reset();
    ChooseFunction();
}

void ILStampImg::ChooseFunction()
{
    const int w = m_size.x, h = m_size.y;
    bool isTransformed =
        m_stamp->get_squish() != 1.0f || m_stamp->get_angle() != 0.0f || !m_stamp->get_xform().isIdentity();
    int index = 0;
    if (ilImage* mask = maskImage()) {
        index |= 1;
        if (mask->getWidth() != w || mask->getHeight() != h)
            isTransformed = true;
    }
    if (m_colorTable.empty()) {
        index |= 2;
        ilImage* source = sourceImage();
        if (source && (source->getWidth() != w || source->getHeight() != h))
            isTransformed = true;
    }
    // The distance map holds round dabs up to radius 255 only: a matrix given to the image that
    // is not such a square is drawn through the inverse matrix instead.
    if (w != h || m_mapOrigin < 0)
        isTransformed = true;
    if (isTransformed)
        index |= 4;

    static constexpr Generator kGenerators[8] = {
        &ILStampImg::OneColorImage,
        &ILStampImg::OneColorMaskImage,
        &ILStampImg::TextureImage,
        &ILStampImg::TextureMaskImage,
        &ILStampImg::TransformedOneColorImage,
        &ILStampImg::TransformedOneColorMaskImage,
        &ILStampImg::TransformedTextureImage,
        &ILStampImg::TransformedTextureMaskImage,
    };
    m_generator = kGenerators[index];
    m_generatorIndex = index;
}

void ILStampImg::generate_img()
{
    if (!m_regenerate || !m_stamp)
        return;
    m_regenerate = false;
    if (!m_generator || !m_data)
        return;
    m_status = (this->*m_generator)();
}

// ---------------------------------------------------------------------------------------------
// Reads

const std::uint8_t* ILStampImg::pixels()
{
    if (resetCheck() != ilStatusOK)
        return nullptr;
    generate_img();
    if (m_status != ilStatusOK)
        return nullptr;
    return static_cast<const std::uint8_t*>(m_data);
}

ilStatus ILStampImg::getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                  int bnx, int bny, int bnz, const ilConfig* cfg)
{
    if (const ilStatus st = resetCheck())
        return st;
    generate_img();
    return ilSPMemoryImg::getSubTile3D(x, y, z, nx, ny, nz, buf, bx, by, bz, bnx, bny, bnz, cfg);
}

ilStatus ILStampImg::copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy,
                                 int oz, const ilConfig* cfg, int into)
{
    if (const ilStatus st = resetCheck())
        return st;
    generate_img();
    return ilSPMemoryImg::copyTileCfg(x, y, z, nx, ny, nz, other, ox, oy, oz, cfg, into);
}

ilStatus ILStampImg::lockPageSet(ilLockRequest* requests, int mode, int count)
{
    if (const ilStatus st = resetCheck())
        return st;
    generate_img();
    return ilSPMemoryImg::lockPageSet(requests, mode, count);
}

// ---------------------------------------------------------------------------------------------
// Generators

void ILStampImg::putColor(std::uint8_t* p, int coverage) const
{
    if (m_fastPath) {
        stampCopy4(p, &m_colorTable[static_cast<std::size_t>(coverage) * 4]);
        return;
    }
    const std::uint8_t* row = &m_colorTable[static_cast<std::size_t>(coverage * m_colorChannels)];
    for (int k = 0; k < m_size.c; ++k)
        p[k * m_cStride] = k < m_colorChannels ? row[k] : 0;
}

void ILStampImg::putTexture(std::uint8_t* p, const std::uint8_t* texel, int coverage) const
{
    const int c = m_size.c;
    if (c == 4 && m_colorModel == ilABGR) {
        // Packed premultiplied words: alpha is the high byte. An opaque texel keeps the coverage
        // itself as alpha (not coverage * 255 >> 8), and a dab pixel without coverage or alpha
        // is transparent black.
        const int alpha = texel[3];
        if (coverage == 0 || alpha == 0) {
            std::memset(p, 0, 4);
            return;
        }
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<std::uint8_t>((coverage * texel[k]) >> 8);
        p[3] = alpha == 255 ? static_cast<std::uint8_t>(coverage) : static_cast<std::uint8_t>((coverage * alpha) >> 8);
        return;
    }
    for (int k = 0; k < c; ++k)
        p[k * m_cStride] = static_cast<std::uint8_t>((coverage * texel[k]) >> 8);
}

template <bool Mask, bool Texture>
ilStatus ILStampImg::untransformed()
{
    const int w = m_size.x, h = m_size.y, c = m_size.c;
    std::vector<std::uint8_t> maskScratch, textureScratch;
    const std::uint8_t* mask = nullptr;
    const std::uint8_t* texture = nullptr;
    // The generator choice saw both at the dab's size; an image resized since is not drawn.
    int fw = 0, fh = 0;
    if constexpr (Mask) {
        if (const ilStatus st = stampWholePixels(maskImage(), 1, maskScratch, mask, fw, fh))
            return st;
        if (fw != w || fh != h)
            return ilStatusBadInput;
    }
    if constexpr (Texture) {
        if (const ilStatus st = stampWholePixels(sourceImage(), c, textureScratch, texture, fw, fh))
            return st;
        if (fw != w || fh != h)
            return ilStatusBadInput;
    }
    auto* out = static_cast<std::uint8_t*>(m_data);
    const std::uint16_t* cur = m_currentProfile.data();
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* dist = &dist_map_[m_mapOrigin + y][m_mapOrigin];
        std::uint8_t* p = out + std::ptrdiff_t(y) * m_yStride;
        for (int x = 0; x < w; ++x, p += m_xStride) {
            int coverage = cur[dist[x]];
            const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
            if constexpr (Mask)
                coverage = (mask[at] * coverage) >> 8;
            if constexpr (Texture)
                putTexture(p, texture + at * std::size_t(c), coverage);
            else
                putColor(p, coverage);
        }
    }
    return ilStatusOK;
}

template <bool Mask, bool Texture, bool LevelZero>
ilStatus ILStampImg::transformed()
{
    const int w = m_size.x, h = m_size.y, c = m_size.c;
    const Matrix2D& m = m_transform;
    const float det = m.m0 * m.m3 - m.m1 * m.m2;
    // The unit-disc coordinates of a pixel offset. A matrix without area has no inverse: its
    // diagonal is exchanged instead, which keeps a squish-0 dab a line.
    float i0 = m.m3, i1 = m.m1, i2 = m.m2, i3 = m.m0;
    if (det != 0.0f) {
        i0 = m.m3 / det;
        i1 = -m.m1 / det;
        i2 = -m.m2 / det;
        i3 = m.m0 / det;
    }
    const float s0 = kStampRowScale * i0, s1 = kStampRowScale * i1;
    const float s2 = kStampRowScale * i2, s3 = kStampRowScale * i3;
    static const std::uint16_t kNoProfile[ProfileLut::kEntries] = {};
    const std::uint16_t* row = m_lut ? m_lut->row(m_opacityLevel) : kNoProfile;

    // Mask and texture at the level that covers a dab of ceil(2r) by ceil(2r |squish|) pixels,
    // or at level 0.
    const float r = m_stamp->get_radius();
    const int levelW = il::truncToInt32(std::ceil(2.0f * r));
    const int levelH = il::truncToInt32(std::ceil(2.0f * r * std::fabs(m_stamp->get_squish())));
    const bool bilinear = !LevelZero && c == 4;
    std::vector<std::uint8_t> maskScratch, textureScratch;
    StampSampler mask, texture;
    if constexpr (Mask) {
        ImagePaintObj* obj = m_stamp->get_stamp_mask();
        ilImage* level = !obj ? nullptr : LevelZero ? obj->image(0, 0) : obj->image(levelW, levelH);
        if (const ilStatus st = stampWholePixels(level, 1, maskScratch, mask.data, mask.width, mask.height))
            return st;
        mask.ox = mask.width / 2.0f;
        mask.oy = mask.height / 2.0f;
        mask.hx = static_cast<float>(mask.width / 2); // whole-number halves
        mask.hy = static_cast<float>(mask.height / 2);
    }
    if constexpr (Texture) {
        ImagePaintObj* obj = m_stamp->get_source();
        ilImage* level = !obj ? nullptr : LevelZero ? obj->image(0, 0) : obj->image(levelW, levelH);
        if (const ilStatus st =
                stampWholePixels(level, c, textureScratch, texture.data, texture.width, texture.height))
            return st;
        texture.channels = c;
        texture.ox = texture.hx = texture.width / 2.0f;
        texture.oy = texture.hy = texture.height / 2.0f;
    }

    auto* out = static_cast<std::uint8_t*>(m_data);
    std::uint8_t texel[8] = {};
    std::vector<std::uint8_t> wideTexel(Texture && c > 8 ? static_cast<std::size_t>(c) : 0);
    std::uint8_t* sample = wideTexel.empty() ? texel : wideTexel.data();
    const int cx = w / 2, cy = h / 2; // the centre pixel
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = out + std::ptrdiff_t(y) * m_yStride;
        const float py = static_cast<float>(y - cy);
        for (int x = 0; x < w; ++x, p += m_xStride) {
            const float px = static_cast<float>(x - cx);
            const float u = s0 * px + s1 * py, v = s2 * px + s3 * py;
            const float q = u * u + v * v;
            if (!(q < kStampRowLimit)) {
                std::memset(p, 0, static_cast<std::size_t>(c));
                continue;
            }
            int coverage = row[il::truncToInt32(std::sqrt(q) + 0.5f)];
            const float a = i0 * px + i1 * py, b = i2 * px + i3 * py;
            if constexpr (Mask) {
                const float sx = mask.ox + mask.hx * a, sy = mask.oy + mask.hy * b;
                int mv = 0;
                if (bilinear) {
                    mv = mask.maskBilinear(sx, sy);
                } else if (const std::uint8_t* mp = mask.nearest(sx, sy)) {
                    mv = *mp;
                }
                coverage = (mv * coverage) >> 8;
            }
            if constexpr (Texture) {
                const float sx = texture.ox + texture.hx * a, sy = texture.oy + texture.hy * b;
                const std::uint8_t* t = sample;
                if (bilinear) {
                    if (!texture.textureBilinear(sx, sy, sample))
                        t = nullptr;
                } else {
                    t = texture.nearest(sx, sy);
                }
                if (!t) {
                    std::memset(p, 0, static_cast<std::size_t>(c));
                    continue;
                }
                for (int k = 0; k < c; ++k)
                    p[k * m_cStride] = static_cast<std::uint8_t>((coverage * t[k]) >> 8);
            } else {
                putColor(p, coverage);
            }
        }
    }
    return ilStatusOK;
}

ilStatus ILStampImg::OneColorImage() { return untransformed<false, false>(); }
ilStatus ILStampImg::OneColorMaskImage() { return untransformed<true, false>(); }
ilStatus ILStampImg::TextureImage() { return untransformed<false, true>(); }
ilStatus ILStampImg::TextureMaskImage() { return untransformed<true, true>(); }
ilStatus ILStampImg::TransformedOneColorImage() { return transformed<false, false, false>(); }
ilStatus ILStampImg::TransformedOneColorMaskImage() { return transformed<true, false, false>(); }
ilStatus ILStampImg::TransformedTextureImage() { return transformed<false, true, false>(); }
ilStatus ILStampImg::TransformedTextureMaskImage() { return transformed<true, true, true>(); }
