/*
 * Implements the clickable pane items and the representations that draw them. An item creates its
 * representation at the first setImages or setText and resets it before handing over new content.
 * For text, the four picture names carry the string itself: stateImage finds a state without a
 * picture, getImage scales the item's size and font for the resource mode, and getTextNameImage
 * shortens, aligns and renders the line. The static measuring methods use a small scratch picture
 * and need no item.
 */
#include "TpPanItems.h"

#include "PaintColor.h"
#include "TpDrawImage.h"
#include "TpPaneUtil.h"
#include "awUIColor.h"
#include "awUIEvent.h"
#include "awUIImage.h"

#include <algorithm>

namespace {

using PanState = awUI::WindowLayoutItemRep::EState;

const wchar_t kEllipsis[] = L"...";

float unitComponent(double value)
{
    // The factor is about 1/255, and results close to either end snap to it: 255 gives just over 1
    // and becomes exactly 1, while 128 gives about 0.50196.
    const double v = value * 0.003921569;
    return v < 0.0001 ? 0.0f : v > 0.9999 ? 1.0f
                                          : static_cast<float>(v);
}

// The colour as 0..1 components; opaque black without one.
PaintColor panTextColour(awUI::Color const* colour)
{
    PaintColor out{0.0f, 0.0f, 0.0f, 1.0f};
    if (colour == nullptr)
        return out;
    double c[4] = {0, 0, 0, 255};
    // Both kinds of colour are brought to the 0..255 scale first, so they share one conversion
    // below. A floating-point 0.5 becomes int(127.5 + 0.5) = 128, the same as an integer component
    // of 128.
    if (colour->holdsIntValues()) {
        int v[4] = {0, 0, 0, 255};
        colour->eval(v, 1.0);
        for (int i = 0; i < 4; ++i)
            c[i] = v[i];
    } else {
        colour->eval(c, 1.0);
        for (double& x : c)
            x = static_cast<int>(x * 255 + 0.5);
    }
    out.r = unitComponent(c[0]);
    out.g = unitComponent(c[1]);
    out.b = unitComponent(c[2]);
    out.a = unitComponent(c[3]);
    return out;
}

TpDrawImage::TextAlignment drawAlignment(int alignment)
{
    // The numbers follow TpPanTextItem::TextAlignment; a value other than 1 or 2 falls back to
    // left.
    return alignment == 1 ? TpDrawImage::eAlignCenter : alignment == 2 ? TpDrawImage::eAlignRight
                                                                       : TpDrawImage::eAlignLeft;
}

} // namespace

// --- items

TpPanLayoutItem::TpPanLayoutItem(awString::CString const& name) : awUI::WindowLayoutItem(name) {}

TpPanLayoutItem::~TpPanLayoutItem() = default;

awString::CString TpPanLayoutItem::createRepName(awString::CString const& name)
{
    awString::CString out(name);
    out += "Rep";
    return out;
}

void TpPanLayoutItem::setDisabled(bool disabled)
{
    // The item stops taking hits even when it has no representation yet to show the disabled
    // state.
    setHitable(!disabled);
    if (awUI::WindowLayoutItemRep* rep = itemRep())
        rep->setDisabled(disabled);
}

// The answer is read from the representation, so an item without one reports false.
bool TpPanLayoutItem::disabled() const { return itemRep() != nullptr && itemRep()->disabled(); }

bool TpPanLayoutItem::onMouseEvent(awUI::MouseEvent& event)
{
    if (event.isButtonDown())
        mouseSignal(this, event);
    return true;
}

TpPanImageItem::TpPanImageItem(awString::CString const& name) : TpPanLayoutItem(name) {}

TpPanImageItem::~TpPanImageItem() = default;

void TpPanImageItem::setImages(awString::IString const& normal, awString::IString const& over,
                               awString::IString const& pressed, awString::IString const& disabled)
{
    if (itemRep() == nullptr)
        setItemRep(new TpPanImageItemRep(createRepName(name())));
    // An item that was given another kind of representation keeps it, and the names are ignored.
    TpPanImageItemRep* rep = TpPanImageItemRep::asMe(itemRep());
    if (rep == nullptr)
        return;
    rep->reset();
    rep->setImages(normal, over, pressed, disabled);
}

