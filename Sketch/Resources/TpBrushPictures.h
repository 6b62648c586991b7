#pragma once
// The brush library's pictures, drawn at build time under the exact names the library asks for:
// the tip shapes and paper textures of the stock brushes (TIFF, in "BrushPresetTextures"), the
// palette icons of the standard, marker-colour and paint brushes with their hovered and pressed
// states and the lagoon's mode indicators (PNG, at the top of the resources, which the resource
// manager serves), and the legacy texture brushes' icons and the sample icon users start from
// (PNG, in "BrushPresetIcons"). Each has its "@2x" twin where the program asks for one. The names
// come from the library itself, so a brush added there gets its pictures. Any thread.

#include "TpInterfacePictures.h"

#include <string>
#include <vector>

namespace TpBrushPictures {

// Every texture file name a stock brush, media-type default or paint template names.
std::vector<std::string> stockTextureNames();
// The tip shape or paper texture of that name: grey (red = green = blue), opaque.
TpPicture texture(const std::string& name);
// The palette icons (normal, "_over", "_press") at the scale (1: 40 pixels, 2: 80).
std::vector<TpPicture> paletteIcons(int scale);
// The lagoon's mode indicators and their frame "modeIndicator_outline" (1: 32 pixels, 2: 64).
std::vector<TpPicture> modeIndicators(int scale);
// The legacy texture brushes' icons and "Sample", normal, hovered and pressed (40 or 80 pixels).
std::vector<TpPicture> libraryIcons(int scale);

// Writes picture as an 8-bit RGBA TIFF. Codes: 1 the file cannot be written.
[[nodiscard]] awUtil::Error writeTIFF(const TpPicture& picture, const awString::IString& path);
// Every picture into folder and its two subfolders (made when missing); unchanged files are left
// alone. Codes: 1 a file cannot be written, 2 a folder cannot be made.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);

} // namespace TpBrushPictures
