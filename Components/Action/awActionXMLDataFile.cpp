/*
 * Turns a list of actions into a recording's XML and back, with attachments as files beside it.
 * Writing walks the actions and their events and passes each property dictionary to awValueXML;
 * attachments gather in a staging folder and move in as the XML is closed. Reading is driven by
 * the SAX parser: the content handler keeps a stack of open elements, collects the parts of one
 * action, and builds events and then the action through the factories as their end tags arrive.
 * Actions that were read belong to the file object until takeActions hands them on.
 */
#include "awActionXMLDataFile.h"

#include "awAction.h"
#include "awActionEvent.h"
#include "awActionFactory.h"
#include "awDictionary.h"
#include "awEventFactory.h"
#include "awOSFile.h"
#include "awOSFilename.h"
#include "awOSQuitSignals.h"
#include "awOSStorage.h"
#include "awOSTemporaryFiles.h"
#include "awValueXML.h"
#include "awVector.h"
#include "awXMLConvert.h"
#include "awXMLSAXDelegatingContentHandler.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awXMLXMLFileWriter.h"

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

awString::IString recordingFolder(const awString::IString& path)
{
    return awOS::Filename(path).dirname();
}

awString::IString secondsText(float seconds)
{
    return awXML::FloatToString(seconds, 6);
}

// --- Writing

// A folder beside the recording (".<name>-vq<id>-XXXXXX", awOSTemporaryFiles.h, so that the moves
// stay within one file system) that takes a save's attachments until the XML is whole, then moves
// them in. The old attachments they replace wait in it until the XML is in place too, so that a
// failure at the last step puts them back. Removed with what is left in it when the object goes.
class AttachmentStaging {
public:
    // An empty folder, as for a recording named without a directory, becomes ".", because the
    // moves join folder, slash and name: an empty one would turn a.png into /a.png.
    AttachmentStaging(const awString::IString& folder, const awString::IString& recordingName)
        : m_folder(folder.length() == 0 ? std::string(".") : std::string(folder.asUTF8()))
    {
        // The folders of a killed save of this recording go first.
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on the inlined operator+ chain.
        std::string prefix = ".";
        prefix += recordingName.asUTF8();
        prefix += "-vq";
        (void)awOS::removeStaleTemporaryFolders(m_folder, prefix);
        m_path = awOS::makeTemporaryFolder(m_folder, prefix);
    }
    ~AttachmentStaging()
    {
        // An empty path means that no folder was made, so there is nothing to delete or forget.
        if (m_path.empty())
            return;
        (void)awOS::File(awString::IString(m_path.c_str(), awString::eUTF8))
            .deleteSelf(awOS::File::eDeleteRecursive);
        // Still listed if it stays, for the sweep once this instance has ended.
        awOS::forgetTemporary(m_path);
    }
    AttachmentStaging(const AttachmentStaging&) = delete;
    AttachmentStaging& operator=(const AttachmentStaging&) = delete;

    bool valid() const { return !m_path.empty(); }
    awString::IString path() const { return awString::IString(m_path.c_str(), awString::eUTF8); }