TpPanTextItem::TpPanTextItem(awString::CString const& name) : TpPanLayoutItem(name) {}

TpPanTextItem::~TpPanTextItem() = default;

void TpPanTextItem::setText(awString::IString const& text, float size, TextAlignment alignment)
{
    if (itemRep() == nullptr)
        setItemRep(new TpPanTextItemRep(createRepName(name()), this));
    if (TpPanTextItemRep* rep = TpPanTextItemRep::asMe(itemRep())) {
        // The reset comes first so that pictures of the previous text are not shown for the new
        // one.
        rep->reset();
        rep->setText(text, size, alignment);
    }
}

void TpPanTextItem::setText(awString::IString const& text, float size, awString::IString const& font,
                            awUI::Color* colour, TextAlignment alignment)
{
    if (itemRep() == nullptr)
        setItemRep(new TpPanTextItemRep(createRepName(name()), this));
    if (TpPanTextItemRep* rep = TpPanTextItemRep::asMe(itemRep())) {
        rep->reset();
        rep->setText(text, size, font, colour, alignment);
    }
}

// --- representations

TpPanImageItemRep::TpPanImageItemRep(awString::CString const& name) : TpPaneGenericItemRep(name) {}

TpPanImageItemRep::~TpPanImageItemRep() = default;

TpPanImageItemRep* TpPanImageItemRep::asMe(awUI::WindowLayoutItemRep* rep)
{
    return dynamic_cast<TpPanImageItemRep*>(rep);
}

TpPanTextItemRep::TpPanTextItemRep(awString::CString const& name, awUI::WindowLayoutItem* item)
    : TpPanImageItemRep(name), m_item(item), m_colour(awUI::Color::fromRGBA(0, 0, 0, 255))
{
}

TpPanTextItemRep::~TpPanTextItemRep() = default;

TpPanTextItemRep* TpPanTextItemRep::asMe(awUI::WindowLayoutItemRep* rep) { return dynamic_cast<TpPanTextItemRep*>(rep); }

void TpPanTextItemRep::setText(awString::IString const& text, float size, int alignment)
{
    // The font returns to the default at this call, but the colour stays the one set last, black
    // at first.
    setText(text, size, awString::IString(L"Microsoft Sans Serif"), m_colour.get(), alignment);
}

void TpPanTextItemRep::setText(awString::IString const& text, float size, awString::IString const& font,
                               awUI::Color* colour, int alignment)
{
    // The same string serves all four states, so a change of state does not change the wording.
    setImages(text, text, text, text);
    m_font = font;
    m_size = size;
    m_alignment = alignment;
    m_colour = aw::Reference<awUI::Color>(colour);
}

awUI::Image* TpPanTextItemRep::stateImage(EState state)
{
    // The normal state is rendered along with the requested one, so both are there when the base
    // class picks a picture. A state with empty text is skipped, and one that could not be
    // rendered is tried again at the next call.
    for (EState s : {state, eNormal}) {
        if (imageOfState(s) == nullptr && !getImagesName()[s].isEmpty()) {
            aw::Reference<awUI::Image> image = getImage(s);
            setImageOfState(s, image.get());
        }
    }
    return GenericLayoutItemRep::stateImage();
}

aw::Reference<awUI::Image> TpPanTextItemRep::getImage(EState state)
{
    if (m_item == nullptr)
        return {};
    double w = 0, h = 0;
    if (!m_item->getSize(w, h))
        return {};
    // Size and font grow together, so the text keeps its proportions: an item of 100 by 20 with
    // font size 10 is rendered as 200 by 40 with size 20 in high-resolution mode.
    const int factor = TpPaneUtil::resources().mode() == eHighResolution ? 2 : 1;
    return getTextNameImage(getImagesName()[state].asUTF8(), static_cast<int>(w * factor), static_cast<int>(h * factor),
                            m_size * factor, m_font);
}

