#pragma once
// The shape every application action shares: a static createInstance that builds the action with
// its load defaults, applies the recorded properties when there are any and hands over the
// recorded events; properties() that start from the base's dictionary; and typed reads that
// leave a field alone when its key is missing.

#include "awAction.h"
#include "awDictionary.h"
#include "awStringIString.h"
#include "awVector.h"

#include <cstdint>

class TpSelectRole;
class awActionEvent;
struct PaintColor;

namespace TpActionSupport {

// action with properties applied (when not null) and the events set (when any); returns action.
awAction* finishCreate(awAction* action, awDictionary* properties, const aw::vector<awActionEvent*>& events);

// base (the dictionary of awAction::properties(), or null) or a new dictionary with one reference.
awDictionary* startProperties(awDictionary* base);

void setBool(awDictionary* properties, const wchar_t* key, bool value);
void setInt(awDictionary* properties, const wchar_t* key, std::int32_t value);
void setFloat(awDictionary* properties, const wchar_t* key, float value);
// An array of the four floats red, green, blue, alpha.
void setColor(awDictionary* properties, const wchar_t* key, const PaintColor& value);

// Each reads the key into value when it holds a number (an array of 3 or 4 numbers for a colour,
// whose alpha stays when only 3 are given); otherwise value stays as it was.
void readBool(awDictionary* properties, const wchar_t* key, bool& value);
void readInt(awDictionary* properties, const wchar_t* key, std::int32_t& value);
void readFloat(awDictionary* properties, const wchar_t* key, float& value);
void readColor(awDictionary* properties, const wchar_t* key, PaintColor& value);

// The selection tool that the edit actions (Clear, Copy, Cut) act through: the rectangle
// selection when it has a selected region, else the lasso; null when that tool is missing.
TpSelectRole* selectionTool();

} // namespace TpActionSupport
