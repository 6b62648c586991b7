/*
 * Turns a WPI pen file into a document of layers, strokes and points. parse takes the whole file
 * into memory, reads the descriptor, then handles one tagged packet after another. A coordinate
 * packet holds only a position, so parse carries pressure, tilt and time in members, and
 * placePoint files the combined point under the current or a new stroke and layer. A fault sets
 * m_failure and stops, but points placed before it stay in the document.
 */
#include "VuvaWpi.h"

#include "awOSFileReplacement.h"

#include <cstring>
#include <string>

namespace Vuva {

namespace {

void wpiParseFailure(const char* message)
{
    Logger::WriteLog("WpiParser", "parse", message, Logger::SEVERE);
}

void wpiBadStream()
{
    Logger::WriteLog("BasePacket", "processLength", "bad input stream", Logger::SEVERE);
}

} // namespace

int BasePacket::calculateLength(unsigned char lengthByte)
{
    // The top two bits pick the multiplier for the low six: 0x06 gives 6 x 1 = 6 and 0x46 gives 6
    // x 6 = 36. The largest result is 63 x 216 = 13608.
    static const int powersOfSix[4] = {1, 6, 36, 216};
    return (lengthByte & 0x3F) * powersOfSix[lengthByte >> 6];
}

bool BasePacket::readLengthAndPayload(std::istream& stream, unsigned char* payload)
{
    if (!stream.good()) {
        wpiBadStream();
        return false;
    }
    // The length must match the packet type exactly and is checked before payload is written,
    // because the callers pass fixed arrays of packetLength - 2 bytes: four for a length of 6,
    // seven for 9, one for 3.
    const int lengthByte = stream.get();
    if (lengthByte == std::char_traits<char>::eof() || calculateLength(static_cast<unsigned char>(lengthByte)) != packetLength.value)
        return false;
    const std::streamsize n = packetLength.value - 2;
    stream.read(reinterpret_cast<char*>(payload), n);
    return stream.gcount() == n;
}

bool FileDescriptor::readFromStream(std::istream& stream)
{
    if (!stream.good())
        return false;
    const int tag = stream.get();
    if (tag != 0x01) {
        Logger::WriteLog("FileDescriptor", "readFromStream", "bad packet tag: 1 expected for file descriptor",
                         Logger::SEVERE);
        return false;
    }
    unsigned char b[4];
    if (!readLengthAndPayload(stream, b))
        return false;
    version = b[0];
    coordinateFormat = b[1];
    if (b[1] != 2) {
        Logger::WriteLog("FileDescriptor", "readFromStream",
                         "Invalid coordinate format - currently only cooridnates are supported", Logger::SEVERE);
        return false;
    }
    reserved0 = b[2];
    reserved1 = b[3];
    return true;
}

bool PhysicalParams::readFromStream(std::istream& stream)
{
    unsigned char b[7];
    if (!readLengthAndPayload(stream, b))
        return false;
    std::uint16_t two = 0;
    unit = b[0];
    std::memcpy(&two, b + 1, 2);
    width = two;
    std::memcpy(&two, b + 3, 2);
    height = two;
    resolution = b[5];
    orientation = b[6];
    return true;
}

bool FileDateTime::readFromStream(std::istream& stream)
{
    unsigned char b[7];
    if (!readLengthAndPayload(stream, b))
        return false;
    std::memcpy(bytes, b, sizeof bytes);
    return true;
}

bool CoordinatePoint::readFromStream(std::istream& stream)
{
    unsigned char b[4];
    if (!readLengthAndPayload(stream, b))
        return false;
    // Joining the bytes as 16 unsigned bits and then casting to signed allows negative positions:
    // bytes FF FB are -5, giving x = 0. Raw values 95 and 10 become x = 10 and y = 2.5.
    const auto X = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] << 8 | b[1]));
    const auto Y = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
    x = (X + 5.0) / 10.0;
    y = (Y + 2.5) / 5.0;
    return true;
}

bool PressureData::readFromStream(std::istream& stream)
{
    unsigned char b[4];
    if (!readLengthAndPayload(stream, b))
        return false;
    // b[0] selects the algorithm. With algorithm 1, value bytes 01 90 are 400, and 400 >> 2 gives
    // 100. An unlisted algorithm leaves pressure as it was and ends the parse.
    const unsigned int v = b[2] * 256u + b[3];
    switch (b[0]) {
    case 1:
    case 5:
        pressure = v >> 2;
        return true;
    case 6:
        pressure = static_cast<unsigned int>(static_cast<int>(static_cast<std::int16_t>(v)));
        return true;
    default:
        Logger::WriteLog("PressureData", "readFromStream", "invalid pressure algorithm type", Logger::WARNING);
        return false;
    }
}

bool TiltData::readFromStream(std::istream& stream)
{
    unsigned char b[4];
    if (!readLengthAndPayload(stream, b))
        return false;
    tiltX = static_cast<int>(b[0]);
    tiltY = static_cast<int>(b[1]);
    return true;
}