    // Moves the written attachments over the recording's own, keeping the replaced ones; false
    // (and everything put back) when one cannot be moved, as when a folder is in its place.
    bool moveIn()
    {
        // written() is evaluated once, before the first move, so the "old-" files that land in the
        // staging folder along the way are not taken for attachments.
        for (const std::string& file : written()) {
            const std::string target = m_folder + "/" + file;
            struct stat st;
            // lstat looks at the name itself and not at what a link points to, so even a dangling
            // link counts as existing and is moved aside.
            const bool existed = ::lstat(target.c_str(), &st) == 0;
            if (existed && (S_ISDIR(st.st_mode) || !awOS::Storage::sRename(target, m_path + "/old-" + file))) {
                putBack();
                return false;
            }
            // Noted before the new file moves, so that a failure of the next step makes putBack
            // restore this one too. If nothing stood there before, the unlink just finds no file.
            m_moved.push_back({file, existed});
            if (!awOS::Storage::sRename(m_path + "/" + file, target)) {
                putBack();
                return false;
            }
        }
        return true;
    }
    // Puts back the attachments moveIn replaced and removes the ones it added.
    void putBack()
    {
        // Undone last move first. For a replaced attachment the rename puts the old file over the
        // new one in a single step.
        for (auto it = m_moved.rbegin(); it != m_moved.rend(); ++it) {
            const std::string target = m_folder + "/" + it->first;
            if (it->second)
                (void)::rename((m_path + "/old-" + it->first).c_str(), target.c_str());
            else
                (void)::unlink(target.c_str());
        }
        // Clearing makes a second call do nothing, which write() relies on when moveIn has already
        // put everything back.
        m_moved.clear();
    }

private:
    std::vector<std::string> written() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(m_path.c_str())) {
            // Names that start with a dot are passed over, which also leaves out the "." and ".."
            // entries.
            while (const dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

    std::string m_folder;
    std::string m_path;
    std::vector<std::pair<std::string, bool>> m_moved; // name, whether an old file was replaced
};

bool writeEvent(awXML::XMLFileWriter& writer, awValueXML::AttachmentsHandler& attachments, awActionEvent& event)
{
    bool ok = true;
    writer.beginElement(L"event");
    if (awDictionary* properties = event.properties()) {
        writer.addSingleLineElement(L"type", awString::IString(event.stringName().asChar(), awString::eUTF8));
        writer.addSingleLineElement(L"typeid", awXML::UnsignedIntegerToString(event.name()));
        writer.beginElement(L"properties");
        // A failure is kept rather than returned at once, so that the open elements are closed and
        // the dictionary is released on that path too.
        ok = awValueXML::writeValue(writer, attachments, properties);
        writer.endElement();
        properties->release();
    }
    writer.endElement();
    return ok;
}

bool writeAction(awXML::XMLFileWriter& writer, awValueXML::AttachmentsHandler& attachments, awAction& action)
{
    bool ok = true;
    writer.beginElement(L"action");
    writer.addSingleLineElement(L"type", awString::IString(action.stringName().asChar(), awString::eUTF8));
    writer.addSingleLineElement(L"start", secondsText(action.startTime()));
    // An action without properties gets no properties element, so its creator receives a null
    // dictionary when the recording is read.
    if (awDictionary* properties = action.properties()) {
        writer.beginElement(L"properties");
        ok = awValueXML::writeValue(writer, attachments, properties);
        writer.endElement();
        properties->release();
    }
    // After failed properties the events are not attempted, because write() discards the whole
    // file anyway.
    if (ok && action.numEvents() != 0) {
        writer.beginElement(L"events");
        for (awActionEvent* event : action.events())
            if (!(ok = writeEvent(writer, attachments, *event)))
                break;
        writer.endElement();
    }
    writer.endElement();
    return ok;
}

// --- Reading

// The elements of the recording's own vocabulary; any other name is skipped where skipping is
// allowed.
enum class Kind {
    eRecording,
    eDuration,
    eActions,
    eAction,
    eType,
    eStart,
    eProperties,
    eEvents,
    eEvent,
    eTypeId,
    eSkipped,
    eOther,
};

Kind kindOf(const awString::IString& name)
{
    static const struct {
        const wchar_t* name;
        Kind kind;
    } kKinds[] = {
        {L"recording", Kind::eRecording},
        {L"duration", Kind::eDuration},
        {L"actions", Kind::eActions},
        {L"action", Kind::eAction},
        {L"type", Kind::eType},
        {L"start", Kind::eStart},
        {L"properties", Kind::eProperties},
        {L"events", Kind::eEvents},
        {L"event", Kind::eEvent},
        {L"typeid", Kind::eTypeId},
    };
    for (const auto& entry : kKinds)
        if (awXML::StringIs(name, entry.name))
            return entry.kind;
    return Kind::eOther;
}

// Holds at most one action and one event under construction. The element on top of m_open decides
// which children are allowed, and fail() leaves the reason in errorMessage before it returns
// false. Finished actions go to the caller's list at once, so those completed before an error are
// the caller's to destroy.
class RecordingContentHandler final : public awXML::SAXDelegatingContentHandler {
public:
    RecordingContentHandler(const awString::IString& folder, awActionList& actions, float& duration)
        : m_attachments(folder), m_actions(actions), m_duration(duration)
    {
    }
    // Releases what a parse that stopped midway left behind: pending dictionaries and events not
    // yet given to an action.
    ~RecordingContentHandler() override
    {
        resetAction();
        resetEvent();
    }

    bool onStartElement(const awString::IString& uri, const awString::IString& localName, const awString::IString& qName,
                        const awXML::SAXAttributes& attributes) override
    {
        // Text is collected from the latest start tag on. The elements whose text is used admit no
        // children, so what is there at their end tag is their own text only.
        m_text = awString::IString();
        const Kind kind = kindOf(localName);
        if (m_open.empty()) {
            if (kind != Kind::eRecording)
                return fail(L"expected recording element");
            m_open.push_back(kind);
            return true;
        }
        switch (m_open.back()) {
        case Kind::eSkipped:
            // Children of a skipped element are pushed as skipped too, whatever their names, so
            // that each end tag pops its own entry. An action element inside an unknown one is
            // therefore not read.
            return open(Kind::eSkipped);
        case Kind::eRecording:
            if (kind == Kind::eActions || kind == Kind::eDuration)
                return open(kind);
            return skipOrRefuse(kind, localName);
        case Kind::eActions:
            if (kind != Kind::eAction)
                return fail(L"expected action element");
            resetAction();
            return open(kind);
        case Kind::eAction:
            if (kind == Kind::eType || kind == Kind::eStart || kind == Kind::eEvents)
                return open(kind);
            if (kind == Kind::eProperties) {
                m_dictSeen = false;
                return open(kind);
            }
            return skipOrRefuse(kind, localName);
        case Kind::eEvents:
            if (kind != Kind::eEvent)
                return fail(L"expected event element");
            resetEvent();
            return open(kind);
        case Kind::eEvent:
            if (kind == Kind::eType || kind == Kind::eTypeId)
                return open(kind);
            if (kind == Kind::eProperties) {
                m_dictSeen = false;
                return open(kind);
            }
            return skipOrRefuse(kind, localName);
        case Kind::eProperties:
            if (awXML::StringIs(localName, L"dict")) {
                if (m_dictSeen)
                    return fail(awString::IString(L"multiple ") + localName + awString::IString(L" elements not permitted"));
                m_dictSeen = true;
                // The value reader takes over the dict and its contents, and delegateFinished
                // collects the result. That method counts on properties still being on top of
                // m_open.
                m_valueReader = std::make_unique<awValueXML::ContentHandler>(m_attachments);
                return startDelegateOnElement(m_valueReader.get(), uri, localName, qName, attributes);
            }
            return skipOrRefuse(kind, localName);
        default: // type, start, duration, typeid hold text only
            return unexpected(localName);
        }
    }

    bool onCharacters(const awString::IString& text) override
    {
        m_text.append(text);
        return true;
    }

    bool onEndElement(const awString::IString&, const awString::IString&, const awString::IString&) override
    {
        if (m_open.empty())
            return true;
        const Kind kind = m_open.back();
        m_open.pop_back();
        // Taken after the pop, so it is the enclosing element: with recording, actions, action,
        // events, event and type open, the parent is event and the text becomes the event's type.
        const Kind parent = m_open.empty() ? Kind::eOther : m_open.back();
        switch (kind) {
        case Kind::eType: {
            awString::IString type = m_text;
            type.stripSpaces();
            type.rstripSpaces();
            if (parent == Kind::eEvent)
                m_eventType = type;
            else
                m_actionType = type;
            return true;
        }
        case Kind::eStart:
            m_start = awXML::StringToFloat(m_text, 0.0f);
            return true;
        case Kind::eDuration:
            m_duration = awXML::StringToFloat(m_text, 0.0f);
            return true;
        case Kind::eTypeId:
            m_eventCode = awXML::StringToInteger(m_text, 0);
            return true;
        case Kind::eEvent:
            return finishEvent();
        case Kind::eAction:
            return finishAction();
        default:
            return true;
        }
    }

    void delegateFinished(awXML::SAXContentHandler* child) override
    {
        if (child != m_valueReader.get())
            return;
        awValue* value = m_valueReader->takeResult();
        m_valueReader.reset();
        awDictionary* properties = dynamic_cast<awDictionary*>(value);
        // A null result or a value of another type leaves the pending dictionary as it was; the
        // value's reference is dropped.
        if (!properties) {
            if (value)
                value->release();
            return;
        }
        // The properties element sits inside an event or an action.
        const bool forEvent = m_open.size() >= 2 && m_open[m_open.size() - 2] == Kind::eEvent;
        // With recording, actions, action, events, event and properties open, the size is 6 and
        // index 4 is event. With recording, actions, action and properties it is 4, and index 2 is
        // action.
        awDictionary*& pending = forEvent ? m_eventProperties : m_actionProperties;
        // A second properties element in the same event or action replaces the first, whose
        // reference is dropped here.
        if (pending)
            pending->release();
        pending = properties;
    }

private:
    bool open(Kind kind)
    {
        m_open.push_back(kind);
        return true;
    }
    bool fail(const awString::IString& message)
    {
        errorMessage = message;
        return false;
    }
    bool unexpected(const awString::IString& name) { return fail(awString::IString(L"unexpected element: ") + name); }
    // An element of the recording's own vocabulary out of place stops the read; any other is
    // skipped with everything inside it.
    bool skipOrRefuse(Kind kind, const awString::IString& name)
    {
        // For example, an unknown element under action is skipped, while a start element under
        // event ends the read with an error.
        if (kind != Kind::eOther)
            return unexpected(name);
        return open(Kind::eSkipped);
    }

    void resetAction()
    {
        m_actionType = awString::IString();
        if (m_actionProperties)
            m_actionProperties->release();
        m_actionProperties = nullptr;
        // Only events that no action has taken are still here; finishAction empties the vector
        // before it calls this.
        for (awActionEvent* event : m_actionEvents)
            delete event;
        m_actionEvents.clear();
        m_start = 0.0f;
    }
    void resetEvent()
    {
        m_eventType = awString::IString();
        m_eventCode = -1;
        if (m_eventProperties)
            m_eventProperties->release();
        m_eventProperties = nullptr;
    }

    bool finishEvent()
    {
        // The code is still -1 when no typeid was read. The test has to come before the mask
        // below, which would turn -1 into the ordinary code 65535.
        if (m_eventCode < 0)
            return fail(L"missing or invalid typeid element");
        awActionEvent* event = awEventFactory::instance()->createEvent(static_cast<std::uint16_t>(m_eventCode & 0xFFFF));
        if (!event) {
            awString::IString message;
            message.format(L"invalid event typeid: %d", m_eventCode);
            return fail(message);
        }
        // The event reads its fields before resetEvent drops the handler's reference to the
        // dictionary.
        if (m_eventProperties)
            event->setProperties(m_eventProperties);
        resetEvent();
        m_actionEvents.push_back(event);
        return true;
    }

    bool finishAction()
    {
        if (m_actionType.length() == 0)
            return fail(L"missing or empty type element");
        aw::vector<awActionEvent*> events;
        for (awActionEvent* event : m_actionEvents)
            events.push_back(event);
        awAction* action = awActionFactory::instance()->createAction(awString::CString(m_actionType.asUTF8()),
                                                                     m_actionProperties, events);
        // On failure the events and the dictionary stay with the handler, whose destructor deletes
        // and releases them.
        if (!action)
            return fail(awString::IString(L"invalid action type: ") + m_actionType);
        m_actionEvents.clear(); // the action owns them now
        // Replaces the time that the awAction constructor took from the recording clock while
        // loading.
        action->setStartTime(m_start);
        m_actions.addAction(action);
        // Drops the handler's dictionary reference. The event vector must be empty by now, or this
        // would delete events that the new action owns.
        resetAction();
        return true;
    }

    awValueXML::AttachmentsHandler m_attachments;
    awActionList& m_actions;
    float& m_duration;
    std::vector<Kind> m_open;
    awString::IString m_text;
    bool m_dictSeen = false;
    std::unique_ptr<awValueXML::ContentHandler> m_valueReader;

    awString::IString m_actionType;
    float m_start = 0.0f;
    awDictionary* m_actionProperties = nullptr; // one reference each
    std::vector<awActionEvent*> m_actionEvents; // owned until an action takes them
    awString::IString m_eventType;
    int m_eventCode = -1;
    awDictionary* m_eventProperties = nullptr;
};

} // namespace

