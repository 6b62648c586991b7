#pragma once
// WPI pen files: a stream of small tagged packets, the file descriptor first, then the pen's
// coordinates, pressure, tilt, time stamps and status changes (pen down, pen up, new layer) as
// they happened. Every packet is a tag byte, a length byte L and a payload; the total length
// counting tag and length byte is (L & 0x3F) x {1, 6, 36, 216}[L >> 6]. Values of more than one
// byte are big-endian. WpiParser reads a whole file in its constructor into a WpiDocument; any
// fault ends the parse, logs why (VuvaLog.h) and leaves the document not loaded. Only a regular
// file of at most kMaxFileBytes is read (opened without waiting, so a FIFO is refused at once),
// and a file past a limit of SketchLimits is refused as it is reached.

#include "VuvaModel.h"

#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

namespace Vuva {

class BasePacket {
public:
    BasePacket(unsigned char length, unsigned char tag) : packetLength(length), packetTag(tag) {}
    virtual ~BasePacket() = default;
    // True when the packet was read. All but the file descriptor start after the tag byte.
    virtual bool readFromStream(std::istream& stream) = 0;

    // The total length a length byte stands for.
    static int calculateLength(unsigned char lengthByte);

    Property<unsigned char> packetLength;
    Property<unsigned char> packetTag;

protected:
    // Reads the length byte and then the payload into payload (packetLength - 2 bytes); false for
    // a bad stream (logged), another total, or a payload cut short by the end of the stream.
    bool readLengthAndPayload(std::istream& stream, unsigned char* payload);
};

class FileDescriptor : public BasePacket {
public:
    FileDescriptor() : BasePacket(6, 0x01) {}
    // Reads its own tag too. Only coordinate format 2 is accepted.
    bool readFromStream(std::istream& stream) override;

    Property<unsigned char> version;
    Property<unsigned char> coordinateFormat;
    Property<unsigned char> reserved0;
    Property<unsigned char> reserved1;
};

// Stored as the file holds them, without byte-order conversion.
class PhysicalParams : public BasePacket {
public:
    PhysicalParams() : BasePacket(9, 0x11) {}
    bool readFromStream(std::istream& stream) override;

    Property<unsigned char> unit;
    Property<std::uint16_t> width;
    Property<std::uint16_t> height;
    Property<unsigned char> resolution;
    Property<unsigned char> orientation;
};

class FileDateTime : public BasePacket {
public:
    FileDateTime() : BasePacket(9, 0x31) {}
    bool readFromStream(std::istream& stream) override;

    unsigned char bytes[7] = {};
};

class CoordinatePoint : public BasePacket {
public:
    CoordinatePoint() : BasePacket(6, 0x61) {}
    bool readFromStream(std::istream& stream) override;

    Property<double> x{0.0};
    Property<double> y{0.0};
};

class PressureData : public BasePacket {
public:
    PressureData() : BasePacket(6, 0x64) {}
    // Algorithms 1 and 5: the 16-bit value shifted right by 2; 6: the value as signed 16-bit.
    bool readFromStream(std::istream& stream) override;

    Property<unsigned int> pressure{0u};
};

class TiltData : public BasePacket {
public:
    TiltData() : BasePacket(6, 0x65) {}
    bool readFromStream(std::istream& stream) override;

    Property<int> tiltX{0};
    Property<int> tiltY{0};
};

class TimestampData : public BasePacket {
public:
    TimestampData() : BasePacket(6, 0xC2) {}
    // Only kind 0x11 carries a time; any other kind reads as 0.
    bool readFromStream(std::istream& stream) override;

    Property<std::uint32_t> time{0u};
};

class Status : public BasePacket {
public:
    Status() : BasePacket(3, 0xF1) {}
    bool readFromStream(std::istream& stream) override;

    Property<unsigned char> status{0};
};

class WpiDocument : public Document {
public:
    FileDescriptor fileDescriptor;
    PhysicalParams physicalParams;
    FileDateTime fileDate;
};

class WpiParser {
public:
    // Pen files take kilobytes (six bytes a coordinate): a larger file is refused unread.
    static constexpr std::size_t kMaxFileBytes = std::size_t(64) << 20;

    // Parses the file at once; the document's loaded flag says whether all of it was read.
    explicit WpiParser(const char* fileName);
    ~WpiParser() = default;
    WpiParser(const WpiParser&) = delete;
    WpiParser& operator=(const WpiParser&) = delete;

    // True when the file was read to its end.
    bool parse(const char* fileName);
    const SmartPointer<WpiDocument>& document() const { return m_document; }
    // Why the last parse ended before the file's end, for the person opening it ("a damaged
    // coordinate (packet 12)"); empty when it was read whole.
    const std::string& failure() const { return m_failure; }

private:
    // Places a coordinate that differs from the previous one; false, with the failure set, when
    // it would take the sketch past one of its limits.
    bool placePoint(const Point& point, bool& newLayerPending, bool& newStrokePending);
    // The last stroke of the last layer when it holds exactly one point: the point that takes
    // the pressure, tilt and time that follow it.
    Point* lonePoint();

    std::string m_fileName;
    std::string m_failure;
    PressureData m_pressure;
    TiltData m_tilt;
    TimestampData m_time;
    Status m_status;
    SmartPointer<WpiDocument> m_document;
    std::istringstream m_file;
    std::size_t m_points = 0, m_strokes = 0;
};

} // namespace Vuva
