/*
 * Turns a layer stack into a layered picture for a save and a layered picture back into layers
 * after a load. fromStack reads the layers bottom up into plain values and shared images.
 * intoStack goes one of two ways: stored layers are built as Layer objects and joined with their
 * exact flags, while new layers go through the paint manager's own new-layer call. Two scope
 * classes hold the state both ways of painting and loading depend on, the current stack and the
 * suspended undo and composites, and restore it on every exit. EnginePort offers the same
 * functions to callers that know only the port interface.
 */
#include "awPictureStackAdapter.h"

#include "awEngineStrokePainter.h"

#include "Layer.h"
#include "LayerImagesImpl.h"
#include "LayerStack.h"
#include "LayerTextObj.h"
#include "PaintManager.h"
#include "SmartImageCache.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

// Stored files carry the engine's numbers: the picture must number alike.
static_assert(int{ePictureBlendNormal} == int{kPSDNormal} && int{ePictureBlendMultiply} == int{kPSDMultiply} &&
              int{ePictureBlendAdd} == int{kPSDAdd} && int{ePictureBlendScreen} == int{kPSDScreen} &&
              int{ePictureBlendOverlay} == int{kPSDOverlay});
// Flag words pass between picture and layer as plain numbers, with no mapping, so each bit has to
// mean the same on both sides.
static_assert(unsigned{ePictureLayerRaster} == unsigned{eLayerRaster} &&
              unsigned{ePictureLayerBackground} == unsigned{eLayerBackground} &&
              unsigned{ePictureLayerText} == unsigned{eLayerText} &&
              unsigned{ePictureLayerShowThumbnail} == unsigned{eLayerShowThumbnail} &&
              unsigned{ePictureLayerHidden} == unsigned{eLayerHidden} &&
              unsigned{ePictureLayerShowName} == unsigned{eLayerShowName} &&
              unsigned{ePictureLayerShape} == unsigned{eLayerShape} &&
              unsigned{ePictureLayerFlagsNew} == unsigned{eLayerFlagsNew});
static_assert(awPictureReadLimits::kDefaultLargestSide == PaintManager::kDefaultLargestSide &&
              awPictureReadLimits::kDefaultLargestArea == PaintManager::kDefaultLargestArea);

