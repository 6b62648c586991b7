#pragma once

#include "awPersistentData.h"

// Implemented by every object with resettable settings; registered with
// awPersistentData::registerResetHandler. A handler is revoked automatically when destroyed.
class awPreferenceResetEventHandler {
public:
    virtual ~awPreferenceResetEventHandler();

    // Put the settings named by resetType back to their defaults (awUserPreference::reset(key)).
    virtual void OnToResetData(awPersistentData::PrefResetType resetType);
    // Bring the user interface up to date after every handler has reset its data.
    virtual void OnToUpdateUI(awPersistentData::PrefResetType resetType) = 0;
};
