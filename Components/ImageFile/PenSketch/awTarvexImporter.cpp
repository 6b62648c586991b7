/*
 * Turns a pen file into brush strokes: readPenDocument parses the file, paintRefusal turns down
 * one whose strokes would run too long on the canvas, and paintDocument replays the rest through a
 * painter. openTarvexFile and readFlattenedImage both go through paintSketch and differ in the
 * painter they bring, a layer stack's or a scratch one. readFailure runs the same read and the
 * same length check without drawing. An empty reason string means success throughout. fitScale
 * serves both the length check and the painting, so the length judged is the length drawn.
 */
#include "awTarvexImporter.h"

#include "VuvaInkML.h"
#include "VuvaWpi.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "awOSFilename.h"
#include "awPictureStackPort.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

namespace {

ilSize canvasOf(const awStrokePainter& painter)
{
    int width = 0, height = 0;
    painter.canvasSize(width, height);
    return ilSize(width, height, 1, 4);
}

// The current canvas's size, 0 by 0 without one.
ilSize currentCanvasSize()
{
    std::unique_ptr<awStrokePainter> painter = awPictureStackPort::sGet().strokePainter(-2);
    return painter ? canvasOf(*painter) : ilSize(0, 0, 1, 4);
}

// The kind as the image file manager guesses it; the manager is made here when nothing has made it
// yet.
awString::CString penFileKind(const awOS::Filename& file)
{
    awImageFileManager* manager =
        awImageFileManager::_theOne ? awImageFileManager::_theOne : awImageFileManager::makeMeTheOne();
    return manager->guessImageFileType(file.path());
}

// The scale that fits the sketch into a canvas of W by H: its larger extent fills the canvas's
// smaller side; 1 without extent (or when the extent is too small for a finite scale).
float fitScale(const Vuva::Document& document, int W, int H)
{
    const Vuva::Point& low = document.bindingRectangle.minCorner.value;
    const Vuva::Point& high = document.bindingRectangle.maxCorner.value;
    // For a sketch 400 wide and 200 high on a canvas of 1000 by 800 the extent is 400 and the
    // scale 800 / 400 = 2.
    const float extent = std::max(static_cast<float>(high.x.value - low.x.value),
                                  static_cast<float>(high.y.value - low.y.value));
    const float s = extent > 0.0f ? static_cast<float>(std::min(W, H)) / extent : 1.0f;
    // A tiny positive extent can make the division overflow to infinity, which would send every
    // point off the canvas.
    return std::isfinite(s) ? s : 1.0f;
}

// The length of all the sketch's strokes once fitted into a canvas of W by H, in canvas pixels.
double fittedLength(const Vuva::Document& document, int W, int H)
{
    // Sums the distances between neighbouring points in pen units. Strokes of one point add
    // nothing, nor do the jumps from one stroke to the next. The scale is uniform, so a single
    // multiplication at the end converts the sum to pixels.
    double length = 0.0;
    for (const Vuva::Layer& layer : document.elements)
        for (const Vuva::Stroke& stroke : layer.elements)
            for (std::size_t i = 1; i < stroke.elements.size(); ++i)
                length += std::hypot(stroke.elements[i].x.value - stroke.elements[i - 1].x.value,
                                     stroke.elements[i].y.value - stroke.elements[i - 1].y.value);
    return length * fitScale(document, W, H);
}

// Why a sketch read whole is not painted on a canvas of W by H: the brush lays its dabs along
// the strokes, so what painting costs grows with their length on the canvas, not with the
// points (a stroke whose every point jumps across the sketch takes minutes with a few thousand
// points). Empty when it is painted.
std::string paintRefusal(const Vuva::Document& document, int W, int H)
{
    // A document that is not loaded gets no reason here, since its reader has its own. A length
    // that is not a number fails the comparison and is refused too.
    if (!document.loaded.value || fittedLength(document, W, H) <= static_cast<double>(awTarvexImporter::kMaxStrokePixels))
        return {};
    // The text spells out kMaxStrokePixels, so the two have to change together.
    return "its strokes run more than 10,000,000 pixels on this canvas, the most a pen sketch is drawn with";
}

} // namespace

awTarvexImporter::awTarvexImporter()
{
    readExtensions.emplace_back(L".wac");
    readExtensions.emplace_back(L".wpi");
}

