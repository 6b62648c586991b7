#pragma once
// The painter: every write of pixels the engine makes (dabs, rectangles read, written, filled
// and blended, masks, selection edits) goes through one. A painter is bound to a target image
// that it does not own and carries the blend state its operations write with: the blend factors,
// the writable channels, the stamp blend style, the layer blend mode, a scale between caller
// units and target pixels, and the rectangles modified so far.
//
// PaintOps is a handle: made with its implementation flag set (the way every painter of the
// system is made, PaintOps(image, 1)) it owns a SoftPaintOps over the same target and forwards
// every virtual operation to it; without an implementation each operation gives the plain
// answer noted beside it (-1 from writes, false, 0 or none from queries). Reference-counted as a
// Resource. Main thread only; the class counters are plain integers.

#include "Observable.h"
#include "PSDBlendMode.h"
#include "Resource.h"
#include "StrokeParameters.h"
#include "awReference.h"
#include "ilTile.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ilImage;
class ilSmartImage;
class ilSPMemoryImg;
struct ilConfig;
class Layer;
class Stamp;
template <class T, class Point>
class XYStream;

// The factor by which the source or the destination pixel is multiplied before the two are
// added (alpha is the fourth channel). Pairs (source, destination) in use: (1, 0) copy, (1, 7)
// over (every brush stroke), (9, 1) under, (0, 6) keep where the source is opaque, (0, 7) erase,
// (9, 0) the source where the destination is transparent, (6, 7) paint with separate coverage.
// Other codes may be stored; the kernels give them a term of 0.
enum BlendFactor : std::int32_t {
    eBlendZero = 0,
    eBlendOne = 1,
    eBlendSrcAlpha = 6,
    eBlendOneMinusSrcAlpha = 7,
    eBlendDstAlpha = 8,
    eBlendOneMinusDstAlpha = 9,
};

// Which modified rectangle tile_modified reads.
enum ModifySince : std::int32_t {
    eModifiedSinceQuery = 0, // since the last query of this kind (the query empties it)
    eModifiedSinceReset = 1, // since the last reset_tile_modified
};

class PaintOps : public Resource {
public:
    // Passed with the proxy operations; no painter reads it.
    enum ProxyQualityHint : std::int32_t {
        eProxyQualityFast = 0,
        eProxyQualityBest = 1,
    };
    // Receives each drawn dab: centre x, y, radius, opacity, squish and angle.
    using StampFeedback = void (*)(float x, float y, float radius, float opacity, float squish, float angle);
    using Point = ilXYobj<ilXYstruct<float>, float>;
    using PointStream = XYStream<float, Point>;

    // Open painting operations in the process. It is image storage's painter count, so paged
    // images leave the form of their pages alone while painting is under way.
    static std::atomic<int>& OperationCount_;
    // Open brush strokes; never below 0.
    static std::int32_t StrokeCount_;
    // Notified when an unmatched EndOperation would have taken OperationCount_ below 0.
    static Observable OperationObservable_;

    // With withImplementation non-zero: a handle owning a SoftPaintOps over target, with no
    // writable flags of its own. With it 0: a painter that keeps writable flags (all 1) itself.
    PaintOps(ilImage* target, short withImplementation);
    // No target, no implementation, no writable flags.
    PaintOps();
    // Deletes an owned implementation.
    ~PaintOps() override;
    PaintOps(const PaintOps&) = delete;
    PaintOps& operator=(const PaintOps&) = delete;

