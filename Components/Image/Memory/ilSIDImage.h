#pragma once
// The base of the system's own image kinds (memory, in-memory, paged and tiled images): a live
// magic and a serial number, and a seed image that the image is derived from. An image holds one
// reference count on its seed for as long as the seed is its seed. One thread at a time.

#include "ilImage.h"

#include <atomic>
#include <cstdint>

class ilSIDImage : public ilImage {
public:
    static constexpr std::uint32_t kLiveMagic = 0xa551354bu;
    static constexpr std::uint32_t kDeadMagic = 0xdead051du;
    // Process-wide count of constructions; each image's serial number is the count after its own.
    // Atomic: images are made on several threads (page wrappers of concurrent readers).
    static std::atomic<std::int32_t> SidImgCounter_;

    ilSIDImage();
    // Releases the seed (destroying it when this was its last holder), then marks the image dead.
    ~ilSIDImage() override;

    // Makes seed the seed: nothing for null, for the current seed, or for an image that is not
    // an ilSIDImage kind. The new seed's count is raised before the old seed's is lowered (the
    // old seed may be the new one's last holder).
    virtual void SetSeedImage(ilImage* seed);
    // Writes this image's changes into its seed. Returns 0 or a status.
    virtual ilStatus MergeChangesIntoSeed() = 0;
    // With seed S and S's own seed T (both live ilSIDImage kinds): merges S's changes into T and
    // makes T this image's seed. 1 when done; 0 and nothing changed otherwise (also when the
    // merge fails).
    virtual int CollapseSeed();
    virtual ilImage* GetSeedImage();
    // (0, 0, 0, x size, y size, z size).
    virtual ilTile getBounds();

    bool isAlive() const { return m_magic == kLiveMagic; }
    std::uint32_t getMagic() const { return m_magic; }
    int getSerialNumber() const { return m_serial; }
    // image as an ilSIDImage kind, or null.
    static ilSIDImage* sAsSIDImage(ilImage* image);

protected:
    std::uint32_t m_magic = kLiveMagic;
    std::int32_t m_serial = 0;
    ilImage* m_seed = nullptr;
};
