#pragma once
// The one object through which documents and the window controller read and write image files.
// It owns the registry of formats, derives a format type name from a file's suffix (or, for a
// file without one, from its first bytes), picks the first registered format that handles the
// type, and moves a file into or out of an engine layer stack (a paint manager slot). Files that
// no layered format handles are read and written as one flattened picture. It also answers the
// folder questions of the next and previous file commands and forwards folder and auto-save-name
// questions to the file system manager.
//
// Type names are upper-case ("TIFF", "JPEG", "PNG", "GIF", "BMP", "PSD", "QVX", "IFF", "WAC",
// "WPI", "TZD"); a type is matched against the formats as its dotted lower-case suffix ("JPEG"
// becomes ".jpeg"), never by the file's own suffix.
//
// The registry keeps the formats in a fixed order of ranks (FormatRank): a format joins at its
// rank's place whenever it is added. The flattened list puts the platform importer first and
// then every other format in registry order. Flattened saves go to the first format without
// layers whose write suffixes hold the type, as save(picture, file, -1, metadata, false, null).
//
// Failure is the false or empty result; nothing reports an error text. openImageIntoLayerStack
// and saveLayeredImageToFile run on the background worker while the main thread waits; the
// rest on the main thread. No locks.

#include "awImageFileIO.h"
#include "awOSFilename.h"
#include "awQuickTimeImageIO.h"

#include <list>
#include <vector>

class awImageFileManager {
public:
    // The place of each kind of format in the registry.
    enum FormatRank : int {
        eRankLayeredTiff = 1,
        eRankFlattened = 2, // the platform importer and exporter of single pictures
        eRankIff = 3,
        eRankPsd = 4,
        eRankQvx = 5,
        eRankTzd = 6,
        eRankPenSketch = 7,
    };

    // Registers the formats that exist: the layered TIFF format and, unless asked not to (tests of
    // the registry itself), the single-picture formats (our PNG, JPEG, GIF, BMP and TIFF codecs),
    // IFF and the pen sketches.
    explicit awImageFileManager(bool withPictureFormats = true);
    virtual ~awImageFileManager() = default;
    awImageFileManager(const awImageFileManager&) = delete;
    awImageFileManager& operator=(const awImageFileManager&) = delete;

    // The one manager (made on first use, destroyed at process exit).
    static awImageFileManager* makeMeTheOne();
    static awImageFileManager* _theOne;

    // Adds a format at its rank's place (after those of the same rank already there).
    void addFormat(FormatRank rank, awImageFileIO* format);
    // Takes a registered format out of the registry (a test's registry without it); false when
    // it was not registered.
    bool removeFormat(awImageFileIO* format);
    const std::vector<aw::Reference<awImageFileIO>>& formats() const { return m_formats; }
    const std::vector<aw::Reference<awImageFileIO>>& flattenedFormats() const { return m_flattenedFormats; }