    // Hands the implementation to the caller (who then owns it) and forwards nothing from then on.
    virtual PaintOps* transform();
    // Channel flags, 1 writable and 0 kept: one per target channel from flags, or four values.
    virtual int set_writable(const int* flags);
    virtual int set_writable(int c0, int c1, int c2, int c3);
    virtual void forceSepIl(bool on);
    virtual bool getForceSepIl();
    // The stamp that dabs are drawn with, and the dab drawing; -1 without a painter that draws.
    virtual int set_stamp(Stamp* stamp, StampFeedback feedback);
    virtual int draw_stamps(const Point* points, int count, float (*unused)());
    virtual int draw_stamps(PointStream& stream, float (*unused)());
    // Drops cached dabs and the stamp's transform.
    virtual void reset();
    // Mode 0 paints over (1, 7); any other mode erases (0, 7). The layer is not used.
    virtual void set_application_mode(int mode, Layer* layer);
    virtual int blend_func(BlendFactor source, BlendFactor destination);
    // Rectangles in caller units (the painter's scale maps them to target pixels). Results: 0 on
    // success, -1 on failure (and from a handle without an implementation).
    virtual int rect_read(int x, int y, int w, int h, void* pixels, const ilConfig* config);
    virtual int rect_write(int x, int y, int w, int h, void* pixels, const ilConfig* config);
    virtual int rect_copy(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY,
                          const ilConfig* config, float scaleX, float scaleY);
    virtual int image_proxy(ilImage* image, int x, int y, float scale, ProxyQualityHint hint);
    virtual int grid_warp_image_proxy(ilImage* image, int x, int y, float scale, ProxyQualityHint hint);
    virtual ilImage* target_img() const;
    virtual ilTile getUnMaskedBounds();
    virtual int keep_read_valid(int on);
    virtual bool is_read_valid() const;
    // -1 and the outputs untouched from a handle without an implementation.
    virtual int get_blend_func(BlendFactor& source, BlendFactor& destination);
    virtual int connect_stamps(int a, int b, int c);
    virtual int connect_stamps() const;
    // Bracket a series of painting calls; counted on OperationCount_ before forwarding.
    virtual void BeginOperation();
    virtual void EndOperation();
    // Bracket a brush stroke; counted on StrokeCount_, never forwarded.
    virtual void BeginStroke();
    virtual void EndStroke();
    // The image as it was before the operation, for mask blending (not owned).
    virtual void dst_copy_img(ilImage* image);
    virtual ilImage* dst_copy_img() const;
    virtual void SetMaskBlend(bool on);
    virtual bool IsMaskBlend();
    virtual ilImage* GetMaskedTargetImg(const ilTile& tile);
    // The writable flags (null for a handle); count receives the target's channel count.
    virtual const std::int32_t* get_writable(int& count) const;
    virtual const std::int32_t* get_writable() const;
    // Target pixels per caller unit.
    virtual void set_scale(float x, float y);
    virtual void get_scale(float& x, float& y);
    virtual Stamp* get_stamp() const;
    // Binds the painter to image: keepLowOrder keeps the extra-precision image, keepPainter the
    // software painter itself (see the .cpp for what a new one inherits).
    virtual void retarget(ilImage* image, bool keepLowOrder, bool keepPainter);
    // The coverage of the source during separate-source dabs (not owned).
    virtual void src_alpha_img(ilImage* image);
    virtual ilImage* src_alpha_img() const;
    virtual int rect_fill(int x, int y, int w, int h, void* pixel, const ilConfig* config);
    virtual bool IsMarkerBlend();
    virtual void SetMarkerBlend(bool on);
    virtual float MarkerWetness();
    virtual void SetMarkerWetness(float wetness);
    virtual float SmudgeStrength();
    virtual void SetSmudgeStrength(float strength);
    virtual float SmudgeBlending();
    virtual void SetSmudgeBlending(float blending);
    virtual bool IsSmudgeBlend();
    virtual bool IsAcrylicBlend();
    virtual bool IsMarkerColorlessBlend();
    virtual StrokeParameters::EStampBlendStyle GetStampBlendStyle();
    virtual void SetStampBlendStyle(StrokeParameters::EStampBlendStyle style);
    virtual void SetStampSourceImage(aw::Reference<ilSPMemoryImg> image);
    virtual aw::Reference<ilSPMemoryImg> GetStampSourceImage() const;
    virtual void CleanStampSourceImage();
    // Per-channel colour scale and offset applied after blending, each clamped to 0..1 and also
    // kept packed as bytes (channel 0 in the low byte, byte = int(value * 255)).
    virtual void SetScaleAndOffset(float s0, float s1, float s2, float s3, float o0, float o1, float o2, float o3);
    // The low bytes of every target channel while painting with extra precision.
    virtual ilSmartImage* GetLowOrderBitImage();
    virtual void SetLowOrderBitImage(ilSmartImage* image);
    // 1 locks the alpha channel.
    virtual void SetChannelLock(unsigned lock);
    virtual unsigned GetChannelLock();
    virtual PSDBlendMode GetPSDBlendMode();
    virtual void SetPSDBlendMode(PSDBlendMode mode);
    // Copies the marker state (wetness, then stamp blend style) onto other. Nothing here.
    virtual void MarkerInfoCopy(PaintOps* other);