namespace {

// The mask test comes first, so a layer that answers yes to both questions counts as a mask.
awPictureLayerKind kindOf(const Layer& layer)
{
    return layer.IsMaskLayer()      ? awPictureLayerKind::eMask
           : layer.IsStencilLayer() ? awPictureLayerKind::eStencil
                                    : awPictureLayerKind::eOrdinary;
}

// Each run of the object gives exactly one run of the picture, so positions agree: a run without a
// style gets the default one and a run without a string gets an empty one. A negative run count is
// taken as no runs.
awPictureText textOf(const LayerTextObj& text)
{
    awPictureText out;
    const int runs = std::max(text.getRunCount(), 0);
    for (int i = 0; i < runs; ++i) {
        const TxtStyle defaults;
        const TxtStyle* style = text.getTextStyle(i);
        if (!style)
            style = &defaults;
        const char* string = text.getTextString(i);
        awPictureTextRun run;
        run.text = string ? string : "";
        // The length is bounded by the array, so a font name that fills it without a terminator is
        // not read past its end.
        run.fontName.assign(style->fontName, strnlen(style->fontName, TxtStyle::kFontNameBytes - 1));
        run.size = style->size;
        std::copy(style->color, style->color + 4, run.color);
        run.bold = style->bold;
        run.italic = style->italic;
        run.underline = style->underline;
        run.strikethrough = style->strikethrough;
        run.charSet = style->charSet;
        out.runs.push_back(std::move(run));
    }
    text.getScales(out.scaleX, out.scaleY);
    out.rotation = text.getRotation();
    out.pivotX = text.getPivot().x;
    out.pivotY = text.getPivot().y;
    text.getSize(out.width, out.height);
    return out;
}

// The inverse of textOf. The texts array only borrows pointers into the picture's run strings, so
// the runs must stay unchanged until the object has been constructed.
aw::Reference<LayerTextObj> textObjectOf(const awPictureText& text)
{
    const std::size_t runs = text.runs.size();
    std::vector<TxtStyle> styles(runs);
    std::vector<const char*> texts(runs);
    for (std::size_t i = 0; i < runs; ++i) {
        const awPictureTextRun& run = text.runs[i];
        TxtStyle& style = styles[i];
        // Cuts a name that is too long for the array and ends it with a terminator in either case.
        std::snprintf(style.fontName, sizeof style.fontName, "%s", run.fontName.c_str());
        style.size = run.size;
        std::copy(run.color, run.color + 4, style.color);
        style.bold = run.bold;
        style.italic = run.italic;
        style.underline = run.underline;
        style.strikethrough = run.strikethrough;
        style.charSet = run.charSet;
        texts[i] = run.text.c_str();
    }
    aw::Reference<LayerTextObj> object(new LayerTextObj(texts.data(), styles.data(), static_cast<int>(runs),
                                                        text.scaleX, text.scaleY, text.rotation,
                                                        LayerTextObj::Point{text.pivotX, text.pivotY}));
    object->setSize(text.width, text.height);
    return object;
}

// Name and metadata stay unset when the layer has none, which keeps a missing string distinct from
// an empty one; the load makes the same distinction.
awPictureLayer pictureLayerOf(Layer& layer)
{
    awPictureLayer out;
    out.name = layer.GetLayerName() ? std::optional<std::string>(layer.GetLayerName()) : std::nullopt;
    out.kind = kindOf(layer);
    out.flags = layer.GetLayerFlags();
    out.blendMode = layer.GetLayerBlendMode();
    out.opacity = layer.GetOpacity();
    out.visible = layer.IsVisible();
    out.locked = layer.IsLocked();
    out.colorLabel = layer.GetLayerColorLabel();
    out.offsetX = layer.getXOffset();
    out.offsetY = layer.getYOffset();
    out.pixels = layer.GetImage();
    out.aux = layer.GetAuxImage();
    if (const char* metadata = layer.GetMetadata())
        out.metadata = metadata;
    if (const LayerTextObj* text = layer.GetTextObject())
        out.text = textOf(*text);
    return out;
}

// Builds each layer completely before it joins the stack, in picture order, so the first layer of
// the picture ends up at the bottom. The caller has checked the slot, since the old layers are
// deleted at once. Unlike loadNewLayers this restores kind, flags, metadata, text and the
// auxiliary image as well.
void loadStoredLayers(const awLayeredPicture& picture, int slot, LayerStack& stack)
{
    PaintCore.DeleteAllLayers(slot);
    PaintCore.SetLayerStackMetadata(picture.metadata ? picture.metadata->c_str() : nullptr, slot);
    for (const awPictureLayer& from : picture.layers) {
        aw::Reference<Layer> layer(new Layer(from.pixels.get(), nullptr, from.kind == awPictureLayerKind::eMask,
                                             from.kind == awPictureLayerKind::eStencil, from.flags, 0, 0));
        layer->SetVisible(from.visible);
        layer->SetLocked(from.locked);
        layer->SetOpacity(from.opacity);
        if (from.name)
            layer->SetLayerName(from.name->c_str());
        layer->SetLayerColorLabel(static_cast<LayerColorLabel>(from.colorLabel));
        layer->SetMetadata(from.metadata ? from.metadata->c_str() : nullptr);
        layer->SetLayerBlendMode(static_cast<PSDBlendMode>(from.blendMode));
        if (from.text)
            layer->SetTextObject(textObjectOf(*from.text).get());
        layer->SetOffset(static_cast<float>(from.offsetX), static_cast<float>(from.offsetY));
        if (from.aux)
            layer->SetAuxImage(from.aux.get());
        // The layer joins as it is: its image is not copied again, and a load leaves no undo.
        stack.AddLayer(layer.get(), -2, false);
        // The stack recomputes some bits of the word when a layer joins; the stored word wins.
        layer->SetLayerFlags(from.flags);
    }
    // The picture counts layers from 0 and the stack from 1, so currentLayer 1 selects layer 2. A
    // stored number out of range is clamped: in a stack of three layers, 7 becomes 8 and then 3,
    // and -5 becomes -4 and then 1. The inner max keeps the upper bound from falling below the
    // lower one when the stack is empty.
    stack.SetCurrentLayer(std::clamp(picture.currentLayer + 1, 1, std::max(stack.GetLayerCount(), 1)), false, false);
}

// Adds the layers through the paint manager, which takes the pixels and offset, and then sets the
// other properties one by one. With eNewLayersTopCurrent the colour labels are left out and the
// top layer becomes current; otherwise the picture's own current layer does.
bool loadNewLayers(const awLayeredPicture& picture, int slot, awPictureStackAdapter::LoadStyle style)
{
    const bool topCurrent = style == awPictureStackAdapter::LoadStyle::eNewLayersTopCurrent;
    // Tested before anything is deleted: an empty picture leaves the stack's layers in place and
    // still counts as success.
    if (topCurrent && picture.layers.empty())
        return true;
    // Declared outside the load scope, so on every exit, the early return included, composites
    // resume while this slot is still the current stack.
    awPictureStackAdapter::CurrentStackScope current(slot);
    // Runs before the load scope opens, so the deletion sees the undo state the caller had, not
    // the suspended one.
    PaintCore.DeleteAllLayers(slot);
    {
        awPictureStackAdapter::LayerLoadScope loading(slot);
        for (const awPictureLayer& from : picture.layers) {
            void* handle = PaintCore.AddLayer(from.pixels.get(), nullptr, false, true, true, slot, false, from.offsetX,
                                              from.offsetY, -2, false, false, true);
            // AddLayer gives a handle, but most of the setters below want an index, so the handle
            // is looked up in the current stack. Indices start at 1; a smaller one means the layer
            // did not get in, and the load stops with the layers added before it still there.
            LayerStack* target = PaintCore.GetLayerStack(PaintCore.GetCurrentLayerStack());
            const int index = target ? target->GetLayerIndex(handle) : -1;
            if (index < 1)
                return false;
            PaintCore.SetLayerOpacity(from.opacity, index, slot);
            PaintCore.SetLayerActive(from.visible, index, slot, 1);
            PaintCore.SetLayerLocked(from.locked, index, slot);
            if (!topCurrent)
                PaintCore.SetLayerColorLabel(static_cast<LayerColorLabel>(from.colorLabel), index, slot);
            // This setter takes the handle, not the index.
            PaintCore.SetLayerBlendMode(static_cast<PSDBlendMode>(from.blendMode), handle, slot);
            if (from.name)
                PaintCore.SetLayerName(from.name->c_str(), index, slot);
        }
    }
    if (topCurrent) {
        // With indices starting at 1 the layer count is also the index of the top layer. The load
        // scope has closed by now, so undo and composites are back in their earlier state.
        PaintCore.SetCurrentLayer(PaintCore.GetLayerCount(slot), slot, true, true);
        return true;
    }
    // From the picture's count, which starts at 0, to the stack's, which starts at 1.
    PaintCore.SetCurrentLayer(picture.currentLayer + 1, slot, true, false);
    PaintCore.ForceUpdate();
    return true;
}

} // namespace