bool TimestampData::readFromStream(std::istream& stream)
{
    time = 0u;
    unsigned char b[4];
    if (!readLengthAndPayload(stream, b))
        return false;
    // The time is three bytes, high byte first: 11 01 02 03 gives 0x010203 = 66051.
    if (b[0] == 0x11)
        time = static_cast<std::uint32_t>(b[1]) << 16 | static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    return true;
}

bool Status::readFromStream(std::istream& stream)
{
    unsigned char b[1];
    if (!readLengthAndPayload(stream, b))
        return false;
    status = b[0];
    return true;
}

WpiParser::WpiParser(const char* fileName) : m_fileName(fileName ? fileName : ""), m_document(new WpiDocument)
{
    (void)parse(fileName);
}

// Gives null once the stroke has a second point, so later pressure, tilt and time packets then
// affect only points still to come.
Point* WpiParser::lonePoint()
{
    WpiDocument& doc = *m_document;
    if (doc.elements.empty() || doc.elements.back().elements.empty())
        return nullptr;
    Stroke& stroke = doc.elements.back().elements.back();
    return stroke.elements.size() == 1 ? &stroke.elements.front() : nullptr;
}

bool WpiParser::placePoint(const Point& point, bool& newLayerPending, bool& newStrokePending)
{
    WpiDocument& doc = *m_document;
    const bool haveLayer = !doc.elements.empty();
    // A new layer needs a new stroke too, and so does a layer without strokes, where
    // elements.back() could not be used.
    const bool newStroke = newLayerPending || !haveLayer || newStrokePending || doc.elements.back().elements.empty();
    const bool newLayer = newLayerPending || !haveLayer;
    // Points and strokes are counted over the whole document, the new one included, so the
    // 1,000,000th point passes and the next is refused. Layers use >= because the new one is not
    // yet added.
    if (++m_points > SketchLimits::kMaxPoints)
        m_failure = SketchLimits::sLimitCause(SketchLimits::kMaxPoints, "pen points");
    else if (newStroke && ++m_strokes > SketchLimits::kMaxStrokes)
        m_failure = SketchLimits::sLimitCause(SketchLimits::kMaxStrokes, "strokes");
    else if (newLayer && doc.elements.size() >= SketchLimits::kMaxLayers)
        m_failure = SketchLimits::sLimitCause(SketchLimits::kMaxLayers, "layers");
    if (!m_failure.empty()) {
        wpiParseFailure("the sketch is past its limits");
        return false;
    }
    // The point goes straight into the stroke inside the document, bypassing addElement of the
    // layer and document, so their rectangles must be grown here, from the inside out.
    if (!newStroke) {
        Layer& layer = doc.elements.back();
        Stroke& stroke = layer.elements.back();
        stroke.addElement(point);
        layer.updateBindingRectangle(stroke);
        doc.updateBindingRectangle(layer);
    } else if (!newLayer) {
        // addElement copies, so the point must be in the stroke before the stroke joins the layer;
        // a later change to the local stroke would not reach the document.
        Stroke stroke;
        stroke.addElement(point);
        Layer& layer = doc.elements.back();
        layer.addElement(stroke);
        doc.updateBindingRectangle(layer);
    } else {
        Stroke stroke;
        stroke.addElement(point);
        Layer layer;
        layer.addElement(stroke);
        doc.addElement(layer);
    }
    // Cleared only once a point is placed, so repeated pen-down or new-layer changes without a
    // coordinate leave no empty strokes or layers.
    newLayerPending = false;
    newStrokePending = false;
    return true;
}

