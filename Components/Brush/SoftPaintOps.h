#pragma once
// The software painter: the one implementation of the painter operations (every PaintOps
// handle owns one). It keeps the blend state (factors, write mask, stamp blend style, the
// extra-precision images) and moves rectangles of pixels: read, write, fill, and copy with
// blending. A blend walks the target's pages and the source's pages, holds them locked, and hands
// every overlap of one target page with one source page to the blend dispatch, which blends in
// place in the page memory: through its fast paths (mask blend, the stamp blend styles, paint,
// the layer blend modes, with the channel lock around them; SoftPaintOpsStyles.cpp) or the
// general kernels (and a row copy for scaled copies).
//
// Pixels: 32-bit words of premultiplied R, G, B, A with R in the low byte, or one byte. The write
// mask gives the bits of a 32-bit pixel that may change; channel i of the target owns mask byte
// 3 - i, which for a one-channel target is the byte the kernels test (bits 24 to 31).
//
// Main thread only. The dither state (BlendDither.h) and SingleColorStamp_ are process-wide.

#include "PaintList.h"
#include "PaintOps.h"
#include "ilConstImg.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class FeedbackStampImpl;
class ILStampImpl;
class SepILStampImpl;
class StampImpl;
class ilBuffer;
class ilPage;
class ilSmartImage;
class ilSPMemoryImg;
typedef std::int32_t ilStatus;

class SoftPaintOps : public PaintOps {
public:
    // 1 while the current separate-source stamp paints one colour, 0 while it paints from an image.
    static std::int32_t SingleColorStamp_;
    static constexpr std::uint32_t kAllChannels = 0xFFFFFFFFu;
    // Lock modes of image storage.
    static constexpr int kLockWrite = 512;
    static constexpr int kLockRead = 256;

    explicit SoftPaintOps(ilImage* target);
    // Releases the low-order images.
    ~SoftPaintOps() override;

    // --- State (writable channels, factors, styles)
    // One flag per target channel (at most four) from flags; rebuilds the write mask. 0, or -1
    // for null flags.
    int set_writable(const int* flags) override;
    // Channel 0's flag, and channels 1 to 3 only on a four-channel target. 0.
    int set_writable(int c0, int c1, int c2, int c3) override;
    void forceSepIl(bool on) override { m_forceSepIl = on; }
    bool getForceSepIl() override { return m_forceSepIl; }
    int blend_func(BlendFactor source, BlendFactor destination) override;
    int get_blend_func(BlendFactor& source, BlendFactor& destination) override;
    // Counts the operation, then prepares the extra-precision images.
    void BeginOperation() override;
    void EndOperation() override;
    // Kept only when image is a paged image.
    void dst_copy_img(ilImage* image) override;
    ilImage* dst_copy_img() const override { return m_dstCopyImg; }
    void SetMaskBlend(bool on) override { m_maskBlend = on; }
    bool IsMaskBlend() override { return m_maskBlend; }
    void src_alpha_img(ilImage* image) override { m_srcAlphaImg = image; }
    ilImage* src_alpha_img() const override { return m_srcAlphaImg; }
    bool IsMarkerBlend() override { return m_style == StrokeParameters::eMarker; }
    // on: the marker style; off: paint (whatever the style was).
    void SetMarkerBlend(bool on) override;
    float MarkerWetness() override { return m_markerWetness; }
    void SetMarkerWetness(float wetness) override { m_markerWetness = wetness; }
    float SmudgeStrength() override { return m_smudgeStrength; }
    void SetSmudgeStrength(float strength) override { m_smudgeStrength = strength; }
    float SmudgeBlending() override { return m_smudgeBlending; }
    void SetSmudgeBlending(float blending) override { m_smudgeBlending = blending; }
    bool IsSmudgeBlend() override { return m_style == StrokeParameters::eSmudge; }
    bool IsAcrylicBlend() override { return m_style == StrokeParameters::eAcrylic; }
    bool IsMarkerColorlessBlend() override { return m_style == StrokeParameters::eMarkerColorless; }
    StrokeParameters::EStampBlendStyle GetStampBlendStyle() override { return m_style; }
    void SetStampBlendStyle(StrokeParameters::EStampBlendStyle style) override { m_style = style; }
    ilSmartImage* GetLowOrderBitImage() override { return m_lowOrderImg; }
    // Nothing when image is the current one. Otherwise the current one is released and image
    // taken (one reference) only when its channel count is the target's; else none is kept.
    void SetLowOrderBitImage(ilSmartImage* image) override;
    void SetChannelLock(unsigned lock) override { m_channelLock = lock; }
    unsigned GetChannelLock() override { return m_channelLock; }
    // Wetness, then stamp blend style, onto other.
    void MarkerInfoCopy(PaintOps* other) override;

