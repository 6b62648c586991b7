/*
 * Filters messages by switch, category and writer, then hands their arguments to the writer as a
 * va_list. Both entry points ask passes() first, so a blocked message stops before its arguments
 * are touched.
 */
#include "awLog.h"

bool awLog::sm_loggingEnabled = false;
aw::map<const char*, bool, awLog::categoryLess> awLog::sm_enabledCategories;
awLogWriter* awLog::sm_writer = nullptr;

void awLog::enableCategory(const char* name)
{
    if (name)
        sm_enabledCategories[name] = true;
}

bool awLog::isCategoryEnabled(const char* name)
{
    if (!name)
        return false;
    // find instead of [], so that asking does not add an entry.
    auto it = sm_enabledCategories.find(name);
    return it != sm_enabledCategories.end() && it->second;
}

bool awLog::passes(const char* category)
{
    return sm_loggingEnabled && sm_writer && isCategoryEnabled(category);
}

void awLog::log(const char* category, const char* format, ...)
{
    // passes() also guarantees that sm_writer is not null below.
    if (!format || !passes(category))
        return;
    std::va_list args;
    va_start(args, format);
    sm_writer->log(category, format, args);
    va_end(args);
}

void awLog::wlog(const char* category, const wchar_t* format, ...)
{
    if (!format || !passes(category))
        return;
    std::va_list args;
    va_start(args, format);
    sm_writer->wlog(category, format, args);
    va_end(args);
}
