#ifndef AW_OS_IOSTREAM_H
#define AW_OS_IOSTREAM_H

#include "awUtilError.h"

namespace awOS {

// An abstract byte stream. Results use the codes of awOS::File::ErrMsgs.
class IOStream {
public:
    virtual ~IOStream();

    // Reads up to count bytes into buffer; *done (when given) receives the number read. The
    // last bytes of a stream arrive together with code 3 "End Of File"; a failed read is code 4.
    [[nodiscard]] virtual awUtil::Error read(void* buffer, unsigned long count, unsigned long* done) = 0;
    // Writes count bytes; *done (when given) receives the number written. Fewer than count: 4.
    [[nodiscard]] virtual awUtil::Error write(const void* data, unsigned long count, unsigned long* done) = 0;
};

} // namespace awOS

#endif
