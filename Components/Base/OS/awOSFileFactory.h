#ifndef AW_OS_FILEFACTORY_H
#define AW_OS_FILEFACTORY_H

#include "awStringIString.h"

namespace awOS {

class File;
class FileTransport;
class FileTransportFactory;

// The process-wide registry that turns a path text into a transport: the registered factories
// are asked in registration order, then the local file system's factory, which takes every
// path. Made once on first use (thread-safe); factories are registered at start-up only, before
// other threads use files, because lookups take no lock.
class FileFactory {
public:
    virtual ~FileFactory();

    // A new File owning the transport for path, or null when none handles it. Caller owns it.
    virtual File* createFile(const awString::IString& path) = 0;
    // A new transport for path, or null. Caller owns it.
    virtual FileTransport* createTransport(const awString::IString& path) = 0;
    // Appends factory (not owned; it must live as long as the process).
    virtual void registerTransportFactory(FileTransportFactory* factory) = 0;

    static FileFactory& getFileFactory();
};

} // namespace awOS

#endif
