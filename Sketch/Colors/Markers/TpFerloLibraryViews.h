#pragma once
// The pieces of the marker colour library picture besides its colour groups: the swatch tinter
// (TpFerloImageIconGenerator), the bar of colour segments with its pointer frame
// (TpFerloColorBar), the brand strip (TpFerloBrandView) and the view of the selected colour with
// its preview, number, name and complementary colours (TpCurrentColorInfoView). Palette units
// and pixels as TpBrushTablet's. Main thread only.

#include "TpBrushTablet.h"

#include "PaintColor.h"
#include "awReference.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"

#include <cstdint>
#include <memory>
#include <vector>

class ImageBlender;
class TpBrushIconOverlay;
class TpFerloLibraryController;

// Lays a marker colour under a swatch picture wherever its mask covers it.
class TpFerloImageIconGenerator {
public:
    // The pictures by resource name, loaded on first use.
    TpFerloImageIconGenerator(const awString::IString& mask, const awString::IString& normal,
                              const awString::IString& rolledOver, const awString::IString& pressed, int viewScale);
    // The pictures themselves (null stays null); nothing is loaded.
    TpFerloImageIconGenerator(ilSPMemoryImg* mask, ilSPMemoryImg* normal, ilSPMemoryImg* rolledOver,
                              ilSPMemoryImg* pressed, int viewScale);
    virtual ~TpFerloImageIconGenerator();

    // Loads the four pictures by name when the mask is missing.
    void loadImages();
    // A new tinted copy of the picture; null when that picture did not load.
    aw::Reference<ilSPMemoryImg> getNormalImage(std::uint32_t packedColor);
    aw::Reference<ilSPMemoryImg> getRolledOverImage(std::uint32_t packedColor);
    aw::Reference<ilSPMemoryImg> getPressedImage(std::uint32_t packedColor);
    aw::Reference<ilSPMemoryImg> getImage(ilSPMemoryImg* base, std::uint32_t packedColor);
    // Tints image in place (premultiplied: the colour goes under the picture, in proportion to
    // the mask's alpha and the picture's transparency). Only where image and mask overlap, from
    // their lower-left corners; nothing without a mask.
    void blendSolidColor(std::uint32_t packedColor, ilSPMemoryImg* image);
    // A new scale drops the pictures; they load again at the next use.
    void setViewScale(int scale);
    ilSPMemoryImg* mask() const { return m_mask.get(); }

private:
    aw::Reference<ilSPMemoryImg> m_mask, m_normal, m_rolledOver, m_pressed;
    int m_viewScale;
    awString::IString m_maskName, m_normalName, m_rolledOverName, m_pressedName;
};

// The tooltip of a marker colour's swatch: its number, then its name on a second line; empty for
// an id that names no colour.
awString::IString ferloColorTooltip(int id);

// A horizontal bar of equal colour segments with a pointer frame round the selected one. Its id
// is 16777120 + 2 x its owner's index.
class TpFerloColorBar {
public:
    static constexpr std::uint32_t kIdBase = 16777120u;

    // colours: at least one (the callers make no bar without).
    TpFerloColorBar(int width, int height, const std::vector<PaintColor>& colours, TpBrushTablet* owner,
                    int selectedSegment, bool complementary, int viewScale);
    virtual ~TpFerloColorBar();
    TpFerloColorBar(const TpFerloColorBar&) = delete;
    TpFerloColorBar& operator=(const TpFerloColorBar&) = delete;

    void initialColorBarImage();
    void refreshColorBarImage();
    void initialColorBarPointer();
    // The bar's overlay goes to (x + 4, y).
    void setPosition(int x, int y);
    void resetHotSpots(TpToolTipController*);
    bool isColorBarSelected(int id) const;
    // The segment under x: (x - 4) / (width / count), truncated toward zero, not limited.
    int getSelectColorBarIndex(int x) const;
    void render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target);
    void setViewScale(int scale);

    int id() const;
    TpBrushIconOverlay* overlay() const { return m_overlay.get(); }
    ilSPMemoryImg* barImage() const { return m_barImage.get(); }
    ilSPMemoryImg* pointerImage() const { return m_pointerImage.get(); }
    int colorCount() const { return static_cast<int>(m_colours.size()); }
    const std::vector<PaintColor>& colours() const { return m_colours; }

    int selectedSegment; // -1: no pointer

private:
    aw::Reference<ilSPMemoryImg> m_barImage;
    aw::Reference<ilSPMemoryImg> m_pointerImage;
    int m_width, m_height;
    std::vector<PaintColor> m_colours;
    TpBrushTablet* m_owner;
    std::unique_ptr<TpBrushIconOverlay> m_overlay;
    bool m_complementary;
    int m_viewScale;
};

// The brand strip: one cell the size of its picture.
class TpFerloBrandView : public TpBrushTablet {
public:
    TpFerloBrandView(int index, int x, int y, int width, int height, const awString::IString& imageName);
    void render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg*) override;
    // Drops the picture: the next draw loads it at the current scale.
    void init() override { m_image = nullptr; }

private:
    awString::IString m_imageName;
    aw::Reference<ilSPMemoryImg> m_image;
};

// The selected marker colour: its preview, number and name, and its complementary colours as a
// bar that picks one; in colourless mode the colourless blender instead.
class TpCurrentColorInfoView : public TpBrushTablet {
public:
    TpCurrentColorInfoView(int index, int x, int y, int width, int height, TpFerloLibraryController* controller);
    ~TpCurrentColorInfoView() override;

    void init() override { resetCurrentColorInfo(); }
    void loadImages() override;
    void setViewScale(int scale) override;
    void setPosition(int x, int y) override;
    int getHotSpotId(int x, int y) const override;
    TpBrushIconOverlay* getHotSpot(int id) const override;
    void resetHotSpots(TpToolTipController* controller) override;
    bool isNeedUpdateAfterClick(int id) const override;
    void updateTabletData(int id) override;
    void render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg*) override;

    TpFerloColorBar* getComplemantaryColorBar() const { return m_complementaryBar.get(); }
    void resetPreview(std::uint32_t packedColor, const awString::IString& numberText, const awString::IString& nameText);
    void resetCurrentColorInfo();
    void loadColorlessImages();
    void drawColorlessImages(ImageBlender* blender, ilSPMemoryImg* target, int x, int y);
    ilSPMemoryImg* preview() const { return m_preview.get(); }
    const awString::IString& numberText() const { return m_numberText; }
    const awString::IString& nameText() const { return m_nameText; }

private:
    // The complementary entry under the controller's pointer x, or null.
    class TpFerloPreset* complementaryUnderPointer() const;

    aw::Reference<ilSPMemoryImg> m_numberImage, m_nameImage;
    aw::Reference<ilSPMemoryImg> m_largeMask, m_previewFrame, m_preview, m_backgroundImage;
    aw::Reference<ilSPMemoryImg> m_complementaryLabel, m_noColorLabel, m_previewArrow;
    TpFerloLibraryController* m_controller;
    int m_previewedId;
    std::unique_ptr<TpFerloColorBar> m_complementaryBar;
    awString::IString m_numberText, m_nameText;
    int m_width;
    aw::Reference<ilSPMemoryImg> m_colorlessIcon, m_colorlessNumber, m_colorlessName;
    int m_viewLoadedScale = 0;
};

namespace TpFerloText {
// The localized text of key.
awString::IString localized(const wchar_t* key);
} // namespace TpFerloText