    // Makes or drops the extra-precision image as the current stamp needs it.
    virtual void AllocateLowOrderBits();
    // The channel lock around a blend of (x, y, w, h) in a target page of dstRow pixels a row
    // (lowOrder: its twin in the low-order image, or null). With the lock 1 on a four-channel
    // target the pre-pass saves the page's first y + h rows; the post-pass then scales each
    // blended colour by saved alpha / new alpha and puts the saved alpha bytes back, so the
    // alpha stays while the colour changes. Without a saved copy the post-pass does nothing.
    virtual void ChannelLockPrePass(int x, int y, int w, int h, void* dst, void* lowOrder, int dstRow, int dstChannels);
    virtual void ChannelLockPostPass(int x, int y, int w, int h, void* dst, void* lowOrder, int dstRow,
                                     int dstChannels);

    // --- Stamps (SoftPaintOpsStamps.cpp)
    // Takes stamp (one reference) and picks its implementation: the feedback one when feedback
    // is given; else the separate-source one for a one-colour source (unless a tip mask, the
    // plain style and a clear force flag ask for the plain one) or a source sampled from an
    // image; else the plain one. The implemented() of the current implementation, or 0.
    int set_stamp(Stamp* stamp, StampFeedback feedback) override;
    Stamp* get_stamp() const override { return m_stamp; }
    // One dab per point at (x - 0.5, y - 0.5), no symmetry and no clipping; the joined
    // rectangle is recorded as modified. -1 without an implementation, 0, or the first failing
    // dab's result.
    int draw_stamps(const Point* points, int count, float (*unused)()) override;
    // One dab per stream point inside the brush clipping rectangle, with its symmetric copies
    // (StampDrawContext). -1 without an implementation, 0, or the result of the point whose
    // last dab failed.
    int draw_stamps(PointStream& stream, float (*unused)()) override;
    // The separate-source implementation's source image (nothing without one).
    void SetStampSourceImage(aw::Reference<ilSPMemoryImg> image) override;
    aw::Reference<ilSPMemoryImg> GetStampSourceImage() const override;
    void CleanStampSourceImage() override;
    StampImpl* currentStampImpl() const { return m_currentImpl; }
    ILStampImpl* plainStampImpl() const { return m_plainImpl; }
    SepILStampImpl* sepStampImpl() const { return m_sepImpl; }
    FeedbackStampImpl* feedbackStampImpl() const { return m_feedbackImpl; }

    // --- Rectangle operations (caller units; see PaintOps for the results)
    // getSubTile3D of exactly the rectangle into pixels; no blending, no scaling.
    int rect_read(int x, int y, int w, int h, void* pixels, const ilConfig* config) override;
    // pixels (w x h, in config's layout or the target's) blended in through rect_copy.
    int rect_write(int x, int y, int w, int h, void* pixels, const ilConfig* config) override;
    // The source rectangle at (sourceX, sourceY) onto the target rectangle with the current
    // blend state: a channel-mapped copy for (1, 0) at unit scale, else the page-by-page blend.
    // 0 on success, and also for formats that cannot be blended (a line is printed and no pixel
    // changes); -1 when the copy or a page lock fails.
    int rect_copy(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY, const ilConfig* config,
                  float scaleX, float scaleY) override;
    // One pixel value (in config's type and channels, or the target's) over the rectangle:
    // written straight into the pages for (1, 0) with every channel writable, else blended.
    // 0 on success, -1 when the value cannot be taken, else rect_copy's result.
    int rect_fill(int x, int y, int w, int h, void* pixel, const ilConfig* config) override;
    // With on: 1 when a rectangle read returns what was written at the same coordinates (unit
    // scale), else 0. With on clear: 1.
    int keep_read_valid(int on) override;
    bool is_read_valid() const override;
    int image_proxy(ilImage* image, int x, int y, float scale, ProxyQualityHint hint) override; // 0
    // The whole image copied with the current blend state at (-x, -y). -1 without an image.
    int grid_warp_image_proxy(ilImage* image, int x, int y, float scale, ProxyQualityHint hint) override;

