#include "awOSSystemErrorImpl.h"

#include <cstring>

namespace awOS {

const char* systemMessageImpl(int errorNumber)
{
    // strerror is not thread-safe and strerror_r may translate; the description table is
    // neither, and answers null for numbers it does not know.
    const char* text = ::strerrordesc_np(errorNumber);
    return text ? text : "unknown error";
}

} // namespace awOS
