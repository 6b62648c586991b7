/*
 * Provides an action and an event that carry a dictionary through a recording file, and a
 * comparison that tells what changed on the way. The registered creator builds the action from the
 * properties and events it is given, while the event factory builds the event from its code. Both
 * carriers hold one reference to a copy of their own and hand out further copies, so keys changed
 * in a returned dictionary do not reach the held one. The copies are shallow: nested lists and
 * dictionaries are shared.
 */
#include "RecordingTestSupport.h"

#include "awActionFactory.h"
#include "awArray.h"
#include "awImageValue.h"
#include "awNumberValue.h"
#include "awStringValue.h"

#include <cstdint>
#include <cstdlib>
#include <typeinfo>

namespace recordingtest {

namespace {

// Null properties leave the action holding nothing, which a test can tell from an empty dictionary
// through held().
awAction* createCarrier(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    auto* action = new CarrierAction;
    if (properties)
        action->setProperties(properties);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

std::string narrow(const awString::IString& s) { return s.asUTF8(); }

} // namespace

CarrierAction::~CarrierAction()
{
    if (m_properties)
        m_properties->release();
}

// The argument must not be null, and must be another dictionary than the held one, whose reference
// goes before the copy is made.
void CarrierAction::setProperties(awDictionary* properties)
{
    if (m_properties)
        m_properties->release();
    m_properties = copyOf(properties);
}

awDictionary* CarrierAction::properties() { return m_properties ? copyOf(m_properties) : nullptr; }

void CarrierAction::sRegister() { awActionFactory::instance()->registerAction("Carrier", &createCarrier); }

CarrierEvent::~CarrierEvent()
{
    if (m_properties)
        m_properties->release();
}

awDictionary* CarrierEvent::properties()
{
    // Unlike the action, which answers null, an event without properties answers an empty
    // dictionary. The caller gets one reference in both branches.
    if (m_properties)
        return copyOf(m_properties);
    auto* empty = new awDictionary;
    empty->retain();
    return empty;
}

void CarrierEvent::setProperties(awDictionary* properties)
{
    if (m_properties)
        m_properties->release();
    m_properties = copyOf(properties);
}

awActionEvent* CarrierEventFactory::createEvent(std::uint16_t code)
{
    // Another code gives null. The reader test with typeid 2 relies on this to get its "invalid
    // event typeid" message.
    return code == CarrierEvent::kCode ? new CarrierEvent : nullptr;
}

// The factory is a member, so it lives as long as the installation and is uninstalled before it is
// destroyed.
ScopedCarrierEvents::ScopedCarrierEvents() { awEventFactory::sInstall(&m_factory); }
ScopedCarrierEvents::~ScopedCarrierEvents() { awEventFactory::sInstall(nullptr); }

awDictionary* copyOf(awDictionary* source)
{
    auto* copy = new awDictionary;
    copy->retain();
    awDictionary::Enumerator entries = source->enumerator();
    awString::IString key;
    awValue* value = nullptr;
    while (entries.next(key, value))
        copy->setValueForKey(key, value);
    return copy;
}

// Walks both values together, depth first, and stops at the first difference. The path grows on
// the way down, as in "root.list[1]". Comparing the exact classes first is what makes the static
// casts further down valid.
std::string difference(awValue* expected, awValue* actual, const std::string& path)
{
    if (!expected || !actual)
        return expected == actual ? std::string() : path + ": one of the two is null";
    if (typeid(*expected) != typeid(*actual))
        return path + ": " + typeid(*expected).name() + " became " + typeid(*actual).name();
    if (auto* e = dynamic_cast<awNumberValue*>(expected)) {
        auto* a = static_cast<awNumberValue*>(actual);
        // A non-negative signed number is written as plain digits and so reads back unsigned:
        // the file cannot tell the two apart, and every getter gives the same result.
        const bool sameInteger = e->kind() == awNumberValue::eSigned && a->kind() == awNumberValue::eUnsigned &&
                                 e->intValue() >= 0;
        // The tolerance goes one way: signed 7 may become unsigned 7, but unsigned 7 becoming
        // signed is reported, and so is signed -7 becoming unsigned.
        if (e->kind() != a->kind() && !sameInteger)
            return path + ": number kind " + std::to_string(e->kind()) + " became " + std::to_string(a->kind());
        if (e->doubleValue() != a->doubleValue())
            return path + ": " + narrow(e->stringValue()) + " became " + narrow(a->stringValue());
        return {};
    }
    if (auto* e = dynamic_cast<awStringValue*>(expected)) {
        auto* a = static_cast<awStringValue*>(actual);
        return e->value() == a->value() ? std::string()
                                        : path + ": \"" + narrow(e->value()) + "\" became \"" + narrow(a->value()) + "\"";
    }
    if (auto* e = dynamic_cast<awArray*>(expected)) {
        auto* a = static_cast<awArray*>(actual);
        if (e->count() != a->count())
            return path + ": " + std::to_string(e->count()) + " entries became " + std::to_string(a->count());
        for (unsigned i = 0; i < e->count(); ++i) {
            std::string d = difference(e->valueAtIndex(i), a->valueAtIndex(i), path + "[" + std::to_string(i) + "]");
            if (!d.empty())
                return d;
        }
        return {};
    }
    if (auto* e = dynamic_cast<awDictionary*>(expected)) {
        auto* a = static_cast<awDictionary*>(actual);
        // With equal counts the paired loop below cannot end while one side still has entries.
        // Keys are compared in enumeration order.
        if (e->count() != a->count())
            return path + ": " + std::to_string(e->count()) + " keys became " + std::to_string(a->count());
        awDictionary::Enumerator ee = e->enumerator();
        awDictionary::Enumerator ae = a->enumerator();
        awString::IString ek, ak;
        awValue* ev = nullptr;
        awValue* av = nullptr;
        while (ee.next(ek, ev) && ae.next(ak, av)) {
            if (ek != ak)
                return path + ": key \"" + narrow(ek) + "\" became \"" + narrow(ak) + "\"";
            std::string d = difference(ev, av, path + "." + narrow(ek));
            if (!d.empty())
                return d;
        }
        return {};
    }
    if (auto* e = dynamic_cast<awImageValue*>(expected)) {
        ilSPMemoryImg* ei = e->image();
        ilSPMemoryImg* ai = static_cast<awImageValue*>(actual)->image();
        if (!ei || !ai)
            return ei == ai ? std::string() : path + ": image missing";
        if (ei->getXsize() != ai->getXsize() || ei->getYsize() != ai->getYsize())
            return path + ": image size differs";
        const auto* ep = static_cast<const std::uint8_t*>(ei->getDataPtr());
        const auto* ap = static_cast<const std::uint8_t*>(ai->getDataPtr());
        const int pixels = ei->getXsize() * ei->getYsize();
        for (int i = 0; i < pixels; ++i, ep += 4, ap += 4)
            for (int c = 0; c < 4; ++c) {
                // The expected pixel's alpha decides, so an opaque pixel that comes back with
                // alpha 254 fails.
                const int allowed = ep[3] == 255 ? 0 : 1;
                if (std::abs(int(ep[c]) - int(ap[c])) > allowed)
                    return path + ": pixel " + std::to_string(i) + " channel " + std::to_string(c) + ": " +
                           std::to_string(ep[c]) + " became " + std::to_string(ap[c]);
            }
        return {};
    }
    return path + ": a value of an unknown class";
}

aw::Reference<ilSPMemoryImg> testPicture(int w, int h, int seed)
{
    aw::Reference<ilSPMemoryImg> image = new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    auto* p = static_cast<std::uint8_t*>(image->getDataPtr());
    for (int i = 0; i < w * h; ++i, p += 4) {
        // Pixels take turns: opaque, varied, clear. With seed 5, pixel 1 gets alpha 37 + 5 = 42.
        const int alpha = (i % 3 == 0) ? 255 : (i % 3 == 1) ? (37 * i + seed) % 256
                                                            : 0;
        // Scaling by alpha keeps each colour at or below it, as premultiplied data needs. Pixel 1
        // with seed 5 has first channel 87 + 55 = 142, stored as 142 * 42 / 255 = 23.
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(((i * (c + 3) * 29 + seed * 11) % 256) * alpha / 255);
        p[3] = static_cast<std::uint8_t>(alpha);
    }
    return image;
}

} // namespace recordingtest
