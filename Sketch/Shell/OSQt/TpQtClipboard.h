#pragma once
// The system clipboard through Qt: a copy goes on as an image (Qt offers it as PNG, TIFF or BMP
// to other programs); a picture comes back from any image format Qt reads. Main thread only.

#include "TpClipboard.h"

class TpQtClipboard final : public TpClipboard {
public:
    bool copyImgToClipboard(ilSPMemoryImg* image) override;
    aw::Reference<ilSPMemoryImg> getImage() override;
    bool hasImage() override;
};
