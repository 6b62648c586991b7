#include "awStringValue.h"
