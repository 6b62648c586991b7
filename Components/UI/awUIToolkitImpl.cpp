/*
 * Announces an implementation's destruction and describes it in dumps.
 */
#include "awUIToolkitImpl.h"

#include "awStringCString.h"
#include "awUIDumpFile.h"

#include <typeinfo>

namespace awUI {

ToolkitImpl::~ToolkitImpl()
{
    // Derived parts are already destroyed here, so listeners must not rely on them.
    destroyedSignal(this);
}

void ToolkitImpl::dump(DumpFile& file, int level) const
{
    awString::CString className;
    demangleCppTypeidName(className, typeid(*this).name());
    const void* address = this;
    file.printf(level, "ToolkitImpl %s (ptr = %p)\n", className.asChar(), address);
}

} // namespace awUI
