/*
 * Builds the modal window for opening and saving gallery documents and turns its buttons and name
 * field into calls on the controller. setup switches one set of widgets between the two modes, and
 * doModal then blocks until endModal gives the result. In save mode the OK button runs a chain of
 * checks on format, extension and existing file before the controller hears of it. Edits of the
 * name, by the user or by code, go to the controller, so its idea of the name follows the field.
 */
#include "TpQtGalleryDialog.h"

#include "TpGalleryController.h"
#include "TpQtGalleryImageView.h"
#include "TpQtGallerySaveAccessory.h"
#include "TpSketchWindowController.h"
#include "awAlertMessage.h"
#include "awQtResourceManager.h"
#include "awQtString.h"
#include "awResourceManager.h"
#include "awUserPreference.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The scroll area behind the gallery's picture paints the picture "gallery_background" over its
// whole viewport (a dark grey where there is none); the picture's empty parts let it show.
class GalleryGradientScrollArea final : public QScrollArea {
public:
    explicit GalleryGradientScrollArea(QWidget* parent) : QScrollArea(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The picture is looked for once: m_looked keeps a missing file from being searched for
        // again on every paint.
        if (m_background.isNull() && !m_looked) {
            m_looked = true;
            if (awResourceManager* resources = awResourceManager::_theOne)
                if (aw::Reference<ilSPMemoryImg> image = resources->loadImage(L"gallery_background.png"))
                    m_background = awQtResourceManager::toQImage(*image);
        }
        QPainter painter(viewport());
        if (m_background.isNull())
            painter.fillRect(viewport()->rect(), QColor(0x3b, 0x3f, 0x45));
        else
            painter.drawImage(viewport()->rect(), m_background);
    }

private:
    QImage m_background;
    bool m_looked = false;
};

} // namespace

TpQtGalleryDialog::TpQtGalleryDialog(QWidget* parent)
    : QDialog(parent), m_docInfo(new QLabel(this)), m_scrollArea(new GalleryGradientScrollArea(this)),
      m_imageView(new TpQtGalleryImageView), m_ok(new QPushButton(this)), m_cancel(new QPushButton(this)),
      m_goto(new QPushButton(this)), m_delete(new QPushButton(this)), m_move(new QPushButton(this)),
      m_name(new QLineEdit(this)), m_saveAsLabel(new QLabel(this)), m_formatBox(new QGroupBox(this))
{
    setModal(true);
    // The view was made without a parent; setWidget gives it to the scroll area, which then owns
    // it.
    m_scrollArea->setWidget(m_imageView);
    // Has to follow setWidget, which turns the automatic background fill on for the widget it
    // takes.
    m_imageView->setAutoFillBackground(false); // the background picture shows through
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFixedSize(800 + 20, 408 + 4);
    m_formatBox->setObjectName(QStringLiteral("galleryFormatBox"));
    auto* formatLayout = new QHBoxLayout(m_formatBox);
    formatLayout->setAlignment(Qt::AlignCenter);
    m_imageView->setScrollArea(m_scrollArea);
    m_ok->setObjectName(QStringLiteral("galleryOK"));
    m_name->setObjectName(QStringLiteral("galleryName"));

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_saveAsLabel);
    nameRow->addWidget(m_name, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_goto);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_move);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(m_formatBox);
    layout->addWidget(m_scrollArea);
    layout->addWidget(m_docInfo);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, [this] { onOpen(); });
    // Cancel does not close the window itself; the controller decides and ends the run through
    // endModal.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->onCancel();
    });
    connect(m_goto, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->onGotoLocal();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->onDelete();
    });
    connect(m_move, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->onMoveOut();
    });
    // textChanged also fires for setText, so names set by code reach the controller too, provided
    // the text really differs.
    connect(m_name, &QLineEdit::textChanged, this, [this] { filenameDidChange(); });
}

TpQtGalleryDialog::~TpQtGalleryDialog() = default;

