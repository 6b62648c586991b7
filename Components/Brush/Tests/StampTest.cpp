/*
 * Checks how a Stamp stores brush settings and tells its observers about changes. Setters bring a
 * value into range or onto a grid, then notify; a ChangeRecorder reads the change code inside the
 * notification, and take() empties its list so that a step is compared with its own codes only.
 * The stamp is itself an observer of its source and mask images, and it shares these and its
 * profile by reference count, so the tests follow both counts through replacing, copying and
 * destruction. The low-order-bits mode is process-wide and has to be switched off again after use.
 */
#include "GenericFunction.h"
#include "ImagePaintObj.h"
#include "Poly1D.h"
#include "SolidProfile.h"
#include "Stamp.h"

#include "ilConstImg.h"
#include "ilImage.h"
#include "ilPixel.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Records the change code of every notification of the stamps it observes.
class ChangeRecorder : public Observer {
public:
    // Attaches for its whole life, so a recorder has to be declared after its stamp and go away
    // before it.
    explicit ChangeRecorder(Stamp& stamp) : m_stamp(stamp) { m_stamp.attach(this); }
    ~ChangeRecorder() override { m_stamp.detach(this); }
    // The code is read at once because the stamp holds a single one, which the next change
    // replaces.
    void update(Observable*) override { codes.push_back(m_stamp.get_change_code()); }
    std::vector<int> take()
    {
        std::vector<int> out;
        out.swap(codes);
        return out;
    }
    std::vector<int> codes;

private:
    Stamp& m_stamp;
};

// A material image over a 1 by 1 constant pixel.
ImagePaintObj* constantObject(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    const std::uint8_t bytes[4] = {r, g, b, a};
    // Returned as a raw pointer; the tests put it in an aw::Reference straight away, which keeps
    // it alive when a stamp lets go of it.
    return new ImagePaintObj(new ilConstImg(ilPixel(ilUChar, 4, bytes)));
}

std::vector<int> sourcePixel(const Stamp& stamp)
{
    std::vector<int> out;
    ilImage* image = stamp.get_source() ? stamp.get_source()->image(0, 0) : nullptr;
    // No source or no image gives an empty vector, so a comparison with four bytes fails instead
    // of reading through null.
    if (!image)
        return out;
    std::uint8_t px[4] = {};
    EXPECT_EQ(image->getTile3D(0, 0, 0, 1, 1, 1, px), 0);
    out.assign(px, px + 4);
    return out;
}

// Leaves the process-wide low-order-bits mode off, whatever the test did.
struct LowOrderModeGuard {
    // Done in a destructor so that it happens however the test is left. With the mode still on,
    // later stamps would defer their opacity and checks such as those in Defaults would fail.
    ~LowOrderModeGuard() { Stamp::sSetLowOrderBitsMode(false); }
};

} // namespace

