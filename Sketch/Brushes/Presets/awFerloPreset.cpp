/*
 * Keeps named colour records in one process-wide map that owns them, and converts their colour
 * between float channels and bytes. A lookup yields a record only when the entry is of this kind,
 * creation reuses a record already under the name, and renaming changes the map entry and the
 * record's own name together. The map key and name() must stay equal, because renaming finds a
 * record through its name.
 */
#include "awFerloPreset.h"

#include <string>

namespace {

float channelFromByte(unsigned char byte)
{
    // The factor is slightly above 1/255, so 255 gives about 1.0000001 and the upper test brings
    // it to exactly 1. Byte 1 gives about 0.0039, well clear of the lower test.
    const float value = static_cast<float>(byte) * 0.003921569f;
    if (value < 0.0001f)
        return 0.0f;
    if (value > 0.9999f)
        return 1.0f;
    return value;
}

unsigned char byteFromChannel(float value)
{
    const float scaled = value * 255.0f + 0.5f;
    // The negated test also sends NaN to 0. For example, 0.5 scales to 128, and 1.0 scales to
    // 255.5, which is capped at 255.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<unsigned char>(scaled);
}

} // namespace

awFerloPreset::awFerloPreset(const awString::IString& name) : awPersistentData(name) {}

awFerloPreset::awFerloPreset(const awString::IString& name, const awString::IString& groupName)
    : awPersistentData(name), m_groupName(groupName)
{
}

awPersistentDataMap& awFerloPreset::sFerloPresetMap()
{
    static awPersistentDataMap map;
    return map;
}

bool awFerloPreset::sFind(const awString::IString& name) { return sGet(name) != nullptr; }

awFerloPreset* awFerloPreset::sGet(const awString::IString& name)
{
    awPersistentDataMap& map = sFerloPresetMap();
    const auto it = map.find(name);
    return it == map.end() ? nullptr : dynamic_cast<awFerloPreset*>(it->second);
}

awFerloPreset* awFerloPreset::sCreate(const awString::IString& name, const awString::IString& groupName,
                                      const awString::IString& baseName)
{
    awFerloPreset* record = sGet(name);
    if (record == nullptr) {
        record = new awFerloPreset(name, groupName);
        awPersistentData*& slot = sFerloPresetMap()[name];
        delete slot; // an entry of another kind under the name gives way
        slot = record;
    }
    record->SetGroupName(groupName);
    record->SetBaseName(baseName);
    return record;
}

void awFerloPreset::Get(unsigned char& r, unsigned char& g, unsigned char& b, unsigned char& a) const
{
    r = byteFromChannel(m_color.r);
    g = byteFromChannel(m_color.g);
    b = byteFromChannel(m_color.b);
    a = byteFromChannel(m_color.a);
}

void awFerloPreset::Set(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    m_color = PaintColor{channelFromByte(r), channelFromByte(g), channelFromByte(b), channelFromByte(a)};
}

bool awFerloPreset::sRename(awFerloPreset* record, const awString::IString& newName)
{
    awPersistentDataMap& map = sFerloPresetMap();
    const auto own = record ? map.find(record->name()) : map.end();
    if (own == map.end() || own->second != record)
        return false;
    if (record->name() == newName)
        return true;
    // Taking the record out first frees its old key for the occupant: renaming "Red~1" to "Red"
    // while an enabled "Red" exists leaves that one as "Red~1".
    map.erase(own);
    const auto taken = map.find(newName);
    if (taken != map.end()) {
        awPersistentData* occupant = taken->second;
        map.erase(taken);
        auto* colour = dynamic_cast<awFerloPreset*>(occupant);
        if (colour == nullptr || !colour->GetEnable()) {
            delete occupant;
        } else {
            awString::IString aside;
            for (int n = 1;; ++n) {
                aside = newName;
                aside += awString::IString(std::to_wstring(n).insert(0, 1, L'~').c_str());
                if (map.find(aside) == map.end())
                    break;
            }
            colour->setName(aside);
            map[aside] = colour;
        }
    }
    record->setName(newName);
    map[newName] = record;
    return true;
}

awFerloPreset& awFerloPreset::operator=(const awFerloPreset& other)
{
    // The base class is not assigned, so name() still matches the key the record is registered
    // under.
    m_color = other.m_color;
    m_groupName = other.m_groupName;
    m_baseName = other.m_baseName;
    m_cmdId = other.m_cmdId;
    m_enabled = other.m_enabled;
    return *this;
}
