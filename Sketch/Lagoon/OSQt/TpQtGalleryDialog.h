#pragma once
// The gallery window: the picture in a scroll area, the chosen document's name, in save mode the
// name field and the format box, and the buttons OK (Open or Save), Cancel, Go to Local Browser,
// Delete and Move. Driven by a gallery controller (not owned), whose actions the buttons call.
// In save mode the format box holds the save accessory (TpQtGallerySaveAccessory), which sets the
// allowed extensions. Before saving, the device format is confirmed when the drawing will not
// fit it, the name gets an allowed extension and an existing name is confirmed with the alert
// backend (Replace or Cancel). Main thread.

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QLineEdit;
class QGroupBox;
class QPushButton;
class QScrollArea;
class TpGalleryController;
class TpQtGalleryImageView;
class TpQtGallerySaveAccessory;

class TpQtGalleryDialog final : public QDialog {
public:
    explicit TpQtGalleryDialog(QWidget* parent = nullptr);
    ~TpQtGalleryDialog() override;

    void setController(TpGalleryController* controller);
    // Sets the window up for the mode and runs it; true when it ended with OK.
    bool doModal(TpGalleryController* controller, bool openMode, const QString& defaultName, bool asCopy);
    // The window as doModal shows it, without running it (tests run it themselves).
    void setup(bool openMode, const QString& defaultName, bool asCopy);
    void loadGalleryImage();
    void updateDocumentName(const QString& name);
    // Extensions without the dot; the first is the one a name gets.
    void setAllowedFileTypes(const QStringList& types);
    // Puts the save accessory (not owned; null removes it) into the format box.
    void setAccessoryView(TpQtGallerySaveAccessory* accessory);
    TpQtGallerySaveAccessory* accessoryView() const { return m_accessory; }
    // Saving in the device format: true when the preference "Save for iOS Resolution" keeps the
    // canvas's own size (4), else the window controller's question about the device's size and
    // layers (at most 4 layers for the preference 3, else 6); false without a window controller.
    // Any other format: true.
    bool confirmLossyFormat();
    void enableOK(bool on);
    void endModal(bool ok) { done(ok ? 1 : 0); }

    TpQtGalleryImageView* imageView() const { return m_imageView; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* gotoButton() const { return m_goto; }
    QPushButton* deleteButton() const { return m_delete; }
    QLabel* documentName() const { return m_docInfo; }
    QGroupBox* formatBox() const { return m_formatBox; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void onOpen();
    void filenameDidChange();
    void changeFileExtension();
    bool validateFileType();
    bool validateFileExistence();

    TpGalleryController* m_controller = nullptr;
    QLabel* m_docInfo;
    QScrollArea* m_scrollArea;
    TpQtGalleryImageView* m_imageView;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_goto;
    QPushButton* m_delete;
    QPushButton* m_move;
    QLineEdit* m_name;
    QLabel* m_saveAsLabel;
    QGroupBox* m_formatBox;
    QStringList m_allowedFileTypes;
    QPointer<TpQtGallerySaveAccessory> m_accessory;
    bool m_openMode = true;
};