TEST(Stamp, Defaults)
{
    aw::Reference<Stamp> s(new Stamp);
    EXPECT_EQ(s->get_radius(), 5.0f);
    ASSERT_TRUE(s->get_profile());
    EXPECT_TRUE(*s->get_profile() == Poly1D(1.0f, 0.0f, 1.42525f, -7.01f, 4.587f));
    // The stamp alone holds its default profile and source, and the one observer on the source is
    // the stamp itself.
    EXPECT_EQ(s->get_profile()->getRefCount(), 1);
    EXPECT_EQ(sourcePixel(*s), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(s->get_source()->getRefCount(), 1);
    EXPECT_EQ(s->get_source()->getObserverCount(), 1);
    EXPECT_FALSE(s->get_stamp_mask());
    EXPECT_FALSE(s->get_second_image());
    EXPECT_EQ(s->get_method(), eSrcToStampOwn);
    EXPECT_EQ(s->get_squish(), 1.0f);
    EXPECT_EQ(s->get_angle(), 0.0f);
    EXPECT_EQ(s->getMaxRadius(), 255.0f);
    EXPECT_TRUE(s->get_xform().isIdentity());
    EXPECT_EQ(s->get_opacity(), 1.0f);
    EXPECT_EQ(s->get_stroke_opacity(), 1.0f);
    EXPECT_FALSE(s->is_opacity_deferred());
    EXPECT_TRUE(s->get_quantize());
    EXPECT_EQ(s->get_change_code(), 0);
}

TEST(Stamp, RadiusAndOpacitySnapToTheirGrids)
{
    // Radii are held to 0 to 255 and rounded to sixteenths: 2.53 is 40.48 sixteenths, giving 40
    // and 2.5, while 2.56 is 40.96, giving 41 and 2.5625.
    const struct {
        float in, radius;
    } radii[] = {{2.53f, 2.5f}, {2.56f, 2.5625f}, {300.0f, 255.0f}, {-3.0f, 0.0f}, {0.0f, 0.0f}, {0.04f, 0.0625f},
                 {254.99f, 255.0f}};
    Stamp s;
    ChangeRecorder rec(s);
    for (const auto& c : radii) {
        SCOPED_TRACE(c.in);
        // Starting from 7 makes every row a real change, so each must send exactly one radius
        // code.
        s.set_radius(7.0f);
        rec.take();
        s.set_radius(c.in);
        EXPECT_EQ(s.get_radius(), c.radius);
        EXPECT_EQ(rec.take(), std::vector<int>{Stamp::eChangeRadius});
    }
    s.set_radius(2.5f);
    rec.take();
    s.set_radius(2.53f); // snaps to the current radius: nothing to tell
    EXPECT_TRUE(rec.take().empty());

    // Opacities are held to 0 to 1 and rounded to 1/256: 0.3 is 76.8 steps, giving 77 and
    // 0.30078125, while 0.001 is 0.256 steps and becomes 0.
    const struct {
        float in, opacity;
    } opacities[] = {{0.5004f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.30078125f}, {0.001f, 0.0f}};
    for (const auto& c : opacities) {
        SCOPED_TRACE(c.in);
        s.set_opacity(c.in);
        EXPECT_EQ(s.get_opacity(), c.opacity);
        EXPECT_FALSE(s.is_opacity_deferred());
    }
    rec.take();
    // The last row above left the opacity at 0, so this sets nothing new.
    s.set_opacity(0.0f);
    EXPECT_TRUE(rec.take().empty());
    s.set_opacity(0.25f, 0.5004f, true);
    EXPECT_EQ(s.get_opacity(), 0.25f);
    EXPECT_EQ(s.get_stroke_opacity(), 0.5f);
    EXPECT_TRUE(s.is_opacity_deferred());
    // The earlier 0.5004 was already stored as 0.5, so this call repeats the stored state. The
    // single code below belongs to the call before it.
    s.set_opacity(0.25f, 0.5f, true);
    EXPECT_EQ(rec.take(), std::vector<int>{Stamp::eChangeOpacity});
}

TEST(Stamp, LowOrderBitsModeDefersTheOpacityToTheStroke)
{
    const LowOrderModeGuard guard;
    Stamp s;
    ChangeRecorder rec(s);
    Stamp::sSetLowOrderBitsMode(true);
    // In this mode the value goes, rounded, to the stroke opacity and the stamp itself paints at
    // full opacity.
    s.set_opacity(0.3f);
    EXPECT_EQ(s.get_opacity(), 1.0f);
    EXPECT_EQ(s.get_stroke_opacity(), 0.30078125f);
    EXPECT_TRUE(s.is_opacity_deferred());
    EXPECT_EQ(rec.take(), std::vector<int>{Stamp::eChangeOpacity});
    s.set_radius(9.0f); // deferred already: only the radius changes
    EXPECT_EQ(rec.take(), std::vector<int>{Stamp::eChangeRadius});

    Stamp::sSetLowOrderBitsMode(false);
    // The radius is 9 already, so the one code that follows is the opacity's: with the mode off,
    // 0.30078125 moves back from the stroke to the stamp and the stroke opacity drops to 0.
    s.set_radius(9.0f);
    EXPECT_EQ(s.get_opacity(), 0.30078125f);
    EXPECT_EQ(s.get_stroke_opacity(), 0.0f);
    EXPECT_FALSE(s.is_opacity_deferred());
    EXPECT_EQ(rec.take(), std::vector<int>{Stamp::eChangeOpacity});

    // Observers that copy the opacity state when told see it final: not deferred any more.
    Stamp::sSetLowOrderBitsMode(true);
    s.set_radius(3.0f);
    EXPECT_TRUE(s.is_opacity_deferred());
    Stamp::sSetLowOrderBitsMode(false);
    Stamp copy(s);
    struct Copier : Observer {
        Stamp& from;
        Stamp& to;
        Copier(Stamp& f, Stamp& t) : from(f), to(t) { from.attach(this); }
        ~Copier() override { from.detach(this); }
        void update(Observable*) override
        {
            // Reads the three opacity values during the notification, so the result depends on
            // what the stamp holds when it tells, not on what it holds once the setter has
            // returned.
            to.set_opacity(from.get_opacity(), from.get_stroke_opacity(), from.is_opacity_deferred());
        }
    } copier(s, copy);
    s.set_radius(4.0f);
    EXPECT_FALSE(copy.is_opacity_deferred());
    EXPECT_EQ(copy.get_opacity(), 0.30078125f);

    // A copy made in the mode defers at once.
    Stamp plain;
    plain.set_opacity(0.5f);
    Stamp::sSetLowOrderBitsMode(true);
    // The copy moves its 0.5 to the stroke opacity while it is being made, with no setter called;
    // the original keeps its own state.
    Stamp deferred(plain);
    EXPECT_TRUE(deferred.is_opacity_deferred());
    EXPECT_EQ(deferred.get_opacity(), 1.0f);
    EXPECT_EQ(deferred.get_stroke_opacity(), 0.5f);
    EXPECT_FALSE(plain.is_opacity_deferred());
}

TEST(Stamp, ChangeCodes)
{
    aw::Reference<ImagePaintObj> obj(constantObject(1, 2, 3, 255));
    aw::Reference<GenericFunction> solid(new SolidProfile(0.5f));
    Stamp s;
    ChangeRecorder rec(s);
    // The rows run in order on one stamp, so each "again" row relies on the value left by the row
    // before. Source, mask and transform setters tell even when given the same value; profile,
    // squish, angle, method and source offset stay silent then.
    const struct {
        const char* name;
        // A lambda without captures turns into this plain function pointer, so the image and
        // profile come in as arguments.
        void (*op)(Stamp&, ImagePaintObj*, GenericFunction*);
        std::vector<int> codes;
    } cases[] = {
        {"set_source", [](Stamp& t, ImagePaintObj* o, GenericFunction*) { t.set_source(o); }, {3}},
        {"set_source again", [](Stamp& t, ImagePaintObj* o, GenericFunction*) { t.set_source(o); }, {3}},
        {"set_color", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_color(1, 0, 0, 1); }, {3}},
        {"set_stamp_mask", [](Stamp& t, ImagePaintObj* o, GenericFunction*) { t.set_stamp_mask(o); }, {5}},
        {"set_stamp_mask again", [](Stamp& t, ImagePaintObj* o, GenericFunction*) { t.set_stamp_mask(o); }, {5}},
        {"set_profile", [](Stamp& t, ImagePaintObj*, GenericFunction* f) { t.set_profile(f); }, {2}},
        {"set_profile again", [](Stamp& t, ImagePaintObj*, GenericFunction* f) { t.set_profile(f); }, {}},
        {"set_squish", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_squish(0.5f); }, {9}},
        {"set_squish again", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_squish(0.5f); }, {}},
        {"set_squish clamped", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_squish(-7.0f); }, {9}},
        {"set_angle", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_angle(30.0f); }, {10}},
        {"set_angle again", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_angle(30.0f); }, {}},
        {"set_xform", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_xform(Matrix2D{2, 0, 0, 2}); }, {11}},
        {"set_identity_xform", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_identity_xform(); }, {11}},
        {"set_identity_xform again", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_identity_xform(); }, {11}},
        {"set_method", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_method(eSrcToStampCanvas); }, {7}},
        {"set_method again", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_method(eSrcToStampCanvas); }, {}},
        {"set_source_offset", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_source_offset(0, 4); }, {12}},
        {"set_source_offset again", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.set_source_offset(0, 4); }, {}},
        {"setMaxRadius", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t.setMaxRadius(20.0f); }, {}},
        {"assignment", [](Stamp& t, ImagePaintObj*, GenericFunction*) { t = Stamp(); }, {13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.op(s, obj.get(), solid.get());
        // Assignment replaces every setting yet sends the single code 13, not one code for each
        // field.
        EXPECT_EQ(rec.take(), c.codes);
    }
    EXPECT_EQ(s.get_squish(), 1.0f); // the assignment brought back the defaults
    EXPECT_EQ(s.get_method(), eSrcToStampOwn);
}

