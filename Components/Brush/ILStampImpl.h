#pragma once
// The plain stamp implementation: a dab is a ready-made dab image (colour and coverage
// together) copied into the painter's target with one rectangle copy. The dab images come from
// the process-wide dab cache, except while the stamp samples its source from an image under
// the dab (source method 2): then the implementation keeps a private dab image of its own,
// outside the cache, and keeps its stamp copy in step with the stamp's change notifications.
//
// The implementation observes its stamp (not referenced: the painter holds it). Main thread
// only.

#include "Matrix2D.h"
#include "Observer.h"
#include "StampImpl.h"
#include "StampImplCache.h"

#include <cstdint>

class GenericFunction;
class ILStampImg;
class ImagePaintObj;

class ILStampImpl : public StampImpl, public Observer {
public:
    // implement(stamp) with the defaults: unit scale, no private instance.
    ILStampImpl(Stamp* stamp, PaintOps& painter);
    // Stops observing the stamp and deletes the private instance.
    ~ILStampImpl() override;

    // One dab centred at (x, y) (the painter passes the pen position minus half a pixel):
    // -1 without a stamp, else the rectangle copy's result. On success modified receives the
    // dab's rectangle, converted to target pixels when the painter's scale is not (1, 1).
    int put(float x, float y, ilTile& modified) override;
    // Reads the painter's scale; 0.
    int begin_put() override;
    bool implemented() override { return m_stamp != nullptr; }
    bool implementing(Stamp* stamp) override { return m_stamp == stamp; }
    // Nothing for the stamp already implemented; otherwise takes stamp (null allowed),
    // observing it, and makes a private instance when its source method is 2.
    bool implement(Stamp* stamp) override;

    // The implemented stamp's change notifications (copied into the private instance's stamp).
    void update(Observable* changed) override;
    void disconnect(Observable* dying) override;

    // The dab image for centre (x, y) and its placement: its centre pixel at the integer part of
    // the centre. Null without a stamp.
    ILStampImg* impl_img_(float x, float y, int& left, int& top, int& width, int& height);

    Stamp* stamp() const { return m_stamp; }
    // Present while the stamp's source method is 2.
    StampImplInst* privateInstance() const { return m_private; }
    bool unitScale() const { return m_unitScale != 0; }

    // The process's dab cache, made at first use and kept for the life of the process.
    static StampImplCache& cache_();
    // Empties the dab cache.
    static void reset_cache();

protected:
    // Copies into copy what stamp's last change altered of the dab's shape (radius, profile,
    // tip mask, opacity, squish, angle, transform); false for the other change codes.
    static bool copyShapeChange(Stamp& copy, const Stamp& stamp);
    // modified, in caller units, converted to target pixels unless the scale is (1, 1).
    void scaleToTarget(ilTile& modified) const;

private:
    // What the dab cache's key is made from, as the stamp holds it (the numbers as their bits,
    // the opacity as its level): equal inputs make equal keys.
    struct DabShapeInputs {
        const GenericFunction* profile = nullptr;
        const ImagePaintObj* source = nullptr;
        const ImagePaintObj* mask = nullptr;
        std::int32_t opacityLevel = -1;
        std::int32_t sourceChannels = 0;
        std::int32_t smallRadii = 0;
        std::uint32_t radius = 0, squish = 0, angle = 0;
        std::uint32_t xform[4] = {};
        bool operator==(const DabShapeInputs&) const = default;

        static DabShapeInputs of(const Stamp& stamp);
    };
    void dropPrivate();
    // The cache's entry for the stamp at sub-pixel offset (dx, dy). Consecutive dabs of one shape
    // (most dabs of a stroke) take the entry the last dab took without building its key, as long
    // as nothing else asked the cache or left it meanwhile.
    StampImplInst* cachedInstance(float dx, float dy);

    std::int32_t m_unitScale = 1;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    Stamp* m_stamp = nullptr;
    StampImplInst* m_private = nullptr;
    // The last dab's entry, the cache's change count just after it was taken and its inputs.
    StampImplInst* m_lastInstance = nullptr;
    std::uint64_t m_lastChanges = 0;
    DabShapeInputs m_lastShape;
};
