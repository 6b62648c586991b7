#pragma once
// Helpers of the recording-file tests: an action and an event that carry any dictionary, an
// event factory that knows that event, value comparison with the tolerance of image
// attachments, and pictures with opaque and translucent pixels.

#include "awAction.h"
#include "awActionEvent.h"
#include "awDictionary.h"
#include "awEventFactory.h"

#include "awReference.h"
#include "ilSPMemoryImg.h"

#include <string>

namespace recordingtest {

// Registered with the action factory as "Carrier": keeps a copy of the dictionary it was given
// and gives it back as its properties.
class CarrierAction final : public awAction {
public:
    CarrierAction() = default;
    ~CarrierAction() override;
    void setProperties(awDictionary* properties) override;
    awDictionary* properties() override;
    bool performAction() override { return true; }
    awString::CString stringName() const override { return "Carrier"; }

    awDictionary* held() const { return m_properties; }
    static void sRegister();

private:
    awDictionary* m_properties = nullptr; // one reference, or null
};

// Event code 500 ("CarrierEvent"): the same for an event.
class CarrierEvent final : public awActionEvent {
public:
    static constexpr std::uint16_t kCode = 500;
    ~CarrierEvent() override;
    void describe(awDebugTools::awDebugOutput&) override {}
    std::uint16_t name() override { return kCode; }
    awString::CString stringName() const override { return "CarrierEvent"; }
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    void setTimeStamp(double) override {}
    double timeStamp() override { return 0.0; }
    bool isSkaterEvent() override { return false; }

private:
    awDictionary* m_properties = nullptr;
};

// Knows CarrierEvent; installed for a test's lifetime (ScopedCarrierEvents).
class CarrierEventFactory final : public awEventFactory {
public:
    awActionEvent* createEvent(std::uint16_t code) override;
};

class ScopedCarrierEvents {
public:
    ScopedCarrierEvents();
    ~ScopedCarrierEvents();

private:
    CarrierEventFactory m_factory;
};

inline awString::IString wide(const std::string& s) { return awString::IString(s.c_str(), awString::eUTF8); }

// A copy of the dictionary with the same values (each retained), one reference for the caller.
awDictionary* copyOf(awDictionary* source);

// Empty when the two values are equal: the same classes, numbers of the same kind and value,
// equal strings, entries and keys (a non-negative signed number may come back unsigned); images of the same size whose pixels are equal where the
// expected one is opaque and within 1 elsewhere (premultiplied pixels pass through straight
// colour in a TIFF file). Otherwise the path and the first difference.
std::string difference(awValue* expected, awValue* actual, const std::string& path = "root");

// A w by h picture with opaque, translucent and clear pixels of varied colours.
aw::Reference<ilSPMemoryImg> testPicture(int w, int h, int seed);

} // namespace recordingtest