TEST(Stamp, ImagesNotifyTheirStamp)
{
    aw::Reference<ImagePaintObj> source(constantObject(9, 9, 9, 255));
    aw::Reference<ImagePaintObj> mask(constantObject(1, 1, 1, 1));
    Stamp s;
    s.set_source(source.get());
    s.set_stamp_mask(mask.get());
    // Attached only now, so the codes of the two setters above are not recorded.
    ChangeRecorder rec(s);
    // A new image makes the paint object notify the stamp, which passes it on to its own observers
    // under the code for the place that object fills, source or mask.
    source->set_image(new ilConstImg(ilPixel(ilUChar, 4)));
    mask->set_image(new ilConstImg(ilPixel(ilUChar, 1)));
    EXPECT_EQ(rec.take(), (std::vector<int>{Stamp::eChangeSource, Stamp::eChangeMask}));
    // Replaced objects are no longer observed.
    s.set_source(nullptr);
    // Drops the code of the set_source call itself, so that anything recorded afterwards could
    // only come from the old source.
    rec.take();
    source->set_image(new ilConstImg(ilPixel(ilUChar, 4)));
    EXPECT_TRUE(rec.codes.empty());
    EXPECT_EQ(source->getObserverCount(), 0);
}

TEST(Stamp, SuspendedNotificationsResumeAsOneChange)
{
    Stamp s;
    ChangeRecorder rec(s);
    s.SuspendNotifies();
    // Suspending nests: two calls need two resumes, and the first resume below sends nothing.
    s.SuspendNotifies();
    s.set_radius(20.0f);
    s.set_angle(45.0f);
    s.set_color(0, 1, 0, 1);
    EXPECT_TRUE(rec.codes.empty());
    // Held changes are counted, one for each of the three setters, but their codes are not
    // replayed: the last resume sends one eChangeAll.
    EXPECT_EQ(s.get_held_notifications(), 3);
    s.ResumeNotifies();
    EXPECT_TRUE(rec.codes.empty());
    s.ResumeNotifies();
    EXPECT_EQ(rec.take(), std::vector<int>{Stamp::eChangeAll});
    s.ResumeNotifies(); // one resume too many: held at 0
    EXPECT_EQ(s.get_suspend_count(), 0);
    EXPECT_TRUE(rec.codes.empty());
    // Had the extra resume taken the count below 0, this change might not go out at once under its
    // own code.
    s.set_angle(0.0f);
    EXPECT_EQ(rec.take(), std::vector<int>{Stamp::eChangeAngle});
}