    // A dab of the one-colour source image colour blended through coverage (w x h bytes, rows
    // w bytes apart: the in-memory source alpha image's pixels) at (x, y): what rect_copy of
    // colour at (0, 0) with the coverage image as source alpha does, taken straight to the target
    // pages the dab lies in (the same blocks, dither and blends as the walk's). Nothing (no pixel
    // or state changed) when the dab or the painter's state asks for rect_copy's page walk: a
    // scale, a target that is not paged or has twin pages, a blend split over the stroke threads,
    // a source that does not hold the whole dab in its one page, the factor pairs that copy or
    // keep. Else rect_copy's result. While target pages are held, what it checks of colour and
    // the target, and colour's page, are kept until holding ends (colour referenced and its page
    // locked for reading meanwhile). Off (DirectDabs) the walk is always asked for; tests compare
    // the two.
    std::optional<int> paintDabDirect(int x, int y, int w, int h, ilImage* colour, const std::uint8_t* coverage);
    static bool DirectDabs;
    // How many dabs went straight to their page since the process started.
    static std::int64_t DirectDabsPainted;

    // --- The page walk (target pixels)
    // Blends the source rectangle at (sourceX, sourceY) onto (x, y, w, h) page by page; scales
    // other than 1 map every target column and row to a source one. 0, or the status of the
    // first page lock that failed (the blocks before it stay blended).
    ilStatus blend_in_place_(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY,
                             std::uint32_t writeMask, float scaleX, float scaleY);
    // Locks the page holding (x, y), snapped down to the page grid, with mode (kLockWrite or
    // kLockRead); the lock's status goes to status. Null when no page was handed out.
    static ilPage* lock_image_page_(ilImage* image, int x, int y, ilStatus& status, int mode);
    // The coverage of sourceRect in the source alpha image, whose pixel (0, 0) goes with source
    // pixel (sourceX, sourceY): a locked alpha page when the rectangle lies in one (page set; the
    // caller unlocks it), else a buffer filled from the image (buffer set; the caller deletes it).
    // The coverage of source pixel (u, v) is at row v - alphaY and column u - alphaX, rows
    // alphaStride bytes apart.
    void get_src_alpha_(const ilTile& sourceRect, int sourceX, int sourceY, ilPage*& page, ilBuffer*& buffer,
                        int& alphaX, int& alphaY, int& alphaStride);
    // Keeps or drops one locked source page in the held-page list: still needed when its bounds
    // meet restOfBand or below (source coordinates). Appended when needed and absent, removed
    // when not needed and present (index: its place in the list, -1 when absent). Returns
    // whether it is still needed; the caller unlocks a page that is not.
    bool update_locked_pages_(ilPage* page, const ilTile& pageBounds, int index, const ilTile& restOfBand,
                              const ilTile& below);
    const PaintList<ilPage*>& heldPages() const { return m_pageList; }
    // While on, the page walk keeps the target pages it locks for writing (without low-order or
    // saved twins) locked until holding is turned off, so that the dabs of one draw_stamps call
    // lock each page once instead of once per dab. Turning it off unlocks them. Pixels are the
    // same either way: the walk writes into the same page memory.
    void holdTargetPages(bool on);
    bool holdsTargetPagesOf(const ilImage* target) const { return m_holdTargetPages && target == m_heldTarget; }
    // The held target page whose origin is (px, py), or null.
    ilPage* heldTargetPage(int px, int py) const;
    // Keeps a page just locked for writing; when kHeldTargetPages are held, those are unlocked
    // first (no block of the walk is using them between two locks).
    void keepTargetPage(ilPage* page);
    static constexpr int kHeldTargetPages = 64;

