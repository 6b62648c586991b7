/*
 * Hashes an IString's wide characters, passing their address and count to aw::hashfunction.
 */
#include "awStringIString.h"

#include "awHashFunction.h"

namespace awString {

std::uint32_t hashfunction(const IString& s)
{
    return aw::hashfunction(s.asWChar(), static_cast<int>(s.length()));
}

} // namespace awString
