#pragma once
// The abstract image from which every image of the system derives. An image is a link (inputs,
// lazy attribute updates) with a size in x, y and z, a channel count, an element type, a channel
// order, a colour model, a coordinate space, a fill value (the value of every pixel outside its
// extent) and a page size. Its pixels are reached only through the tile operations, with the
// caller's buffer described by an optional ilConfig (none: the image's own type, order and
// channels). Every attribute read runs resetCheck() first.
//
// Images carry their own reference count (ref/unref, as aw::Reference expects); the holder that
// lowers it from 1 to 0 deletes the image. Images take no locks: one thread at a time.
//
// A concrete image kind must override getSubTile3D and setSubTile3D, and usually reset() (derive
// what was not set explicitly, call initColorModel / initMinMax / initPageSize, checkColorModel,
// then ilImage::reset() last), getClassId() and getDefaultDescription(). It may override
// fillTile3D (default: ilStatusNotSupported), copyTileCfg (default: through a scratch buffer), lockPageSet and
// unlockPageSet (default: pages are copies of the pixels). Its constructor widens m_allowed with
// the attributes it lets callers set (ilAttrType, ilAttrXsize, ...).

#include "ilConfig.h"
#include "ilConverter.h"
#include "ilLink.h"
#include "ilPage.h"
#include "ilPixel.h"
#include "ilTile.h"
#include "ilTypes.h"

#include <cstdint>

class ilSemaphore;

class ilImage : public ilLink {
public:
    static const ilClassList classList; // "ilImage", parent "ilLink"

    ilImage();
    ~ilImage() override;

    // Identity: answered from getClassId(), so a kind only overrides getClassId().
    int derivesFrom(const ilClassList* c) const override;
    const char* getClassName(int n = 0) const override;
    const char* getDefaultDescription() const override; // "Image"
    virtual const ilClassList* getClassId() const;
    // 6 for the abstract image, 1 for memory images and their kinds, 100 for paged images.
    int getClassNum() const { return m_classNum; }

    // Reference count (0 after construction). unref() answers true when the count dropped to 0:
    // the caller then deletes the image. sRelease does both.
    void ref() const noexcept { ++m_refCount; }
    bool unref() const noexcept { return --m_refCount == 0; }
    int getRefCount() const noexcept { return m_refCount; }
    static void sRelease(ilImage* image);

    // --- Tile operations. Tiles are (x, y, z, nx, ny, nz) in the image's coordinate space (or
    // cfg's); a caller buffer holds the box (bx, by, bz, bnx, bny, bnz) laid out as cfg says.

