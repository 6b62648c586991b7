#pragma once
// The masking painter: keeps painting inside the selection (or the current layer's masks). It
// wraps the current layer's painter, which it does not own, and a one-channel protection mask:
// before the wrapped painter writes into a region it takes a copy-on-write snapshot of the
// target's pages there, and after the write it blends the snapshot back through the mask. Mask
// value 0 keeps what was painted, 255 restores the pixel as it was, values between mix the two.
// The mask's fill value (its value outside its bounds) decides the outside: a first channel of
// 255 protects everything outside the bounds, so writes wholly outside are not done at all.
//
// Outside an operation every write is snapshotted, done and restored at once. Between
// BeginOperation and EndOperation, dabs drawn from a stream only add to the snapshot (each page
// once) and the restore happens once, at EndOperation; list-drawn dabs and rectangle operations
// still restore at once. Reference-counted as a Resource; main thread only.

#include "PaintOps.h"

class ilSmartImage;

class MaskingPaintOps : public PaintOps {
public:
    // Wraps painter (not owned) with mask (one reference held); target pixel (u, v) pairs with
    // mask pixel (u + x, v + y).
    MaskingPaintOps(PaintOps* painter, ilSmartImage* mask, int x, int y);
    // Closes an open operation (with its restore), then releases the stamp, the mask, the
    // snapshot and the masked view with its painter.
    ~MaskingPaintOps() override;

    // Dabs through the wrapped painter's list form, restored through the mask; 0 without drawing
    // when their region lies wholly in a protected outside.
    int draw_stamps(const Point* points, int count, float (*unused)()) override;
    // Each dab through the wrapped painter's list form (no symmetry copies, no brush clipping);
    // the snapshot grows by the dab's region widened to whole pages. Without a mask, the wrapped
    // painter's stream form.
    int draw_stamps(PointStream& stream, float (*unused)()) override;
    // The wrapped operation between a snapshot and its restore; 0 without writing when the
    // rectangle lies wholly in a protected outside. Results are the wrapped operation's.
    int rect_write(int x, int y, int w, int h, void* pixels, const ilConfig* config) override;
    int rect_fill(int x, int y, int w, int h, void* pixel, const ilConfig* config) override;
    int rect_copy(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY, const ilConfig* config,
                  float scaleX, float scaleY) override;
    // Reads the target as it will look after masking (GetMaskedTargetImg); the read's status.
    int rect_read(int x, int y, int w, int h, void* pixels, const ilConfig* config) override;
    // The target when nothing is pending; otherwise a paged view holding the target's region with
    // the pending restore applied (kept by this painter).
    ilImage* GetMaskedTargetImg(const ilTile& region) override;
    // The wrapped painter's bounds, cut to the mask's (shrunk to its content) when the mask
    // protects its outside.
    ilTile getUnMaskedBounds() override;
    // Forwarded; connecting anew forgets the last dab.
    int connect_stamps(int a, int b, int c) override;
    int connect_stamps() const override;
    // A second BeginOperation ends the first (with its restore) before starting again.
    void BeginOperation() override;
    void EndOperation() override;

    using PaintOps::set_stamp;
    // The stamp whose radius sizes the dab regions; also set on the wrapped painter.
    virtual void set_stamp(Stamp* stamp);
    // Wraps another painter (not owned) and follows its stamp.
    virtual void painter(PaintOps* painter);
    // Sets the offset; outside an operation also replaces the mask (a new one is shrunk to its
    // content first). A null mask only sets the offset.
    virtual void mask(ilSmartImage* mask, int x, int y);

    // Adds the target's pages over region (cut to what the mask can protect) to the snapshot.
    void PreMask(const ilTile& region);
    // Blends the snapshot back into painter's target over region through the mask, with
    // painter's forwarding rect_copy; painter's factors and mask-blend state are restored after.
    void DoPostMask(PaintOps* painter, const ilTile& region);

    ilSmartImage* getMask() const { return m_mask; }
    ilSmartImage* getSnapshot() const { return m_snapshot; }
    const ilTile& getRestoreRegion() const { return m_restore; }
    const ilTile& getProcessedRegion() const { return m_processed; }
    bool inOperation() const { return m_inOperation; }

private:
    // Whether the mask's fill protects everything outside its bounds (first channel 255).
    bool outsideProtected() const;
    // Whether region, moved by the offset, misses the mask's bounds.
    bool missesMask(const ilTile& region) const;
    // The part of region the mask can act on; empty without a mask.
    ilTile maskedPart(const ilTile& region) const;
    // A rectangle write: nothing wholly in a protected outside, else write() between the
    // snapshot and its restore; write()'s result.
    template <class Write>
    int maskedWrite(const ilTile& region, Write write);
    // The restore over everything snapshotted, then the snapshot and both regions are dropped.
    void restoreAndFinish();
    void finish();
    // The region a dab of radius r at (x, y) may touch, one pixel of margin around it.
    static ilTile dabRegion(float x, float y, float r);
    float stampRadius() const;

    ilImage* m_maskedView = nullptr;         // one reference held
    PaintOps* m_maskedViewPainter = nullptr; // one reference held
    ilSmartImage* m_snapshot = nullptr;      // one reference held
    ilSmartImage* m_mask = nullptr;          // one reference held
    ilSmartImage* m_lastShrunk = nullptr;    // not referenced: only compared
    int m_offsetX = 0, m_offsetY = 0;
    Stamp* m_stamp = nullptr; // one reference held
    ilTile m_processed{0, 0, 0, 0, 0, 1};
    float m_lastDabX = 0.0f, m_lastDabY = 0.0f;
    float m_lastDabRadius = 0.997f;
    bool m_hasLastDab = false;
    bool m_snapshotTaken = false;
    bool m_inOperation = false;
    ilTile m_restore{0, 0, 0, 0, 0, 1};
};
