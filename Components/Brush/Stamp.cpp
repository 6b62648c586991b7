/*
 * Holds the settings of a brush dab and tells observers which one changed. Setters clean their
 * input, store it and pass a change code to send(), which notifies at once or holds back while
 * notifications are suspended. The images are both referenced and observed, so a change inside one
 * comes back through update() and goes out as the stamp's own change. Opacity lives either in the
 * dab or, in the class-wide low-order mode, in a deferred stroke value; adjustDeferredOpacity()
 * moves it between the two.
 */
#include "Stamp.h"

#include "ilTruncate.h"
#include "GenericFunction.h"
#include "ImagePaintObj.h"
#include "Poly1D.h"

#include "ilConstImg.h"
#include "ilPixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

bool Stamp::sm_lowOrderBitsMode = false;

namespace {

// A source object over a 1 by 1 constant image of four unsigned bytes.
ImagePaintObj* stampColorSource(const std::uint8_t (&bytes)[4])
{
    // No reference is taken here; the callers do that through holdImage() or replaceImage().
    return new ImagePaintObj(new ilConstImg(ilPixel(ilUChar, 4, bytes)));
}

float stampClampUnit(float v)
{
    if (!(v >= 0.0f)) // below 0, and NaN
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

} // namespace

Stamp::Stamp()
{
    auto* airbrush = new Poly1D(1.0f, 0.0f, 1.42525f, -7.01f, 4.587f);
    airbrush->ref();
    m_profile = airbrush;
    const std::uint8_t black[4] = {0, 0, 0, 255};
    m_source = stampColorSource(black);
    holdImage(m_source);
}

Stamp::Stamp(const Stamp& other)
    : Resource(other), Observable(), Observer(), m_radius(other.m_radius), m_profile(other.m_profile),
      m_mask(other.m_mask), m_spareSetting(other.m_spareSetting), m_source(other.m_source),
      m_secondImage(other.m_secondImage), m_method(other.m_method), m_flags{other.m_flags[0], other.m_flags[1]},
      m_squish(other.m_squish), m_angle(other.m_angle), m_maxRadius(other.m_maxRadius), m_xform(other.m_xform),
      m_sourceOffsetX(other.m_sourceOffsetX), m_sourceOffsetY(other.m_sourceOffsetY),
      m_dabOpacity(other.m_dabOpacity), m_strokeOpacity(other.m_strokeOpacity),
      m_opacityDeferred(other.m_opacityDeferred), m_quantize(other.m_quantize)
{
    // The member list copied bare pointers, so the copy takes its own references and attaches
    // itself to the shared images. The observers and suspend count of the other stamp are not
    // carried over.
    Resource::ref(m_profile);
    holdImage(m_source);
    holdImage(m_secondImage);
    holdImage(m_mask);
    adjustDeferredOpacity();
}

Stamp& Stamp::operator=(const Stamp& other)
{
    m_radius = other.m_radius;
    m_spareSetting = other.m_spareSetting;
    m_method = other.m_method;
    m_dabOpacity = other.m_dabOpacity;
    m_squish = other.m_squish;
    m_angle = other.m_angle;
    m_maxRadius = other.m_maxRadius;
    m_sourceOffsetX = other.m_sourceOffsetX;
    m_sourceOffsetY = other.m_sourceOffsetY;
    m_flags[0] = other.m_flags[0];
    m_flags[1] = other.m_flags[1];
    m_xform = other.m_xform;
    m_strokeOpacity = other.m_strokeOpacity;
    m_opacityDeferred = other.m_opacityDeferred;
    m_quantize = other.m_quantize;
    // The new profile is referenced before the old is released: they may be the same object.
    Resource::ref(other.m_profile);
    Resource::unref(m_profile);
    m_profile = other.m_profile;
    if (m_source != other.m_source)
        replaceImage(m_source, other.m_source);
    if (m_secondImage != other.m_secondImage)
        replaceImage(m_secondImage, other.m_secondImage);
    if (m_mask != other.m_mask)
        replaceImage(m_mask, other.m_mask);
    // The other stamp may not quantize, so the copied values are snapped again under the flag just
    // taken over.
    if (m_quantize) {
        m_radius = snapRadius(m_radius);
        m_dabOpacity = snapOpacity(m_dabOpacity);
        m_strokeOpacity = snapOpacity(m_strokeOpacity);
    }
    adjustDeferredOpacity();
    send(eChangeAll);
    return *this;
}

Stamp::~Stamp()
{
    Resource::unref(m_profile);
    m_profile = nullptr;
    dropImage(m_source);
    dropImage(m_secondImage);
    dropImage(m_mask);
    m_source = m_secondImage = m_mask = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Helpers

void Stamp::send(ChangeCode code)
{
    // The code itself is not kept while suspended; ResumeNotifies() makes up for it with a single
    // eChangeAll.
    if (m_suspendCount > 0) {
        ++m_heldNotifications;
        return;
    }
    m_changeCode = code;
    notify();
}

void Stamp::holdImage(ImagePaintObj* image)
{
    if (!image)
        return;
    image->ref();
    image->attach(this);
}

void Stamp::dropImage(ImagePaintObj* image)
{
    if (!image)
        return;
    // Detach comes first because unref() may destroy the image.
    image->detach(this);
    image->unref();
}

void Stamp::replaceImage(ImagePaintObj*& field, ImagePaintObj* image)
{
    // The field already points to the new, held image when the old one is released.
    ImagePaintObj* old = field;
    field = image;
    holdImage(image);
    dropImage(old);
}

// Rounds to the nearest 1/16, halves away from zero: 2.53 * 16 = 40.48, plus 0.5 truncates to 40,
// giving 2.5. Negative values are mirrored, since truncation goes towards zero.
float Stamp::snapRadius(float r)
{
    // The half is added in double precision.
    if (r > 0.0f)
        return static_cast<float>(il::truncToInt32(static_cast<double>(16.0f * r) + 0.5)) / 16.0f;
    return -static_cast<float>(il::truncToInt32(0.5 - static_cast<double>(16.0f * r))) / 16.0f;
}

// The same rounding in steps of 1/256: 0.3 becomes 77 / 256 = 0.30078125, while 1 stays exactly 1.
float Stamp::snapOpacity(float o)
{
    if (o > 0.0f)
        return static_cast<float>(il::truncToInt32(static_cast<double>(256.0f * o) + 0.5)) / 256.0f;
    return -static_cast<float>(il::truncToInt32(0.5 - static_cast<double>(256.0f * o))) / 256.0f;
}

void Stamp::adjustDeferredOpacity()
{
    // Entering the mode moves the dab opacity to the stroke and leaves the dab at 1. An already
    // deferred stamp is left alone, or its stroke opacity would be overwritten with that 1.
    if (sm_lowOrderBitsMode) {
        if (!m_opacityDeferred) {
            m_strokeOpacity = m_dabOpacity;
            m_dabOpacity = 1.0f;
            m_opacityDeferred = true;
            send(eChangeOpacity);
        }
        return;
    }
    // Leaving the mode reverses the move: dab 1 and stroke 0.4 become dab 0.4 and stroke 0.
    // Observers hear of it only if the dab value changes.
    const bool moved = m_opacityDeferred && m_dabOpacity != m_strokeOpacity;
    if (moved)
        m_dabOpacity = m_strokeOpacity;
    // Observers copy the whole opacity state when told (dab, stroke, deferred): the state is
    // final before they hear of it, or a copy would stay deferred.
    m_strokeOpacity = 0.0f;
    m_opacityDeferred = false;
    if (moved)
        send(eChangeOpacity);
}

// ---------------------------------------------------------------------------------------------
// Settings

void Stamp::set_radius(float r)
{
    if (!(r > 0.0f)) // also NaN
        r = 0.01f;
    if (m_quantize) {
        if (r > 255.0f)
            r = 255.0f;
        r = snapRadius(r);
    }
    if (r != m_radius) {
        m_radius = r;
        send(eChangeRadius);
    }
    // Runs even for an unchanged radius, so a switch of the low-order mode since the last call is
    // picked up here.
    adjustDeferredOpacity();
}

void Stamp::set_opacity(float o)
{
    o = stampClampUnit(o);
    if (m_quantize)
        o = snapOpacity(o);
    // Outside the low-order mode only the dab value is replaced; the stroke value and the deferred
    // flag stay as they were.
    float dab = o, stroke = m_strokeOpacity;
    bool deferred = m_opacityDeferred;
    if (sm_lowOrderBitsMode) {
        dab = 1.0f;
        stroke = o;
        deferred = true;
    }
    if (dab == m_dabOpacity && stroke == m_strokeOpacity && deferred == m_opacityDeferred)
        return;
    m_dabOpacity = dab;
    m_strokeOpacity = stroke;
    m_opacityDeferred = deferred;
    if (m_quantize) {
        m_dabOpacity = snapOpacity(m_dabOpacity);
        m_strokeOpacity = snapOpacity(m_strokeOpacity);
    }
    send(eChangeOpacity);
}

// Stores the whole opacity state as given, without consulting the low-order mode.
void Stamp::set_opacity(float dab, float stroke, bool deferred)
{
    dab = stampClampUnit(dab);
    stroke = stampClampUnit(stroke);
    if (m_quantize) {
        dab = snapOpacity(dab);
        stroke = snapOpacity(stroke);
    }
    if (dab == m_dabOpacity && stroke == m_strokeOpacity && deferred == m_opacityDeferred)
        return;
    m_dabOpacity = dab;
    m_strokeOpacity = stroke;
    m_opacityDeferred = deferred;
    send(eChangeOpacity);
}

void Stamp::set_color(float c0, float c1, float c2, float c3)
{
    const float c[4] = {stampClampUnit(c0), stampClampUnit(c1), stampClampUnit(c2), stampClampUnit(c3)};
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        // m_color holds the components in reverse order, while the image bytes keep the argument
        // order. A component of 0.5 becomes byte 127.
        m_color[3 - i] = c[i];
        bytes[i] = static_cast<std::uint8_t>(255.0f * c[i]); // truncated; at most 255
    }
    replaceImage(m_source, stampColorSource(bytes));
    send(eChangeSource);
}

void Stamp::set_source(ImagePaintObj* source)
{
    if (source != m_source)
        replaceImage(m_source, source);
    // Sent even for the same pointer, unlike in set_profile().
    send(eChangeSource);
}

void Stamp::set_stamp_mask(ImagePaintObj* mask)
{
    if (mask != m_mask)
        replaceImage(m_mask, mask);
    send(eChangeMask);
}

void Stamp::set_profile(const GenericFunction* profile)
{
    if (profile == m_profile)
        return;
    // Referencing the new profile first keeps it alive if releasing the old one would drop its
    // last other reference.
    Resource::ref(profile);
    Resource::unref(m_profile);
    m_profile = profile;
    send(eChangeProfile);
}

void Stamp::set_squish(float s)
{
    // NaN passes through clamp and compares unequal to everything, so it would be stored and
    // announced on each call.
    if (std::isnan(s))
        return;
    s = std::clamp(s, -1.0f, 1.0f);
    if (s == m_squish)
        return;
    m_squish = s;
    send(eChangeSquish);
}

void Stamp::set_angle(float a)
{
    if (std::isnan(a) || a == m_angle)
        return;
    m_angle = a;
    send(eChangeAngle);
}

void Stamp::set_xform(const Matrix2D& m)
{
    // Matrices are not compared, so each call notifies.
    m_xform = m;
    send(eChangeXform);
}

void Stamp::set_identity_xform() { set_xform(Matrix2D()); }

void Stamp::set_method(SrcToStampMethod method)
{
    if (method == m_method)
        return;
    m_method = method;
    send(eChangeMethod);
}

void Stamp::set_source_offset(int x, int y)
{
    if (x == m_sourceOffsetX && y == m_sourceOffsetY)
        return;
    m_sourceOffsetX = x;
    m_sourceOffsetY = y;
    send(eChangeSourceOffset);
}

void Stamp::SuspendNotifies() { ++m_suspendCount; }

void Stamp::ResumeNotifies()
{
    // A resume without a matching suspend does nothing, and the count never stays below 0.
    if (m_suspendCount <= 0) {
        m_suspendCount = 0;
        return;
    }
    // Suspensions nest: after two suspends only the second resume notifies. It sends eChangeAll
    // even if nothing was held back.
    if (--m_suspendCount == 0)
        send(eChangeAll);
}

void Stamp::update(Observable* changed)
{
    // The tests are independent, so an image used in two roles sends both codes.
    if (m_source && changed == static_cast<Observable*>(m_source))
        send(eChangeSource);
    if (m_secondImage && changed == static_cast<Observable*>(m_secondImage))
        send(eChangeSecondImage);
    if (m_mask && changed == static_cast<Observable*>(m_mask))
        send(eChangeMask);
}

void Stamp::disconnect(Observable*) {}