    // ilStatusNotAllowed when the fill is not allowed on this image; 0 without change when equal to the current
    // fill; otherwise copies it and alters the fill attribute.
    virtual ilStatus setFill(const ilPixel& value);
    // Reads the tile into buf; pixels outside the image read as the fill value.
    [[nodiscard]] virtual ilStatus getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                  int bnx, int bny, int bnz, const ilConfig* cfg = nullptr) = 0;
    // Writes the part of the tile inside the image from buf.
    [[nodiscard]] virtual ilStatus setSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                  int bnx, int bny, int bnz, const ilConfig* cfg = nullptr) = 0;
    // Copies between the tile of this image and the tile of the same extent at (ox, oy, oz) of
    // other: into non-zero copies other into this image, else this image into other. cfg
    // describes the channels taken on other's side. Copies between different colour models
    // (without a channel list or offset) move the channel values unconverted when both images
    // and cfg have the same channel count, and are refused with ilStatusNotSupported otherwise. ilStatusBadInput for a null
    // other.
    [[nodiscard]] virtual ilStatus copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                                 const ilConfig* cfg, int into);
    // Sets every pixel of the tile to value (in cfg's type and channels, or the image's) except
    // those inside keep. Default: ilStatusNotSupported (not supported).
    [[nodiscard]] virtual ilStatus fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value,
                                const ilConfig* cfg = nullptr, const ilTile* keep = nullptr);
    // Default: ilStatusNotAllowed.
    virtual ilStatus seekTile3D(int x, int y, int z, int nx, int ny, int nz, const ilConfig* cfg, ilSemaphore* sem,
                                ilImage* other);
    // Locks the pages under the tile (mapped from cfg's space, clipped to the image); the caller
    // owns the result, whose destruction unlocks them. Null when the image's check fails.
    virtual ilLockedTile* lockTile3D(int x, int y, int z, int nx, int ny, int nz, const ilConfig* cfg = nullptr,
                                     int mode = 0);
    // Default: out = in.
    virtual void evalXY(ilXYstruct<float>& out, const ilXYstruct<float>& in);
    virtual void evalUV(ilXYstruct<float>& out, const ilXYstruct<float>& in);
    virtual int hasPages(); // 0
    // Fills in each request's status and page. Default: a request outside [-border, size) or
    // outside the channels gets status 0 and no page; any other gets a new ilImagePage holding
    // a copy of the page's pixels (writing into it does not change the image). Returns the
    // check's status, or the status of the last failed page fill, or 0.
    virtual ilStatus lockPageSet(ilLockRequest* requests, int mode, int count);
    // Default: destroys each request's page.
    virtual void unlockPageSet(ilLockRequest* requests, int count);
    virtual int hwEval(int); // 0

    // Conveniences: the buffer holds exactly the tile.
    [[nodiscard]] ilStatus getTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, const ilConfig* cfg = nullptr);
    [[nodiscard]] ilStatus setTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, const ilConfig* cfg = nullptr);

    // The image-to-image copy of the system: with into = 1, other's tile at (ox, oy, oz) is
    // copied into this image's tile; this image's channel i receives other's channel
    // channelList[i] when a list is given (this image's channel count entries).
    [[nodiscard]] ilStatus copyTile3D(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                        const int* channelList = nullptr, int into = 1);
    // Reads one pixel. An empty px first becomes a pixel of the image's type and channel count;
    // otherwise the pixel's own type and channel count are read.
    [[nodiscard]] ilStatus getPixel3D(int x, int y, int z, ilPixel& px);

    // --- Attributes. Setters return ilStatusNotAllowed when the attribute is not allowed on this image; an
    // unchanged value only marks the attribute as set explicitly.
    ilStatus setSize(int x, int y);
    ilStatus setXsize(int x);
    ilStatus setYsize(int y);
    ilStatus setZsize(int z);
    ilStatus setNumChans(int c);
    ilStatus setDataType(ilType type);
    ilStatus setOrder(ilOrder order);
    ilStatus setCoordSpace(ilCoordSpace space);
    ilStatus setColorModel(ilColorModel model);
    ilStatus setMinPixel(const ilPixel& px);
    ilStatus setMaxPixel(const ilPixel& px);
    // Sets both ends of the value range.
    ilStatus setValueRange(double minValue, double maxValue);
    ilStatus setPageSize(int x, int y, int z, int c);

    // Readers (each runs resetCheck() first).
    int getXsize();
    int getYsize();
    int getZsize();
    int getNumChans();
    // The size, with x and y exchanged when space (0: the image's own) differs from the image's
    // space in transposition.
    void getSize(ilSize& out, ilCoordSpace space = ilOwnSpace);
    // x and y size as seen in the image's own space (exchanged in the transposed spaces).
    int getWidth();
    int getHeight();
    ilType getDataType();
    ilOrder getOrder();
    ilColorModel getColorModel();
    ilCoordSpace getCoordSpace();
    const ilPixel& getFill();
    const ilPixel& getMinPixel();
    const ilPixel& getMaxPixel();
    // Channel c of the minimum / maximum pixel, or its smallest / largest channel for c < 0.
    double getMinValue(int c = -1);
    double getMaxValue(int c = -1);
    // The value range (the smallest channel of the minimum pixel and the largest of the maximum
    // pixel unless set explicitly).
    double getValueMin();
    double getValueMax();
    int getPageSizeX();
    int getPageSizeY();
    int getPageSizeZ();
    int getPageSizeC();
    std::int64_t getPageBytes();
    int getPageBorderX();
    int getPageBorderY();
    int getPageBorderZ();
    // The largest input index plus one, 0 without inputs.
    int getNumInputs();
    int getMaxInputs() const { return m_maxInputs; }
    // Element strides of a buffer of nx by ny pixels of the image's channel count in order
    // (ilNoOrder: the image's order). cpp is the channels per pixel of one plane.
    void getStrides3D(int nx, int ny, int& xs, int& ys, int& zs, int& cs, int& cpp, ilOrder order = ilNoOrder);

    // Makes image input number index: ilStatusBadIndex when index is outside [0, maximum inputs).
    ilStatus setInput(ilImage* image, int index = 0);
    // The image itself: no colour-converted view is made.
    ilImage* getColorImg(ilColorModel model, ilImage* other = nullptr);
    // True when a copy with other through cfg would need a colour conversion: the colour models
    // differ (cfg's model, or other's when cfg has none); never when cfg has a channel offset
    // or list.
    bool needColorConv(ilImage* other, int unused = 0, const ilConfig* cfg = nullptr);

    // Maps a tile from space `from` to space `to` (0: the image's own) over the image's extent.
    void mapTile(ilCoordSpace from, ilTile& tile, ilFlip& flip, int& transposed, ilCoordSpace to = ilOwnSpace);
    void mapTile(ilCoordSpace from, ilTile& tile, ilCoordSpace to = ilOwnSpace);
    // Clips the tile on each axis to [0, size) (withBorder: [-border, size + border)); an
    // extent may come out 0 or less. 24 when the tile changed, else 0.
    ilStatus clipTile(int& x, int& y, int& z, int& nx, int& ny, int& nz, int withBorder = 0);

    // One page through lockPageSet; st is the call's status, or the request's when the call
    // returned 0. Null when no page was handed out.
    ilPage* lockPage(int x, int y, int z, int c, ilStatus& st, int mode = 0);
    void unlockPage(ilPage* page);