void TpQtGalleryDialog::setController(TpGalleryController* controller)
{
    m_controller = controller;
    m_imageView->setController(controller);
}

void TpQtGalleryDialog::loadGalleryImage() { m_imageView->loadGalleryImage(); }

// Stores the mode first, because filenameDidChange reads it and would drop the name if the last
// run had been in open mode.
void TpQtGalleryDialog::setup(bool openMode, const QString& defaultName, bool asCopy)
{
    m_openMode = openMode;
    m_imageView->setOpenMode(openMode);
    // Each mode shows its own controls, whichever ran before.
    m_name->setVisible(!openMode);
    m_saveAsLabel->setVisible(!openMode);
    m_formatBox->setVisible(!openMode);
    m_delete->setVisible(openMode);
    const QString cloud = tr("(iCloud)");
    if (openMode) {
        setWindowTitle(QStringLiteral("%1 %2").arg(tr("Open"), cloud));
        m_ok->setText(tr("Open"));
        m_move->setToolTip(tr("Move from iCloud"));
        m_delete->setToolTip(tr("Delete from iCloud"));
        m_delete->setText(tr("Delete"));
        // Nothing is chosen yet, so OK, Move and Delete stay off until enableOK(true) is called.
        enableOK(false);
    } else {
        setWindowTitle(QStringLiteral("%1 %2").arg(asCopy ? tr("Save a Copy As") : tr("Save"), cloud));
        m_ok->setText(tr("Save"));
        m_saveAsLabel->setText(tr("Save As:"));
        m_name->setText(defaultName.isEmpty() ? QStringLiteral("untitled") : defaultName);
        // Applies extensions that were handed over before the window was set up. With "tiff" first
        // in the list, an empty default name ends as "untitled.tiff".
        changeFileExtension();
        // Called outright because setText emits nothing when the field already holds the same
        // text, as it can on a second save, and the controller still needs the name.
        filenameDidChange();
    }
    m_move->hide();
    m_ok->setDefault(true);
    m_goto->setText(tr("Go to Local Browser"));
    m_cancel->setText(tr("Cancel"));
}

bool TpQtGalleryDialog::doModal(TpGalleryController* controller, bool openMode, const QString& defaultName,
                                bool asCopy)
{
    setController(controller);
    setup(openMode, defaultName, asCopy);
    // exec returns the code given to done: 1 from endModal(true), 0 from endModal(false).
    const int response = exec();
    return response != 0;
}

void TpQtGalleryDialog::updateDocumentName(const QString& name)
{
    m_docInfo->setText(name);
    // In save mode the chosen document's name replaces what is in the field, and the change signal
    // passes it back to the controller.
    if (!m_openMode)
        m_name->setText(name);
}

void TpQtGalleryDialog::setAllowedFileTypes(const QStringList& types)
{
    m_allowedFileTypes = types;
    // m_openMode starts as true, so types that arrive before the first setup are just stored and
    // setup applies them later.
    if (!types.isEmpty() && !m_openMode) {
        changeFileExtension();
        filenameDidChange();
    }
}

void TpQtGalleryDialog::setAccessoryView(TpQtGallerySaveAccessory* accessory)
{
    // m_accessory is a QPointer and turns null by itself when the accessory is deleted, so no
    // stale widget is removed from the layout below.
    if (m_accessory == accessory)
        return;
    if (m_accessory)
        m_formatBox->layout()->removeWidget(m_accessory);
    m_accessory = accessory;
    if (accessory)
        m_formatBox->layout()->addWidget(accessory);
}

bool TpQtGalleryDialog::confirmLossyFormat()
{
    if (!m_accessory || !m_accessory->saveForiOS())
        return true;
    const int resolution = *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4);
    if (resolution == 4)
        return true;
    TpSketchWindowController* windowController = m_controller ? m_controller->windowController() : nullptr;
    // Without a window controller nobody can be asked, so the answer is false and onOpen leaves
    // the window open.
    return windowController != nullptr && windowController->popupQVXFormatMessageBox(resolution == 3 ? 4 : 6);
}

