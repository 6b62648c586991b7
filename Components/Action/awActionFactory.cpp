/*
 * Maps type names to creator functions so that the text of a recording can be turned back into
 * actions. Names are copied with their explicit length into the map's keys, so registering,
 * finding and removing agree byte for byte.
 */
#include "awActionFactory.h"

awActionFactory* awActionFactory::instance()
{
    // Being local, it is constructed by whichever static initialiser asks first, whatever order
    // those run in.
    static awActionFactory factory;
    return &factory;
}

void awActionFactory::registerAction(const awString::CString& name, Creator creator)
{
    m_creators[std::string(name.asChar(), name.length())] = creator;
}

awAction* awActionFactory::createAction(const awString::CString& name, awDictionary* properties,
                                        const aw::vector<awActionEvent*>& events) const
{
    const auto it = m_creators.find(std::string(name.asChar(), name.length()));
    // A name registered with a null creator counts as registered, yet gives null here like an
    // unknown one.
    if (it == m_creators.end() || !it->second)
        return nullptr;
    return it->second(properties, events);
}

bool awActionFactory::isRegistered(const awString::CString& name) const
{
    return m_creators.count(std::string(name.asChar(), name.length())) != 0;
}

awActionFactory::Creator awActionFactory::creatorOf(const awString::CString& name) const
{
    const auto it = m_creators.find(std::string(name.asChar(), name.length()));
    return it == m_creators.end() ? nullptr : it->second;
}

void awActionFactory::unregisterAction(const awString::CString& name)
{
    m_creators.erase(std::string(name.asChar(), name.length()));
}
