#pragma once
// The gallery's picture: the controller's thumbnails fitted into 128-point boxes and laid out in
// five columns (cells 152 points apart, 24 points from the top left), one icon button and one
// hot spot per thumbnail, their roll-over and press states, and the visible part composed into
// the view's canvas with each thumbnail in the frame of its state. Sizes in points times the
// view's scale (1 or 2) give pixels. Kept with the hot regions it hits through; the gallery
// window makes one per scale. Main thread.

#include "TpIconImage.h"
#include "awHotRegion.h"
#include "awMap.h"
#include "awReference.h"
#include "awStringIString.h"
#include "awVector.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <functional>
#include <vector>

class TpBrushIconOverlay;
class TpGalleryController;

// One laid-out thumbnail: its URL as listed, its fitted image and its place in points.
struct ThumbnailInfo {
    awString::IString url;
    aw::Reference<ilSPMemoryImg> image;
    ilTile tile;
};

class TpGalleryImage final : public TpIconImage {
public:
    static constexpr int kColumns = 5;
    static constexpr int kPitch = 152;
    static constexpr int kMargin = 24;
    static constexpr int kWidth = 800;
    static constexpr int kVisibleHeight = 408;

    TpGalleryImage(TpGalleryController* controller, float scale);
    ~TpGalleryImage() override;
    TpGalleryImage(const TpGalleryImage&) = delete;
    TpGalleryImage& operator=(const TpGalleryImage&) = delete;

    int imageWidth() const { return static_cast<int>(kWidth * m_scale); }
    int imageVisibleHeight() const { return static_cast<int>(kVisibleHeight * m_scale); }
    int imageHeight() const;
    float scale() const { return m_scale; }

    // Reads and lays out the controller's thumbnails again; unreadable ones leave no gap.
    void updateThumbnailInforList();
    // One button and one hot spot per thumbnail; the pressed URL's button is the pressed index.
    void InitToolOverlays();

    // The view's canvas: the composition is drawn into its pixels.
    void SetImage(ilSPMemoryImg* image);
    void setVisibleRect(const ilTile& tile);
    void ForceUpdate();
    // The visible tile (points; only its y scrolls) composed; the same image, not drawn again,
    // while nothing changed.
    aw::Reference<ilSPMemoryImg> GenerateCompositedImg(const ilTile& tile);

    TpBrushIconOverlay* getHotSpot(int x, int y);
    TpBrushIconOverlay* getHotSpot(int id);
    bool rollOverIcon(TpBrushIconOverlay* overlay);
    // Whether the caller should take the press: false for none or the one already pressed.
    bool pressIcon(TpBrushIconOverlay* overlay);
    bool updateIcon(TpBrushIconOverlay* overlay, bool pressed);
    bool disabledIcon(TpBrushIconOverlay* overlay, bool enabled);
    const ThumbnailInfo* getThumbnailInfoAt(int index) const;
    int thumbnailCount() const { return static_cast<int>(m_thumbnails.size()); }
    void setPressedURL(const awString::IString& url) { m_pressedURL = url; }
    const awString::IString& pressedURL() const { return m_pressedURL; }
    int pressedIndex() const { return m_pressedIndex; }
    void MarkDirty() override { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    // How many framed images the compositions have blended so far.
    int blendedCount() const { return m_blended; }

    // What reads a thumbnail file; tests count the reads (empty: sReadFile).
    using Reader = std::function<aw::Reference<ilSPMemoryImg>(const awString::IString& path)>;
    static void sSetReader(Reader reader);
    // The file read as a flattened picture of the type its name suggests; null when unreadable.
    static aw::Reference<ilSPMemoryImg> sReadFile(const awString::IString& path);

private:
    static aw::Reference<ilSPMemoryImg> sRead(const awString::IString& path);
    void clearOverlays();

    aw::Reference<ilSPMemoryImg> m_base;
    aw::Reference<ilSPMemoryImg> m_composite;
    TpBrushIconOverlay* m_rolledOver = nullptr;
    TpBrushIconOverlay* m_pressed = nullptr;
    awString::IString m_pressedURL;
    int m_pressedIndex = -1;
    bool m_dirty = true;
    ilTile m_lastTile;
    awHotRegion m_hotRegion;
    std::vector<TpBrushIconOverlay*> m_overlays;
    aw::map<unsigned, TpBrushIconOverlay*> m_overlayTable;
    TpGalleryController* m_controller;
    std::vector<ThumbnailInfo> m_thumbnails;
    float m_scale;
    int m_blended = 0;
};
