#pragma once
// The send-mail options dialog: the format (TIFF, JPEG or PNG) of the drawing sent by e-mail,
// with the size each format would have. Measuring writes the drawing once per format into a
// temporary file, which the sending then uses instead of writing it again. The writing is the
// mail service's, handed in; the view is the platform subclass's. Main thread.

#include "awStringIString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class TpSketchDocument;

class TpSendMailOptionsController {
public:
    // Writes document into a temporary file in the format of suffix ("jpg", "png", "tif"); its
    // path, or false when it could not.
    using FileWriter = std::function<bool(TpSketchDocument* document, const awString::IString& suffix, awString::IString& path)>;
    // The view's answer: the format chosen, or none.
    enum Choice { eCancelled = -1,
                  eJPEG = 0,
                  ePNG = 1,
                  eTIFF = 2,
                  eNoDialog = -2 };

    using Maker = TpSendMailOptionsController* (*)(TpSketchDocument* document, FileWriter writer);
    // The platform's dialog; null removes it.
    static void sInstallMaker(Maker maker);
    // A new dialog for document writing through writer; null without a maker.
    static TpSendMailOptionsController* createInstance(TpSketchDocument* document, FileWriter writer);

    // Suffix "tif", or that of the document's file when it has one and no unsaved changes.
    TpSendMailOptionsController(TpSketchDocument* document, FileWriter writer);
    virtual ~TpSendMailOptionsController();
    TpSendMailOptionsController(const TpSendMailOptionsController&) = delete;
    TpSendMailOptionsController& operator=(const TpSendMailOptionsController&) = delete;

    // Runs the view; true when a format was chosen (the suffix follows it) or when there is no
    // view (the suffix stays); false when cancelled.
    bool showModalDialog();
    const awString::IString& suffix() const { return m_suffix; }
    // The temporary file already written for the suffix; false when there is none.
    bool getTemporaryFilePath(awString::IString& path) const;
    // The drawing's size in bytes in the format of suffix, writing it once; 0 when it cannot be
    // written or measured.
    std::uint64_t calculateFileSize(const awString::IString& suffix);
    // Calculate: the sizes in JPEG, PNG and TIFF, once; later calls measure nothing and answer false.
    bool calculateFileSizes(std::uint64_t sizes[3]);
    bool canCalculate() const { return !m_calculated; }

protected:
    virtual Choice runDialog() = 0;

private:
    TpSketchDocument* m_document;
    FileWriter m_writer;
    awString::IString m_suffix;
    std::map<std::string, awString::IString> m_temporaryFiles; // suffix to path
    bool m_calculated = false;
};
