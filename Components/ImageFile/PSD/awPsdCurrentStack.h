#pragma once
// The engine's current-stack scope under the name the formats that still work on a stack use
// (awPictureStackAdapter::CurrentStackScope: the stack that was current before is current again
// however the scope ends).

#include "awPictureStackAdapter.h"

using awPsdCurrentStack = awPictureStackAdapter::CurrentStackScope;
