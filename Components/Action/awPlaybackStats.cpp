#include "awPlaybackStats.h"
