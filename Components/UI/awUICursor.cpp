/*
 * Realizes a cursor lazily and makes it current. The first set() obtains an implementation from
 * the factory and loads it once; later calls reuse both the implementation and the load result
 * held in m_valid. Standard kinds take their names from a fixed table.
 */
#include "awUICursor.h"

#include "awUIDumpFile.h"
#include "awUIFactory.h"
#include "awUIToolkitImpl.h"

namespace awUI {

Cursor::Cursor(ECursorKind kind) : m_name(name(kind)), m_kind(kind) {}

Cursor::Cursor(awString::IString const& name, Image* image, awLinear::Point2 const& hotspot)
    : m_name(name), m_image(image), m_hotspot(hotspot), m_kind(eMemImage), m_valid(true)
{
}

Cursor::~Cursor()
{
    // m_impl is the first member declared, so it would otherwise be destroyed last; resetting it
    // here ends it while the name and picture still exist.
    m_impl.reset();
}

awString::IString const& Cursor::name(ECursorKind kind)
{
    static const awString::IString names[] = {
        awString::IString(L"com.vrnh.qvx.cursors.arrow"),
        awString::IString(L"com.vrnh.qvx.cursors.cross"),
        awString::IString(L"com.vrnh.qvx.cursors.ibeam"),
        awString::IString(L"com.vrnh.qvx.cursors.pointHand"),
        awString::IString(L"com.vrnh.qvx.cursors.leftRightResize"),
        awString::IString(L"com.vrnh.qvx.cursors.upDownResize"),
    };
    static const awString::IString none;
    // The table is indexed by kind, so its order must match the enum from eArrow (0) to
    // eUpDownResize (5).
    if (kind < eArrow || kind > eUpDownResize)
        return none;
    return names[kind];
}

bool Cursor::set()
{
    if (!m_impl) {
        Factory* factory = Factory::getInstance();
        m_impl.reset(factory ? factory->realizeCursor(this) : nullptr);
        // Leaving m_impl null is what makes the next set() ask the factory again.
        if (!m_impl) {
            m_valid = false;
            return false;
        }
        m_valid = m_impl->loadImpl();
    }
    if (!m_valid)
        return false;
    m_impl->setImpl();
    return true;
}

bool Cursor::dump(DumpFile& file, int level, char const* name) const
{
    if (!Entity::dump(file, level, name))
        return false;
    file.printf(level + 1, "name: %s\n", m_name.asUTF8());
    file.printf(level + 1, "resource name: %s\n", m_resourceName.asUTF8());
    file.printf(level + 1, "hotspot: (%f, %f)\n", m_hotspot.x, m_hotspot.y);
    file.printf(level + 1, "size: (%f, %f)\n", m_size.x, m_size.y);
    file.printf(level + 1, "valid: %s\n", DumpFile::dumpBool(m_valid));
    return true;
}

} // namespace awUI
