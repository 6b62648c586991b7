// The pictures of the layer pane's rows, composed in memory by the layers editor: the layer's
// thumbnail or name card over the row background, the overlays, the current row's frame and
// separator, the name and blend caption, and the drop marks of a reorder drag. Pictures are
// four-channel premultiplied images with row 0 at the bottom.

#include "TpLayersEditorController.h"

#include "Layer.h"
#include "LayerStack.h"
#include "PSDBlendMode.h"
#include "PaintManager.h"
#include "TpDrawImage.h"
#include "TpPanItems.h"
#include "awResourceManager.h"
#include "awUserPreference.h"
#include "ilCoverageReduce.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Bits of a layer's flags. The first four choose the row's colours, card and badges; the last two
// say whether the row shows the thumbnail and the name, and prepareLayerRow() sets them from the
// preferences the first time a layer is met.
constexpr unsigned kRowFlag3D = 2;
constexpr unsigned kRowFlagText = 4;
constexpr unsigned kRowFlagAboveGeometry = 8;
constexpr unsigned kRowFlagBelowGeometry = 16;
constexpr unsigned kRowFlagShowThumbnail = 32;
constexpr unsigned kRowFlagShowName = 128;

// A layer of the slot's stack by index: the engine's lookups by handle walk the stack, which
// every row drawn would pay once per layer.
Layer* rowLayer(int layer, int slot)
{
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    return stack != nullptr ? stack->GetLayerFromIndex(layer) : nullptr;
}

// Packs a colour for rowFill(). Each channel is clamped, multiplied by alpha and rounded:
// 0.9411765 at full alpha becomes 240, so LAYER_COLOR_NORMAL packs to 0xFFF0F0F0. On a
// little-endian machine alpha lands in the fourth byte, where rowCompose() reads it.
std::uint32_t rowPacked(PaintColor const& c)
{
    // Premultiplied, red in the low byte.
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(c.r * c.a) | byte(c.g * c.a) << 8 | byte(c.b * c.a) << 16 | byte(c.a) << 24;
}

aw::Reference<ilSPMemoryImg> rowImage(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    // Zero is transparent black, which matters because rowCompose() reads the destination as well
    // as writing it. The size assumes rows of exactly width * 4 bytes, as the pixel arithmetic of
    // the helpers below does too.
    std::memset(image->getDataPtr(), 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return image;
}

std::uint32_t* rowPixels(ilSPMemoryImg* image) { return static_cast<std::uint32_t*>(image->getDataPtr()); }

// (x, y, w, h) of image filled with the packed pixel (replacing).
void rowFill(ilSPMemoryImg* image, int x, int y, int w, int h, std::uint32_t pixel)
{
    const int iw = image->getWidth(), ih = image->getHeight();
    // Clips the rectangle to the image. One that lies wholly to the left, such as x = -10 with w =
    // 5, gives x0 = 0 and x1 = -5; the max(x0, x1) in the fill turns that into an empty range
    // instead of a reversed one.
    const int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(iw, x + w), y1 = std::min(ih, y + h);
    std::uint32_t* p = rowPixels(image);
    for (int row = y0; row < y1; ++row)
        std::fill(p + static_cast<std::size_t>(row) * iw + x0, p + static_cast<std::size_t>(row) * iw + std::max(x0, x1),
                  pixel);
}

// src's region (0, 0, w, h) over dst with its origin at (x, y); under puts it beneath instead.
void rowCompose(ilSPMemoryImg* dst, ilSPMemoryImg* src, int x, int y, int w, int h, bool under = false)
{
    // A missing picture or one without four channels is skipped, so callers may pass whatever
    // loaded.
    if (dst == nullptr || src == nullptr || src->getNumChans() != 4)
        return;
    const int dw = dst->getWidth(), dh = dst->getHeight();
    // The region shrinks to the source's size here, and the loops drop pixels that fall outside
    // dst, so a piece may overhang any edge.
    w = std::min(w, src->getWidth());
    h = std::min(h, src->getHeight());
    const auto* sp = static_cast<const std::uint8_t*>(src->getDataPtr());
    auto* dp = static_cast<std::uint8_t*>(dst->getDataPtr());
    for (int sy = 0; sy < h; ++sy) {
        const int ty = y + sy;
        if (ty < 0 || ty >= dh)
            continue;
        for (int sx = 0; sx < w; ++sx) {
            const int tx = x + sx;
            if (tx < 0 || tx >= dw)
                continue;
            const std::uint8_t* s = sp + (static_cast<std::size_t>(sy) * src->getWidth() + sx) * 4;
            std::uint8_t* d = dp + (static_cast<std::size_t>(ty) * dw + tx) * 4;
            // Both directions use the same formula and write to dst; under only swaps which pixel
            // counts as the upper one.
            const std::uint8_t* top = under ? d : s;
            const std::uint8_t* bottom = under ? s : d;
            std::uint8_t out[4];
            // Premultiplied "over" with rounding: an upper value of 100 with alpha 128 on a lower
            // value of 200 gives 100 + (200 * 127 + 127) / 255 = 200. Properly premultiplied
            // pixels cannot pass 255; the min() covers pixels whose colour exceeds their alpha,
            // which would otherwise wrap round.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<std::uint8_t>(std::min(255, top[c] + (bottom[c] * (255 - top[3]) + 127) / 255));
            std::memcpy(d, out, 4);
        }
    }
}

bool rowPreference(const wchar_t* key)
{
    // The canvas controller's default until it has made the entry.
    const awString::IString name(key);
    // An entry that is absent, or that does not hold a bool, counts as true, the same default
    // renameLayer() passes for these preferences.
    if (awPersistentData* const* entry = awUserPreference::sPreferenceMap().findValue(name))
        if (auto* value = dynamic_cast<awTypedUserPreference<bool>*>(*entry))
            return value->value();
    return true;
}

awString::IString rowCaptionLocalized(const char* key)
{
    // The English caption doubles as the lookup key, so it is shown as it stands when there is no
    // resource manager.
    const awString::IString text(key, awString::eUTF8);
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(text) : text;
}

} // namespace

