#pragma once
// The pen-sketch model: a document of layers, a layer of strokes, a stroke of pen points. Every
// level keeps its binding rectangle (the box of what it holds), which only grows as elements are
// added; layers and documents carry free-text annotations keyed by type. Elements are held by
// value: adding copies the element with all it contains. Not locked: one thread builds a
// document, then one thread reads it. Documents and definitions are shared through
// SmartPointer, whose counter alone is guarded.

#include "VuvaLog.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace Vuva {

// One typed value. Assigning from another property copies the value only when the two differ,
// which for a Point means differ in x, y or z.
template <class T>
class Property {
public:
    Property() : value() {}
    Property(const T& v) : value(v) {}
    Property(const Property&) = default;
    virtual ~Property() = default;
    Property& operator=(const Property& other)
    {
        if (!(*this == other))
            value = other.value;
        return *this;
    }
    virtual bool operator==(const Property& other) const { return value == other.value; }
    bool operator!=(const Property& other) const { return !(*this == other); }

    const T& Get() const { return value; }
    void Set(const T& v);

    T value;
};

template <class T>
void Property<T>::Set(const T& v)
{
    value = v;
}

// One pen sample; equal when x, y and z are equal, whatever the pressure, tilt and time.
struct Point {
    Point() = default;
    Point(double x_, double y_, double z_, unsigned int pressure_, int tiltX_, int tiltY_, std::uint32_t timestamp_)
        : x(x_), y(y_), z(z_), pressure(pressure_), tiltX(tiltX_), tiltY(tiltY_), timestamp(timestamp_)
    {
    }
    bool operator==(const Point& other) const { return x == other.x && y == other.y && z == other.z; }

    Property<double> x{0.0};
    Property<double> y{0.0};
    Property<double> z{0.0};
    Property<unsigned int> pressure{0u};
    Property<int> tiltX{0};
    Property<int> tiltY{0};
    Property<std::uint32_t> timestamp{0u};
};

// Every field that differs is copied: a point set to another becomes it entirely.
template <>
inline void Property<Point>::Set(const Point& p)
{
    value.x = p.x;
    value.y = p.y;
    value.z = p.z;
    value.pressure = p.pressure;
    value.tiltX = p.tiltX;
    value.tiltY = p.tiltY;
    value.timestamp = p.timestamp;
}

struct BindingRectangle {
    BindingRectangle() = default;
    BindingRectangle(const BindingRectangle&) = default;
    // A corner equal (x, y, z) to the other's stays as it is.
    BindingRectangle& operator=(const BindingRectangle& other);

    Property<Point> minCorner;
    Property<Point> maxCorner;
};

inline BindingRectangle& BindingRectangle::operator=(const BindingRectangle& other)
{
    if (this == &other)
        return *this;
    if (minCorner != other.minCorner)
        minCorner.Set(other.minCorner.value);
    if (maxCorner != other.maxCorner)
        maxCorner.Set(other.maxCorner.value);
    return *this;
}

// Grows rectangle by the box low..high: each corner that moves becomes a bare point (z, pressure,
// tilt and time 0).
void growRectangle(BindingRectangle& rectangle, const Point& low, const Point& high);

template <class T>
class Region;

// The rectangle a region takes from its first element.
inline void adoptRectangle(BindingRectangle& rectangle, const Point& point)
{
    rectangle.minCorner.Set(point);
    rectangle.maxCorner.Set(point);
}
template <class U>
void adoptRectangle(BindingRectangle& rectangle, const Region<U>& region)
{
    rectangle = region.bindingRectangle;
}

template <class T>
class Region {
public:
    Region() = default;
    Region(const Region&) = default;
    Region& operator=(const Region&) = default;
    virtual ~Region() = default;

    virtual void addElement(const T& element)
    {
        takeRectangleOf(element);
        elements.push_back(element);
    }
    virtual void addElementAtTail(const T& element) { addElement(element); }
    virtual void addElementAtHead(const T& element)
    {
        takeRectangleOf(element);
        elements.push_front(element);
    }
    virtual void updateBindingRectangle(const T& element) = 0;

