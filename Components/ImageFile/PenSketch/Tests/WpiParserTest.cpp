// The WPI parser over files made byte by byte: packet decoding, where points land, and the
// damaged files that end the parse (never a loop, nothing loaded, the reason in the log).

#include "PenSketch/VuvaWpi.h"
#include "PenSketchTestFiles.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <unistd.h>

using namespace PenSketchTestFiles;

// Runs the parser on a file written into the test's own folder and offers short ways to look at
// the resulting document. The log lands in the same folder, so a test can check both the document
// and the reason for a failure.
class WpiParserTest : public WorkingFolderFixture {
protected:
    // Parses descriptor() + body; the parser's document.
    Vuva::SmartPointer<Vuva::WpiDocument> parse(const std::string& body, bool withDescriptor = true)
    {
        // Without the descriptor the body is the whole file, which lets a test damage or omit the
        // descriptor itself. The parser is gone when this returns; the shared pointer keeps the
        // document.
        writePenFile(path("t.wpi"), (withDescriptor ? descriptor() : std::string()) + body);
        Vuva::WpiParser parser(path("t.wpi").c_str());
        failure = parser.failure();
        return parser.document();
    }
    std::string failure; // the last parse's
    static const Vuva::Point& point(const Vuva::WpiDocument& d, std::size_t layer, std::size_t stroke, std::size_t p)
    {
        // at() throws on an index out of range, so a document of the wrong shape fails the test
        // instead of reading beyond its elements. The reference points into the document, which
        // the caller must keep.
        return d.elements.at(layer).elements.at(stroke).elements.at(p);
    }
    static std::vector<std::size_t> shape(const Vuva::WpiDocument& d)
    {
        // Two layers, the first with strokes of 3 and 2 points, the second with two single points,
        // give {2, 3, 2, 2, 1, 1}.
        std::vector<std::size_t> out; // strokes per layer, then points per stroke, layer by layer
        for (const Vuva::Layer& l : d.elements) {
            out.push_back(l.elements.size());
            for (const Vuva::Stroke& s : l.elements)
                out.push_back(s.elements.size());
        }
        return out;
    }
};


TEST(WpiPacketTest, LengthBytesDecodeByTheTableOfPowers)
{
    // The top two bits choose the factor 1, 6, 36 or 216 and the low six bits are multiplied by
    // it: 0x41 is 1 * 6, 0x81 is 1 * 36. 0x06 and 0x41 therefore mean the same length, and low
    // bits of zero give 0 with any factor.
    EXPECT_EQ(Vuva::BasePacket::calculateLength(0x06), 6);
    EXPECT_EQ(Vuva::BasePacket::calculateLength(0x41), 6);
    EXPECT_EQ(Vuva::BasePacket::calculateLength(0x81), 36);
    EXPECT_EQ(Vuva::BasePacket::calculateLength(0xFF), 63 * 216);
    EXPECT_EQ(Vuva::BasePacket::calculateLength(0xC0), 0);
}

