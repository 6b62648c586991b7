#include "awStringCutIdentifier.h"

// VQ_CUT_IDENTIFIER is passed by the build for this file only (see CMakeLists.txt).
#ifndef VQ_CUT_IDENTIFIER
#error "VQ_CUT_IDENTIFIER must be defined by the build"
#endif

const char gCutIdentifier[13] = VQ_CUT_IDENTIFIER;

static_assert(sizeof(VQ_CUT_IDENTIFIER) == 13, "the cut identifier is twelve digits");