    BindingRectangle bindingRectangle;
    std::deque<T> elements;

private:
    void takeRectangleOf(const T& element)
    {
        if (elements.empty())
            adoptRectangle(bindingRectangle, element);
        else
            updateBindingRectangle(element);
    }
};

template <class T>
class AnnotatedRegion : public Region<T> {
public:
    std::map<std::string, std::string> annotations;
};

class Stroke : public Region<Point> {
public:
    void updateBindingRectangle(const Point& point) override { growRectangle(bindingRectangle, point, point); }
};

class Layer : public AnnotatedRegion<Stroke> {
public:
    void updateBindingRectangle(const Stroke& stroke) override
    {
        growRectangle(bindingRectangle, stroke.bindingRectangle.minCorner.value, stroke.bindingRectangle.maxCorner.value);
    }
};

class Document : public AnnotatedRegion<Layer> {
public:
    void updateBindingRectangle(const Layer& layer) override
    {
        growRectangle(bindingRectangle, layer.bindingRectangle.minCorner.value, layer.bindingRectangle.maxCorner.value);
    }

    Property<bool> loaded{false};
};

// The most a pen sketch may hold, checked while it is read, far beyond any drawing made with a
// pen (which samples some 200 points a second: a million points is over an hour of writing)
// and what the engine paints within seconds. A file past any of them is refused whole and the
// cause names the limit (sLimitCause).
struct SketchLimits {
    static constexpr std::size_t kMaxPoints = 1000000;
    static constexpr std::size_t kMaxStrokes = 100000;
    static constexpr std::size_t kMaxLayers = 10000;

    // "it holds more than 1,000,000 pen points, the most a pen sketch may hold"
    static std::string sLimitCause(std::size_t limit, const char* what);
};

// A counted pointer whose copies share the counter and one lock. Each holder drops its own
// reference once, by Release() or its destructor (a released holder is empty); the last one
// deletes the object.
template <class T>
class SmartPointer {
public:
    SmartPointer() = default;
    explicit SmartPointer(T* object) : m_count(new int(1)), m_object(object), m_lock(new ThreadMutex) {}
    SmartPointer(const SmartPointer& other) : m_count(other.m_count), m_object(other.m_object), m_lock(other.m_lock)
    {
        if (m_lock) {
            MutexGuard guard(*m_lock);
            ++*m_count;
        }
    }
    // A pointer to a derived object shares its counter and lock.
    template <class U>
    SmartPointer(const SmartPointer<U>& other) : m_count(other.m_count), m_object(other.m_object), m_lock(other.m_lock)
    {
        if (m_lock) {
            MutexGuard guard(*m_lock);
            ++*m_count;
        }
    }
    SmartPointer& operator=(const SmartPointer& other)
    {
        if (this != &other) {
            SmartPointer copy(other);
            Release();
            std::swap(m_count, copy.m_count);
            std::swap(m_object, copy.m_object);
            std::swap(m_lock, copy.m_lock);
        }
        return *this;
    }
    ~SmartPointer() { Release(); }

    void Release()
    {
        if (!m_lock)
            return;
        ThreadMutex* lock = m_lock;
        lock->Acquire();
        const bool last = *m_count > 0 && --*m_count == 0;
        if (last) {
            delete m_count;
            delete m_object;
            lock->Release();
            delete lock;
        } else {
            lock->Release();
        }
        m_count = nullptr;
        m_object = nullptr;
        m_lock = nullptr;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // The number of holders (0 for an empty pointer).
    int count() const { return m_count ? *m_count : 0; }

private:
    template <class U>
    friend class SmartPointer;

    int* m_count = nullptr;
    T* m_object = nullptr;
    ThreadMutex* m_lock = nullptr;
};

} // namespace Vuva
