#pragma once
// The picture of one dab: an in-memory 8-bit image computed on demand from a Stamp, which the
// stamp implementations copy into the painter's target. Each pixel is the dab's colour (a
// premultiplied plain colour or a texture) scaled by the dab's coverage there, which comes from
// the stamp's profile at the stamp's opacity and, when the brush has one, its tip mask.
//
// Everything is table-driven: the profile is sampled once per opacity level into a ProfileLut
// shared by all dab images of an equal profile; distances come from a class-wide 512 by 512
// distance map; a scaling table maps distances to profile entries for the dab's radius; colours
// come from a premultiplied colour table. Stamp changes (the image observes its stamp) only mark
// what they affect; the image recomputes itself at the first read after a change, through the
// image library's reset, and generates its pixels then.
//
// Owned by one dab-cache entry or stamp implementation (plain delete, or the image reference
// count). Main thread only: the class-wide tables are plain data.
//
// Status: 18 while the stamp has no source image (every read answers 18 until a stamp change);
// a failed read of the mask or texture becomes the image's status likewise.

#include "Matrix2D.h"
#include "Observer.h"
#include "ilSPMemoryImg.h"

#include <cstdint>
#include <vector>

class ProfileLut;
class Stamp;

class ILStampImg : public ilSPMemoryImg, public Observer {
public:
    static const ilClassList classList; // "ILStampImg", parent "ilSPMemoryImg"

    static constexpr int kOpacityLevels = 25;
    static constexpr int kMapSide = 512;     // the distance map's side
    static constexpr int kMapCentre = 255;   // the distance map's centre row and column
    static constexpr int kScalingEntries = 4096;
    static constexpr int kCurrentProfileEntries = 5816;
    static constexpr int kMaxTableSize = 4095;
    static constexpr float kMaxSmallRadius = 56.0f;
    // Profile tables, scaling table and current profile: what mem_used adds to the pixels.
    static constexpr std::int32_t kTableBytes = 12884;

    // Unsigned bytes, interleaved, lower-left space; the tables are allocated and the class-wide
    // maps built, then new_stamp(stamp, transform).
    explicit ILStampImg(Stamp* stamp, const Matrix2D* transform = nullptr);
    // Stops observing the stamp and releases it, and the profile table.
    ~ILStampImg() override;

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "IL Stamp"

    // Draws stamp from now on (nothing for the current stamp): references and observes it,
    // marks dirty what differs from the old stamp, and takes transform as the dab matrix (or
    // the stamp's own, ILStampImgKey::MakeStampXform, when none is given).
    void new_stamp(Stamp* stamp, const Matrix2D* transform = nullptr);
    // The sub-pixel centre (each 0 to 1), kept as trunc(255 f) for small radii (0 otherwise).
    // Dabs are placed on whole pixels, so the pixels do not depend on it.
    void set_center_offset(float fx, float fy);
    std::int32_t getCenterOffsetX() const { return m_centerOffsetX; }
    std::int32_t getCenterOffsetY() const { return m_centerOffsetY; }