bool awTarvexImporter::getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const
{
    // The caller passes no kind here, unlike in paintSketch, so it is worked out from the file.
    // Counting the layers means parsing the whole file.
    const awString::CString kind = penFileKind(file);
    const std::string path = file.path().asUTF8();
    int layers = 0;
    bool answer = false;
    if (kind == awString::CString("WPI")) {
        Vuva::WpiParser parser(path.c_str());
        if (parser.document()->loaded.value)
            layers = static_cast<int>(parser.document()->elements.size());
        answer = true;
    } else if (kind == awString::CString("WAC")) {
        Vuva::DocumentReader reader(path.c_str());
        if (reader.readDocFromFile()) {
            layers = static_cast<int>(reader.document()->elements.size());
            answer = true;
        }
    }
    // These fields are written even when the answer is false, so a caller has to go by the answer.
    metadata.width = 100;
    metadata.height = 100;
    metadata.layerCount = layers;
    return answer;
}

// Leaves layersLoaded and size as the caller set them.
aw::Reference<ilSPMemoryImg> awTarvexImporter::open(const awOS::Filename&, int, bool&, ilSize&, awFileMetadata*,
                                                    awUtil::AsyncTaskProgress*)
{
    return {};
}

bool awTarvexImporter::save(ilSPMemoryImg&, const awOS::Filename&, int, awFileMetadata*, bool,
                            awUtil::AsyncTaskProgress*)
{
    return false;
}

// Answers true without a canvas as well, so a caller has to test for 0 by 0 itself.
bool awTarvexImporter::getFlattenedImageSize(const awOS::Filename&, int& width, int& height)
{
    const ilSize size = currentCanvasSize();
    width = size.x;
    height = size.y;
    return true;
}

ilSize awTarvexImporter::paintSketch(const awOS::Filename& file, awStrokePainter& painter,
                                     const awString::CString& kind, float squish_, float angle_,
                                     std::string* failure)
{
    // paintDocument takes both from the object. They stay set after this call, also when the file
    // is then refused.
    squish = squish_;
    angle = angle_;
    std::string why;
    Vuva::SmartPointer<Vuva::Document> document = readPenDocument(file, kind, why);
    const ilSize canvas = canvasOf(painter);
    if (why.empty() && document)
        why = paintRefusal(*document, canvas.x, canvas.y);
    if (failure != nullptr)
        *failure = why;
    // Nothing is drawn of a file that cannot be read whole, and no canvas stands for it.
    if (!why.empty())
        return ilSize(0, 0, 1, 4);
    // For an unknown kind readPenDocument answers a null document together with a reason, so that
    // case has returned above.
    paintDocument(painter, *document);
    return canvasOf(painter);
}

ilSize awTarvexImporter::openTarvexFile(const awOS::Filename& file, int stack, awString::CString& kind, float squish_,
                                       float angle_, std::string* failure)
{
    std::unique_ptr<awStrokePainter> painter = awPictureStackPort::sGet().strokePainter(stack);
    if (!painter) {
        if (failure != nullptr)
            *failure = "there is no canvas to draw it on";
        return ilSize(0, 0, 1, 4);
    }
    return paintSketch(file, *painter, kind, squish_, angle_, failure);
}

std::string awTarvexImporter::readFailure(const awOS::Filename& file, const awString::CString& kind)
{
    std::string why;
    const Vuva::SmartPointer<Vuva::Document> document = readPenDocument(file, kind, why);
    // Painted on the current canvas, as an open paints it.
    const ilSize canvas = currentCanvasSize();
    // The answer holds for the current canvas only: strokes of 4,000,000 pen units pass at scale 2
    // (8,000,000 pixels) and are refused at scale 3. Without a canvas the length is not judged.
    if (why.empty() && document && canvas.x > 0 && canvas.y > 0)
        why = paintRefusal(*document, canvas.x, canvas.y);
    return why;
}

// On a failed read the document may still come back, so callers test why before they use it. Each
// failing branch puts in a text of its own when the reader gives none, because an empty why counts
// as success.
Vuva::SmartPointer<Vuva::Document> awTarvexImporter::readPenDocument(const awOS::Filename& file,
                                                                   const awString::CString& kind, std::string& why)
{
    why.clear();
    const std::string path = file.path().asUTF8();
    if (kind == awString::CString("WPI")) {
        // This parser has done its reading once constructed, whereas the WAC reader below reads on
        // readDocFromFile.
        Vuva::WpiParser parser(path.c_str());
        if (!parser.document()->loaded.value)
            why = parser.failure().empty() ? std::string("it is damaged") : parser.failure();
        return parser.document();
    }
    if (kind == awString::CString("WAC")) {
        Vuva::DocumentReader reader(path.c_str());
        if (!reader.readDocFromFile())
            why = reader.failure().empty() ? std::string("it is no InkML pen sketch that can be read")
                                           : reader.failure();
        return reader.document();
    }
    why = "it is not a pen sketch";
    return {};
}

