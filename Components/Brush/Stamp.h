#pragma once
// One dab's description: radius, profile, opacity, colour or texture source, tip shape, squish,
// angle and extra transform. The paint manager owns one stamp and changes it as the pen moves;
// stamp implementations and the dab cache keep private copies (the copy constructor) in step.
// Every change is announced to the observers (Observable) with a change code, read from the
// stamp during the notification (get_change_code), so that each observer rebuilds only what the
// change affects; the stamp in turn observes its images (Observer), so that a new picture in one
// of them reaches the dabs.
//
// Reference-counted (Resource). Main thread only: the low-order-bits mode is process-wide plain
// data.

#include "Matrix2D.h"
#include "Observable.h"
#include "Observer.h"
#include "Resource.h"

#include <cstdint>

class GenericFunction;
class ImagePaintObj;

// How the source maps into the dab.
enum SrcToStampMethod : std::int32_t {
    eSrcToStampOwn = 0,    // the source is the dab's own colour or texture image
    eSrcToStampCanvas = 2, // the source is an image in canvas coordinates read around the dab
};

class Stamp : public Resource, public Observable, public Observer {
public:
    // What the last notification is about. 6 is never sent.
    enum ChangeCode : std::int32_t {
        eChangeNone = 0,
        eChangeRadius = 1,
        eChangeProfile = 2,
        eChangeSource = 3,      // set_source, set_color, or the source image changed
        eChangeSecondImage = 4, // the second image changed
        eChangeMask = 5,        // set_stamp_mask, or the mask image changed
        eChangeMethod = 7,
        eChangeOpacity = 8,     // both set_opacity forms and the deferred-opacity adjustment
        eChangeSquish = 9,
        eChangeAngle = 10,
        eChangeXform = 11,
        eChangeSourceOffset = 12,
        eChangeAll = 13,        // assignment and ResumeNotifies: everything may have changed
    };

    // Radius 5, the "airbrush" profile, opacity 1, squish 1, angle 0, identity transform, and a
    // 1 by 1 opaque black source (0, 0, 0, 255) that the stamp observes.
    Stamp();
    // Copies every setting except the colour values; the copy starts with no observers, no
    // suspension and change code 0, holds and observes the same images, then applies the
    // deferred-opacity adjustment (whose notification reaches nobody).
    Stamp(const Stamp& other);
    // Takes over other's settings (not the colour values), snaps radius and opacities, applies
    // the deferred-opacity adjustment and sends code 13.
    Stamp& operator=(const Stamp& other);
    Stamp& copy(const Stamp& other) { return *this = other; }
    // Releases the profile and the images (detaching from each).
    ~Stamp() override;

    // --- The paint manager's low-order-bits mode (on for large faint brushes, which then gain
    // extra precision): while it is on, dabs are drawn at opacity 1 and the painter applies the
    // stroke opacity (the opacity is deferred). Set by the paint manager; read here.
    static void sSetLowOrderBitsMode(bool on) { sm_lowOrderBitsMode = on; }
    static bool sGetLowOrderBitsMode() { return sm_lowOrderBitsMode; }

    // --- Settings. Each sends its change code as described.
    // Radius in pixels: r <= 0 (or NaN) becomes 0.01; with quantize r is limited to 255 and
    // snapped to 1/16 pixel. Code 1 when the radius changed; then, in any case, the
    // deferred-opacity adjustment.
    void set_radius(float r);
    // o is clamped to [0, 1] and snapped to 1/256. In the low-order-bits mode the dab opacity
    // becomes 1, the stroke opacity o and the opacity deferred; otherwise the dab opacity becomes
    // o. Code 8 when anything changed.
    void set_opacity(float o);
    // All three values at once (implementations copy a stamp's opacity state with it); code 8
    // when anything changed.
    void set_opacity(float dab, float stroke, bool deferred);
    // Each value clamped to [0, 1]; the source becomes a new 1 by 1 constant image of the bytes
    // trunc(255 c0) ... trunc(255 c3) (premultiplied colour, as the caller passes it). Code 3.
    void set_color(float c0, float c1, float c2, float c3);
    // Replace the source (code 3) or the tip mask (code 5), null allowed; the code is sent also
    // when the object is the current one.
    void set_source(ImagePaintObj* source);
    void set_stamp_mask(ImagePaintObj* mask);
    // Nothing for the current profile; else code 2. The stamp holds one reference.
    void set_profile(const GenericFunction* profile);
    // Clamped to [-1, 1] (a negative value mirrors the dab); code 9 when it changed. NaN is
    // ignored.
    void set_squish(float s);
    // Degrees; code 10 when it changed. NaN is ignored.
    void set_angle(float a);
    // Code 11, changed or not.
    void set_xform(const Matrix2D& m);
    void set_identity_xform();
    // Code 7 when it changed.
    void set_method(SrcToStampMethod method);
    // Code 12 when either changed.
    void set_source_offset(int x, int y);
    // The largest radius of the current brush; no notification.
    void setMaxRadius(float r) { m_maxRadius = r; }
    float getMaxRadius() const { return m_maxRadius; }