    // --- Deferred paint
    // While on (a draw_stamps call on more than one stroke thread, paint style, no channel lock,
    // mask blend or low-order image), a one-colour paint blend into a held target page is kept
    // (its coverage copied, its dither taken) instead of run, and the kept blends run together,
    // the pages' bands side by side on the stroke threads (on the painting thread alone while
    // they are fewer pixels than StrokeThreadsShareRun wants), each band taking its blends in the
    // order they came. They run before anything else reaches the target: a blend that cannot be
    // kept, a held page let go, the end of the call, or when many are kept.
    void deferBlends(bool on);
    bool defersBlends() const { return m_deferBlends; }
    // Runs the kept blends; the painting thread only.
    void runDeferredBlends();
    // How many blends were kept since the process started (tests see that the kept path ran).
    static std::int64_t DeferredBlendsKept;
    // The rows of a page that one item of the deferred run takes.
    static constexpr int kDeferredBandRows = 32;
    // The least stamp radius whose blends are kept.
    static constexpr float kDeferredLeastRadius = 24.0f;

    // --- The blend dispatch
    // Where the rectangle form sends a request, from the pixel types, the write mask, the
    // coverage and the painter's state.
    enum BlendRoute : std::int32_t {
        eRouteGeneral = 0,     // the general kernels (blend_it_)
        eRouteMaskBlend,       // the 8-bit source mixes the target with its saved copy
        eRouteMarker,          // marker style
        eRouteSmudge,          // smudge or acrylic style
        eRouteMarkerColorless, // colourless marker style
        eRoutePaint,           // (6, 7) with coverage, 32-bit pixels
        eRouteFactors,         // the factor paths of 32-bit pixels
        eRouteEraseFromMask,   // 32-bit target, 8-bit source, source factor 0
        eRouteOneChannelPaint, // 8-bit target, one 32-bit colour, (6, 7) with coverage
        eRouteOneChannel,      // 8-bit target and source
    };
    BlendRoute blendRoute_(int dstRow, int dstChannels, std::uint32_t writeMask, int srcRow, int srcChannels,
                           bool coverage) const;
    // One request of the rectangle form, as blend_it_switch_ receives it.
    struct BlendRequest {
        int x, y, w, h;
        void* dst;
        int dstRow, dstChannels;
        std::uint32_t writeMask;
        const void* src;
        int srcRow, srcChannels, sx, sy;
        const std::uint8_t* cov;
        int covRow, cx, cy;
        void* lowOrder;
        void* maskSource;
    };
    // The fast paths of a route other than eRouteGeneral (mask blend, stamp blend styles, paint,
    // layer modes, the factor and 8-bit paths), with their channel-lock passes and row finish.
    // False when the request goes on to the general kernels.
    bool blendFastPath_(BlendRoute route, const BlendRequest& request);
    // Each route's fast path, as blendFastPath_ hands it on (false: on to the general kernels).
    bool blendMaskRoute_(const BlendRequest& request);
    bool blendStyleRoute_(BlendRoute route, const BlendRequest& request); // marker, smudge, colourless
    bool blendPaintRoute_(const BlendRequest& request);
    bool blendFactorsRoute_(const BlendRequest& request);
    bool blendLayerModeRoute_(const BlendRequest& request); // factors (1, 1 - source alpha)
    bool blendEraseFromMaskRoute_(const BlendRequest& request);
    bool blendOneChannelPaintRoute_(const BlendRequest& request);
    bool blendOneChannelRoute_(const BlendRequest& request);
    // Their shared steps: the channel lock's passes about a request, a finished 32-bit row (the
    // packed scale and offset), the general 32-bit kernels, and the stroke opacity byte while the
    // stamp defers its opacity to the blend and there is a low-order page (-1 otherwise).
    void blendPrePass_(const BlendRequest& request);
    void blendPostPass_(const BlendRequest& request);
    void blendFinishRow_(std::uint32_t* row, int w) const;
    void blendGeneral32_(const BlendRequest& request);
    int blendDeferredOpacity_(const BlendRequest& request);
    // The rectangle form. (x, y, w, h) in the target page; source pixel (sx, sy) and coverage
    // byte (cx, cy) go with target pixel (x, y); rows are given in pixels; srcRow 0 means one
    // source pixel for the whole area. lowOrder and maskSource are laid out like the target page.
    void blend_it_switch_(int x, int y, int w, int h, void* dst, int dstRow, int dstChannels, std::uint32_t writeMask,
                          const void* src, int srcRow, int srcChannels, int sx, int sy, const std::uint8_t* cov,
                          int covRow, int cx, int cy, void* lowOrder, void* maskSource);
    // The index-map form: target columns firstCol..lastCol and rows row..lastRow of the target
    // page take source page pixel (colMap[k], rowMap[r]); a map entry at or past the source page's
    // edge ends the row (columns) or the call (rows). On return row is the first row not done
    // and firstCol the column where the last row done stopped. The last two pointers are unused.
    void blend_it_switch_(int& firstCol, int& row, int lastCol, int lastRow, void* dst, int dstRow, int dstChannels,
                          std::uint32_t writeMask, const void* src, int srcPageWidth, int srcPageHeight,
                          int srcChannels, const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow,
                          int covX0, int covY0, void* unused0, void* unused1);

