#pragma once
// The gallery's format box in save mode: a pop-up of the formats a drawing can be saved in (those
// the save panel offers, with "Velloquine iOS" before TZD) and a Settings button for the chosen
// format's options. Choosing a format limits the gallery window's name to that format's suffixes
// (the name takes the first); choosing "Velloquine iOS" asks for the device format, which the
// window confirms before saving. Settings runs the options (TpSavePanelFormats::Options, not
// owned; without them the export options of TpQtSystemFileBrowserControllerImpl). Made for one
// save-mode run of the window and put into its format box. Main thread.

#include "TpSavePanelFormats.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QPushButton;
class TpQtGalleryDialog;

class TpQtGallerySaveAccessory final : public QWidget {
public:
    // Selects the format whose title is extension (else TIFF) and applies it to the window.
    TpQtGallerySaveAccessory(TpQtGalleryDialog* dialog, const awString::IString& extension,
                             TpSavePanelFormats::Options* options);
    ~TpQtGallerySaveAccessory() override;

    // "Velloquine iOS" is chosen.
    bool saveForiOS() const { return m_iOSCompatibleType; }
    // The chosen format's options type ("JPEG", "PNG", "BMP", "QVX"); empty for those without.
    const awString::IString& fileTypeName() const { return m_fileTypeName; }
    QComboBox* formats() const { return m_formats; }
    QPushButton* settingsButton() const { return m_settings; }

    // The gallery's rows: the save panel's writable formats, "Velloquine iOS" (when QVX can be
    // written) before TZD.
    static std::vector<const TpSavePanelFormats::Format*> sGalleryFormats();

private:
    void fileFormatSelected(int index);
    void settingsButtonPressed();

    TpQtGalleryDialog* m_dialog;
    TpSavePanelFormats::Options* m_options;
    std::vector<const TpSavePanelFormats::Format*> m_rows;
    QComboBox* m_formats;
    QPushButton* m_settings;
    awString::IString m_fileTypeName;
    bool m_iOSCompatibleType = false;
};
