#pragma once

#include "awUtilError.h"

#include <vector>

// A start-up step that registers itself with the process-wide list of initializers. A library
// declares a static instance of a subclass and calls addInit() from its constructor. The list is
// made on first use and kept for the life of the process; nothing in the library walks it, the
// application may (sList).
namespace awUtil {

class Initializer {
public:
    // `header` names the header that declares the initializer class, for diagnostics.
    explicit Initializer(const char* header = "Components/Base/Utility/awUtilInitializer");
    Initializer(const Initializer&) = delete;
    Initializer& operator=(const Initializer&) = delete;

    // The start-up work itself; code 0 when done.
    virtual Error initialize() = 0;
    // The matching shut-down work; the base does nothing.
    virtual void finalize();
    // Leaves the process-wide list, so it never holds a destroyed initializer.
    virtual ~Initializer();

    // Appends this initializer to the process-wide list (once; a second call does nothing).
    void addInit();
    const char* header() const { return m_header; }

    // A snapshot of the registered initializers, in registration order.
    static std::vector<Initializer*> sList();

private:
    const char* m_header;
};

} // namespace awUtil