protected:
    // Base reset, run last by each kind's reset: derives the fill value and the value range
    // where they were not set explicitly, then the link's reset.
    void reset() override;

    // Derivation steps for the kinds' resets.
    // Colour model from the channel count unless set explicitly: 4 -> RGBA (multispectral with
    // anyChannels), 3 -> RGB, 1 -> min-black, else multispectral.
    void initColorModel(int anyChannels = 0);
    // When the model does not fit the channel count: status ilStatusBadColorModel if the count was set
    // explicitly, else the count becomes the model's. Then the page channel count follows.
    void checkColorModel();
    // Minimum and maximum pixels from the type's range unless set explicitly (force drops the
    // explicit marks first), and the value range from them.
    void initMinMax(int force = 0);
    // Page size (x, y, z, c; c <= 0: 1 for separate, else the channel count) and page bytes,
    // unless set explicitly.
    void initPageSize(int x, int y, int z, int c = 0);

    // The copy between images of different colour models. No conversion between colour models
    // is defined: with equal channel counts on both sides (and in cfg) channel i goes to channel
    // i unconverted, through copyTileCfg with an identity channel list, which needs no colour
    // conversion and so cannot come back here; anything else is refused with ilStatusNotSupported.
    ilStatus copyConverted(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                           const ilConfig* cfg, int into);

    // Converters for image kinds that keep their pixels in one buffer of their own layout.
    // The caller's side of a transfer: buf holding the box (bx, by, bz, bnx, bny, bnz) in cfg's
    // type, order and channels (the image's where cfg leaves them unset), clipped to the tile
    // (x, y, z, nx, ny, nz) unless that is empty, with tile and box mapped from cfg's coordinate
    // space into the image's (mirrors and exchange of x and y put on the converter).
    ilConverter bufferConverter(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                int bnx, int bny, int bnz, const ilConfig* cfg);
    // The image's side: data holding the whole image at the origin in its own layout.
    ilConverter imageConverter(void* data);
    // Maps tile, and keep when given, from cfg's coordinate space into the image's; nothing
    // without cfg or when cfg names the image's own space.
    void mapIntoOwnSpace(const ilConfig* cfg, ilTile& tile, ilTile* keep = nullptr);
    // The configuration of other's side of a copy that moves pixels straight between other and
    // this image's own layout: cfg (channels, list and offset) with this image's type, order
    // and coordinate space put in and a channel count of 0 read as this image's; without cfg,
    // this image's type, order, channel count and space.
    ilConfig directCopyConfig(const ilConfig* cfg);

    // What every copyTileCfg checks first: this image's check (its status) and a missing other
    // (ilStatusBadInput); 0 when the copy may go on.
    ilStatus copyCheck(const ilImage* other);
    // Clips the tile to this image without border and moves other's origin (ox, oy, oz) by
    // the same amount, so that the two tiles stay aligned.
    void clipTileWithOther(int& x, int& y, int& z, int& nx, int& ny, int& nz, int& ox, int& oy, int& oz);

    // Attribute setter: ilStatusNotAllowed when bit is not allowed; an equal value only marks it set.
    template <class T>
    ilStatus setAttribute(T& field, T value, std::uint32_t bit)
    {
        if (!(m_allowed & bit))
            return ilStatusNotAllowed;
        if (field == value) {
            m_set |= bit;
            return ilStatusOK;
        }
        field = value;
        return setAltered(bit);
    }

    ilSize m_size{1, 1, 1, 1};
    ilType m_dataType = ilUChar;
    ilOrder m_order = ilInterleaved;
    ilColorModel m_colorModel = ilNoModel;
    std::int32_t m_classNum = 6;
    ilCoordSpace m_coordSpace = ilLowerLeftOrigin;
    ilPixel m_fill{ilNoType, 0};
    ilPixel m_minPixel{ilDouble, 1};
    ilPixel m_maxPixel{ilDouble, 1};
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    std::int64_t m_pageBytes = 0; // 64-bit: a whole-image page of a large image passes 2^31 bytes
    ilSize m_pageSize{0, 0, 0, 0};
    std::int32_t m_pageBorderX = 0, m_pageBorderY = 0, m_pageBorderZ = 0;
    std::int32_t m_maxInputs = 0;
    mutable std::int32_t m_refCount = 0;
};
