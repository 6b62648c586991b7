#pragma once
// One recording as an XML file: the recorded duration and the actions with their start times,
// properties and events.
//
//   <recording version="1.2">
//     <duration>12.500000</duration>
//     <actions>
//       <action>
//         <type>FlipCanvas</type>
//         <start>1.250000</start>
//         <properties><dict> ... </dict></properties>
//         <events>
//           <event><type>StrokePoint</type><typeid>29</typeid><properties> ... </properties></event>
//         </events>
//       </action>
//     </actions>
//   </recording>
//
// Element names are read without regard to ASCII case; unknown elements inside recording,
// action, event and properties are skipped with their contents. Actions are rebuilt through
// awActionFactory, events through awEventFactory::instance(). Image values are attachment files
// in the XML's folder (awValueXML). Main thread only.

#include "awActionList.h"
#include "awStringIString.h"

class awActionXMLDataFile {
public:
    // Duration 0, no actions.
    explicit awActionXMLDataFile(const awString::IString& path);
    // Deletes the actions read that nobody took (see takeActions).
    ~awActionXMLDataFile();
    awActionXMLDataFile(const awActionXMLDataFile&) = delete;
    awActionXMLDataFile& operator=(const awActionXMLDataFile&) = delete;

    // Writes the whole document for list and the held duration, with the attachments beside it.
    // The old file is replaced only by a complete one: false, and the old file and attachments
    // left whole, when the file cannot be opened, written or closed, or some value (an image
    // attachment) could not be saved or moved in. The attachments are written in a folder of
    // their own beside the file and moved in just before the file takes its place.
    bool write(awActionList& list);
    // Parses the file. True when it was read whole: the list holds the actions read and the
    // duration is set. False when the parser stopped (the reason printed on standard output as
    // "<file>(<line>): fatal error: <message>"); then nothing is kept.
    bool read();

    const awString::IString& path() const { return m_path; }
    float duration() const { return m_duration; }
    void setDuration(float seconds) { m_duration = seconds; }
    // The actions read; they stay this object's until takeActions.
    awActionList& actions() { return m_actions; }
    // Moves the actions read into list (which then owns them); this object forgets them.
    void takeActions(awActionList& list);

private:
    void deleteActions();

    awString::IString m_path;
    float m_duration = 0.0f;
    awActionList m_actions; // owning until taken
};
