#include "TpQtGalleryDialog.h"

#include "TpGalleryController.h"
#include "TpQtGalleryImageView.h"
#include "awAlertMessage.h"
#include "awQtString.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TpQtGalleryDialog::TpQtGalleryDialog(QWidget* parent)
    : QDialog(parent), m_docInfo(new QLabel(this)), m_scrollArea(new QScrollArea(this)),
      m_imageView(new TpQtGalleryImageView), m_ok(new QPushButton(this)), m_cancel(new QPushButton(this)),
      m_goto(new QPushButton(this)), m_delete(new QPushButton(this)), m_move(new QPushButton(this)),
      m_name(new QLineEdit(this)), m_saveAsLabel(new QLabel(this)), m_formatBox(new QGroupBox(this))
{
    setModal(true);
    m_scrollArea->setWidget(m_imageView);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFixedSize(800 + 20, 408 + 4);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: #3b3f45; }"));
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
    connect(m_name, &QLineEdit::textChanged, this, [this] { filenameDidChange(); });
}

TpQtGalleryDialog::~TpQtGalleryDialog() = default;

void TpQtGalleryDialog::setController(TpGalleryController* controller)
{
    m_controller = controller;
    m_imageView->setController(controller);
}

void TpQtGalleryDialog::loadGalleryImage() { m_imageView->loadGalleryImage(); }

void TpQtGalleryDialog::setup(bool openMode, const QString& defaultName, bool asCopy)
{
    m_openMode = openMode;
    m_imageView->setOpenMode(openMode);
    const QString cloud = tr("(iCloud)");
    if (openMode) {
        setWindowTitle(QStringLiteral("%1 %2").arg(tr("Open"), cloud));
        m_ok->setText(tr("Open"));
        m_name->hide();
        m_saveAsLabel->hide();
        m_formatBox->hide();
        m_move->setToolTip(tr("Move from iCloud"));
        m_delete->setToolTip(tr("Delete from iCloud"));
        m_delete->setText(tr("Delete"));
        enableOK(false);
    } else {
        setWindowTitle(QStringLiteral("%1 %2").arg(asCopy ? tr("Save a Copy As") : tr("Save"), cloud));
        m_ok->setText(tr("Save"));
        m_saveAsLabel->setText(tr("Save As:"));
        m_move->hide();
        m_delete->hide();
        m_name->setText(defaultName.isEmpty() ? QStringLiteral("untitled") : defaultName);
        changeFileExtension();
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
    const int response = exec();
    return response != 0;
}

void TpQtGalleryDialog::updateDocumentName(const QString& name)
{
    m_docInfo->setText(name);
    if (!m_openMode)
        m_name->setText(name);
}

void TpQtGalleryDialog::setAllowedFileTypes(const QStringList& types)
{
    m_allowedFileTypes = types;
    if (!types.isEmpty() && !m_openMode) {
        changeFileExtension();
        filenameDidChange();
    }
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

void TpQtGalleryDialog::changeFileExtension()
{
    const QString name = m_name->text();
    if (m_allowedFileTypes.isEmpty() || name.isEmpty())
        return;
    const QFileInfo file(name);
    const QString base = file.suffix().isEmpty() ? name : name.left(name.size() - file.suffix().size() - 1);
    m_name->setText(base + QLatin1Char('.') + m_allowedFileTypes.first());
}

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
    if (awAlertMessage::backend().run(request) == 1)
        m_controller->onOk();
    return false;
}

void TpQtGalleryDialog::onOpen()
{
    if (!m_controller)
        return;
    if (m_openMode || (validateFileType() && validateFileExistence()))
        m_controller->onOk();
}

void TpQtGalleryDialog::closeEvent(QCloseEvent* event)
{
    // The close button cancels; the end of the modal run closes the window.
    event->ignore();
    if (m_controller)
        m_controller->onCancel();
}

void TpQtGalleryDialog::reject()
{
    if (m_controller)
        m_controller->onCancel();
    else
        QDialog::reject();
}