awActionXMLDataFile::awActionXMLDataFile(const awString::IString& path) : m_path(path)
{
}

awActionXMLDataFile::~awActionXMLDataFile()
{
    deleteActions();
}

void awActionXMLDataFile::deleteActions()
{
    for (int i = 0; i < m_actions.numItems(); ++i)
        awAction::destroy(m_actions.at(i));
    m_actions.clearList();
}

// Appends to whatever the list already holds and forgets the pointers here, so the destructor does
// not delete them; a second call adds nothing.
void awActionXMLDataFile::takeActions(awActionList& list)
{
    for (int i = 0; i < m_actions.numItems(); ++i)
        list.addAction(m_actions.at(i));
    m_actions.clearList();
}

// The XML is opened first, attachments are staged while the values are written, and closing the
// writer triggers their move. Null entries in the list are skipped. The in-flight guard is
// declared first and so destroyed last, after the staging folder has been removed.
bool awActionXMLDataFile::write(awActionList& list)
{
    // The recording and its attachments, from the staging folder's making to the last move: a
    // quit waits for all of it.
    const awOS::QuitSignals::SaveInFlight inFlight;
    awXML::XMLFileWriter writer;
    if (!writer.open(m_path))
        return false;
    // The attachments are written to a folder of their own and moved in only once the XML is
    // whole: a save that fails partway leaves the old recording's attachments as they were.
    AttachmentStaging staging(recordingFolder(m_path), awOS::Filename(m_path).basename());
    if (!staging.valid()) {
        // discard() has to come before close(), so that the empty XML does not take the place of
        // the old recording.
        writer.discard();
        (void)writer.close();
        return false;
    }
    awValueXML::AttachmentsHandler attachments(staging.path());
    bool valuesOk = true;
    writer.beginDocument();
    writer.beginElement(L"recording");
    writer.addAttribute(L"version", L"1.2");
    writer.addSingleLineElement(L"duration", secondsText(m_duration));
    writer.beginElement(L"actions");
    // Stops at the first action whose values cannot be written; the elements opened above are
    // still closed below.
    for (int i = 0; valuesOk && i < list.numItems(); ++i)
        if (awAction* action = list.at(i))
            valuesOk = writeAction(writer, attachments, *action);
    writer.endElement();
    writer.endElement();
    writer.endDocument();
    // A file that names an attachment which was never saved could not be read back: the old
    // recording stays instead.
    if (!valuesOk)
        writer.discard();
    // If moveIn fails, it has already undone its moves and putBack finds nothing to do. If closing
    // fails after moveIn succeeded, putBack restores the old attachments to go with the old XML.
    const bool replaced = writer.close([&] { return staging.moveIn(); });
    if (!replaced)
        staging.putBack();
    // valuesOk counts as well, so a discarded write reports failure whatever close() returned.
    return replaced && valuesOk;
}

// Earlier actions are deleted first, so after a failed read the object holds none, while
// m_duration keeps its former value.
bool awActionXMLDataFile::read()
{
    deleteActions();
    awActionList actions;
    float duration = 0.0f;
    bool ok = false;
    {
        // The handler refers to the locals above, so they must outlive it. The block ends its life
        // before the result is used, which frees the leftovers of a stopped parse.
        RecordingContentHandler handler(recordingFolder(m_path), actions, duration);
        awXML::SAXErrorHandler errors(&handler);
        std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
        reader->contentHandler = &handler;
        reader->errorHandler = &errors;
        ok = reader->parseURL(m_path);
    }
    if (!ok) {
        // Actions completed before the error have no other owner, since the handler only added
        // them to this local list.
        for (int i = 0; i < actions.numItems(); ++i)
            awAction::destroy(actions.at(i));
        return false;
    }
    for (int i = 0; i < actions.numItems(); ++i)
        m_actions.addAction(actions.at(i));
    // A recording without a duration element gives 0, the starting value of the local.
    m_duration = duration;
    return true;
}