    // --- The general kernels: every factor pair for one pair of pixel types, per pixel, with the
    // current factors. Coverage bytes (may be null) replace the source alpha as the factor alpha.
    // Rectangle forms: srcRow 0 or less means one source pixel (and one coverage byte).
    void blend_it_(int x, int y, int w, int h, std::uint32_t* dst, int dstRow, std::uint32_t writeMask,
                   const std::uint32_t* src, int srcRow, int sx, int sy, const std::uint8_t* cov, int covRow, int cx,
                   int cy);
    void blend_it_(int x, int y, int w, int h, std::uint32_t* dst, int dstRow, std::uint32_t writeMask,
                   const std::uint8_t* src, int srcRow, int sx, int sy, const std::uint8_t* cov, int covRow, int cx,
                   int cy);
    void blend_it_(int x, int y, int w, int h, std::uint8_t* dst, int dstRow, std::uint32_t writeMask,
                   const std::uint32_t* src, int srcRow, int sx, int sy, const std::uint8_t* cov, int covRow, int cx,
                   int cy);
    void blend_it_(int x, int y, int w, int h, std::uint8_t* dst, int dstRow, std::uint32_t writeMask,
                   const std::uint8_t* src, int srcRow, int sx, int sy, const std::uint8_t* cov, int covRow, int cx,
                   int cy);
    // Index-map forms (see blend_it_switch_); the coverage is addressed in source page
    // coordinates: byte (covY0 + R) * covRow + covX0 + Q for source pixel (Q, R).
    void blend_it_(int& firstCol, int& row, int lastCol, int lastRow, std::uint32_t* dst, int dstRow,
                   std::uint32_t writeMask, const std::uint32_t* src, int srcPageWidth, int srcPageHeight,
                   const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow, int covX0, int covY0);
    void blend_it_(int& firstCol, int& row, int lastCol, int lastRow, std::uint32_t* dst, int dstRow,
                   std::uint32_t writeMask, const std::uint8_t* src, int srcPageWidth, int srcPageHeight,
                   const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow, int covX0, int covY0);
    void blend_it_(int& firstCol, int& row, int lastCol, int lastRow, std::uint8_t* dst, int dstRow,
                   std::uint32_t writeMask, const std::uint32_t* src, int srcPageWidth, int srcPageHeight,
                   const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow, int covX0, int covY0);
    void blend_it_(int& firstCol, int& row, int lastCol, int lastRow, std::uint8_t* dst, int dstRow,
                   std::uint32_t writeMask, const std::uint8_t* src, int srcPageWidth, int srcPageHeight,
                   const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow, int covX0, int covY0);