awString::IString TpPanTextItemRep::shortenToFit(awString::IString const& text, double width, Measure const& measure)
{
    double tw = 0, th = 0;
    measure(text, tw, th);
    // Text that fits exactly is returned whole. Past this test the measured width is greater than
    // the available one, so for a width of zero or more the division below has a positive divisor.
    if (!(width < tw))
        return text;
    const awString::IString ellipsis(kEllipsis);
    const int length = static_cast<int>(text.length());
    // The cut never goes below nothing.
    int cut = std::max(0, static_cast<int>(length * width / tw) - 1);
    awString::IString out = text.substr(0, static_cast<std::uint32_t>(cut)) + ellipsis;
    measure(out, tw, th);
    // With 20 characters measuring 100 and a width of 50, the first try keeps 20 * 50 / 100 - 1 =
    // 9 characters plus the dots. While that is still too wide it goes on with 8, 7 and so on; the
    // dots alone are tried at zero before giving up, which also bounds the loop.
    while (tw > width) {
        if (cut == 0) {
            // Not even "..." fits: nothing is shown.
            return awString::IString();
        }
        cut = std::max(0, cut - 1);
        out = text.substr(0, static_cast<std::uint32_t>(cut)) + ellipsis;
        measure(out, tw, th);
    }
    return out;
}

aw::Reference<awUI::Image> TpPanTextItemRep::getTextNameImage(char const* utf8Text, int width, int height, float size,
                                                              awString::IString const& font)
{
    const int alignment = m_alignment < 3 ? m_alignment : 0;
    aw::Reference<TpDrawImage> image(TpDrawImage::Create(width, height));
    if (!image)
        return {};
    const PaintColor colour = panTextColour(m_colour.get());
    const awString::IString text(utf8Text != nullptr ? utf8Text : "", awString::eUTF8);
    // The first pass takes measurements; the text that is finally shown is drawn in the second
    // pass, once its length and position are known.
    image->BeginDrawing();
    TpDrawImage::Rect first;
    image->Text(text, 0, 0, size, &colour, drawAlignment(alignment), &font, &first);
    double lastHeight = first.height;
    const awString::IString shown = shortenToFit(text, width, [&](awString::IString const& t, double& tw, double& th) {
        TpDrawImage::Rect r;
        image->Text(t, 0, 0, size, nullptr, TpDrawImage::eAlignLeft, &font, &r);
        tw = r.width;
        th = r.height;
        lastHeight = r.height;
    });
    // x is the anchor the alignment refers to: the right edge, the middle or the left edge of the
    // picture.
    const double x = alignment == 2 ? width : alignment == 1 ? width * 0.5
                                                             : 0.0;
    // Centres the line vertically: a height of 40 and text 16 high give y = 12. Text taller than
    // the picture starts at 0.
    double y = first.height < height ? (height - first.height) * 0.5 : 0.0;
    // Centred and right-aligned text is corrected by the difference between the last left-aligned
    // measurement and the first one: with 18 against 16, y goes from 12 to 10.
    if (alignment == 1 || alignment == 2)
        y -= lastHeight - first.height;
    image->EndDrawing();
    image->BeginDrawing();
    image->Text(shown, static_cast<float>(x), static_cast<float>(y), size, &colour, drawAlignment(alignment), &font,
                nullptr);
    image->EndDrawing();
    return aw::Reference<awUI::Image>(new awUI::Image(image.get(), 1.0f));
}

awUI::Rectangle TpPanTextItemRep::getTextRect(awString::IString const& text, float size, awString::IString const& font)
{
    // The picture serves only as something to measure with, so its size does not depend on the
    // text.
    aw::Reference<TpDrawImage> image(TpDrawImage::Create(10, 10));
    if (!image)
        return {};
    image->BeginDrawing();
    TpDrawImage::Rect r;
    image->Text(text, 0, 0, size, nullptr, TpDrawImage::eAlignLeft, &font, &r);
    image->EndDrawing();
    return awUI::Rectangle(r.x, r.y, r.width, r.height);
}

int TpPanTextItemRep::getTextHeight(awString::IString const& text, float size, awString::IString const& font)
{
    // The fraction is cut off, not rounded: 16.8 gives 16.
    return static_cast<int>(getTextRect(text, size, font).height());
}