namespace awPictureStackAdapter {

// The previous stack is read in the initializer, before the body switches; read later, it would be
// the new slot and the destructor would restore nothing.
CurrentStackScope::CurrentStackScope(int slot) : m_previous(PaintCore.GetCurrentLayerStack())
{
    PaintCore.SetCurrentLayerStack(slot);
}

CurrentStackScope::~CurrentStackScope()
{
    PaintCore.SetCurrentLayerStack(m_previous);
}

// SuspendUndo hands back the earlier state, which lets scopes nest: an inner one saves true and
// leaves undo suspended when it ends, and the outermost one restores what was there at the start.
LayerLoadScope::LayerLoadScope(int slot) : m_slot(slot), m_undoWasSuspended(PaintCore.SuspendUndo(true))
{
    PaintCore.SuspendLayerStackComposites(m_slot);
}

LayerLoadScope::~LayerLoadScope()
{
    // Composites resume first, so whatever work that sets off still runs with undo suspended.
    PaintCore.ResumeLayerStackComposites(m_slot);
    PaintCore.SuspendUndo(m_undoWasSuspended);
}

bool hasStack(int slot)
{
    return PaintCore.LayerStackFromHandle(slot) != nullptr;
}

awLayeredPicture fromStack(int slot, ilSPMemoryImg* composite)
{
    awLayeredPicture picture;
    LayerStack* stack = PaintCore.LayerStackFromHandle(slot);
    // A given composite sets the size and is kept even when the slot has no stack; the picture
    // then has a composite but no layers.
    if (composite) {
        picture.width = composite->getWidth();
        picture.height = composite->getHeight();
        picture.composite = composite;
    } else if (stack) {
        const ilTile* canvas = stack->GetCanvasBounds();
        picture.width = canvas->nx;
        picture.height = canvas->ny;
    }
    if (!stack)
        return picture;
    stack->GetLayerStackOffset(picture.originX, picture.originY);
    const PaintColor background = stack->GetBackgroundColor();
    picture.background[0] = background.r;
    picture.background[1] = background.g;
    picture.background[2] = background.b;
    picture.background[3] = background.a;
    if (const char* metadata = stack->GetLayerStackMetadata())
        picture.metadata = metadata;
    const Layer* current = stack->GetCurrentLayerPtr();
    const int count = stack->GetLayerCount();
    // Every layer may shrink its bounds to its content first, which reads its edge pixels. Top
    // down: a composite has just read the layers bottom up, so the top ones are still in memory,
    // and the writers, reading bottom up, then find the bottom ones there. A stack of more pages
    // than the page budget holds pages in half as many of them.
    for (int index = count; index >= 1; --index)
        if (Layer* layer = stack->GetLayerFromIndex(index))
            LayerImagesImpl::tryShrink(layer->GetImage(), false);
    // The max guards the cast: a negative count would turn into a huge unsigned size.
    picture.layers.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int index = 1; index <= count; ++index) {
        Layer* layer = stack->GetLayerFromIndex(index);
        if (!layer)
            continue;
        // Records the position in the picture, not the stack index less one, because indices
        // without a layer are skipped. If index 2 has no layer and index 3 is current, one layer
        // has been stored by then and currentLayer becomes 1.
        if (layer == current)
            picture.currentLayer = static_cast<std::int32_t>(picture.layers.size());
        picture.layers.push_back(pictureLayerOf(*layer));
    }
    return picture;
}

