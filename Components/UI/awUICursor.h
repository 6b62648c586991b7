#pragma once
// A pointer cursor: a standard one by kind (shared through Factory::createCursor) or one made
// from a picture with a hot spot. The first set() asks the installed factory for an
// implementation (owned) and loads the platform cursor; a cursor that could not be realized
// asks again at the next set(), one that could not be loaded stays invalid. Main thread only.

#include "awLinearVector.h"
#include "awReference.h"
#include "awStringIString.h"
#include "awUIEntity.h"
#include "awUIImage.h"

#include <memory>

namespace awUI {

class ToolkitCursorImpl;

class Cursor : public Entity {
public:
    enum ECursorKind : int {
        eArrow = 0,
        eCross = 1,
        eIBeam = 2,
        ePointingHand = 3,
        eLeftRightResize = 4,
        eUpDownResize = 5,
        eCustom = 6,   // an image file named by the resource name
        eMemImage = 7, // a picture in memory
    };

    // A standard cursor: its kind's name, no picture, hot spot (0, 0), not yet valid.
    explicit Cursor(ECursorKind kind);
    // A cursor of kind eMemImage from image (a count is held) with hotspot; valid.
    Cursor(awString::IString const& name, Image* image, awLinear::Point2 const& hotspot);
    ~Cursor() override;

    // The name of a standard kind; empty for the custom and picture kinds and outside 0 to 7.
    static awString::IString const& name(ECursorKind kind);

    ECursorKind kind() const { return m_kind; }
    bool isCustom() const { return m_kind == eCustom; }
    bool isMemImage() const { return m_kind == eMemImage; }
    awString::IString const& getCursorName() const { return m_name; }
    awString::IString const& getResourceName() const { return m_resourceName; }
    awLinear::Point2 const& getHotspot() const { return m_hotspot; }
    awLinear::Tuple2 const& getSize() const { return m_size; }
    void setSize(awLinear::Tuple2 const& size) { m_size = size; }
    Image* memImage() const { return m_image.get(); }
    bool isValid() const { return m_valid; }
    ToolkitCursorImpl* getToolkitImpl() const { return m_impl.get(); }

    // Makes this the current cursor; false when it cannot be realized or loaded.
    bool set();

    bool dump(DumpFile& file, int level, char const* name) const override;

private:
    std::unique_ptr<ToolkitCursorImpl> m_impl;
    awString::IString m_name;
    awString::IString m_resourceName;
    aw::Reference<Image> m_image;
    awLinear::Point2 m_hotspot;
    awLinear::Tuple2 m_size;
    ECursorKind m_kind;
    bool m_valid = false;
};

} // namespace awUI
