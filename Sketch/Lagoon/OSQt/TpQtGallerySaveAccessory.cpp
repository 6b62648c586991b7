/*
 * Keeps the gallery window in step with the selected row of a format box. The constructor builds
 * the row list once and fills the box in the same order, so a box index is also an index into
 * m_rows. Each selection then passes through fileFormatSelected, which gives the window the
 * allowed suffixes and records the options type and the device flag. settingsButtonPressed works
 * from that record and the current index.
 */
#include "TpQtGallerySaveAccessory.h"

#include "TpFileMessages.h"
#include "TpQtGalleryDialog.h"
#include "TpQtSystemFileBrowserControllerImpl.h"
#include "awImageFileManager.h"
#include "awQtString.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>


namespace {

// Rows hold the address of this object and fileFormatSelected compares addresses to know the
// device row, so a copy of it would not be recognised.
const TpSavePanelFormats::Format kGalleryDeviceFormat = {"Velloquine iOS", {"qvx", nullptr, nullptr}, "QVX", "QVX"};

} // namespace

std::vector<const TpSavePanelFormats::Format*> TpQtGallerySaveAccessory::sGalleryFormats()
{
    awImageFileManager& registry = *awImageFileManager::makeMeTheOne();
    std::vector<const TpSavePanelFormats::Format*> rows;
    for (const TpSavePanelFormats::Format* format : TpSavePanelFormats::offered(registry)) {
        // The handheld format is offered among the layered ones, before those only for exchange.
        if (registry.abilities(awString::CString(format->fileType)).exchangeOnly &&
            registry.canWriteImageFileType(awString::CString(kGalleryDeviceFormat.fileType)))
            rows.push_back(&kGalleryDeviceFormat);
        rows.push_back(format);
    }
    return rows;
}

TpQtGallerySaveAccessory::TpQtGallerySaveAccessory(TpQtGalleryDialog* dialog, const awString::IString& extension,
                                                   TpSavePanelFormats::Options* options)
    : m_dialog(dialog), m_options(options), m_rows(sGalleryFormats()), m_formats(new QComboBox(this)),
      m_settings(new QPushButton(awQtString::fromIString(TpFileMessages::sLocalized("Settings...")), this))
{
    setObjectName(QStringLiteral("gallerySaveAccessory"));
    m_formats->setObjectName(QStringLiteral("galleryFormats"));
    m_settings->setObjectName(QStringLiteral("gallerySettings"));
    auto* row = new QHBoxLayout(this);
    row->addWidget(new QLabel(awQtString::fromIString(TpFileMessages::sLocalized("Format:")), this));
    row->addWidget(m_formats);
    row->addWidget(m_settings);
    for (const TpSavePanelFormats::Format* format : m_rows)
        m_formats->addItem(awQtString::fromIString(TpSavePanelFormats::shownTitle(*format)));
    // The window takes the view before the first format is applied to it.
    m_dialog->setAccessoryView(this);
    const int index = TpSavePanelFormats::indexOfTitle(m_rows, extension);
    if (index >= 0)
        m_formats->setCurrentIndex(index);
    // A box left at its first row sends no signal, so the first format is applied by hand;
    // connecting only afterwards keeps setCurrentIndex from applying it twice.
    fileFormatSelected(m_formats->currentIndex());
    connect(m_formats, &QComboBox::currentIndexChanged, this, [this](int at) { fileFormatSelected(at); });
    connect(m_settings, &QPushButton::clicked, this, [this] { settingsButtonPressed(); });
}

TpQtGallerySaveAccessory::~TpQtGallerySaveAccessory() = default;

void TpQtGallerySaveAccessory::fileFormatSelected(int index)
{
    // Cleared first so that an index outside the rows, such as -1 from an empty box, never leaves
    // the device format asked for.
    m_iOSCompatibleType = false;
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        m_settings->setEnabled(false);
        return;
    }
    const TpSavePanelFormats::Format& format = *m_rows[static_cast<std::size_t>(index)];
    m_iOSCompatibleType = &format == &kGalleryDeviceFormat;
    QStringList suffixes;
    // Unused places in the suffix array are null: the device row gives just "qvx".
    for (const char* suffix : format.suffixes)
        if (suffix != nullptr)
            suffixes << QString::fromLatin1(suffix);
    m_dialog->setAllowedFileTypes(suffixes);
    m_fileTypeName = awString::IString(format.optionsType, awString::eUTF8);
    // A format without an options type has nothing to set. Otherwise the options object decides
    // when there is one, and the format itself when there is none.
    m_settings->setEnabled(!m_fileTypeName.isEmpty() && (m_options ? m_options->hasSaveOption(m_fileTypeName) : TpSavePanelFormats::hasSettings(format)));
}

void TpQtGallerySaveAccessory::settingsButtonPressed()
{
    const int index = m_formats->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_rows.size()) || m_fileTypeName.isEmpty())
        return;
    if (m_options)
        (void)m_options->showDialog(m_fileTypeName);
    else
        (void)TpQtSystemFileBrowserControllerImpl::sRunOptionsDialog(m_rows[static_cast<std::size_t>(index)]->optionsType,
                                                                     window());
}