TEST(Stamp, SetColorMakesAClampedConstantSource)
{
    Stamp s;
    ImagePaintObj* before = s.get_source();
    // An extra reference keeps the old source alive after the stamp drops it, so its counts can
    // still be read. It also keeps the new source from landing at the same address, which the
    // comparison of pointers needs.
    before->ref();
    s.set_color(2.0f, 0.5f, -1.0f, 1.0f);
    // Channels are held to 0 to 1, then scaled by 255 and cut down, not rounded: 0.5 gives 127.5
    // and so 127.
    EXPECT_EQ(sourcePixel(s), (std::vector<int>{255, 127, 0, 255}));
    EXPECT_NE(s.get_source(), before);
    EXPECT_EQ(before->getRefCount(), 1); // released and detached by the stamp
    EXPECT_EQ(before->getObserverCount(), 0);
    before->unref();
    EXPECT_EQ(s.get_source()->getObserverCount(), 1);
}

TEST(Stamp, CopiesCountTheirReferencesAndStartTheirOwnObservers)
{
    aw::Reference<ImagePaintObj> mask(constantObject(1, 1, 1, 1));
    aw::Reference<GenericFunction> profile(new SolidProfile(0.8f));
    {
        // The stamps live in this block, so the counts after it show whether each gave back its
        // references and detached.
        Stamp s;
        s.set_stamp_mask(mask.get());
        s.set_profile(profile.get());
        s.set_radius(12.0f);
        s.set_angle(15.0f);
        s.set_source_offset(3, 4);
        s.set_color(1, 0, 0, 1);
        ChangeRecorder rec(s);
        // One reference is the test's own, the other the stamp's.
        EXPECT_EQ(mask->getRefCount(), 2);

        Stamp copy(s);
        // Observers are not copied: the recorder stays with the original, and the copy starts with
        // none.
        EXPECT_EQ(copy.getObserverCount(), 0);
        EXPECT_EQ(s.getObserverCount(), 1);
        EXPECT_NE(copy.ResourceID(), s.ResourceID());
        EXPECT_EQ(copy.get_radius(), 12.0f);
        EXPECT_EQ(copy.get_angle(), 15.0f);
        EXPECT_EQ(copy.get_source_offset_y(), 4);
        // The copy shares the source object and does not duplicate it.
        EXPECT_EQ(copy.get_source(), s.get_source());
        EXPECT_EQ(copy.get_change_code(), 0);
        EXPECT_EQ(mask->getRefCount(), 3);
        // The copy attaches itself to the shared mask, so a change of the mask reaches both
        // stamps.
        EXPECT_EQ(mask->getObserverCount(), 2);
        EXPECT_EQ(profile->getRefCount(), 3);

        Stamp other;
        other = s;
        // The four holders are the test, s, copy and other.
        EXPECT_EQ(mask->getRefCount(), 4);
        // Assigning to itself must not leave a reference dropped or taken twice, so the counts
        // stay at 4.
        other = other; // self-assignment keeps every count
        EXPECT_EQ(mask->getRefCount(), 4);
        EXPECT_EQ(profile->getRefCount(), 4);
        other.set_stamp_mask(nullptr);
        EXPECT_EQ(mask->getRefCount(), 3);
        // Giving up the mask also detaches other, leaving s and copy as its observers.
        EXPECT_EQ(mask->getObserverCount(), 2);
        EXPECT_TRUE(rec.codes.empty()); // the copies' changes are their own
    }
    EXPECT_EQ(mask->getRefCount(), 1);
    EXPECT_EQ(mask->getObserverCount(), 0);
    EXPECT_EQ(profile->getRefCount(), 1);
}