// The slot is checked before either loader runs, because both begin by deleting layers.
bool intoStack(const awLayeredPicture& picture, int slot, LoadStyle style)
{
    LayerStack* stack = PaintCore.LayerStackFromHandle(slot);
    if (!stack)
        return false;
    if (style != LoadStyle::eStoredLayers)
        return loadNewLayers(picture, slot, style);
    loadStoredLayers(picture, slot, *stack);
    return true;
}

bool intoOneLayer(ilSPMemoryImg& picture, int slot)
{
    if (!PaintCore.LayerStackFromHandle(slot))
        return false;
    PaintCore.DeleteAllLayers(slot);
    PaintCore.AddLayer(&picture, nullptr, false, true, true, slot, false, 0, 0, -2, true, false, true);
    return true;
}

// Deletes and adds like intoOneLayer, but passes no image, so the new layer starts empty.
void resetToEmptyLayer(int slot)
{
    if (!PaintCore.LayerStackFromHandle(slot))
        return;
    PaintCore.DeleteAllLayers(slot);
    PaintCore.AddLayer(nullptr, nullptr, false, true, true, slot, false, 0, 0, -2, false, false, true);
}

awPictureReadLimits readLimits()
{
    awPictureReadLimits limits;
    // Neither function captures anything, so the limits can be copied and kept without holding on
    // to engine state.
    limits.canvasCheck = [](std::int32_t width, std::int32_t height) { return PaintCore.isValidSize(width, height); };
    limits.spaceLeft = [] { return SmartImageCache::GetInstance()->SpaceLeft(); };
    return limits;
}

void installReadLimits()
{
    awPictureReadLimits::sSetProcess(readLimits());
}

namespace {

// The calls are qualified with the namespace on purpose: inside a member, a bare hasStack(slot)
// would find the member itself and recurse without end.
class EnginePort final : public awPictureStackPort {
public:
    bool hasStack(int slot) override { return awPictureStackAdapter::hasStack(slot); }
    awLayeredPicture fromStack(int slot, ilSPMemoryImg* composite) override
    {
        return awPictureStackAdapter::fromStack(slot, composite);
    }
    bool intoStack(const awLayeredPicture& picture, int slot, LoadStyle style) override
    {
        return awPictureStackAdapter::intoStack(picture, slot, style);
    }
    bool intoOneLayer(ilSPMemoryImg& picture, int slot) override
    {
        return awPictureStackAdapter::intoOneLayer(picture, slot);
    }
    void resetToEmptyLayer(int slot) override { awPictureStackAdapter::resetToEmptyLayer(slot); }
    awPictureReadLimits readLimits() override { return awPictureStackAdapter::readLimits(); }
    std::unique_ptr<awStrokePainter> strokePainter(int slot) override
    {
        // The painter made here only remembers its slot. It does not make that stack current, so
        // the caller has to do so before painting strokes.
        if (!awPictureStackAdapter::hasStack(slot))
            return nullptr;
        return std::make_unique<awEngineStrokePainter>(slot);
    }
    std::unique_ptr<awStrokePainter> scratchStrokePainter() override { return awEngineStrokePainter::sScratch(); }
};

} // namespace

void install()
{
    // Static because the port is installed by address and has to outlive this call; a repeated
    // install hands over the same object.
    static EnginePort port;
    awPictureStackPort::sInstall(&port);
    installReadLimits();
}

} // namespace awPictureStackAdapter