    std::uint32_t getWriteMask() const { return m_writeMask; }
    // The low bytes of a smudge source (four bytes per pixel), or null.
    ilSPMemoryImg* getStampSourceLowBytes() const { return m_stampSourceLow; }
    // A paged image of unsigned bytes with channels channels, every byte 127, so that a channel's
    // 16-bit value (target byte * 256 + low byte) starts half a step above the 8-bit value.
    static ilSmartImage* sMakeLowOrderBitImage(int channels);

protected:
    // The extra-precision rule for the stamp's state: with a stamp, an image is made when
    // opacityDeferred or the style is 1 to 4, and released otherwise; without one it stays.
    void applyLowOrderBitsRule(bool haveStamp, bool opacityDeferred);
    // Makes the smudge source's low bytes at least width x height (four bytes per pixel) and
    // clears them.
    void prepareStampSourceLowBytes(int width, int height);

private:
    void rebuildWriteMask();
    // Deletes the three stamp implementations and releases the stamp.
    void releaseStampImpls();
    // The smudge source's low bytes sized to the separate-source implementation's source.
    void prepareSepSourceLowBytes();
    // The rectangle scaled by the painter's scale; false when it comes out empty.
    bool scaleRect(int& x, int& y, int& w, int& h) const;
    // The page walk at unit scale and with index maps; cov* describe the coverage (may be null).
    ilStatus blendUnit(const ilTile& clipped, int x, int y, int w, int h, ilImage* source, int sx0, int sy0,
                       std::uint32_t writeMask);
    // A part of a target page (locked for it) in a blend split over the stroke threads.
    struct ApartBlock {
        void* target;
        std::int64_t px, py; // the page's origin
        ilTile block;        // the part, in target coordinates
        bool dithered; // reported by its blend (BlendDitherReportTo)
    };
    // Whether a blend may run its target pages side by side: more than one stroke thread and
    // only painter state that the blend reads.
    bool blendsPagesApart_() const;
    // The blend of clipped split into bands of rows by target page over the stroke threads,
    // blendBlock(part, source page) for each, when it makes more than one band
    // (StrokeThreadsBands) and covers at most kHeldTargetPages target pages, and one source page
    // holds all of valid. Nothing (no pixel changed) when it does not apply.
    template <class BlendBlock>
    std::optional<ilStatus> blendUnitApart_(const ilTile& clipped, const ilTile& valid, ilImage* source, std::uint32_t writeMask,
                                            BlendBlock blendBlock);
    ilStatus blendScaled(const ilTile& clipped, int x, int y, ilImage* source, int sx0, int sy0,
                         std::uint32_t writeMask, float scaleX, float scaleY);
    // The held page that contains source pixel (u, v), searched from the last, or -1.
    int findHeldPage(ilImage* source, int u, int v) const;
    // Unlocks every held page and empties the list.
    void releaseHeldPages(ilImage* source);

