/*
 * Answers whether work is cancelled by asking the record or the query on every call, keeping no
 * answer of its own.
 */
#include "awUtilProgress.h"

#include "awUtilAsyncTaskProgress.h"

#include <utility>

namespace awUtil {

Progress::Progress(const AsyncTaskProgress* record) : m_record(record) {}

Progress::Progress(std::function<bool()> query) : m_query(std::move(query)) {}

bool Progress::cancelled() const
{
    if (m_record)
        return m_record->cancelled();
    return m_query ? m_query() : false;
}

} // namespace awUtil
