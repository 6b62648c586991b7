#pragma once
// Property values (awValue and its kinds) in the XML of a recording file. The writer turns one
// value and everything below it into elements; the reader is a content handler that builds one
// value from the element it is handed. Images travel as attachment files beside the XML: a
// flattened TIFF each, named 00000001.tif, 00000002.tif, ... within one written file.
//
//   string      <string>text</string>            integer  <integer>-5</integer>, <integer>12</integer>
//   boolean     <true/>, <false/>                real     <real>%0.20g</real>
//   array       <array> entries </array>         null     <null/>
//   dictionary  <dict> <key>k</key> value ... </dict>     image <image path="00000001.tif"/>
//
// Main thread only.

#include "awStringIString.h"
#include "awXMLSAXDelegatingContentHandler.h"

#include <memory>

class awValue;
namespace awXML {
class XMLFileWriter;
}

class awValueXML {
public:
    // Names the attachment files of one written file, in the folder of its XML, and finds them
    // again when it is read.
    class AttachmentsHandler {
    public:
        explicit AttachmentsHandler(const awString::IString& directory);

        // Counts one more attachment; fileName becomes the count as "%08d" with "." and suffix,
        // fullPath that name inside the directory.
        void generateNextAttachment(const awString::IString& suffix, awString::IString& fileName,
                                    awString::IString& fullPath);
        // The path of an attachment named in a file being read; empty for a name that is not a
        // plain file name (a folder part, "..", an absolute path), so a damaged or hostile
        // recording never reaches a file outside its own folder.
        awString::IString attachmentPath(const awString::IString& fileName) const;

        const awString::IString& directory() const { return m_directory; }
        int count() const { return m_count; }

    private:
        awString::IString m_directory;
        int m_count = 0;
    };

    // Reads one value from the element it is handed first (and everything inside it). The
    // value built is the handler's until takeResult(); a handler that stopped the parse keeps
    // nothing.
    class ContentHandler : public awXML::SAXDelegatingContentHandler {
    public:
        explicit ContentHandler(AttachmentsHandler& attachments);
        ~ContentHandler() override;

        // The root value with one reference for the caller, or null (none complete, or a root
        // <null/>). The handler forgets it.
        awValue* takeResult();

        bool onStartElement(const awString::IString& uri, const awString::IString& localName,
                            const awString::IString& qName, const awXML::SAXAttributes& attributes) override;
        bool onEndElement(const awString::IString& uri, const awString::IString& localName,
                          const awString::IString& qName) override;
        bool onCharacters(const awString::IString& text) override;
        void delegateFinished(awXML::SAXContentHandler* child) override;

    private:
        enum State {
            eBeforeRoot = 0,
            eDictWantsKey = 1,
            eInKey = 2,
            eDictWantsValue = 3,
            eInDictValue = 4,
            eInArray = 5,
            eInArrayValue = 6,
            eInRootValue = 7,
            eDone = 8,
        };
        bool fail(const wchar_t* message);
        // Puts a finished entry into the open container (or makes it the root) and moves on.
        void store(awValue* value);

        AttachmentsHandler& m_attachments;
        State m_state = eBeforeRoot;
        awValue* m_root = nullptr; // one reference, the handler's
        awString::IString m_key;
        awString::IString m_text;
        awString::IString m_imagePath;
        std::unique_ptr<ContentHandler> m_child;
    };

    // Writes value (null: <null/>) and everything below it. False when a number is of no known
    // kind or an image cannot be saved; the elements opened here are closed in any case, and a
    // container stops at its first entry that fails.
    static bool writeValue(awXML::XMLFileWriter& writer, AttachmentsHandler& attachments, awValue* value);
};
