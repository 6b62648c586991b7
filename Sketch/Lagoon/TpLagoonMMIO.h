#pragma once
// The user-data file "LagoonMMDefinition.xml" of the lagoon menu definitions. write() puts the
// definitions of a map on disk (beside, then renamed over the old file); read() takes the file's
// menus into the lagoon store (TpLagoonMMData), where an entry already stored wins. A damaged
// file, a file of version "1.0" (refused whole) and a FIFO or device in the file's place are
// kept aside under the first free name of "LagoonMMDefinition.xml.bad", ".bad-2", ... before
// anything can replace them, with a notice for the person (awPersistentDataIO::keepDamagedAside;
// one that cannot be moved is left alone and never written). Made, located, used and destroyed on
// the main thread.

#include "awPersistentDataIO.h"
#include "awPersistentDataContentHandler.h"

#include "TpMMDefinition.h"

#include <memory>

class TpLagoonMMIO : public awPersistentDataIO {
public:
    static const wchar_t* const sm_documentTag;  // "LagoonMMDefinition"
    static const wchar_t* const sm_versionTag;   // "version"
    static const wchar_t* const sm_versionValue; // "1.1"

    TpLagoonMMIO();
    ~TpLagoonMMIO() override;

    // Writes every definition of map that was filled (not only made by sGet). False, writing
    // nothing, when the file cannot be written whole.
    bool write(const awPersistentDataMap& map) const override;
    // The map is not used: the file goes into the lagoon store. False for a missing, unreadable,
    // damaged or refused file; the menus read before a damage stay.
    bool read(awPersistentDataMap& map) const override;
};

// Reads the file's elements into the lagoon store. Elements it does not know, and the parts of
// a menu found outside an "MM" element, are ignored; a menu with fewer than eight commands gets
// 9999 (no command) in the missing positions, more than eight are cut.
class TpLagoonMMContentHandler : public awPersistentDataContentHandler {
public:
    TpLagoonMMContentHandler();
    ~TpLagoonMMContentHandler() override;

    bool startDocument() override;
    bool startElement(const awString::IString& uri, const awString::IString& localName,
                      const awString::IString& qName, const awXML::SAXAttributes& attributes) override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;

    // The parse stopped at a file of the refused version.
    bool refusedVersion() const { return m_refusedVersion; }

private:
    void dropMenu();

    std::unique_ptr<TpMMDefinition> m_definition;
    awString::IString m_name;
    aw::vector<std::uint32_t> m_cmds;
    bool m_refusedVersion = false;
};
