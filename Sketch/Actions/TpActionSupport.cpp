/*
 * Shared steps for building actions and moving their fields to and from dictionaries. Writers wrap
 * each value in a new object and hand it to the dictionary; readers assign only when a usable
 * value is found, so the defaults an action was built with survive missing keys.
 */
#include "TpActionSupport.h"

#include "PaintColor.h"
#include "TpToolLink.h"
#include "awArray.h"
#include "awNumberValue.h"

namespace TpActionSupport {

// Properties are applied before the events are handed over; with neither, the action keeps its
// defaults.
awAction* finishCreate(awAction* action, awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    if (properties)
        action->setProperties(properties);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

awDictionary* startProperties(awDictionary* base)
{
    if (base)
        return base;
    auto* properties = new awDictionary;
    // A new dictionary has no reference of its own; this gives the caller the one to release.
    properties->retain();
    return properties;
}

void setBool(awDictionary* properties, const wchar_t* key, bool value)
{
    properties->setValueForKey(key, new awNumberValue(value));
}

void setInt(awDictionary* properties, const wchar_t* key, std::int32_t value)
{
    properties->setValueForKey(key, new awNumberValue(static_cast<int>(value)));
}

void setFloat(awDictionary* properties, const wchar_t* key, float value)
{
    properties->setValueForKey(key, new awNumberValue(value));
}

void setColor(awDictionary* properties, const wchar_t* key, const PaintColor& value)
{
    // The order red, green, blue, alpha is what readColor() relies on, as the array carries no
    // channel names.
    auto* channels = new awArray;
    channels->addValue(new awNumberValue(value.r));
    channels->addValue(new awNumberValue(value.g));
    channels->addValue(new awNumberValue(value.b));
    channels->addValue(new awNumberValue(value.a));
    properties->setValueForKey(key, channels);
}

void readBool(awDictionary* properties, const wchar_t* key, bool& value)
{
    if (awNumberValue* number = properties->numberValueForKey(key))
        value = number->booleanValue();
}

void readInt(awDictionary* properties, const wchar_t* key, std::int32_t& value)
{
    if (awNumberValue* number = properties->numberValueForKey(key))
        value = number->intValue();
}

void readFloat(awDictionary* properties, const wchar_t* key, float& value)
{
    if (awNumberValue* number = properties->numberValueForKey(key))
        value = number->floatValue();
}

void readColor(awDictionary* properties, const wchar_t* key, PaintColor& value)
{
    awArray* channels = properties->arrayForKey(key);
    if (!channels || (channels->count() != 3 && channels->count() != 4))
        return;
    // Works on a copy, so an entry that is not a number leaves the whole colour as it was instead
    // of half changed. With three channels, c[3] still holds the old alpha.
    float c[4] = {value.r, value.g, value.b, value.a};
    for (unsigned i = 0; i < channels->count(); ++i) {
        awNumberValue* number = channels->numberValueAtIndex(i);
        if (!number)
            return;
        c[i] = number->floatValue();
    }
    value = PaintColor{c[0], c[1], c[2], c[3]};
}

TpSelectRole* selectionTool()
{
    TpSelectRole* rectangle = TpToolLink::sTool<TpSelectRole>(eToolRectSelect);
    if (rectangle && rectangle->isRegionSelected())
        return rectangle;
    // Returned whether or not the lasso has a region, so a non-null result does not prove that
    // anything is selected.
    return TpToolLink::sTool<TpSelectRole>(eToolLassoSelect);
}

} // namespace TpActionSupport
