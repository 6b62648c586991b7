#pragma once
// Digital-pen sketches (".wpi" packet files and ".wac" InkML files) as an image format: the pen
// document is fitted into a painter's canvas and every pen stroke replayed as a brush stroke
// through the painter (awStrokePainter), one layer per pen layer. Read only. The importer knows no
// engine: paintSketch takes the caller's painter; the registry's entry points that name a layer
// stack (openTarvexFile, parseDocumentData) and the flattened read take theirs from the
// picture-stack port (awPictureStackPort).
//
// The sketch is centred on the canvas, scaled uniformly so that its larger extent fills the
// canvas's smaller side, and mirrored vertically (pen y grows downwards). A sketch without
// extent (one point, or all points equal) is drawn at scale 1, so it lands on the centre.
// Pressure 1023 paints at full pressure. The engine paints into the current layer stack, so
// openTarvexFile's stack must be the current one; its current layer takes the first pen layer,
// and a new layer above it is added for each further pen layer.
// Failures (unreadable or damaged files) draw nothing; the reasons go to the pen library's log
// and to the caller.

#include "VuvaModel.h"
#include "awImageFileIO.h"
#include "awStrokePainter.h"

#include <string>

class awTarvexImporter : public awImageFileIO {
public:
    awTarvexImporter();

    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    bool willLoseData(int) const override { return true; }
    bool supportMultiLayers() const override { return true; }
    awImageFileAbilities abilities(const awString::CString& suffix) const override;
    // width and height 100, layerCount the number of pen layers (0 when unreadable); false for
    // other kinds and unreadable WAC files, true for every WPI file.
    bool getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const override;
    // Pen files enter through openTarvexFile: nothing is read here.
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) override;
    bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata, bool option,
              awUtil::AsyncTaskProgress* progress) override;
    // The current canvas's size (0 by 0 without one); the file is not opened.
    bool getFlattenedImageSize(const awOS::Filename& file, int& width, int& height) override;
    // The sketch drawn into a scratch stack and merged; the current stack and the undo state stay
    // as they were. None without a scratch stack or for a canvas with a zero side.
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename& file, awString::CString& kind,
                                                    awFileMetadata* metadata) override;

    // The most a sketch is painted with: the length of its strokes once fitted into the canvas,
    // in canvas pixels (some 6,000 widths of a screen-sized canvas); a longer one is refused.
    static constexpr long kMaxStrokePixels = 10000000;

    // Paints the file of kind "WPI" or "WAC" with the painter, with the stamp squish and angle;
    // answers the painter's canvas size. A file that cannot be read whole paints nothing and
    // answers a zero size, failure (when given) receiving why ("a damaged coordinate (packet
    // 12)"); it is emptied otherwise.
    ilSize paintSketch(const awOS::Filename& file, awStrokePainter& painter, const awString::CString& kind,
                       float squish, float angle, std::string* failure = nullptr);
    // paintSketch into the stack (the current one) with the port's painter; a zero size, nothing
    // painted, for a slot without a stack.
    ilSize openTarvexFile(const awOS::Filename& file, int stack, awString::CString& kind, float squish, float angle,
                          std::string* failure = nullptr);
    // Why the file of kind "WPI" or "WAC" cannot be opened ("a damaged coordinate (packet 12)"),
    // also when its strokes would run past kMaxStrokePixels on the current canvas; empty when it
    // reads whole. Nothing is drawn.
    static std::string readFailure(const awOS::Filename& file, const awString::CString& kind);
    // Paints a loaded document with the painter (nothing for one that is not loaded).
    void paintDocument(awStrokePainter& painter, const Vuva::Document& document) const;
    // paintDocument into the stack (the current one) with the port's painter.
    void parseDocumentData(int stack, Vuva::Document& document);

private:
    // The file's pen document read whole; why is emptied, or says what stopped the read.
    static Vuva::SmartPointer<Vuva::Document> readPenDocument(const awOS::Filename& file,
                                                              const awString::CString& kind, std::string& why);

    float angle = 0.0f;
    float squish = 1.0f;
};
