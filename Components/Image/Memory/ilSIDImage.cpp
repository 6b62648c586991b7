#include "ilSIDImage.h"

std::atomic<std::int32_t> ilSIDImage::SidImgCounter_{0};

ilSIDImage::ilSIDImage() : m_serial(++SidImgCounter_) {}

ilSIDImage::~ilSIDImage()
{
    ilImage* seed = m_seed;
    m_seed = nullptr;
    if (sAsSIDImage(seed))
        sRelease(seed);
    m_magic = kDeadMagic;
    m_serial = 0;
}

ilSIDImage* ilSIDImage::sAsSIDImage(ilImage* image) { return dynamic_cast<ilSIDImage*>(image); }

void ilSIDImage::SetSeedImage(ilImage* seed)
{
    if (!seed || seed == m_seed || !sAsSIDImage(seed))
        return;
    seed->ref();
    ilImage* old = m_seed;
    m_seed = seed;
    sRelease(old);
}

int ilSIDImage::CollapseSeed()
{
    ilSIDImage* s = sAsSIDImage(GetSeedImage());
    if (!s || !s->isAlive())
        return 0;
    ilSIDImage* t = sAsSIDImage(s->GetSeedImage());
    if (!t || !t->isAlive())
        return 0;
    // A failed merge would leave T without S's changes; dropping S then would lose them.
    if (s->MergeChangesIntoSeed() != ilStatusOK)
        return 0;
    // Moves this image's one hold from S to T. S keeps its own hold on T until S goes.
    SetSeedImage(t);
    return 1;
}

ilImage* ilSIDImage::GetSeedImage() { return m_seed; }

ilTile ilSIDImage::getBounds()
{
    (void)resetCheck();
    return ilTile(0, 0, 0, m_size.x, m_size.y, m_size.z);
}