TEST(WpiPacketTest, PayloadsDecode)
{
    // Each case pairs a whole packet with a check that reads it into the matching packet type.
    struct Case {
        std::string packet;
        std::function<void(std::istream&)> check;
    };
    const Case cases[] = {
        {coordinate(0, 0), [](std::istream& in) {
             Vuva::CoordinatePoint c;
             ASSERT_TRUE(c.readFromStream(in));
             // The raw value 0 is not the origin: (0 + 5) / 10 and (0 + 2.5) / 5 both give 0.5.
             EXPECT_EQ(c.x.value, 0.5);
             EXPECT_EQ(c.y.value, 0.5);
         }},
        {coordinate(0xFFFF, 0xFFFF), [](std::istream& in) {
             Vuva::CoordinatePoint c;
             ASSERT_TRUE(c.readFromStream(in));
             // The raw values are signed, so 0xFFFF is -1: (-1 + 5) / 10 = 0.4 and (-1 + 2.5) / 5
             // = 0.3. Neither is exact in binary, hence the tolerant comparison.
             EXPECT_DOUBLE_EQ(c.x.value, 0.4);
             EXPECT_DOUBLE_EQ(c.y.value, 0.3);
         }},
        {pressure(1, 0xFF, 0xFC), [](std::istream& in) {
             Vuva::PressureData p;
             ASSERT_TRUE(p.readFromStream(in));
             // The two bytes form one number that loses its lowest two bits: 0xFFFC is 65532, and
             // a quarter of it is 16383.
             EXPECT_EQ(p.pressure.value, 16383u);
         }},
        {pressure(5, 0x01, 0x00), [](std::istream& in) {
             Vuva::PressureData p;
             ASSERT_TRUE(p.readFromStream(in));
             EXPECT_EQ(p.pressure.value, 64u);
         }},
        {pressure(6, 0xFF, 0xFF), [](std::istream& in) {
             Vuva::PressureData p;
             ASSERT_TRUE(p.readFromStream(in));
             // With this algorithm 0xFFFF comes out as -1 stored in an unsigned value, not as
             // 16383.
             EXPECT_EQ(p.pressure.value, 4294967295u);
         }},
        {timestamp(0x11, 1, 2, 3), [](std::istream& in) {
             Vuva::TimestampData t;
             ASSERT_TRUE(t.readFromStream(in));
             // Three bytes, highest first: 1 * 65536 + 2 * 256 + 3.
             EXPECT_EQ(t.time.value, 66051u);
         }},
        {timestamp(0x12, 1, 2, 3), [](std::istream& in) {
             Vuva::TimestampData t;
             // Set to 9 beforehand to show that this kind resets the time to 0 rather than leaving
             // it alone.
             t.time = 9u;
             ASSERT_TRUE(t.readFromStream(in));
             EXPECT_EQ(t.time.value, 0u);
         }},
        {tilt(200, 7), [](std::istream& in) {
             Vuva::TiltData t;
             ASSERT_TRUE(t.readFromStream(in));
             // The byte is unsigned; read as signed, 200 would be -56.
             EXPECT_EQ(t.tiltX.value, 200);
             EXPECT_EQ(t.tiltY.value, 7);
         }},
        // A length byte of another total fails the read.
        {bytes({0x61, 0x41 + 1, 0, 0, 0, 0}), [](std::istream& in) {
             Vuva::CoordinatePoint c;
             // 0x42 stands for 2 * 6 = 12 bytes, where a coordinate packet has 6.
             EXPECT_FALSE(c.readFromStream(in));
         }},
        // The same total by another length byte reads.
        {bytes({0x61, 0x41, 0, 10, 0, 0}), [](std::istream& in) {
             Vuva::CoordinatePoint c;
             ASSERT_TRUE(c.readFromStream(in));
             EXPECT_EQ(c.x.value, 1.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.packet));
        // The tag is cut off because readFromStream starts at the length byte.
        std::istringstream in(c.packet.substr(1));
        c.check(in);
    }
}

TEST_F(WpiParserTest, DescriptorAloneLoadsWithoutLayers)
{
    const auto doc = parse(std::string());
    EXPECT_TRUE(doc->loaded.value);
    EXPECT_TRUE(doc->elements.empty());
    EXPECT_EQ(doc->fileDescriptor.coordinateFormat.value, 2);
    // A parse without trouble does not even create the log.
    EXPECT_EQ(access("vuva.log", F_OK), -1);
}

TEST_F(WpiParserTest, PointsLandInLayersAndStrokes)
{
    // Status 0x80 starts a layer; 0x01 after 0x00 a stroke; a second 0x01 nothing; a repeated
    // coordinate is ignored, also while a stroke is pending; points after pen-up extend the
    // last stroke; other tags are skipped.
    const std::string body = coordinate(0, 0) + coordinate(10, 5) + status(0x00) + coordinate(20, 5) + status(0x01) +
                       coordinate(20, 5) + coordinate(30, 5) + status(0x01) + coordinate(40, 5) +
                       otherPacket(0x20, 0x03, bytes({0x61})) + status(0x80) + coordinate(50, 5) + status(0x00) +
                       status(0x01) + coordinate(60, 5);
    const auto doc = parse(body);
    ASSERT_TRUE(doc->loaded.value);
    // The first layer has a stroke of three points, the third added after pen-up, and one of two.
    // The skipped packet's payload is 0x61, the coordinate tag, so a parser that did not pass over
    // it by its length would misread what follows.
    EXPECT_EQ(shape(*doc), (std::vector<std::size_t>{2, 3, 2, 2, 1, 1}));
    // The second stroke begins at raw 30, (30 + 5) / 10 = 3.5; the repeated 20 would have given
    // 2.5.
    EXPECT_EQ(point(*doc, 0, 1, 0).x.value, 3.5);
    EXPECT_EQ(point(*doc, 1, 1, 0).x.value, 6.5);
    // The document's rectangle covers both layers: 0.5 comes from the first point of the first
    // layer, 6.5 from the last point of the second.
    EXPECT_EQ(doc->bindingRectangle.minCorner.value.x.value, 0.5);
    EXPECT_EQ(doc->bindingRectangle.maxCorner.value.x.value, 6.5);
    EXPECT_EQ(doc->bindingRectangle.maxCorner.value.y.value, 1.5);
}

TEST_F(WpiParserTest, PenValuesApplyToFollowingPointsAndToALonePoint)
{
    // Raw pressures 0x0100 and 0x0200 are 256 and 512, which decode to 64 and 128.
    const std::string body = status(0x01) + coordinate(0, 0) + pressure(1, 0x01, 0x00) + tilt(3, 4) +
                       timestamp(0x11, 0, 0, 9) + coordinate(10, 0) + pressure(1, 0x02, 0x00) + coordinate(20, 0) +
                       status(0x00) + status(0x01) + coordinate(30, 0);
    const auto doc = parse(body);
    ASSERT_TRUE(doc->loaded.value);
    const Vuva::Point& first = point(*doc, 0, 0, 0);
    EXPECT_EQ(first.pressure.value, 64u); // it was alone in its stroke when the packets came
    EXPECT_EQ(first.tiltX.value, 3);
    EXPECT_EQ(first.timestamp.value, 9u);
    // This point keeps the pressure in force when it was added. The later 128 reaches only the
    // third point, since the stroke already held two points when that packet came.
    EXPECT_EQ(point(*doc, 0, 0, 1).pressure.value, 64u);
    EXPECT_EQ(point(*doc, 0, 0, 2).pressure.value, 128u);
    // Pen-down clears pressure and tilt, not the time.
    const Vuva::Point& next = point(*doc, 0, 1, 0);
    EXPECT_EQ(next.pressure.value, 0u);
    EXPECT_EQ(next.tiltY.value, 0);
    EXPECT_EQ(next.timestamp.value, 9u);
}

TEST_F(WpiParserTest, DamagedFilesEndTheParseWithTheirReason)
{
    const char* const kNoDescriptor = "it does not begin with the descriptor of a pen file of coordinates";
    // Packets are counted from 1 with the descriptor as the first, so the packet right after it is
    // number 2.
    const char* const kBadLength = "a packet whose length is impossible or runs past the end (packet 2)";
    struct Case {
        const char* what;
        std::string file;
        const char* logged; // null: nothing logged
        const char* cause;  // for the person opening it
    };
    // The logged texts are compared letter for letter with what the library writes, spelling
    // included. Lengths 0x40, 0x80 and 0xC0 all decode to 0 and end the parse, even with a good
    // coordinate behind them; 0x01 is shorter than the tag and length byte themselves; 0x09
    // promises more bytes than the file has.
    const Case cases[] = {
        {"empty file", std::string(), "invalid file descriptor", kNoDescriptor},
        {"other first tag", coordinate(0, 0), "bad packet tag: 1 expected for file descriptor", kNoDescriptor},
        {"descriptor of another coordinate format", bytes({1, 6, 1, 3, 0, 0}),
         "Invalid coordinate format - currently only cooridnates are supported", kNoDescriptor},
        {"descriptor cut short", bytes({1, 6, 1, 2}), "invalid file descriptor", kNoDescriptor},
        {"second descriptor", descriptor() + coordinate(0, 0) + descriptor(), "multipe file descriptors found",
         "a second file descriptor (packet 3)"},
        {"bad pressure algorithm", descriptor() + pressure(2, 0, 0), "failed to parse pressure value",
         "a damaged pressure value (packet 2)"},
        {"coordinate cut short", descriptor() + coordinate(10, 10).substr(0, 4), "failed to parse coordinate",
         "a damaged coordinate (packet 2)"},
        {"coordinate of another length", descriptor() + bytes({0x61, 0x07, 0, 0, 0, 0, 0}),
         "failed to parse coordinate", "a damaged coordinate (packet 2)"},
        {"tag alone at the end", descriptor() + bytes({0x64}), "failed to parse pressure value",
         "a damaged pressure value (packet 2)"},
        {"tilt cut short", descriptor() + tilt(1, 2).substr(0, 3), "failed to parse tilt value",
         "a damaged tilt value (packet 2)"},
        {"timestamp cut short", descriptor() + timestamp(0x11, 1, 2, 3).substr(0, 5), "failed to parse timestamp",
         "a damaged time stamp (packet 2)"},
        {"status cut short", descriptor() + bytes({0xF1, 0x03}), "failed to parse status change",
         "a damaged status change (packet 2)"},
        {"physical parameters cut short", descriptor() + bytes({0x11, 0x09, 1, 2}),
         "failed to parse file physical parameters", "damaged physical parameters (packet 2)"},
        {"date cut short", descriptor() + bytes({0x31, 0x09, 1}), "failed to parse file date",
         "a damaged date (packet 2)"},
        {"skipped length 0x01", descriptor() + otherPacket(0x20, 0x01, std::string()), "packet length is invlaid",
         kBadLength},
        {"skipped length 0x40", descriptor() + otherPacket(0x20, 0x40, std::string()), "packet length is invlaid",
         kBadLength},
        {"skipped length 0x80", descriptor() + otherPacket(0x20, 0x80, coordinate(0, 0)), "packet length is invlaid",
         kBadLength},
        {"skipped length 0xC0", descriptor() + otherPacket(0x20, 0xC0, std::string()), "packet length is invlaid",
         kBadLength},
        {"skipped packet cut short", descriptor() + otherPacket(0x20, 0x09, bytes({1, 2})),
         "packet length is invlaid", kBadLength},
        {"skipped tag alone at the end", descriptor() + bytes({0x20}), "packet length is invlaid", kBadLength},
        {"a coordinate, then one cut short", descriptor() + coordinate(1, 2) + coordinate(3, 4).substr(0, 5),
         "failed to parse coordinate", "a damaged coordinate (packet 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is appended to, so without this a case could pass on a line left by an earlier
        // one. The bare name works because the fixture has changed to the test's folder.
        std::remove("vuva.log");
        // Each case brings its own descriptor, whole, damaged or absent, so none is put in front.
        const auto doc = parse(c.file, false);
        EXPECT_FALSE(doc->loaded.value);
        EXPECT_NE(log().find(std::string(" SEVERE ") + c.logged), std::string::npos) << log();
        EXPECT_EQ(failure, c.cause);
    }
    // The pressure packet says why first.
    std::remove("vuva.log");
    (void)parse(pressure(2, 0, 0));
    EXPECT_NE(log().find(" WARNING invalid pressure algorithm type\tPressureData::readFromStream()"), std::string::npos);
    // A zero length byte of a skipped packet is passed over (logged) and the parse goes on.
    std::remove("vuva.log");
    const auto doc = parse(otherPacket(0x20, 0x00, coordinate(0, 0)));
    EXPECT_TRUE(doc->loaded.value);
    // Only the tag and the zero length byte are passed over; the coordinate meant as payload is
    // then read as a packet of its own and gives the one point. Unlike 0x40, 0x80 and 0xC0, the
    // length byte 0x00 does not end the parse.
    EXPECT_EQ(shape(*doc), (std::vector<std::size_t>{1, 1}));
    EXPECT_NE(log().find("packet length is invlaid"), std::string::npos);

    // Many such packets write that line once, not once each.
    std::remove("vuva.log");
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += bytes({0x20, 0x00});
    const auto flood = parse(many + coordinate(0, 0));
    EXPECT_TRUE(flood->loaded.value);
    const std::string logged = log();
    std::size_t lines = 0;
    // Counts the occurrences by searching again one character after each hit, which ends when find
    // returns npos.
    for (std::size_t at = logged.find("packet length is invlaid"); at != std::string::npos;
         at = logged.find("packet length is invlaid", at + 1))
        ++lines;
    // The message is cut to 400 characters, so that a failure does not print thousands of lines.
    EXPECT_EQ(lines, 1u) << logged.substr(0, 400);
}

TEST_F(WpiParserTest, MissingFileIsLoggedWithItsName)
{
    Vuva::WpiParser parser(path("a.wpi").c_str());
    // A missing file still yields a document that can be asked, only not marked as loaded.
    EXPECT_FALSE(parser.document()->loaded.value);
    EXPECT_NE(log().find("SEVERE file not found" + path("a.wpi") + "\tWpiParser::parse()"), std::string::npos);
}
