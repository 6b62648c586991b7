#pragma once
// The command table's pictures, drawn at build time rather than kept as binary files: one
// 32 x 32 point picture per image name the table gives (normal, roll-over, disabled), at scale 1
// and 2 ("@2x"). Each command shows its own line art (TpLineArt) on a round plate; a colour
// command shows a disc of the very colour it sets, and a layer colour label the label's colour.
// The roll-over picture has a tinted plate and a blue rim, the disabled one is grey and faint.
// make_command_pictures writes them beside the program. Any thread.

#include "TpInterfacePictures.h"

namespace TpCommandPictures {
constexpr int kSide = 32;  // points
// Every command picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpCommandPictures
