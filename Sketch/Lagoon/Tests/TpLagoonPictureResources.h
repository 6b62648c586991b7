#pragma once
// The lagoon's and the gallery's build-time pictures served from memory as the program's resources would serve
// them (premultiplied, row 0 at the bottom), with pictures a test adds or removes by name; its
// strings are their keys. Installed as the resource manager for the life of the object.

#include "TpInterfacePictures.h"

#include "awResourceManager.h"

#include <map>
#include <string>

class TpLagoonPictureResources final : public awResourceManager {
public:
    // The lagoon's pictures at both scales, the command table's, the mode indicators and the
    // gallery's.
    TpLagoonPictureResources();
    ~TpLagoonPictureResources() override;

    // picture as the resource manager would read it from its file.
    static aw::Reference<ilSPMemoryImg> sImage(const TpPicture& picture);
    // A uniform w x h picture of one packed colour (straight alpha, red lowest).
    static aw::Reference<ilSPMemoryImg> sUniform(int w, int h, std::uint32_t straight);

    void put(const std::string& name, ilSPMemoryImg* image) { m_images[name] = image; }
    void remove(const std::string& name) { m_images.erase(name); }
    int loads() const { return m_loads; }

    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) override;
    awString::IString loadText(const awString::IString&) override { return {}; }
    awString::IString localizedString(const awString::IString& key) override { return key; }
    awString::IString localizedStringWithDefaultValue(const awString::IString& key, const awString::IString&) override
    {
        return key;
    }
    awString::IString localizedStringFromTable(const awString::IString& key, const awString::IString&) override
    {
        return key;
    }
    awString::IString localizedStringFromTableWithDefaultValue(const awString::IString& key, const awString::IString&,
                                                               const awString::IString&) override
    {
        return key;
    }
    awString::IString pathForResource(const awString::IString&, const awString::IString&,
                                      const awString::IString&) override
    {
        return {};
    }

private:
    std::map<std::string, aw::Reference<ilSPMemoryImg>> m_images;
    int m_loads = 0;
};
