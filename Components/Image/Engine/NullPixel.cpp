/*
 * Defines one shared constant pixel, built during static initialisation.
 */
#include "NullPixel.h"

const ilPixel NullPixel(ilUChar, 4);