    StampImpl* m_currentImpl = nullptr;          // one of the three below
    Stamp* m_stamp = nullptr;                    // one reference held
    FeedbackStampImpl* m_feedbackImpl = nullptr; // owned, made on first need
    SepILStampImpl* m_sepImpl = nullptr;         // owned, made on first need
    ILStampImpl* m_plainImpl = nullptr;          // owned, made on first need
    BlendFactor m_srcFactor = eBlendOne;
    BlendFactor m_dstFactor = eBlendZero;
    std::uint32_t m_writeMask = kAllChannels;
    ilImage* m_srcAlphaImg = nullptr;
    ilConstImg m_fillImage;
    float m_markerWetness = 0.5f;
    float m_smudgeStrength = 0.8f;
    float m_smudgeBlending = 0.95f;
    StrokeParameters::EStampBlendStyle m_style = StrokeParameters::ePaint;
    ilSmartImage* m_lowOrderImg = nullptr;     // one reference held
    ilSPMemoryImg* m_stampSourceLow = nullptr; // one reference held
    ilImage* m_dstCopyImg = nullptr;           // not owned
    bool m_maskBlend = false;
    unsigned m_channelLock = 0;
    bool m_forceSepIl = false;
    PaintList<ilPage*> m_pageList{10};
    bool m_holdTargetPages = false;
    std::vector<ilPage*> m_heldTargetPages; // write-locked on m_heldTarget
    ilImage* m_heldTarget = nullptr;
    std::vector<ApartBlock> m_apartBlocks;
    // What paintDabDirect found of its colour image and the target, kept while target pages are
    // held: colour (one reference) with its page locked for reading, the largest dab it serves
    // whole (0: none), and the pages' sides.
    struct DirectDabSource {
        ilImage* colour = nullptr;
        ilImage* target = nullptr;
        ilPage* page = nullptr;
        int width = 0, height = 0;
        int tpw = 0, tph = 0, spw = 0;
    };
    DirectDabSource m_directSource;
    // Checks colour against the target; on success (largest dab above 0) its page is locked.
    DirectDabSource directDabSource(ilImage* colour) const;
    void dropDirectDabSource();
    // A paint blend kept for later (deferBlends): its rectangle in the page memory dst, its
    // colour, dither and coverage (w x h bytes at m_deferredCoverage[coverage]).
    struct DeferredBlend {
        std::uint32_t* dst;
        int x, y, w, h, dstRow;
        std::uint32_t colour;
        unsigned dither;
        std::size_t coverage;
    };
    // Keeps the request when deferring and it is a one-colour paint into a held page; false
    // (nothing done) otherwise.
    bool deferBlend_(BlendRoute route, const BlendRequest& request);
    // Whether a blend of source (a page at a time) through the coverage would be kept.
    bool defersPaintFrom_(ilImage* source, std::uint32_t writeMask) const;
    // Keeps no blend while it lives (the blends it covers run on the helpers), as it was after.
    class DeferBlendsPaused {
    public:
        explicit DeferBlendsPaused(SoftPaintOps& painter) : m_painter(painter), m_was(painter.m_deferBlends)
        {
            m_painter.m_deferBlends = false;
        }
        ~DeferBlendsPaused() { m_painter.m_deferBlends = m_was; }
        DeferBlendsPaused(const DeferBlendsPaused&) = delete;
        DeferBlendsPaused& operator=(const DeferBlendsPaused&) = delete;

    private:
        SoftPaintOps& m_painter;
        bool m_was;
    };
    // One band of one kept blend: the blend (index into the kept list) on the rows of one band.
    struct DeferredPart {
        const std::uint32_t* page;
        int band;
        int blend;
        bool operator<(const DeferredPart& o) const
        {
            if (page != o.page)
                return std::less<const std::uint32_t*>()(page, o.page);
            return band != o.band ? band < o.band : blend < o.blend;
        }
    };
    bool m_deferBlends = false;
    // The dab pixels the last draw_stamps call put (-1: none since the stamp was set), which
    // tell whether the next call's dabs are worth keeping.
    std::int64_t m_lastDrawPixels = -1;
    std::vector<DeferredBlend> m_deferred;
    std::int64_t m_deferredPixels = 0; // of the kept blends
    std::vector<std::uint8_t> m_deferredCoverage;
    // runDeferredBlends's lists, kept for their memory: the parts in run order, and where each
    // item's parts start.
    std::vector<DeferredPart> m_deferredParts;
    std::vector<std::size_t> m_deferredItems;
    // The channel-lock copies, kept from a pre-pass to its post-pass: the target page's rows
    // (m_channelLockSavedRow pixels long) and, with a low-order page, its twin.
    std::vector<std::uint32_t> m_channelLockSaved;
    std::vector<std::uint32_t> m_channelLockSavedLow;
    int m_channelLockSavedRow = 0;
    bool m_channelLockHasSaved = false;
    bool m_channelLockHasSavedLow = false;
};

// The channel-lock post-pass over (x, y, w, h): for every pixel whose new 16-bit alpha A16 is
// not 0, each colour channel's 16-bit value V16 becomes (V16 * (savedA16 * 65536 / A16)) >> 16,
// at most savedA16 (computed in 64 bits, so colours above their alpha cannot wrap), split into
// dst and the low-order page; then the alpha bytes are restored from the saved copies. low is
// read and written only with a lowOrderPage, savedLow read only with haveSavedLow (either may
// then point at a scratch word). Saved rows are savedRow pixels long, target rows dstRow.
void ChannelLockPostPassWorker(int x, int y, int w, int h, int savedRow, int dstRow, unsigned* dst, unsigned* low,
                               unsigned* saved, unsigned* savedLow, void* lowOrderPage, bool haveSavedLow);
