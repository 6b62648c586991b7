#pragma once
// The command table's pictures, drawn at build time rather than kept as binary files: one
// 32 x 32 point picture per image name the table gives (normal, roll-over, disabled), at scale 1
// and 2 ("@2x"). Each command has its own colour; the roll-over picture is lighter and the
// disabled one grey and faint. make_command_pictures writes them beside the program. Any thread.

#include "TpInterfacePictures.h"

namespace TpCommandPictures {
constexpr int kSide = 32;  // points
// Every command picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpCommandPictures
