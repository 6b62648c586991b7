#pragma once
// The registry that rebuilds an action from its type name when a recording is read. Every
// action class registers its creator under its stringName() from a static initialiser, so the
// registry is complete before main. Main thread after start-up.
//
// A creator builds the action with its defaults, applies setProperties when properties is not
// null and setEvents when events is not empty, and returns it; it keeps neither the dictionary
// (the caller releases it) nor the vector (the action owns the events).

#include "awStringCString.h"
#include "awVector.h"

#include <map>
#include <string>

class awAction;
class awActionEvent;
class awDictionary;

class awActionFactory {
public:
    using Creator = awAction* (*)(awDictionary* properties, const aw::vector<awActionEvent*>& events);

    // Made on first use (safe from static initialisers), torn down at exit.
    static awActionFactory* instance();

    // Names compare byte by byte; a second registration under a name replaces the first.
    void registerAction(const awString::CString& name, Creator creator);
    // The registered creator's action, or null for a name nobody registered.
    awAction* createAction(const awString::CString& name, awDictionary* properties,
                           const aw::vector<awActionEvent*>& events) const;
    bool isRegistered(const awString::CString& name) const;
    // The creator registered under a name, or null.
    Creator creatorOf(const awString::CString& name) const;
    void unregisterAction(const awString::CString& name);

private:
    awActionFactory() = default;
    std::map<std::string, Creator> m_creators;
};
