#pragma once
// The text of a text layer (a layer with flag bit 0x004): styled runs and the box, scale,
// rotation and pivot it is laid out with. The engine only stores it: a layer holds one reference,
// shallow layer copies share it, a replica gets a deep copy. The text-layer editor builds it, the
// layer panel and the transform tool change it through the setters, the file formats save it.
//
// Reference-counted as a Resource; main thread only.

#include "Resource.h"
#include "TxtStyle.h"
#include "ilTile.h"

#include <cstdint>

class LayerTextObj : public Resource {
public:
    using Point = ilXYobj<ilXYstruct<float>, float>;

    // No runs, pivot (0, 0), rotation 0, scales (1, 1), box (0, 0).
    LayerTextObj();
    // count runs (none for a count of 0 or less): each text copied (UTF-8; a null text becomes
    // empty), each style copied field by field (a null style array gives default styles). The
    // box is (0, 0).
    LayerTextObj(const char** texts, const TxtStyle* styles, int count, float scaleX, float scaleY, float rotation,
                 const Point& pivot);
    // A deep copy of every run and of pivot, rotation, scales and box.
    LayerTextObj(const LayerTextObj& other);
    LayerTextObj& operator=(const LayerTextObj&) = delete;
    ~LayerTextObj() override;

    int getRunCount() const { return m_runCount; }
    // The text or the style of run i (owned by this object); null for an index outside the runs.
    const char* getTextString(int i) const;
    const TxtStyle* getTextStyle(int i) const;

    void setPivot(const Point& pivot) { m_pivot = pivot; }
    const Point& getPivot() const { return m_pivot; }
    void setScales(float x, float y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    void getScales(float& x, float& y) const
    {
        x = m_scaleX;
        y = m_scaleY;
    }
    // Radians, counter-clockwise.
    void setRotation(float radians) { m_rotation = radians; }
    float getRotation() const { return m_rotation; }
    void setSize(float width, float height)
    {
        m_boxWidth = width;
        m_boxHeight = height;
    }
    void getSize(float& width, float& height) const
    {
        width = m_boxWidth;
        height = m_boxHeight;
    }

private:
    // Makes count runs of empty texts and default styles (std::bad_alloc without memory).
    void allocateRuns(int count);
    // Replaces the text of run i by a copy of text (null: empty).
    void setText(int i, const char* text);
    void freeRuns();

    std::int32_t m_runCount = 0;
    char** m_texts = nullptr;      // m_runCount texts, each from awMemAllocator
    TxtStyle* m_styles = nullptr;  // m_runCount styles
    Point m_pivot{0.0f, 0.0f};
    float m_rotation = 0.0f; // radians
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    float m_boxWidth = 0.0f, m_boxHeight = 0.0f;
};
