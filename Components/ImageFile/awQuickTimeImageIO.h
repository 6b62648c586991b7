#pragma once
// Single pictures (PNG, JPEG, GIF, BMP and plain TIFF) as a format of the registry: never opened
// as layers; read whole into one picture (readFlattenedImage), written by saveImage. GIF is read,
// never written. The registry asks it first among the flattened formats.
//
// Pictures are the system's: 8 bits, R G B A premultiplied, row 0 at the bottom. Console messages
// about failed exports go to standard error; nothing is shown to the user here.

#include "awImageFileIO.h"

#include <cstdint>
#include <string>

class awQuickTimeImageIO : public awImageFileIO {
public:
    // Exporter type codes, chosen by the manager from the type name.
    static constexpr std::uint32_t eTypeTIFF = 0x54494646;  // 'TIFF'
    static constexpr std::uint32_t eTypeJPEG = 0x4A504547;  // 'JPEG'
    static constexpr std::uint32_t eTypePNG = 0x504E4766;   // 'PNGf'
    static constexpr std::uint32_t eTypeBMP = 0x424D5066;   // 'BMPf'

    // What the save panel's exporter options edit; owned by whoever asked for them.
    struct ExportSettings {
        int jpegQuality = 90;    // 0 to 100
        int pngCompression = 6;  // zlib level 0 to 9
    };

    awQuickTimeImageIO();

    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    bool willLoseData(int) const override { return true; }
    bool supportMultiLayers() const override { return false; }
    awImageFileAbilities abilities(const awString::CString& suffix) const override;
    // One layer; the size when the header gives it (true), else false.
    bool getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const override;
    // Size 0 by 0, depth 1, one channel: these files are never opened as layers.
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) override;
    bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata, bool option,
              awUtil::AsyncTaskProgress* progress) override;
    // The header's size; false when none could be read (the outputs are then untouched).
    bool getFlattenedImageSize(const awOS::Filename& file, int& width, int& height) override;
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                    awFileMetadata* metadata) override;

    static bool getImageDimension(const awString::IString& path, int& width, int& height);
    // The picture, or null when the file is of no kind read here, damaged, 16 bits per sample,
    // planar, or beyond the canvas limits. A metadata record gets the resolution in pixels per
    // inch (72 when the file records none), unit 2, and everything else cleared. A JPEG whose data
    // runs out or is damaged, and a TIFF strip that cannot be read whole, count as damaged. why
    // (when given) receives the decoder's cause, naming the file, when it told one.
    static aw::Reference<ilSPMemoryImg> toIlSPMemoryImg(const awString::IString& path, awFileMetadata* metadata,
                                                        std::string* why = nullptr);
    // Writes the picture as type (one of the codes above) with the resolution of metadata (unit 3
    // counts centimetres, 2 inches, anything else none). The caller's picture is left as it was:
    // colour is un-premultiplied row by row in a scratch buffer. False, with a console message,
    // when anything fails; a partly written file is removed.
    static bool saveImage(const awString::IString& path, const ilSPMemoryImg& image, std::uint32_t type,
                          const ExportSettings* settings, const awFileMetadata* metadata);
    // JPEG and PNG have options to edit.
    static bool hasExportSettingsDialog(std::uint32_t type);
    static void freeExportSettings(ExportSettings* settings) { delete settings; }

    // Un-premultiplies count pixels from src into dst: colour times 255 / alpha, plus 0.5,
    // truncated and capped at 255; alpha 0 clears the pixel; opaque pixels are copied.
    static void unpremultiplyRow(const std::uint8_t* src, std::uint8_t* dst, int count);
};
