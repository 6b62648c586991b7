#pragma once
// The image colour dialog's logic: one of three kinds (brightness and contrast; hue, saturation
// and lightness; colour balance), eight items each shown as a slider and a field, the values
// handed on to the adjustment, Apply (adjusts the current layer at once, recorded, and starts
// the sliders again), Reset and OK. The dialog never changes pixels itself: every adjustment of
// the drawing goes through an "ImageColor" action. The view (sliders, fields, check boxes,
// preview) is the platform subclass's; create() makes the one the dialogs' Qt library installed.
// One controller per opening, owned by the caller. Main thread.

#include "TpServiceLink.h"

class TpImageColorPreviewGenerator;

class TpImageColorController {
public:
    enum eColorAdjustType { eBrightnessContrast = 0, eHueSaturationLightness = 1, eColorBalance = 2 };
    // The items: each a slider and its field.
    enum Item {
        eBrightness = 0,
        eContrast = 1,
        eHue = 2,
        eSaturation = 3,
        eLightness = 4,
        eCyanRed = 5,
        eMagentaGreen = 6,
        eYellowBlue = 7,
        eItemCount = 8
    };
    static constexpr int kBCItems[2] = {eBrightness, eContrast};
    static constexpr int kHSItems[3] = {eHue, eSaturation, eLightness};
    static constexpr int kColorBalanceItems[3] = {eCyanRed, eMagentaGreen, eYellowBlue};
    static constexpr int kBrightnessMax = 150;
    static constexpr int kContrastMax = 100;
    static constexpr int kContrastMin = -50;
    static constexpr int kHueMax = 180;
    static constexpr int kSaturationMax = 100;
    static constexpr int kLightnessMax = 100;
    static constexpr int kColorBalanceMax = 100;

    using Maker = TpImageColorController* (*)(eColorAdjustType);
    // The maker create() uses, and the dialog offered to the window controller while there is
    // one; null withdraws both.
    static void sInstallMaker(Maker maker);
    // A new controller of kind (the caller's), or null without a maker.
    static TpImageColorController* create(eColorAdjustType kind);
    // Runs a new controller of the record's kind; on OK fills in the three values and the flag
    // of the kind as handed on. False for Cancel or without a maker.
    static bool sRunDialog(TpServiceLink::ImageColorDialog& record);

    // The contrast slider is twice as fine below 0: a position below 0 stands for half of it
    // (toward 0), and a negative contrast stands at twice its value.
    static int sContrastFromSlider(int position) { return position < 0 ? position / 2 : position; }
    static int sSliderFromContrast(int contrast) { return contrast < 0 ? contrast * 2 : contrast; }
    // The value handed on for a shown value of item (hue in degrees, negated; the rest divided
    // by their scale).
    static float sHandedOn(Item item, int shown);
    // The range of the shown values of item.
    static void sRange(Item item, int& minimum, int& maximum);

    // Where the dialog stands when no place was kept: 16 points in from the canvas view's left
    // edge (its right edge for a left-handed user) and 188 below its top. Screen coordinates, y
    // down; the canvas view's top-left corner and width, the dialog's width.
    static void sDefaultPosition(int canvasX, int canvasY, int canvasWidth, int dialogWidth, bool leftHanded, int& x,
                                 int& y);

    explicit TpImageColorController(eColorAdjustType kind) : m_kind(kind) {}
    virtual ~TpImageColorController();
    TpImageColorController(const TpImageColorController&) = delete;
    TpImageColorController& operator=(const TpImageColorController&) = delete;

    eColorAdjustType kind() const { return m_kind; }

    // Runs the dialog; true for OK.
    virtual bool doModal() = 0;

    // --- Events of the view.
    // The kind's ranges, every value 0.
    virtual void onInitDialog();
    // Stores every value and the flag; true (the dialog closes).
    virtual bool onOK();
    virtual void onCancel() {}
    // The kind's items back to 0.
    virtual void onReset();
    // Adjusts the current layer by the values shown (recorded as "ImageColor"), lets the view
    // copy the layer again, and resets the sliders.
    virtual void onApply();

    // A shown value from a slider or field: clamped to the item's range and set.
    void update(Item item, int shown);
    void updateBrightness(int v) { update(eBrightness, v); }
    void updateContrast(int v) { update(eContrast, v); }
    void updateHue(int v) { update(eHue, v); }
    void updateSaturation(int v) { update(eSaturation, v); }
    void updateLightness(int v) { update(eLightness, v); }
    void updateCyanRed(int v) { update(eCyanRed, v); }
    void updateMagentaGreen(int v) { update(eMagentaGreen, v); }
    void updateYellowBlue(int v) { update(eYellowBlue, v); }

    // --- The view.
    // Range of an item (the colour balance sets its three at once).
    virtual void setRange(Item item, int minimum, int maximum) = 0;
    // The shown value of an item (slider and field), refreshing the preview.
    virtual void setValue(Item item, int shown) = 0;
    // The shown value of an item, as its field holds it.
    virtual int shownValue(Item item) const = 0;
    virtual bool inPreview() const = 0;
    virtual bool applyHueToGray() const = 0;
    virtual bool showAllLayers() const = 0;
    // After Apply: the preview starts again from the adjusted layer.
    virtual void updateCurrentLayer() {}

    // The value handed on of an item as shown now.
    float getValue(Item item) const { return sHandedOn(item, shownValue(item)); }
    float getBrightness() const { return getValue(eBrightness); }
    float getContrast() const { return getValue(eContrast); }
    float getHue() const { return getValue(eHue); }
    float getSaturation() const { return getValue(eSaturation); }
    float getLightness() const { return getValue(eLightness); }
    float getCyanRed() const { return getValue(eCyanRed); }
    float getMagentaGreen() const { return getValue(eMagentaGreen); }
    float getYellowBlue() const { return getValue(eYellowBlue); }
    // The three values and the flag of the kind as shown now (the adjustment's parameters).
    void currentValues(float values[4]) const;

    // --- Stored at OK.
    void getBrightnessAndContrast(float& brightness, float& contrast) const;
    void getHueSaturationLightness(float& hue, float& saturation, float& lightness) const;
    void getColorBalanceParms(float& cyanRed, float& magentaGreen, float& yellowBlue, bool& applyHueToGray) const;

private:
    eColorAdjustType m_kind;
    float m_values[eItemCount] = {};
    bool m_applyHueToGray = false;
};