    // Hold notifications; the last ResumeNotifies (count back to 0) sends one code 13. Resuming
    // more often than suspending holds the count at 0.
    virtual void SuspendNotifies();
    virtual void ResumeNotifies();

    // As observer of its images: code 3 for the source, 4 for the second image, 5 for the mask.
    void update(Observable* changed) override;
    void disconnect(Observable* dying) override;

    // --- Readers.
    float get_radius() const { return m_radius; }
    const GenericFunction* get_profile() const { return m_profile; }
    ImagePaintObj* get_stamp_mask() const { return m_mask; }
    ImagePaintObj* get_source() const { return m_source; }
    ImagePaintObj* get_second_image() const { return m_secondImage; }
    SrcToStampMethod get_method() const { return m_method; }
    float get_squish() const { return m_squish; }
    float get_angle() const { return m_angle; }
    const Matrix2D& get_xform() const { return m_xform; }
    int get_source_offset_x() const { return m_sourceOffsetX; }
    int get_source_offset_y() const { return m_sourceOffsetY; }
    // The opacity that goes into the dab image.
    float get_opacity() const { return m_dabOpacity; }
    // The opacity the painter applies to the whole stroke while the opacity is deferred.
    float get_stroke_opacity() const { return m_strokeOpacity; }
    bool is_opacity_deferred() const { return m_opacityDeferred; }
    bool get_quantize() const { return m_quantize; }
    std::int32_t get_change_code() const { return m_changeCode; }
    int get_suspend_count() const { return m_suspendCount; }
    int get_held_notifications() const { return m_heldNotifications; }

private:
    // Sets the change code and notifies, or only counts the notification while suspended.
    void send(ChangeCode code);
    // Moves the opacity between the dab and the stroke as the low-order-bits mode demands.
    void adjustDeferredOpacity();
    // Replaces an observed image: detach and release the old one, reference and attach the new.
    void replaceImage(ImagePaintObj*& field, ImagePaintObj* image);
    void holdImage(ImagePaintObj* image);
    void dropImage(ImagePaintObj* image);
    // Snapping to the quantize grids: radius to 1/16 pixel, opacity to 1/256.
    static float snapRadius(float r);
    static float snapOpacity(float o);

    static bool sm_lowOrderBitsMode;

    float m_radius = 5.0f;
    const GenericFunction* m_profile = nullptr;
    ImagePaintObj* m_mask = nullptr;
    std::int32_t m_spareSetting = 40; // copied with the stamp; nothing reads it
    float m_color[4] = {};            // c3, c2, c1, c0 of the last set_color; not copied
    ImagePaintObj* m_source = nullptr;
    ImagePaintObj* m_secondImage = nullptr;
    SrcToStampMethod m_method = eSrcToStampOwn;
    bool m_flags[2] = {true, false}; // copied with the stamp; nothing reads them
    float m_squish = 1.0f;
    float m_angle = 0.0f;
    float m_maxRadius = 255.0f;
    Matrix2D m_xform;
    std::int32_t m_sourceOffsetX = 0, m_sourceOffsetY = 0;
    std::int32_t m_suspendCount = 0;
    std::int32_t m_heldNotifications = 0;
    float m_dabOpacity = 1.0f;
    float m_strokeOpacity = 1.0f;
    bool m_opacityDeferred = false;
    bool m_quantize = true;
    std::int32_t m_changeCode = eChangeNone;
};
