#pragma once
// The process-wide zero pixel: four unsigned char channels, all 0. It is the fill value of a
// paged image made without a seed and the default pixel of scaled reads. Made by a static
// initialiser: other static initialisers must not read it.

#include "ilPixel.h"

extern const ilPixel NullPixel;
