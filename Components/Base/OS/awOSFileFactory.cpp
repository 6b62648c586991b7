#include "awOSFileFactory.h"

#include "awOSFile.h"
#include "awOSLocalFileTransport.h"
#include "awUtilInitializer.h"
#include "awVector.h"

namespace awOS {

FileFactory::~FileFactory() = default;

namespace {

class FileFactoryImpl : public FileFactory {
public:
    File* createFile(const awString::IString& path) override
    {
        FileTransport* transport = createTransport(path);
        return transport ? new File(transport) : nullptr;
    }

    FileTransport* createTransport(const awString::IString& path) override
    {
        for (FileTransportFactory* factory : m_factories)
            if (FileTransport* transport = factory->create(path))
                return transport;
        return m_local.create(path);
    }

    void registerTransportFactory(FileTransportFactory* factory) override
    {
        if (factory)
            m_factories.push_back(factory);
    }

private:
    aw::vector<FileTransportFactory*> m_factories;   // not owned
    LocalFileTransportFactory m_local;
};

// Makes the registry at library start-up, before any thread can race for it.
class FileFactoryInitializer : public awUtil::Initializer {
public:
    FileFactoryInitializer() : awUtil::Initializer("Components/Base/OS/awOSFileFactory") { addInit(); }
    awUtil::Error initialize() override
    {
        (void)FileFactory::getFileFactory();
        return awUtil::Error();
    }
};

FileFactoryInitializer sFileFactoryInitializer;

} // namespace

FileFactory& FileFactory::getFileFactory()
{
    // Never destroyed: files may still be opened from static destructors at process exit.
    static FileFactory* const sTheOne = new FileFactoryImpl;
    return *sTheOne;
}

} // namespace awOS