    // Deletes the current implementation if owned, then takes implementation and ownership.
    void set_rep_(PaintOps* implementation, int owns);
    // Empties the innermost painter's modified-since-reset rectangle.
    void reset_tile_modified();
    // The rectangle modified since `since`, grown into out (merge) or put there, in caller units
    // when scaled, clipped to the target. True when that rectangle was not empty. A query of
    // eModifiedSinceQuery empties it.
    bool tile_modified(ilTile& out, ModifySince since, int merge, int scaled);
    // Grows both modified rectangles by tile (target pixels).
    void tile_was_modified(const ilTile& tile);
    // Grows a by b, each of x and y by itself: an axis of a with extent 0 takes b's span; else a
    // positive extent of b widens it to cover both; an extent of b of 0 or less changes nothing.
    void add_tile(ilTile& a, const ilTile& b) const;
    // The smaller start and the larger end on x and y, for two rectangles known to be real.
    void update_tile(ilTile& a, const ilTile& b) const;
    // Clips to the target's extent (in caller units when scaled); paged targets are unbounded.
    void clip_tile(ilTile& tile, int scaled);
    // Dab centres outside the brush clipping rectangle are skipped; kept on the innermost painter.
    void SetBrushClippingRect(const ilTile& rect);
    const ilTile& GetBrushClippingRect() const;
    // The implementation a handle forwards to, or null.
    PaintOps* implementation() const { return m_rep; }
    float getScaleOfScaleAndOffset(int channel) const { return m_scaleAndOffset[channel & 3]; }
    float getOffsetOfScaleAndOffset(int channel) const { return m_scaleAndOffset[4 + (channel & 3)]; }
    std::uint32_t getPackedScale() const { return m_packedScale; }
    std::uint32_t getPackedOffset() const { return m_packedOffset; }

    static int InOperation();
    // Makes image storage's filters composite through a software painter (their PainterCopy
    // hook), so that their copies blend exactly as painting does. Engine start-up calls it once.
    static void sInstallPainterCopy();
    // A painter (with implementation) over a 512 x 512 four-channel in-memory image, made on first
    // call and kept for the life of the process.
    static PaintOps* fast_painter();

protected:
    // True while the scale-and-offset is neutral: scales 1 and offsets 0.
    bool scaleAndOffsetIsNeutral() const;
    // Replaces the target of this painter (and of its implementation), nothing else.
    void replaceTarget(ilImage* image);
    const PaintOps& innermost() const;

    // Scales 0..3, then offsets 0..3.
    float m_scaleAndOffset[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t m_packedScale = 0xFFFFFFFFu;
    std::uint32_t m_packedOffset = 0;
    ilImage* m_target = nullptr;
    std::unique_ptr<std::int32_t[]> m_writable; // four flags; only painters without an implementation
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    ilTile m_brushClip{-2000, -2000, 0, 4000, 4000, 1};
    PSDBlendMode m_psdBlendMode = kPSDNormal;
    PaintOps* m_rep = nullptr;
    std::int32_t m_ownsRep = 0;
    ilTile m_modifiedSinceQuery{0, 0, 0, 0, 0, 1};
    ilTile m_modifiedSinceReset{0, 0, 0, 0, 0, 1};
};
