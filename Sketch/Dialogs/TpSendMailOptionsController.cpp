/*
 * Chooses the format of a mailed drawing and measures its size in each. Measuring has the given
 * writer produce a file and keeps its path by suffix in m_temporaryFiles; getTemporaryFilePath
 * looks up the current suffix there, so it finds a file only for a format written before.
 */
#include "TpSendMailOptionsController.h"

#include "TpSketchDocument.h"

#include <filesystem>
#include <system_error>

namespace {
TpSendMailOptionsController::Maker s_sendMailMaker = nullptr;
}

void TpSendMailOptionsController::sInstallMaker(Maker maker) { s_sendMailMaker = maker; }

TpSendMailOptionsController* TpSendMailOptionsController::createInstance(TpSketchDocument* document, FileWriter writer)
{
    return s_sendMailMaker ? s_sendMailMaker(document, std::move(writer)) : nullptr;
}

TpSendMailOptionsController::TpSendMailOptionsController(TpSketchDocument* document, FileWriter writer)
    : m_document(document), m_writer(std::move(writer)), m_suffix(L"tif")
{
    if (m_document == nullptr || m_document->path().isEmpty() || m_document->isDirty())
        return;
    const std::string extension = std::filesystem::path(m_document->path().asUTF8()).extension().string();
    // The extension comes with its dot: ".png" is stored as "png", while a lone "." has size 1 and
    // leaves "tif".
    if (extension.size() > 1)
        m_suffix = awString::IString(extension.substr(1).c_str(), awString::eUTF8);
}

TpSendMailOptionsController::~TpSendMailOptionsController() = default;

bool TpSendMailOptionsController::showModalDialog()
{
    switch (runDialog()) {
    case eCancelled: return false;
    case eJPEG: m_suffix = L"jpg"; break;
    case ePNG: m_suffix = L"png"; break;
    case eTIFF: m_suffix = L"tif"; break;
    case eNoDialog: break;
    }
    return true;
}

bool TpSendMailOptionsController::getTemporaryFilePath(awString::IString& path) const
{
    if (m_suffix.isEmpty())
        return false;
    const auto found = m_temporaryFiles.find(m_suffix.asUTF8());
    if (found == m_temporaryFiles.end())
        return false;
    path = found->second;
    return true;
}

std::uint64_t TpSendMailOptionsController::calculateFileSize(const awString::IString& suffix)
{
    const std::string key = suffix.asUTF8();
    auto found = m_temporaryFiles.find(key);
    if (found == m_temporaryFiles.end()) {
        awString::IString path;
        // A failed write returns before anything is stored, so the next call for this suffix tries
        // the writer again.
        if (!m_writer || !m_writer(m_document, suffix, path))
            return 0;
        found = m_temporaryFiles.emplace(key, path).first;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::string(found->second.asUTF8()), error);
    // With an error code, file_size does not throw but returns the largest value, which must not
    // pass for a size.
    return error ? 0 : size;
}

bool TpSendMailOptionsController::calculateFileSizes(std::uint64_t sizes[3])
{
    if (m_calculated)
        return false;
    // Set before measuring, so a format that fails and gives 0 still uses up the one run.
    m_calculated = true;
    // The order follows Choice, so sizes[eJPEG] is sizes[0] and sizes[eTIFF] is sizes[2].
    const wchar_t* const suffixes[3] = {L"jpg", L"png", L"tif"};
    for (int i = 0; i < 3; ++i)
        sizes[i] = calculateFileSize(awString::IString(suffixes[i]));
    return true;
}