    // Reads: bring the image up to date (an error status is returned at once), generate the
    // pixels when a change asked for it, then read as the in-memory image does.
    [[nodiscard]] ilStatus getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override;
    [[nodiscard]] ilStatus copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                         const ilConfig* cfg, int into) override;
    ilStatus lockPageSet(ilLockRequest* requests, int mode, int count) override;

    // A change of the stamp, by its change code: 1 radius, 2 profile, 3 source, 5 mask, 8
    // opacity, 9 squish, 10 angle, 11 transform, 13 everything. Codes 6 and 7 are not expected
    // of a dab's stamp: "SID: Unexpected change in stamp" is printed and nothing is marked.
    void update(Observable* changed) override;
    void disconnect(Observable* dying) override;

    // Bytes the dab cache accounts for: the pixels, the tables, and 256 per channel of the
    // colour table when there is one.
    std::int32_t mem_used() const;

    // --- Class-wide tables, built by the first make_maps and never freed.
    static void make_maps();
    static bool maps_built_;
    // Entry (row i, column j): min(4096, trunc(|(j, i) - (255, 255)| / 255.5 * 4095)) in float.
    static std::uint16_t dist_map_[kMapSide][kMapSide];
    // Level k = (10^(k/24) - 1) / 9: 0, 0.01119, ..., 0.89835, 1.
    static float opacity_level_[kOpacityLevels];
    // Entry p: the level nearest to p / 100 (a tie goes to the higher level).
    static std::int32_t opacity_map_[101];
    // 1: radii up to 56 pixels are small (finer size steps, sub-pixel centre offsets).
    static std::int32_t EnableMaxAARadius;
    // Kept for the stroke code (0 for rotating strokes); nothing reads it.
    static float max_radius_for_subpixel_accuracy_;
    static void max_radius_for_aa_stamp(float r);

    static bool sIsSmallRadius(float r);
    // The number of profile entries across a radius, n, without the 4095 limit.
    static std::int32_t sTableSize(float r);
    // The opacity level of a dab opacity: opacity_map_[trunc(100 o + 0.5)].
    static std::int32_t sOpacityLevel(float dabOpacity);
    // The process-wide profile table (the most recently built one), or null.
    static const ProfileLut* sSharedProfileLut() { return sm_sharedLut; }

    // --- State, for the dab cache and tests.
    Stamp* get_stamp() const { return m_stamp; }
    const Matrix2D& get_transform() const { return m_transform; }
    std::int32_t get_table_size() const { return m_tableSize; }
    std::int32_t get_opacity_level() const { return m_opacityLevel; }
    // 0 OneColorImage ... 7 TransformedTextureMaskImage (mask 1 + texture 2 + transformed 4);
    // -1 before the first recompute.
    int get_generator_index() const { return m_generatorIndex; }
    const ProfileLut* get_profile_lut() const { return m_lut; }
    const std::uint16_t* get_scaling_table() const { return m_scaling.data(); }
    const std::uint16_t* get_current_profile() const { return m_currentProfile.data(); }
    // The whole dab, drawn first if it is not yet: getHeight() rows of getWidth() pixels of
    // getNumChans() bytes, as getSubTile3D of the whole image would deliver them. Null when the
    // image cannot be drawn (a read would fail). Valid until the stamp or the image changes.
    const std::uint8_t* pixels();

protected:
    // The recompute: the dirty tables, the dab matrix, the size, then the generator choice.
    void reset() override;

private:
    using Generator = ilStatus (ILStampImg::*)();

    // A stamp change: a status left by the last recompute or generation no longer holds.
    void markAltered();
    void make_scaling_lut();
    void make_profiles();
    void make_premult_pix();
    void make_cur_profile();
    void ChooseFunction();
    void generate_img();
    // Level 0 of the stamp's source and mask objects, or null.
    ilImage* sourceImage() const;
    ilImage* maskImage() const;

    // The eight generators: each fills the whole buffer and returns 0 or a read failure.
    ilStatus OneColorImage();
    ilStatus OneColorMaskImage();
    ilStatus TextureImage();
    ilStatus TextureMaskImage();
    ilStatus TransformedOneColorImage();
    ilStatus TransformedOneColorMaskImage();
    ilStatus TransformedTextureImage();
    ilStatus TransformedTextureMaskImage();
    // Round dabs read from the distance map and the current profile; transformed dabs map each
    // pixel through the inverse dab matrix onto a profile row. LevelZero: mask and texture are
    // read at level 0 and sampled by nearest pixel.
    template <bool Mask, bool Texture>
    ilStatus untransformed();
    template <bool Mask, bool Texture, bool LevelZero>
    ilStatus transformed();
    // Writes the colour-table row of a coverage, or texture bytes scaled by it.
    void putColor(std::uint8_t* p, int coverage) const;
    void putTexture(std::uint8_t* p, const std::uint8_t* texel, int coverage) const;

    static ProfileLut* sm_sharedLut;

    Stamp* m_stamp = nullptr;
    Matrix2D m_transform;
    bool m_transformValid = false;
    Generator m_generator = nullptr;
    int m_generatorIndex = -1;
    std::int32_t m_mapOrigin = 0;
    ProfileLut* m_lut = nullptr; // one reference
    std::vector<std::uint16_t> m_scaling;
    std::vector<std::uint16_t> m_currentProfile;
    std::vector<std::uint8_t> m_colorTable; // 256 rows of one premultiplied pixel; empty for textures
    std::int32_t m_colorChannels = 0;
    bool m_fastPath = false;
    bool m_regenerate = true;
    bool m_colorDirty = true;
    bool m_currentProfileDirty = true;
    bool m_scalingDirty = true;
    bool m_profilesDirty = true;
    std::int32_t m_xStride = 0, m_yStride = 0, m_zStride = 0, m_cStride = 0;
    std::int64_t m_dataSize = 0;
    std::int32_t m_sourceChannels = 0;
    std::int32_t m_centerOffsetX = 0, m_centerOffsetY = 0;
    std::int32_t m_opacityLevel = -1;
    std::int32_t m_tableSize = -1;
};
