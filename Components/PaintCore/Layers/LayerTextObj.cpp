/*
 * Keeps styled text runs in two parallel arrays, both m_runCount long. The two filling
 * constructors take the same path: allocateRuns makes the arrays, setText and copyFrom fill them
 * run by run, and freeRuns undoes a partial fill when a step throws. Runs do not change after
 * construction, so pointers from the getters hold until the object is destroyed.
 */
#include "LayerTextObj.h"

#include "awMemAllocator.h"

#include <cstring>
#include <new>

namespace {

// A copy of text from the foundation's allocator, freed by textFree.
char* textCopy(const char* text)
{
    const std::size_t n = text ? std::strlen(text) : 0;
    auto* copy = static_cast<char*>(awMemAllocator::alloc(static_cast<unsigned long>(n + 1)));
    if (!copy)
        throw std::bad_alloc();
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

void textFree(char* text)
{
    // The size is measured again, so it matches the allocation only while the terminator stays
    // where textCopy put it: "abc" takes and returns 4 bytes.
    if (text)
        awMemAllocator::free(text, static_cast<unsigned long>(std::strlen(text) + 1));
}

} // namespace

LayerTextObj::LayerTextObj() = default;

LayerTextObj::LayerTextObj(const char** texts, const TxtStyle* styles, int count, float scaleX, float scaleY,
                           float rotation, const Point& pivot)
    : m_pivot(pivot), m_rotation(rotation), m_scaleX(scaleX), m_scaleY(scaleY)
{
    try {
        allocateRuns(count);
        for (int i = 0; i < m_runCount; ++i) {
            setText(i, texts ? texts[i] : nullptr);
            if (styles)
                m_styles[i].copyFrom(styles[i]);
        }
    } catch (...) {
        freeRuns(); // the destructor does not run for a half-built object
        throw;
    }
}

LayerTextObj::LayerTextObj(const LayerTextObj& other)
    : Resource(other), m_pivot(other.m_pivot), m_rotation(other.m_rotation), m_scaleX(other.m_scaleX),
      m_scaleY(other.m_scaleY), m_boxWidth(other.m_boxWidth), m_boxHeight(other.m_boxHeight)
{
    try {
        allocateRuns(other.m_runCount);
        for (int i = 0; i < m_runCount; ++i) {
            setText(i, other.m_texts[i]);
            m_styles[i].copyFrom(other.m_styles[i]);
        }
    } catch (...) {
        freeRuns();
        throw;
    }
}

LayerTextObj::~LayerTextObj() { freeRuns(); }

void LayerTextObj::allocateRuns(int count)
{
    if (count <= 0)
        return;
    try {
        // The trailing () nulls the pointers, which setText needs when it frees the previous entry
        // and freeRuns needs after a partial fill.
        m_texts = new char*[static_cast<std::size_t>(count)]();
        m_styles = new TxtStyle[static_cast<std::size_t>(count)];
        // Set last: if an allocation above throws, the count stays 0 and freeRuns visits no entry.
        m_runCount = count;
    } catch (...) {
        delete[] m_texts;
        m_texts = nullptr;
        throw;
    }
}

void LayerTextObj::setText(int i, const char* text)
{
    // Copied before the old text goes, so a failed allocation leaves the run intact.
    char* copy = textCopy(text);
    textFree(m_texts[i]);
    m_texts[i] = copy;
}

void LayerTextObj::freeRuns()
{
    for (int i = 0; i < m_runCount; ++i)
        textFree(m_texts[i]);
    delete[] m_texts;
    delete[] m_styles;
    m_texts = nullptr;
    m_styles = nullptr;
    m_runCount = 0;
}

const char* LayerTextObj::getTextString(int i) const
{
    return i >= 0 && i < m_runCount ? m_texts[i] : nullptr;
}

const TxtStyle* LayerTextObj::getTextStyle(int i) const
{
    return i >= 0 && i < m_runCount ? &m_styles[i] : nullptr;
}
