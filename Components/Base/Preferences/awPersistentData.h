#pragma once

#include "awStringIString.h"

class awPreferenceResetEventHandler;

// Base of every entry kept in a user-data file; its name is its key in an awPersistentDataMap.
// Also keeps the process-wide list of objects told when the user resets preferences. Main
// thread only.
class awPersistentData {
public:
    // Which groups of settings a reset concerns; each handler tests the bits it owns.
    typedef unsigned int PrefResetType;
    enum : PrefResetType {
        eResetBrushPalette = 1,
        eResetColorPalette = 2,
        eResetAllPreferences = 15,
        eResetWindowLayout = 16
    };

    explicit awPersistentData(const awString::IString& name);
    awPersistentData(const awPersistentData&) = delete;
    awPersistentData& operator=(const awPersistentData&) = delete;
    virtual ~awPersistentData();

    // Puts the entry back to its default; nothing in the base.
    virtual void reset();

    const awString::IString& name() const { return m_name; }

    // Appends handler to the reset list (null is ignored; twice means called twice). The list
    // does not own its handlers.
    static void registerResetHandler(awPreferenceResetEventHandler* handler);
    // Removes the first registration of handler; nothing when absent.
    static void revokeResetHandler(awPreferenceResetEventHandler* handler);
    // Calls OnToResetData on every handler, then OnToUpdateUI on every handler, so all data is
    // back before any user interface refreshes.
    static void reset(PrefResetType resetType);

protected:
    // For a map that moves the entry to another key with it.
    void setName(const awString::IString& name) { m_name = name; }

private:
    awString::IString m_name;
};
