#pragma once
// An image of unbounded extent in which every pixel has one value: the source when a region of
// another image is to be filled with one value (copy it into the other image). Its value is its
// fill value; type and channel count follow the value. It takes no pixels: writes are refused
// with ilStatusNotAllowed. One thread at a time.

#include "ilImage.h"

class ilConstImg : public ilImage {
public:
    static const ilClassList classList; // "ilConstImg", parent "ilImage"

    // One unsigned char channel of 0.
    ilConstImg();
    explicit ilConstImg(const ilPixel& value);

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "Constant"

    // Writes the value into every pixel of the tile inside the buffer's box.
    [[nodiscard]] ilStatus getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override;
    // ilStatusNotAllowed: a constant image takes no pixels.
    [[nodiscard]] ilStatus setSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override;
    // into set: ilStatusNotAllowed. Otherwise fills other's tile at (ox, oy, oz) with the value through other's
    // fillTile3D and returns its status.
    [[nodiscard]] ilStatus copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                         const ilConfig* cfg, int into) override;

protected:
    void reset() override;
};
