#pragma once

#include "awStringIString.h"

#include <functional>
#include <memory>
#include <string>

namespace awXML {

// The streaming writer of every user-data file: UTF-8, two blanks of indentation per open
// element, empty elements closed by "/>", and '&', '"', '<', '>' written as the numeric
// references "&#38;", "&#34;", "&#60;", "&#62;"; tab, line feed and carriage return as "&#9;",
// "&#10;", "&#13;", so values read back as written. Characters that XML 1.0 does not allow are
// left out, so the file always parses again.
//
// The file is written beside its final place under a temporary name and renamed over the old
// file by close() only when every write, the flush to disk and the close succeeded; on any
// failure the old file stays whole and close() answers false. The temporary name carries the
// program instance's id and is listed in its record (".<name>.tmp<id>-XXXXXX", awOSTemporaryFiles.h),
// so that opening the file again, or the next save or start, removes the temporaries a killed
// writer left, once its instance has surely ended. A symbolic link is followed and the file it names replaced, and only a
// regular file is ever replaced (awOS::FileReplacement): open() refuses a folder, device or FIFO
// in the file's place. Every operation answers false when
// it is called out of order or its output failed. Used by one thread at a time.
//
//     XMLFileWriter w;
//     if (!w.open(path)) ...;
//     w.beginDocument();
//     w.beginElement(L"r"); w.addAttribute(L"v", L"1");
//       w.addSingleLineElement(L"t", L"x<y");
//     w.endElement();
//     w.endDocument();
//     ok = w.close();
class XMLFileWriter {
public:
    XMLFileWriter();
    XMLFileWriter(const XMLFileWriter&) = delete;
    XMLFileWriter& operator=(const XMLFileWriter&) = delete;
    // A file still open is finished as close() does.
    ~XMLFileWriter();

    // Starts writing the file at path (a local path). False when a file is already open, the
    // file at path is not writable, or the temporary file cannot be made in path's folder.
    bool open(const awString::IString& path);
    // The declaration <?xml version="1.0" encoding="UTF-8" standalone="yes"?> and a newline.
    bool beginDocument();
    bool beginElement(const awString::IString& name);
    // Only while the start tag of the innermost element is still open.
    bool addAttribute(const awString::IString& name, const awString::IString& value);
    // <name>text</name> on one line.
    bool addSingleLineElement(const awString::IString& name, const awString::IString& text);
    bool endElement();
    // Closes every open element.
    bool endDocument();
    // Closes every open element and the file and puts it in place. True only when the whole
    // file reached the disk and replaced the old one.
    bool close();
    // close(), calling beforeReplacing once the whole file has reached the disk and just before
    // it replaces the old one (never for a file given up); when it answers false the file is
    // given up too. For writers that put companion files in place together with the file.
    bool close(const std::function<bool()>& beforeReplacing);
    // Gives the file up: what was written so far is never put in place, so close() answers false
    // and leaves the old file whole. For writers whose own content failed (a part that could not
    // be saved) although every byte of the XML reached the file.
    void discard();

    bool isOpen() const;
    // Number of open elements.
    int depth() const;

    // The text as written in attribute values and element text (UTF-8).
    static std::string escape(const awString::IString& text);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace awXML
