/*
 * Gives the engine's one shared object its storage.
 */
#include "PaintManager.h"

// Static initialisers in other files may run before this constructor.
PaintManager PaintCore;
