#pragma once
// The Image Size dialog's Qt view: the pixel dimensions (width, height, their unit menus and the
// size in bytes), the document size (width, height, resolution and their menus) and the keep
// proportions and resample boxes, laid out in code. Typing runs the Edited handlers; Return,
// leaving a field and OK the Changed handlers. A correction shows one alert and gives the field
// the focus back. Main thread.

#include "TpImageSizeController.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TpQtModalDialog;

class TpQtImageSizeController final : public TpImageSizeController {
public:
    TpQtImageSizeController();
    ~TpQtImageSizeController() override;

    bool doModal() override;

    void setDimensionsWidth(float value, Unit unit) override;
    void setDimensionsHeight(float value, Unit unit) override;
    void getDimensions(float& width, Unit& widthUnit, float& height, Unit& heightUnit) override;
    void setDimensionsText(const awString::IString& text) override;
    void setDocumentWidth(float value, Unit unit) override;
    void setDocumentHeight(float value, Unit unit) override;
    void getDocumentSize(float& width, Unit& widthUnit, float& height, Unit& heightUnit) override;
    void setDocumentResolution(float value, Unit unit) override;
    void getDocumentResolution(float& value, Unit& unit) override;
    void setKeepProportions(bool on) override;
    void setResampleImage(bool on) override;
    void showCorrectionMessage(const awString::IString& title, const awString::IString& message) override;

    // The length menus: percent, pixels, inches, centimetres, millimetres; the resolution menu:
    // per inch, per centimetre, per millimetre.
    static Unit sLengthUnitForItem(int item);
    static int sItemForLengthUnit(Unit unit);
    static Unit sResolutionUnitForItem(int item);
    static int sItemForResolutionUnit(Unit unit);

    TpQtModalDialog* dialog() const { return m_dialog.get(); }
    QLineEdit* pixelWidthField() const { return m_fields[0]; }
    QLineEdit* pixelHeightField() const { return m_fields[1]; }
    QLineEdit* documentWidthField() const { return m_fields[2]; }
    QLineEdit* documentHeightField() const { return m_fields[3]; }
    QLineEdit* resolutionField() const { return m_fields[4]; }
    QLabel* dimensionsLabel() const { return m_dimensions; }
    QCheckBox* resampleBox() const { return m_resample; }
    QCheckBox* keepProportionsBox() const { return m_keep; }

    static void sInstall();

private:
    enum Field { ePixelWidth = 0,
                 ePixelHeight,
                 eDocumentWidth,
                 eDocumentHeight,
                 eResolution,
                 eFieldCount };
    void finishField(int field);
    void typed(int field, float value);
    void setField(int field, float value, Unit unit);
    // Resampling off: the pixel fields and the keep-proportions box are not the user's.
    void enableForResampling(bool on);

    std::unique_ptr<TpQtModalDialog> m_dialog;
    QLineEdit* m_fields[eFieldCount] = {};
    QComboBox* m_menus[eFieldCount] = {};
    QLabel* m_dimensions = nullptr;
    QCheckBox* m_keep = nullptr;
    QCheckBox* m_resample = nullptr;
    bool m_checking = false;
};
