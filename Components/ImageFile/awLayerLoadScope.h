#pragma once
// The engine's layer-load scope under the name the formats that still load into a stack use
// (awPictureStackAdapter::LayerLoadScope: no undo record and no composite per layer while a
// file's layers come in).

#include "awPictureStackAdapter.h"

using awLayerLoadScope = awPictureStackAdapter::LayerLoadScope;