void TpQtGalleryDialog::enableOK(bool on)
{
    m_ok->setEnabled(on);
    m_move->setEnabled(on);
    m_delete->setEnabled(on);
}

void TpQtGalleryDialog::filenameDidChange()
{
    if (m_controller && !m_openMode)
        m_controller->onSaveAsNameDidChange(awQtString::toIString(m_name->text()));
}

// Replaces the part after the last dot with the first allowed type, or appends the type when there
// is no such part. With "tiff" first, "sketch.v2.png" has 13 characters, 13 - 3 - 1 keeps the 9 of
// "sketch.v2", and the result is "sketch.v2.tiff".
void TpQtGalleryDialog::changeFileExtension()
{
    const QString name = m_name->text();
    if (m_allowedFileTypes.isEmpty() || name.isEmpty())
        return;
    const QFileInfo file(name);
    const QString base = file.suffix().isEmpty() ? name : name.left(name.size() - file.suffix().size() - 1);
    m_name->setText(base + QLatin1Char('.') + m_allowedFileTypes.first());
}

// Unlike changeFileExtension it keeps a foreign suffix and appends: with "tiff" alone allowed,
// "sketch.png" becomes "sketch.png.tiff", while "sketch.TIFF" passes as it is. The result is true
// in either case, so this step corrects the name and does not stop the save.
bool TpQtGalleryDialog::validateFileType()
{
    const QString name = m_name->text();
    const QString suffix = QFileInfo(name).suffix();
    if (!m_allowedFileTypes.isEmpty() && (suffix.isEmpty() || !m_allowedFileTypes.contains(suffix, Qt::CaseInsensitive))) {
        m_name->setText(name + QLatin1Char('.') + m_allowedFileTypes.first());
        filenameDidChange();
    }
    return true;
}

// True means no file is in the way and the caller goes on to save. When one exists the result is
// false even after Replace, because onOk has then been called here and a true would make onOpen
// call it a second time.
bool TpQtGalleryDialog::validateFileExistence()
{
    if (!m_controller || !m_controller->fileExists())
        return true;
    awAlertBackend::Request request;
    request.title = awQtString::toIString(tr("\"%1\" already exists. Do you want to replace it?").arg(m_name->text()));
    request.message = awQtString::toIString(
        tr("A file with the same name already exists in iCloud. Replacing it will overwrite its current contents."));
    request.style = awAlertMessage::eCritical;
    request.count = 2;
    request.buttons[0] = awAlertMessage::eCancel; // the default, on Return
    request.buttons[1] = awAlertMessage::eOK;
    request.titles[0] = awQtString::toIString(tr("Cancel"));
    request.titles[1] = awQtString::toIString(tr("Replace"));
    // The value 1 stands for the second button, Replace; any other answer leaves the window open
    // with the name unchanged.
    if (awAlertMessage::backend().run(request) == 1)
        m_controller->onOk();
    return false;
}

void TpQtGalleryDialog::onOpen()
{
    if (!m_controller)
        return;
    // The order counts: the extension is settled before the existence check, so that the check
    // sees the final name. Each step that returns false stops the ones after it. Open mode skips
    // them all.
    if (m_openMode || (confirmLossyFormat() && validateFileType() && validateFileExistence()))
        m_controller->onOk();
}

void TpQtGalleryDialog::closeEvent(QCloseEvent* event)
{
    // The close button cancels; the end of the modal run closes the window.
    event->ignore();
    if (m_controller)
        m_controller->onCancel();
}

// QDialog calls this for the Escape key, which thus takes the same way as the Cancel button.
// endModal uses done, not reject, so ending the run does not come back here. Without a controller
// the plain Qt behaviour applies.
void TpQtGalleryDialog::reject()
{
    if (m_controller)
        m_controller->onCancel();
    else
        QDialog::reject();
}