const PaintColor TpLayersEditorController::LAYER_COLOR_NORMAL{0.9411765f, 0.9411765f, 0.9411765f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_NORMAL_BORDER{0.7294118f, 0.7176471f, 0.6901961f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_SELECTED_BORDER{0.4627451f, 0.6509804f, 0.7921569f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_HIDDEN{0.8705883f, 0.8705883f, 0.8705883f, 1.0f};
// Zero alpha means no frame: updateLayerItemImage() draws the border only when its alpha is above
// zero.
const PaintColor TpLayersEditorController::LAYER_COLOR_HIDDEN_BORDER{0.0f, 0.0f, 0.0f, 0.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_MOVING{0.7803922f, 0.8392158f, 0.8745099f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_MOVING_BORDER{0.5215687f, 0.6117647f, 0.6862745f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_MOVING_FAR{0.7294118f, 0.7176471f, 0.6901961f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_MOVING_FAR_BORDER{0.5019608f, 0.5019608f, 0.5019608f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_GEOMETRY{0.8352942f, 0.7058824f, 0.8431373f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_ABOVEGEOMETRY{0.7803922f, 0.8392158f, 0.8745099f, 1.0f};
const PaintColor TpLayersEditorController::LAYER_COLOR_BELOWGEOMETRY{0.6274510f, 0.7098039f, 0.7568628f, 1.0f};

const char* TpLayersEditorController::getLockImg(bool locked, bool transparencyLocked)
{
    // A full lock hides the transparency lock's badge when both are set; null means the row gets
    // no lock badge.
    if (locked)
        return "LockOverlayImage.png";
    return transparencyLocked ? "LockTransparencyOverlayImage.png" : nullptr;
}

const char* TpLayersEditorController::getReorderImg(bool moving, bool far)
{
    // far matters only during a drag; a row at rest gets the blue picture whatever far says.
    if (!moving)
        return "MoveLayerBlue.png";
    return far ? "MoveLayerGray.png" : "MoveLayerYellow.png";
}

aw::Reference<ilSPMemoryImg> TpLayersEditorController::loadImg(const char* name)
{
    awResourceManager* resources = awResourceManager::_theOne;
    if (resources == nullptr || name == nullptr)
        return {};
    if (viewScale() != 1) {
        std::string hd(name);
        const std::size_t dot = hd.rfind('.');
        if (dot != std::string::npos) {
            hd.insert(dot, "@2x");
            if (aw::Reference<ilSPMemoryImg> image = resources->loadImage(awString::IString(hd.c_str(), awString::eUTF8)))
                return image;
        }
    }
    return resources->loadImage(awString::IString(name, awString::eUTF8));
}

// Scales a four-channel picture by factor. Shrinking with a non-zero filter goes to the coverage
// reducer; otherwise filter 1 averages the covered source pixels and other values copy the nearest
// one. The result is empty when the input cannot be used.
aw::Reference<ilSPMemoryImg> TpLayersEditorController::scaleThumbnail(ilSPMemoryImg* image, float factor, int filter)
{
    // Written as !(factor > 0) so that a NaN factor is refused along with zero and negative ones.
    if (image == nullptr || !(factor > 0.0f) || image->getNumChans() != 4)
        return {};
    const int sw = image->getWidth(), sh = image->getHeight();
    // Rounded, and at least one pixel, so that a strong reduction still yields a picture. A 150 x
    // 66 card at factor 120 / 66 becomes 273 x 120.
    const int w = std::max(1, static_cast<int>(std::lround(sw * factor)));
    const int h = std::max(1, static_cast<int>(std::lround(sh * factor)));
    aw::Reference<ilSPMemoryImg> out = rowImage(w, h);
    const auto* sp = static_cast<const std::uint8_t*>(image->getDataPtr());
    auto* dp = static_cast<std::uint8_t*>(out->getDataPtr());
    if (factor < 1.0f && filter != 0) {
        // Smaller: every pixel of the picture counts, so that a thin stroke still shows.
        ilCoverageReducer::reduce(sp, sw, sh, std::ptrdiff_t(sw) * 4, 4, factor, factor, dp, w, h, std::ptrdiff_t(w) * 4);
        return out;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* d = dp + (static_cast<std::size_t>(y) * w + x) * 4;
            if (filter != 1) {
                const int sx = std::min(sw - 1, static_cast<int>(x / factor)), sy = std::min(sh - 1, static_cast<int>(y / factor));
                std::memcpy(d, sp + (static_cast<std::size_t>(sy) * sw + sx) * 4, 4);
                continue;
            }
            // The source pixels the target pixel covers, averaged.
            const int x0 = std::min(sw - 1, static_cast<int>(x / factor)), y0 = std::min(sh - 1, static_cast<int>(y / factor));
            // The span holds at least one source pixel and stays inside the picture. At factor 120
            // / 66 target column 1 covers source columns 0 and 1, while the last column, 272,
            // would reach to 151 and is cut back to 150.
            const int x1 = std::clamp(static_cast<int>(std::ceil((x + 1) / factor)), x0 + 1, sw);
            const int y1 = std::clamp(static_cast<int>(std::ceil((y + 1) / factor)), y0 + 1, sh);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += sp[(static_cast<std::size_t>(yy) * sw + xx) * 4 + c];
            // Never zero, because both spans hold at least one pixel. Adding n / 2 before dividing
            // rounds to nearest. Since the channels are premultiplied, transparent pixels add no
            // colour of their own to the average.
            const unsigned n = static_cast<unsigned>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    return out;
}

// Picks the row's three colours by precedence: a drag beats the hidden state, and that beats the
// layer's kind. Among the kinds the 3D flag wins over the above-geometry flag, and that over the
// below-geometry one. A layer that is not found has flags 0 and gets the normal colours.
void TpLayersEditorController::updateColors(int layer, bool moving, bool hidden, bool far, PaintColor& background,
                                            PaintColor& border, PaintColor& separator) const
{
    const int slot = layerStack();
    const Layer* target = rowLayer(layer, slot);
    const unsigned flags = target != nullptr ? target->GetLayerFlags() : 0u;
    if (moving && far) {
        background = LAYER_COLOR_MOVING_FAR;
        border = separator = LAYER_COLOR_MOVING_FAR_BORDER;
    } else if (moving) {
        background = LAYER_COLOR_MOVING;
        border = separator = LAYER_COLOR_MOVING_BORDER;
    } else if (hidden) {
        background = LAYER_COLOR_HIDDEN;
        border = LAYER_COLOR_HIDDEN_BORDER;
        separator = LAYER_COLOR_MOVING_FAR;
    } else {
        background = (flags & kRowFlag3D) != 0              ? LAYER_COLOR_GEOMETRY
                     : (flags & kRowFlagAboveGeometry) != 0 ? LAYER_COLOR_ABOVEGEOMETRY
                     : (flags & kRowFlagBelowGeometry) != 0 ? LAYER_COLOR_BELOWGEOMETRY
                                                            : LAYER_COLOR_NORMAL;
        border = background;
        separator = LAYER_COLOR_NORMAL_BORDER;
    }
    // Applied last so that the current row keeps the selected border in every state, even while it
    // is dragged or hidden; only its background still tells those states apart.
    if (isLayerCurrent(layer)) {
        border = LAYER_COLOR_SELECTED_BORDER;
        separator = LAYER_COLOR_NORMAL_BORDER;
    }
}

// Draws a name or caption in black on a picture of its own, 24 units high, which
// updateLayerItemImage() lays over the row. Null text counts as empty, and the result is empty
// when no drawing image can be created.
aw::Reference<ilSPMemoryImg> TpLayersEditorController::getTextNameImage(int layer, const char* utf8)
{
    const int s = viewScale();
    // The row places this picture 25 units from the left, so on the current row it ends at 25 + 89
    // = 114, short of the separator that starts at 120. Other rows have no separator and may run
    // to 138.
    const int limit = (isLayerCurrent(layer) ? 89 : 113) * s;
    aw::Reference<TpDrawImage> image(TpDrawImage::Create(limit, 24 * s));
    if (!image)
        return {};
    const awString::IString font(L"Microsoft Sans Serif");
    const float size = 9.0f * static_cast<float>(s);
    const awString::IString whole(utf8 != nullptr ? utf8 : "", awString::eUTF8);
    // Shortened with "..." as the pane's text items are; "..." or nothing when even that is too wide.
    const awString::IString shown =
        TpPanTextItemRep::shortenToFit(whole, limit, [&](awString::IString const& text, double& w, double& h) {
            // Measured with the same font and size as the drawing below; with different ones the
            // shortened text would not match the width it was cut for.
            const TpDrawImage::Rect r = image->MeasureText(text, size, &font);
            w = r.width;
            h = r.height;
        });
    image->BeginDrawing();
    const PaintColor ink{0.0f, 0.0f, 0.0f, 1.0f};
    image->Text(shown, static_cast<float>(6 * s), static_cast<float>(TEXT_MARGIN_Y * s), size, &ink,
                TpDrawImage::eAlignLeft, &font, nullptr);
    image->EndDrawing();
    return aw::Reference<ilSPMemoryImg>(image.get());
}

// Gives a layer its name card, the picture shown instead of a thumbnail, and its default name in
// the same step. The card is built from resource pictures once per distinct look and then shared
// through m_cards.
void TpLayersEditorController::createDefaultAuxImage(int layer)
{
    const int slot = layerStack();
    // Every layer of a long file may need a card.
    Layer* target = rowLayer(layer, slot);
    if (target == nullptr)
        return;
    const unsigned flags = target->GetLayerFlags();
    const char* baseName = (flags & kRowFlag3D) != 0     ? "Text3DLayerImage.png"
                           : (flags & kRowFlagText) != 0 ? "TextTextImage.png"
                                                         : "TextLayerImage.png";
    const char* engineName = PaintCore.GetLayerName(layer, slot);
    enum CardKind { eCamera,
                    eBackground,
                    e3D,
                    eNumbered };
    // The order of the tests matters and follows chooseLayerName(): no engine name comes first,
    // then layer 1, which is the background even when it carries the 3D flag, then 3D, and the
    // rest are numbered.
    const CardKind kind = engineName == nullptr || engineName[0] == '\0' ? eCamera
                          : layer == 1                                   ? eBackground
                          : (flags & kRowFlag3D) != 0                    ? e3D
                                                                         : eNumbered;
    // Read before chooseLayerName() is called below, since that call advances the counter for a
    // numbered layer. With the counter at 7 the card shows 7, the name chosen is "Layer 07", and
    // the next layer gets 8.
    const int n = layerCounter();
    // A numbered card shows the counter's last two digits (one below 10).
    const int shown = kind != eNumbered ? 0 : n > 9 ? 100 + n % 100
                                                    : n;
    // Cards are few and never drawn into (a rename makes a new one): layers with the same card
    // share it, so that a file of thousands of layers does not compose and load pictures for each.
    if (awResourceManager::_theOne != m_cardsFrom) {
        // Cards hold pictures loaded through the earlier resource manager, so a different manager
        // starts with an empty cache.
        m_cards.clear();
        m_cardsFrom = awResourceManager::_theOne;
    }
    // A reference into the cache, so that composing the card below also stores it. The added 100
    // keeps two-digit cards apart from one-digit ones: counter 107 gives 107 and draws "07",
    // counter 7 gives 7 and draws "7". The base picture joins the key only for numbered cards,
    // where text and plain layers differ; for the others the kind is enough.
    aw::Reference<ilSPMemoryImg>& card = m_cards[std::string(kind == eNumbered ? baseName : "") + "#" +
                                                 std::to_string(kind) + "#" + std::to_string(shown)];
    if (!card) {
        // The card is 150 x 66 whatever the scale: its pieces at scale 1.
        const int scale = viewScale();
        // loadImg() chooses between plain and "@2x" pictures by the view scale, so the scale is
        // set to 1 while the pieces load and put back afterwards. A return added in between would
        // leave the editor at the wrong scale.
        setViewScale(1);
        card = rowImage(150, 66);
        // Card coordinates are given from the top; rows count from the bottom.
        auto place = [&card](ilSPMemoryImg* piece, int x, int top, int w, int h) {
            // Turns a distance from the top into a bottom-up row: a piece 64 high with top 0
            // starts at row 66 - 0 - 64 = 2.
            if (piece != nullptr)
                rowCompose(card.get(), piece, x, 66 - top - std::min(h, piece->getHeight()), w, h);
        };
        auto drawDigit = [&](int d, int x) {
            char digit[32];
            std::snprintf(digit, sizeof digit, "Number%dImage.png", d);
            place(loadImg(digit).get(), x, 0, 32, 64);
        };
        switch (kind) {
        case eCamera: place(loadImg("CameraImage.png").get(), 45, 15, 64, 64); break;
        case eBackground: place(loadImg("TextBackgroundImage.png").get(), 0, 0, 140, 64); break;
        case e3D: place(loadImg(baseName).get(), 8, 25, 120, 54); break;
        case eNumbered:
            place(loadImg(baseName).get(), 8, 22, 78, 20);
            if (n > 9) {
                // Tens, then units, of the last two digits: 107 draws 0 and 7, 45 draws 4 and 5.
                drawDigit((n % 100) / 10, 78);
                drawDigit(n % 10, 94);
            } else {
                drawDigit(n, 78);
            }
            break;
        }
        setViewScale(scale);
    }
    (void)chooseLayerName(layer);
    target->SetAuxImage(card.get());
}

// Gets a layer ready to be drawn as a row: show flags on first sight, and a name card when it has
// none. Returns true only when flags were written, which tells the caller to run
// updateLayerFlags(); the caller does that so a pass over many layers needs it once.
bool TpLayersEditorController::prepareLayerRow(int layer)
{
    LayerStack* stack = PaintCore.GetLayerStack(layerStack());
    Layer* target = stack != nullptr ? stack->GetLayerFromIndex(layer) : nullptr;
    if (target == nullptr)
        return false;
    bool flagged = false;
    // The preferences apply only until the layer is marked as edited. From then on the layer's own
    // two bits decide, and a later change of the preferences does not alter its row.
    if (!target->IsEdited()) {
        unsigned flags = target->GetLayerFlags() & ~(kRowFlagShowThumbnail | kRowFlagShowName);
        if (rowPreference(L"Display Layer Thumbnail"))
            flags |= kRowFlagShowThumbnail;
        if (rowPreference(L"Display Layer Text Name"))
            flags |= kRowFlagShowName;
        stack->setLayerFlags(flags, layer);
        stack->SetLayerEdited(layer, true);
        flagged = true;
    }
    if (target->GetAuxImage() == nullptr)
        createDefaultAuxImage(layer);
    return flagged;
}

void TpLayersEditorController::prepareLayerRows(int temp)
{
    const int count = numLayers();
    bool flagged = false;
    // Runs from layer 1 upwards because numbered cards take their numbers from the counter in the
    // order they are made. The call stands before "|| flagged": the other way round, the first
    // flagged layer would stop the rest from being prepared. The index temp is left out.
    for (int layer = 1; layer <= count; ++layer)
        if (layer != temp)
            flagged = prepareLayerRow(layer) || flagged;
    if (flagged)
        PaintCore.updateLayerFlags(PaintManager::kCurrentSlot);
}

// Composes one row from the inside out: the layer's picture, faded if hidden, then the background
// beneath it, then badges, separator, frame, texts and finally the drop mark. Positions are in
// units of the view scale and count from the bottom left. An index outside 1 to numLayers() gives
// an empty reference.
aw::Reference<ilSPMemoryImg> TpLayersEditorController::updateLayerItemImage(int layer, bool moving, bool far,
                                                                            bool dropAbove, bool dropBelow,
                                                                            bool preview)
{
    const int slot = layerStack();
    if (layer < 1 || layer > numLayers())
        return {};
    const int s = viewScale();
    const int W = 150 * s, H = 66 * s;
    aw::Reference<ilSPMemoryImg> picture = rowImage(W, H);
    aw::Reference<ilSPMemoryImg> overlay = rowImage(W, H);

    const bool locked = isLocked(layer);
    const bool transparencyLocked = PaintCore.GetChannelLock(layer, slot) != 0;
    const bool hidden = isHidden(layer);
    const bool current = isLayerCurrent(layer);
    void* handle = PaintCore.GetLayerHandle(layer, slot);

    // Normally done at the refresh already, for every layer in order.
    if (prepareLayerRow(layer))
        PaintCore.updateLayerFlags(PaintManager::kCurrentSlot);
    // Fetched after prepareLayerRow(), which may just have set the two show bits and the card read
    // below.
    Layer* target = rowLayer(layer, slot);
    const unsigned flags = target != nullptr ? target->GetLayerFlags() : 0u;
    const bool showThumbnail = (flags & kRowFlagShowThumbnail) != 0;
    const bool showName = (flags & kRowFlagShowName) != 0;

    aw::Reference<ilSPMemoryImg> shown;
    int x = 0, y = 0;
    if (handle != nullptr && showThumbnail) {
        shown = PaintCore.InProxy(slot) ? PaintCore.getLayerCurrentThumbnailImageAt(layer, slot, static_cast<float>(s))
                                        : PaintCore.getLayerThumbnailImageAt(layer, slot, static_cast<float>(s));
        if (shown) {
            // Centres the thumbnail in the left 105 units of the row: at scale 1 one of 80 x 60
            // goes to x = 12, y = 3. A larger one starts at 0 and is clipped by rowCompose().
            x = std::max(0, (105 * s - shown->getWidth()) >> 1);
            y = std::max(0, (66 * s - shown->getHeight()) >> 1);
        }
    } else if (handle != nullptr) {
        // Cards are 150 x 66 whatever the scale. At scale 1 the card is used directly; otherwise
        // it is scaled to 60 units high, so at scale 2 it becomes 273 x 120.
        auto* card = target != nullptr ? dynamic_cast<ilSPMemoryImg*>(target->GetAuxImage()) : nullptr;
        if (card != nullptr)
            shown = s == 1 ? aw::Reference<ilSPMemoryImg>(card) : scaleThumbnail(card, s * 60.0f / card->getHeight(), 1);
    }
    if (shown) {
        int w = shown->getWidth();
        // Keeps the right 30 units of the current row free of the picture, where the separator is
        // drawn.
        if (current && w > 120 * s)
            w = 120 * s;
        rowCompose(picture.get(), shown.get(), x, y, w, H);
    }

    // A hidden layer shows at a fifth of its strength.
    if (hidden) {
        // All four channels shrink together, which keeps the pixels premultiplied: 255 becomes 51.
        // This has to come before the background is added, or the background would fade too.
        auto* bytes = static_cast<std::uint8_t*>(picture->getDataPtr());
        for (std::size_t i = 0, n = static_cast<std::size_t>(W) * H * 4; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>((bytes[i] * 0x33 + 127) / 255);
    }

    PaintColor background, border, separator;
    updateColors(layer, moving, hidden, far, background, border, separator);

    // Beneath: the row background, or the hidden layer's plain colour.
    if (!hidden) {
        // Composed underneath, since the layer's picture is already in place; it fills whatever
        // that picture leaves transparent.
        if (aw::Reference<ilSPMemoryImg> back = loadImg("LayerEditorBackground.png"))
            rowCompose(picture.get(), back.get(), 0, 0, W, H, true);
    } else {
        aw::Reference<ilSPMemoryImg> plain = rowImage(W, H);
        // The only use of background here. A hidden row that is being dragged gets the moving
        // colour, because updateColors() tests the drag first.
        rowFill(plain.get(), 0, 0, W, H, rowPacked(background));
        rowCompose(picture.get(), plain.get(), 0, 0, W, H, true);
    }

    // The 3D badge, at the bottom left, takes the place of a lock badge: a 3D layer's row shows no
    // lock even when it is locked.
    if ((flags & kRowFlag3D) != 0) {
        if (aw::Reference<ilSPMemoryImg> badge = loadImg("3DOverlayImage.png"))
            rowCompose(picture.get(), badge.get(), 5 * s, 5 * s, badge->getWidth(), badge->getHeight());
    } else if (const char* lockName = getLockImg(locked, transparencyLocked)) {
        if (aw::Reference<ilSPMemoryImg> lock = loadImg(lockName))
            rowCompose(picture.get(), lock.get(), W - 4 * s - lock->getWidth(), 5 * s, lock->getWidth(), lock->getHeight());
    }
    if ((flags & kRowFlagText) != 0)
        if (aw::Reference<ilSPMemoryImg> badge = loadImg("TextOverlayImage.png"))
            rowCompose(picture.get(), badge.get(), 5 * s, static_cast<int>((H - badge->getHeight()) * 0.5),
                       badge->getWidth(), badge->getHeight());

    if (current && !preview && numLayers() > 0 && getReorderImg(moving, far) != nullptr) {
        // The separator, with a white line just below it, since rows count upwards. Both sit in
        // the strip at the right that the current row keeps free; a preview leaves them out.
        rowFill(picture.get(), 120 * s, 32 * s, 28 * s, s, rowPacked(separator));
        rowFill(picture.get(), 121 * s, 31 * s, 27 * s, s, 0xFFFFFFFFu);
    }
    if (current && border.a > 0.0f) {
        const std::uint32_t frame = rowPacked(border);
        rowFill(picture.get(), 0, 0, W, s, frame);
        rowFill(picture.get(), 0, 0, s, H, frame);
        rowFill(picture.get(), 0, H - s, W, s, frame);
        rowFill(picture.get(), W - s, 0, s, H, frame);
    }

    // Tells whether the name was really drawn. The name and the blend caption share the overlay,
    // which is laid over the row only in that case, so a row without its name shows no caption
    // either.
    bool named = false;
    if (showName) {
        const char* name = PaintCore.GetLayerName(layer, slot);
        if (aw::Reference<ilSPMemoryImg> text = getTextNameImage(layer, name != nullptr ? name : "")) {
            rowCompose(overlay.get(), text.get(), 25 * s, 0, text->getWidth(), text->getHeight());
            named = true;
        }
    }
    const int mode = target != nullptr ? static_cast<int>(target->GetLayerBlendMode()) : 0;
    // Only these three modes are captioned; a layer in another mode shows its name alone.
    const char* caption = mode == kPSDMultiply ? "Multiply" : mode == kPSDScreen ? "Screen"
                                                          : mode == kPSDAdd      ? "Add"
                                                                                 : nullptr;
    // The caption goes near the top: it starts at 66 - 20 = 46 and is 24 units high, so its top 4
    // units fall outside the row and are clipped.
    if (caption != nullptr)
        if (aw::Reference<ilSPMemoryImg> text = getTextNameImage(layer, rowCaptionLocalized(caption).asUTF8()))
            rowCompose(overlay.get(), text.get(), 25 * s, H - 20 * s, text->getWidth(), text->getHeight());
    if (named)
        rowCompose(picture.get(), overlay.get(), 0, 0, W, H);

    // Drawn last so that nothing covers the mark. If both flags are set, the one above wins.
    if (dropAbove)
        rowFill(picture.get(), 0, H - 2 * s, W, 2 * s, rowPacked(LAYER_COLOR_SELECTED_BORDER));
    else if (dropBelow)
        rowFill(picture.get(), 0, 0, W, 2 * s, rowPacked(LAYER_COLOR_SELECTED_BORDER));
    return picture;
}