// Goes straight to paintDocument, without the length check of paintSketch. The squish and angle
// are those of the last paintSketch, or 1 and 0 before the first.
void awTarvexImporter::parseDocumentData(int stack, Vuva::Document& document)
{
    if (std::unique_ptr<awStrokePainter> painter = awPictureStackPort::sGet().strokePainter(stack))
        paintDocument(*painter, document);
}

void awTarvexImporter::paintDocument(awStrokePainter& painter, const Vuva::Document& document) const
{
    if (!document.loaded.value)
        return;
    int W = 0, H = 0;
    painter.canvasSize(W, H);
    const Vuva::Point& low = document.bindingRectangle.minCorner.value;
    const Vuva::Point& high = document.bindingRectangle.maxCorner.value;
    std::cout << "there are " << document.elements.size() << " layers in this document" << std::endl;
    if (document.elements.empty())
        return;

    const auto sw = static_cast<float>(high.x.value - low.x.value);
    const auto sh = static_cast<float>(high.y.value - low.y.value);
    const float fit = fitScale(document, W, H);
    // The centre of the bounding rectangle, which lands on the centre of the canvas: x from 100 to
    // 500 gives 300.
    const auto cx = static_cast<float>(static_cast<double>(sw) * 0.5 + low.x.value);
    const auto cy = static_cast<float>(static_cast<double>(sh) * 0.5 + low.y.value);

    // Counts down so that a layer is added between pen layers but not after the last: three pen
    // layers add two. A pen layer without strokes counts as well, which keeps the layers in step
    // with the document's.
    std::size_t remaining = document.elements.size();
    awStrokePainter::LayersScope loading(painter);
    for (const Vuva::Layer& layer : document.elements) {
        float hw = 0.0f, hh = 0.0f, s = 1.0f;
        if (!layer.elements.empty()) {
            hw = static_cast<float>(W * 0.5);
            hh = static_cast<float>(H * 0.5);
            // Without extent there is nothing to fit: the sketch keeps its own scale.
            s = fit;
        }
        for (const Vuva::Stroke& stroke : layer.elements) {
            std::vector<awStrokeSample> points;
            for (const Vuva::Point& p : stroke.elements) {
                awStrokeSample point;
                // With x from 100 to 500 and y from 0 to 200 on a canvas of 1000 by 800, the scale
                // is 2 and the centre (300, 100). The point (500, 200) goes to x = 200 * 2 + 500 =
                // 900 and y = 400 - 100 * 2 = 200.
                point.x = static_cast<float>((p.x.value - cx) * s + hw);
                point.y = static_cast<float>(hh - (p.y.value - cy) * s);
                point.pressure = static_cast<float>(p.pressure.value / 1023.0);
                points.push_back(point);
            }
            // The engine lays dabs between samples: a lone pen tap is handed over twice, so that
            // it leaves its dot.
            if (points.size() == 1)
                points.push_back(points[0]);
            painter.paintStroke(points, squish, angle);
        }
        if (--remaining > 0)
            painter.addLayerAbove();
    }
}

aw::Reference<ilSPMemoryImg> awTarvexImporter::readFlattenedImage(const awOS::Filename& file, awString::CString& kind,
                                                                  awFileMetadata*)
{
    std::unique_ptr<awStrokePainter> scratch = awPictureStackPort::sGet().scratchStrokePainter();
    if (!scratch)
        return {};
    // No failure string is passed, so the reason for a refusal is dropped here; readFailure can
    // tell it. The call also sets the object's squish to 1 and its angle to 0.
    const ilSize size = paintSketch(file, *scratch, kind, 1.0f, 0.0f);
    if (size.x == 0 || size.y == 0)
        return {};
    return scratch->flattened();
}

awImageFileAbilities awTarvexImporter::abilities(const awString::CString& suffix) const
{
    // Starts from the base class's answer, so whatever is not set below keeps its value.
    awImageFileAbilities answer = awImageFileIO::abilities(suffix);
    answer.penStrokes = true;
    answer.depths = 0;
    return answer;
}