    // --- Types
    // By the suffix alone (any case); empty for an unknown or missing suffix.
    virtual awString::CString guessImageFileType(const awOS::Filename& file);
    // The suffix, then for a file whose suffix gives nothing, its signature bytes (TIFF, JPEG,
    // PNG, GIF, BMP, PSD).
    virtual awString::CString guessImageFileType(const awString::IString& path);
    // ".tiff" for "TIFF": the form in which types meet the formats' suffix lists.
    static awString::CString typeSuffix(const awString::CString& type);
    // True when some format with the ability reads (writes) the type; an empty type never.
    virtual bool canReadImageFileType(const awString::CString& type);
    virtual bool canWriteImageFileType(const awString::CString& type);
    virtual bool canWriteMultilayerImageFileType(const awString::CString& type);
    // What files of the type hold and how they are treated: what saving keeps as the format that
    // saves them answers (the first layered writer, else the first writer), how they open
    // (penStrokes, pictureFromLayers) as the format that opens them (the first layered reader,
    // else the first reader); all false for an empty or unknown type. readable and writable say
    // whether any format reads or writes it.
    awImageFileAbilities abilities(const awString::CString& type);
    // The file's size by the first reading format of the type (empty: "tiff") that gives one;
    // true when both sides lie within [minSide, maxSide] (0 by 0 when no format gave a size).
    virtual bool canReadImageFileSize(const awOS::Filename& file, awString::CString& type, int maxSide, int minSide);
    // There are no file type codes on this platform: false, the file untouched.
    virtual bool setFileTypeIfApplicable(const awString::IString& path, const awString::CString& type);
    virtual bool getImageLayerCount(const awOS::Filename& file, unsigned int& count);
    // The first layered reader of the file's type answers; when there is none or it declines the
    // file (a JPEG-compressed TIFF), the first flattened one.
    bool getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata);

    // --- Flattened pictures
    // type becomes the guess by path; the platform importer is asked first (whatever the type),
    // then each other format that reads the type. None when every format declined; lastError()
    // then holds the first cause a format told.
    virtual aw::Reference<ilSPMemoryImg> openFlattenedImageFile(const awOS::Filename& file, awString::CString& type,
                                                                awFileMetadata* metadata);
    // The platform importer's size of the file; false without one or when it cannot tell.
    virtual bool getFlattenedImageSize(const awOS::Filename& file, int& width, int& height);
    // GIF is never written. The single-picture exporter writes TIFF, JPEG, PNG and BMP with the
    // pending export settings; other types go to the first flattened writer of the type.
    virtual bool saveFlattenedImageToFile(ilSPMemoryImg& image, const awOS::Filename& file,
                                          const awString::CString& type, awFileMetadata* metadata);

    // --- Layer stacks
    // The file into the stack: a new blank canvas image (8-bit, 4 channels) of the document's
    // size, or none. type receives the file's type ("tiff" when it has none); readOnly is true
    // unless the type can be written and the file is writable. A file no layered format loads
    // becomes the stack's one layer. A cancelled open answers none. openedFlattened (when given)
    // is set when the file holds layers that its format could not read and its flattened picture
    // was opened in their place; the caller should say so, lest the layers be saved over. Pen
    // sketches ("WPI", "WAC") are never opened here (openTarvexIntoLayerStack draws them): none.
    // readImageFile, then the read into the stack.
    aw::Reference<ilSPMemoryImg> openImageIntoLayerStack(const awOS::Filename& file, int stack, awString::CString& type,
                                                         bool& readOnly, awFileMetadata* metadata,
                                                         awUtil::AsyncTaskProgress* progress,
                                                         bool* openedFlattened = nullptr);
    // The file read whole into read, touching no stack, so that an open can refuse a file that
    // cannot be read before it lets the drawing shown go: the layers of the first layered format
    // of its type that reads them, else its flattened picture (the layered format's, else the
    // flattened readers'), with what the file tells in read.metadata. False when it cannot be read
    // (lastError() says why), when cancelled (lastError() success) and for pen sketches. A format
    // that reads only into a stack is left to read there (read.deferred). Holds the file's whole
    // picture in memory until read is put into a stack or let go.
    bool readImageFile(const awOS::Filename& file, awImageFileRead& read, awUtil::AsyncTaskProgress* progress);
    // A file read by readImageFile put into the stack, as the open above; read then holds no
    // picture. metadata (when given) receives read.metadata. Fails only when the engine takes
    // neither the layers nor the flattened picture (or a deferred format fails).
    aw::Reference<ilSPMemoryImg> openImageIntoLayerStack(const awOS::Filename& file, awImageFileRead& read, int stack,
                                                         awString::CString& type, bool& readOnly,
                                                         awFileMetadata* metadata,
                                                         awUtil::AsyncTaskProgress* progress,
                                                         bool* openedFlattened = nullptr);
    // The stack and its composite to file by the first layered writer of the type (empty:
    // "tiff"), else as a flattened picture of the type.
    bool saveLayeredImageToFile(ilSPMemoryImg& composite, int stack, awFileMetadata* metadata,
                                const awOS::Filename& file, const awString::CString& type, bool option,
                                awUtil::AsyncTaskProgress* progress);
    // Why the last openImageIntoLayerStack or saveLayeredImageToFile failed, naming the file and
    // the cause (the format's own reason where it gives one), for the person to read; success
    // after one that succeeded or was cancelled. A save whose writer tells no reason leaves a
    // failure without a message (the caller knows best what to suggest).
    const awUtil::Error& lastError() const { return m_lastError; }
    // Why the last openImageIntoLayerStack that opened a file flattened could not read its layers,
    // where the format said; success otherwise.
    const awUtil::Error& flattenedReason() const { return m_flattenedReason; }
    // What of the file's picture the layers of the last openImageIntoLayerStack leave out (a
    // layer group's opacity or blend mode, which layers do not hold), naming it, as a sentence
    // for the person to be told once; empty when the layers show the file whole.
    const std::string& openLeftOut() const { return m_openLeftOut; }
    // A pen sketch (".wpi", ".wac") drawn into the stack, which must be the current one, as brush
    // strokes with the stamp squish and angle (awTarvexImporter): a new blank canvas image of the
    // current canvas's size; none for a canvas with a zero side, and none when the file cannot be
    // read whole (nothing is drawn then; failure, when given, says why).
    aw::Reference<ilSPMemoryImg> openTarvexIntoLayerStack(const awOS::Filename& file, int stack, awString::CString& type,
                                                          float squish, float angle, std::string* failure = nullptr);
    // Why the pen sketch cannot be opened ("a damaged coordinate (packet 12)", "it is not a pen
    // sketch"); empty when it reads whole. Nothing is drawn.
    std::string penSketchFailure(const awOS::Filename& file);

    // --- Causes
    // Why the file cannot be opened, for the message of an open refused before reading: the
    // system's reason when it cannot be opened at all, else the first cause a format reading its
    // type gives when asked for its picture, else that it is damaged or of a kind not read here.
    // Success when a format reads its picture after all. Reads the file: for refusals only.
    awUtil::Error whyUnreadable(const awOS::Filename& file);

    // --- Folders
    // The readable image files directly inside folder, in logical name order; false when the
    // folder cannot be listed.
    bool getSortedImageFilesForDirectory(const awString::IString& folder, std::list<awOS::Filename>& files);
    // The entries of file's folder after it, nearest first (before it, farthest first).
    bool getNextImageFiles(const awOS::Filename& file, std::list<awOS::Filename>& files);
    bool getPreviousImageFiles(const awOS::Filename& file, std::list<awOS::Filename>& files);
    awString::IString defaultImagesDirectory();
    awString::IString generateAutoSaveFileName(const awString::IString& folder, const awString::IString& name,
                                               const awString::IString& suffix, bool checkExisting);
    bool associateFileWithApplicationIfApplicable(const awString::IString& path);

    // The exporter options the save panel edits, used by every single-picture save.
    awQuickTimeImageIO::ExportSettings& exportSettings() { return m_exportSettings; }

private:
    void rebuildFlattenedList();
    // The first registered format that has the abilities and lists the suffix.
    awImageFileIO* findFormat(const awString::CString& suffix, bool read, bool write, bool multiLayer);

    std::vector<aw::Reference<awImageFileIO>> m_formats;
    std::vector<int> m_ranks; // m_ranks[i] is m_formats[i]'s rank
    std::vector<aw::Reference<awImageFileIO>> m_flattenedFormats;
    awImageFileIO* m_platformImporter = nullptr;
    awQuickTimeImageIO::ExportSettings m_exportSettings;
    awUtil::Error m_lastError;
    awUtil::Error m_flattenedReason;
    std::string m_openLeftOut;
};
