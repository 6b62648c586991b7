/*
 * Holds the process's single port pointer and answers with NoStacks while none is installed, so
 * callers of sGet need no null check.
 */
#include "awPictureStackPort.h"

#include "ilSPMemoryImg.h"

namespace {

// A process without layer stacks: no slot holds one, so nothing is read into or out of one.
class NoStacks final : public awPictureStackPort {
public:
    bool hasStack(int) override { return false; }
    awLayeredPicture fromStack(int, ilSPMemoryImg* composite) override
    {
        // The composite still gets through: its size becomes the canvas, and the picture has no
        // layers. With a null composite the picture stays at its defaults, 0 by 0.
        awLayeredPicture picture;
        if (composite) {
            picture.width = composite->getWidth();
            picture.height = composite->getHeight();
            picture.composite = composite;
        }
        return picture;
    }
    bool intoStack(const awLayeredPicture&, int, LoadStyle) override { return false; }
    bool intoOneLayer(ilSPMemoryImg&, int) override { return false; }
    void resetToEmptyLayer(int) override {}
    awPictureReadLimits readLimits() override { return awPictureReadLimits(); }
    std::unique_ptr<awStrokePainter> strokePainter(int) override { return nullptr; }
    std::unique_ptr<awStrokePainter> scratchStrokePainter() override { return nullptr; }
};

awPictureStackPort*& installed()
{
    static awPictureStackPort* port = nullptr;
    return port;
}

} // namespace

awPictureStackPort& awPictureStackPort::sGet()
{
    static NoStacks none;
    awPictureStackPort* port = installed();
    return port ? *port : none;
}

void awPictureStackPort::sInstall(awPictureStackPort* port)
{
    // Stores the bare pointer without taking ownership, so the port must outlive its installation.
    // Passing null brings NoStacks back.
    installed() = port;
}
