#pragma once
// A TIFF directory's picture shown as its Orientation tag (274) says, for the two readers of plain
// TIFF pictures (the flattened format's and the layered format's one-picture read). libtiff's RGBA
// reader mirrors as the tag says but never transposes: orientations 5 to 8 would come in on their
// side, their width and height not swapped. Internal to ImageFile; reentrant.

#include <cstdint>
#include <string>

typedef struct tiff TIFF;

namespace awTiffUpright {

// The current directory's orientation, 1 to 8 as TIFF numbers them (the picture reader's
// placeTurnedRows takes the same numbers); 1 when the tag is absent. libtiff keeps its default, 1,
// for a value out of range, so a damaged tag opens upright.
int orientation(TIFF* tif);

// Whether orientation turns the picture a quarter: its width and height, and its x and y
// resolutions, are swapped.
inline bool swapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// Why the library's RGBA reader cannot turn the current directory into a picture ("16-bit CMYK
// pictures are not read"), in words for a painter; empty when it can. Only the directory's tags
// are looked at: starting the reader picks its way of reading them, or finds none.
std::string refusal(TIFF* tif);

// Reads the current directory, width x height as its tags say, through libtiff's RGBA reader
// into pixels: the picture upright, bottom row first, packed words with red in the low byte,
// unassociated alpha premultiplied; width and height swapped when swapsAxes(orientation(tif)).
// The first strip or tile that cannot be read whole fails the read (false).
bool read(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint8_t* pixels);

} // namespace awTiffUpright