bool WpiParser::parse(const char* fileName)
{
    m_failure.clear();
    m_points = m_strokes = 0;
    std::string bytes, why;
    if (!fileName || !awOS::readRegularFile(fileName, kMaxFileBytes, bytes, &why)) {
        wpiParseFailure((std::string("file not found") + (fileName ? fileName : "(null)")).c_str());
        m_failure = why.empty() ? std::string("it cannot be opened") : why;
        if (m_failure == "it is larger than " + std::to_string(kMaxFileBytes) + " bytes")
            m_failure += ", the most a WPI pen sketch may take";
        return false;
    }
    // Taken before the bytes are moved into the stream, after which their size can no longer be
    // relied on.
    const auto fileSize = static_cast<std::streamoff>(bytes.size());
    m_file = std::istringstream(std::move(bytes));

    WpiDocument& doc = *m_document;
    if (!doc.fileDescriptor.readFromStream(m_file)) {
        wpiParseFailure("invalid file descriptor");
        m_failure = "it does not begin with the descriptor of a pen file of coordinates";
        return false;
    }

    // Every packet after the descriptor: the log's line and the cause for the person opening it.
    std::streamoff packets = 1;
    // packets is captured by reference, so the cause names the packet being read at the fault,
    // counting from 1 after the descriptor.
    auto fail = [this, &packets](const char* logged, const char* cause) {
        wpiParseFailure(logged);
        m_failure = std::string(cause) + " (packet " + std::to_string(packets) + ")";
        return false;
    };
    bool newLayerPending = true, newStrokePending = true, penDown = false, zeroLengthLogged = false;
    // Starting at 0, 0 cannot hide the first coordinate: y = 0 would need a raw Y of -2.5, which
    // is no integer.
    double previousX = 0.0, previousY = 0.0;
    m_pressure.pressure = 0u;
    m_tilt.tiltX = 0;
    m_tilt.tiltY = 0;
    m_time.time = 0u;

    for (;;) {
        const int tag = m_file.get();
        if (tag == std::char_traits<char>::eof())
            break;
        ++packets;
        switch (tag) {
        case 0x01:
            return fail("multipe file descriptors found", "a second file descriptor");
        case 0x11:
            if (!doc.physicalParams.readFromStream(m_file)) {
                return fail("failed to parse file physical parameters", "damaged physical parameters");
            }
            break;
        case 0x31:
            if (!doc.fileDate.readFromStream(m_file)) {
                return fail("failed to parse file date", "a damaged date");
            }
            break;
        case 0x61: {
            CoordinatePoint coordinate;
            if (!coordinate.readFromStream(m_file)) {
                return fail("failed to parse coordinate", "a damaged coordinate");
            }
            // A repeated position adds no point and leaves the pending flags set, so a new stroke
            // or layer waits for the first coordinate that differs.
            if (coordinate.x.value == previousX && coordinate.y.value == previousY)
                break;
            previousX = coordinate.x.value;
            previousY = coordinate.y.value;
            if (!placePoint(Point(previousX, previousY, 0.0, m_pressure.pressure.value, m_tilt.tiltX.value,
                                  m_tilt.tiltY.value, m_time.time.value),
                            newLayerPending, newStrokePending))
                return false;
            break;
        }
        case 0x64:
            if (!m_pressure.readFromStream(m_file)) {
                return fail("failed to parse pressure value", "a damaged pressure value");
            }
            // A stroke's first point still takes values sent after it: placed with pressure 0, it
            // becomes 100 when a packet with 100 follows.
            if (Point* p = lonePoint())
                p->pressure = m_pressure.pressure;
            break;
        case 0x65:
            if (!m_tilt.readFromStream(m_file)) {
                return fail("failed to parse tilt value", "a damaged tilt value");
            }
            if (Point* p = lonePoint()) {
                p->tiltX = m_tilt.tiltX;
                p->tiltY = m_tilt.tiltY;
            }
            break;
        case 0xC2:
            if (!m_time.readFromStream(m_file)) {
                return fail("failed to parse timestamp", "a damaged time stamp");
            }
            if (Point* p = lonePoint())
                p->timestamp = m_time.time;
            break;
        case 0xF1: {
            if (!m_status.readFromStream(m_file)) {
                return fail("failed to parse status change", "a damaged status change");
            }
            const unsigned char s = m_status.status.value;
            // The new-layer bit is tested first and decides alone, so 0x81 opens a layer and
            // leaves penDown untouched.
            if (s & 0x80) {
                m_pressure.pressure = 0u;
                m_tilt.tiltX = 0;
                m_tilt.tiltY = 0;
                newLayerPending = newStrokePending = true;
            } else if ((s & 0x01) == 0) {
                // Pen up does not end the stroke by itself; it only lets the next pen down start a
                // new one.
                penDown = false;
            } else if (!penDown) {
                // Only a change from up to down gets here, so a repeated pen-down status does not
                // split a stroke.
                m_pressure.pressure = 0u;
                m_tilt.tiltX = 0;
                m_tilt.tiltY = 0;
                penDown = newStrokePending = true;
            }
            break;
        }
        default: {
            // Packets of other kinds are skipped by their length. A zero length byte is passed
            // over; a total below 2 would not move forward, and one past the end of the file
            // would skip bytes that are not there: both end the parse.
            const int lengthByte = m_file.get();
            if (lengthByte == 0) {
                // Logged once a file: a file of millions of such packets would otherwise write
                // a log line for each.
                if (!zeroLengthLogged)
                    wpiParseFailure("packet length is invlaid");
                zeroLengthLogged = true;
                break;
            }
            // A missing length byte counts as 0 and fails below; cast to a byte, it would be 0xFF
            // and stand for 13608.
            const int total = lengthByte == std::char_traits<char>::eof()
                                  ? 0
                                  : BasePacket::calculateLength(static_cast<unsigned char>(lengthByte));
            const std::streamoff here = m_file.tellg();
            // Tag and length byte are already consumed, so total - 2 bytes remain. In a file of
            // 100 bytes, a total of 8 at position 94 just fits: 94 + 6 = 100.
            if (total < 2 || here < 0 || here + (total - 2) > fileSize) {
                return fail("packet length is invlaid", "a packet whose length is impossible or runs past the end");
            }
            m_file.seekg(total - 2, std::ios::cur);
            break;
        }
        }
    }
    doc.loaded = true;
    return true;
}

} // namespace Vuva
