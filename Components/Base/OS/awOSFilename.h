#ifndef AW_OS_FILENAME_H
#define AW_OS_FILENAME_H

#include "awStringIString.h"

namespace awOS {

// A path name with '/' separators, normalised when it is set: doubled separators, trailing
// separators and "name/../" steps are removed. The folder, last component, trunk and suffix are
// split off lazily on the first request and kept until the path changes. A Filename owns its
// split parts; copies never share them. Used by one thread at a time (the parts are built by
// const accessors).
//
// Normalisation is purely textual; it never asks the file system. A ".." that would climb above
// a leading "/" is dropped ("/../x" is "/x"), one that would climb above the start of a relative
// path stays ("../x"). A "." component counts as the folder it names, so it never absorbs a ".."
// ("a/./../b" is "b"). A trailing "/.." and any other "/./" stay in the text.
class Filename {
public:
    class Impl;

    Filename();
    Filename(const awString::IString& text);                           // canonicalize(text)
    Filename(const awString::IString& folder, const awString::IString& name);   // join(folder, name)
    Filename(const Filename& folder, const Filename& name);
    Filename(const Filename& other);
    virtual ~Filename();

    Filename& operator=(const Filename& other);
    Filename& operator=(const awString::IString& text);

    // The normalised text.
    const awString::IString& path() const { return m_path; }
    bool isEmpty() const { return m_path.length() == 0; }

    // Parts of the path: "/a/b/c.tar.gz" has dirname "/a/b", basename "c.tar.gz", baseTrunk
    // "c.tar" and baseSuffix "gz". "/x" has dirname "/"; a name without separators has an empty
    // dirname. ".profile" has an empty trunk and the suffix "profile"; "name." has the trunk
    // "name" and an empty suffix. The references stay valid until the path changes.
    const awString::IString& dirname() const;
    const awString::IString& basename() const;
    const awString::IString& baseTrunk() const;
    const awString::IString& baseSuffix() const;

    // mkdir of the path (UTF-8) with mode 0777 before the process's mask; parents are not made.
    // True on success.
    bool makeDir() const;

    // The text that Filename(a, b) holds: a + "/" + b (the empty side left out), normalised.
    static awString::IString join(const awString::IString& a, const awString::IString& b);
    static wchar_t separator() { return L'/'; }

    // The normalisation steps, usable with '\\' as the separator too. canonicalize removes doubled
    // separators, trailing separators (a lone separator stays) and then ".." steps.
    static void canonicalize(const awString::IString& text, wchar_t sep, awString::IString& out);
    static void removeSlashDotDotSlash(awString::IString& text, wchar_t sep);

private:
    const Impl& parts() const;
    void setPath(const awString::IString& text);

    wchar_t m_separator;
    awString::IString m_path;
    mutable Impl* m_parts;   // owned; null until a part is asked for, dropped when the path changes
};

} // namespace awOS

#endif
