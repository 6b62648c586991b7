#pragma once
// Describes a caller's pixel buffer in a tile transfer: element type, channel order,
// coordinate space, channel count and which image channels the buffer's channels hold.
// A plain record; the channel list is the caller's and must outlive the transfer.

#include "ilTypes.h"

#include <cstdint>

class ilImage;

struct ilConfig {
    ilType type = ilNoType;
    ilOrder order = ilNoOrder;
    ilCoordSpace coordSpace = ilOwnSpace; // 0: the image's own space
    std::int32_t channels = 0;            // 0: the image's channel count
    std::int32_t choff = 0;               // without a list, buffer channel i holds image channel i + choff
    const std::int32_t* chanList = nullptr; // buffer channel i holds image channel chanList[i] (< 0: none)
    ilColorModel colorModel = ilNoModel;  // 0: the other image's model

    ilConfig() = default;
    ilConfig(ilType type_, ilOrder order_, int channels_ = 0, const int* list = nullptr, int offset = 0,
             ilCoordSpace space = ilOwnSpace, ilColorModel model = ilNoModel)
        : type(type_), order(order_), coordSpace(space), channels(channels_), choff(offset), chanList(list),
          colorModel(model)
    {
    }
    // The image's type, order, coordinate space, channel count and colour model, each read after
    // the image's attribute check; offset 0, no list. A null image leaves the record unset.
    explicit ilConfig(ilImage* image);

    // The image channel held by buffer channel i.
    int imageChannel(int i) const { return chanList ? chanList[i] : i + choff; }

    // Fills map[0 .. count - 1] with the buffer channel that holds each image channel (-1 for
    // none; the last buffer channel wins) and returns the buffer's channel count.
    int invert(int count, int* map) const;
};
