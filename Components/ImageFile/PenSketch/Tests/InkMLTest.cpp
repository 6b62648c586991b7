// InkML reading and writing: points text, tracegroups and annotations, the definitions with
// their references, the round trip, and damaged files.

#include "PenSketch/VuvaInkML.h"
#include "PenSketchTestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace PenSketchTestFiles;

// Runs InkML text through Vuva's reader and writer and compares the documents, definitions and log
// lines that come out. The fixture's read() puts a string into a file in the working folder,
// parses it with a DocumentReader and leaves the outcome in loaded for the test to check. The
// writing tests build a Document and InkMLDefinitions in memory, serialize them, then search the
// text or read it back. The table tests of faults delete vuva.log before each case, so a line
// logged by an earlier case cannot satisfy a later one.
class InkMLTest : public WorkingFolderFixture {
protected:
    // Reads the text as an InkML file; the reader (its document and definitions).
    std::unique_ptr<Vuva::DocumentReader> read(const std::string& xml)
    {
        // The name is the same on each call, so a second read() in a test replaces the first file
        // and overwrites loaded; check loaded before reading again.
        writePenFile(path("t.wac"), xml);
        auto reader = std::make_unique<Vuva::DocumentReader>(path("t.wac").c_str());
        loaded = reader->readDocFromFile();
        return reader;
    }
    // The inside is pasted in unescaped, so the caller supplies finished markup.
    static std::string ink(const std::string& inside) { return "<?xml version=\"1.0\" ?><ink>" + inside + "</ink>"; }
    bool loaded = false;
};

namespace {

// Flattens each point into seven doubles in the order a trace lists them: x, y, z, pressure,
// tiltX, tiltY, timestamp. Whole strokes can then be compared with one literal, and a failure
// prints the numbers.
std::vector<std::vector<double>> pointValues(const Vuva::Stroke& stroke)
{
    std::vector<std::vector<double>> out;
    for (const Vuva::Point& p : stroke.elements)
        out.push_back({p.x.value, p.y.value, p.z.value, double(p.pressure.value), double(p.tiltX.value),
                       double(p.tiltY.value), double(p.timestamp.value)});
    return out;
}

} // namespace

TEST(InkMLTextTest, NumbersAndPieces)
{
    // Parsing skips a leading blank and stops at the first character that cannot belong to an
    // integer, so "12.7" gives 12. Text without digits and null both give 0, and values out of
    // range are clamped to the limits of int.
    EXPECT_EQ(Vuva::Str2Int("12.7"), 12);
    EXPECT_EQ(Vuva::Str2Int(" -42x"), -42);
    EXPECT_EQ(Vuva::Str2Int("abc"), 0);
    EXPECT_EQ(Vuva::Str2Int(nullptr), 0);
    EXPECT_EQ(Vuva::Str2Int("99999999999999999999999"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(Vuva::Str2Int("-99999999999999999999999"), -2147483647 - 1);
    EXPECT_EQ(Vuva::Int2Str(-17), "-17");
    // The vector starts with an entry to show that tokenize appends and does not clear. Empty
    // pieces between, before and after commas are dropped, and "a b" stays whole because only the
    // comma was given as a delimiter.
    std::vector<std::string> pieces{"kept"};
    Vuva::tokenize(",,a b,,c,", pieces, ",");
    EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "a b", "c"}));
    // Called by its qualified name because both operands are std::string: argument-dependent
    // lookup searches std, not Vuva, so the infix form would not find this overload here.
    EXPECT_EQ(Vuva::operator<<(std::string("ab"), std::string("cd")), "abcd");
}

TEST_F(InkMLTest, TracesReadAsIntegerPoints)
{
    struct Case {
        const char* text;
        std::vector<std::vector<double>> points;
    };
    // Commas separate points and blanks separate values. Missing values become 0, as in "3 4", and
    // values after the seventh are ignored, so 8 and 9 vanish. Fractions are cut off, turning "1.9
    // 2.1" into 1 and 2, and empty points between commas add nothing.
    const Case cases[] = {
        {"1 2 0 512 0 0 7,3 4", {{1, 2, 0, 512, 0, 0, 7}, {3, 4, 0, 0, 0, 0, 0}}},
        {"1.9 2.1", {{1, 2, 0, 0, 0, 0, 0}}},
        {",,5 6,,", {{5, 6, 0, 0, 0, 0, 0}}},
        {"1 2 3 4 5 6 7 8 9", {{1, 2, 3, 4, 5, 6, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The contextRef has to be there, since a trace without one is skipped. It need not
        // resolve: this file defines no context "c", and the trace is still read.
        const auto reader = read(ink(std::string("<tracegroup id=\"layer0\"><trace contextRef=\"#c\">") + c.text +
                                     "</trace></tracegroup>"));
        ASSERT_TRUE(loaded);
        // The sizes are asserted, not just expected, because the lines below index element 0 and
        // would run off an empty vector.
        ASSERT_EQ(reader->document()->elements.size(), 1u);
        ASSERT_EQ(reader->document()->elements[0].elements.size(), 1u);
        EXPECT_EQ(pointValues(reader->document()->elements[0].elements[0]), c.points);
    }
}

TEST_F(InkMLTest, TracegroupsTracesAndAnnotations)
{
    const auto reader = read(ink("<annotation type=\"title\">Notes</annotation><annotation>no type</annotation>"
                                 "<annotation type=\"empty\"/>"
                                 "<tracegroup id=\"layer3\"><annotation type=\"a\">x</annotation>"
                                 "<trace contextRef=\"#c\">9 9</trace><trace>1 1</trace><trace contextRef=\"#c\"/>"
                                 "</tracegroup>"
                                 "<tracegroup id=\"layer0\"><trace contextRef=\"#c\">1 1,2 2</trace></tracegroup>"
                                 "<tracegroup id=\"group\"><trace contextRef=\"#c\">5 5</trace></tracegroup>"
                                 "<tracegroup/>"));
    ASSERT_TRUE(loaded);
    const Vuva::Document& doc = *reader->document();
    // Each tracegroup gives a layer, even the one without an id, and the number in an id does not
    // decide the place: layer3 comes first because the file has it first.
    ASSERT_EQ(doc.elements.size(), 4u);
    EXPECT_EQ(doc.elements[0].elements.size(), 1u); // file order; faulty traces skipped
    EXPECT_EQ(doc.elements[0].elements[0].elements[0].x.value, 9);
    EXPECT_EQ(doc.elements[0].annotations.at("a"), "x");
    EXPECT_EQ(doc.elements[1].elements.size(), 1u);
    // This group's trace has the same form as those read above, but its id is "group" and not
    // "layer" with a number, and its stroke is not taken. The layer itself remains.
    EXPECT_TRUE(doc.elements[2].elements.empty());
    EXPECT_TRUE(doc.elements[3].elements.empty());
    // The annotation without a type is dropped, while the typed one without text is kept as an
    // empty string. The "a" inside layer3 belongs to that layer and must not turn up here.
    EXPECT_EQ(doc.annotations, (std::map<std::string, std::string>{{"empty", ""}, {"title", "Notes"}}));
}

TEST_F(InkMLTest, WrittenDocumentReadsBack)
{
    Vuva::Document document;
    document.annotations["title"] = "two layers";
    for (int l = 0; l < 2; ++l) {
        Vuva::Layer layer;
        layer.annotations["n"] = std::to_string(l);
        for (int s = 0; s < 2; ++s) {
            Vuva::Stroke stroke;
            stroke.addElement(Vuva::Point(12.5 + l, 3 + s, 0, 512, 1, 2, 77));
            stroke.addElement(Vuva::Point(1000000, -4, 1, 0, 0, 0, 0));
            layer.addElement(stroke);
        }
        document.addElement(layer);
    }
    Vuva::InkMLDefinitions definitions;
    Vuva::TraceFormat format("fmt");
    Vuva::Channel channel;
    // All five channel values are set because the reader keeps only complete channels; without
    // units this one would be missing after the round trip.
    channel.name = std::string("X");
    channel.type = Vuva::Channel::DECIMAL;
    channel.min = -5;
    channel.max = 500;
    channel.units = std::string("mm");
    format.channels.push_back(channel);
    definitions.traceFormats.push_back(format);
    Vuva::Brush brush;
    brush.id = "b1";
    brush.width = 7u;
    definitions.brushes.push_back(brush);
    Vuva::TraceContext context;
    context.id = "default-context";
    // The context points into the vectors of definitions, so both must be filled before these
    // addresses are taken. Another push_back to brushes or traceFormats afterwards could
    // reallocate them and leave the pointers dangling.
    context.brush = &definitions.brushes.back();
    context.traceFormat = &definitions.traceFormats.back();
    definitions.contexts.push_back(context);
    ASSERT_TRUE(Vuva::DocumentSerializer(document).Serialize(path("w.wac").c_str(), definitions));

    const std::string xml = readPenFile(path("w.wac"));
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // test for a prefix.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" ?>", 0), 0u) << xml;
    // No id was given to the layers above; the number written comes from a layer's place in the
    // document.
    EXPECT_NE(xml.find("<tracegroup id=\"layer0\">"), std::string::npos);
    EXPECT_NE(xml.find("<tracegroup id=\"layer1\">"), std::string::npos);
    EXPECT_NE(xml.find("<trace contextRef=\"#default-context\">12.5 3 0 512 1 2 77,1e+06 -4 1 0 0 0 0</trace>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<context id=\"default-context\" brushRef=\"#b1\" traceFormatRef=\"#fmt\" />"),
              std::string::npos)
        << xml;

    Vuva::DocumentReader reader(path("w.wac").c_str());
    ASSERT_TRUE(reader.readDocFromFile());
    const Vuva::Document& back = *reader.document();
    ASSERT_EQ(back.elements.size(), 2u);
    for (std::size_t l = 0; l < 2; ++l) {
        ASSERT_EQ(back.elements[l].elements.size(), 2u);
        EXPECT_EQ(back.elements[l].annotations.at("n"), std::to_string(l));
        // The expected points differ from those stored because traces are read as integers. In
        // layer 0, 12.5 comes back as 12, and in layer 1, 13.5 as 13. The value 1000000 is written
        // as 1e+06, and reading stops at the "e", which gives 1.
        for (std::size_t s = 0; s < 2; ++s)
            EXPECT_EQ(pointValues(back.elements[l].elements[s]),
                      (std::vector<std::vector<double>>{{double(12 + l), double(3 + s), 0, 512, 1, 2, 77},
                                                        {1, -4, 1, 0, 0, 0, 0}}));
    }
    EXPECT_EQ(back.annotations.at("title"), "two layers");
    const Vuva::InkMLDefinitions& defs = *reader.definitions();
    ASSERT_EQ(defs.traceFormats.size(), 1u);
    ASSERT_EQ(defs.traceFormats[0].channels.size(), 1u); // the trace format's own channels come back
    const Vuva::Channel& c = defs.traceFormats[0].channels[0];
    EXPECT_EQ(c.name.value, "X");
    EXPECT_EQ(c.type.value, Vuva::Channel::DECIMAL);
    EXPECT_EQ(c.min.value, -5);
    EXPECT_EQ(c.max.value, 500);
    EXPECT_EQ(c.units.value, "mm");
    ASSERT_EQ(defs.brushes.size(), 1u);
    EXPECT_EQ(defs.brushes[0].width.value, 7u);
    ASSERT_EQ(defs.contexts.size(), 1u);
    // Addresses are compared, not ids: the "#b1" and "#fmt" in the file must have been resolved to
    // the entries in this reader's own vectors.
    EXPECT_EQ(defs.contexts[0].brush.value, &defs.brushes[0]);
    EXPECT_EQ(defs.contexts[0].traceFormat.value, &defs.traceFormats[0]);
}

TEST_F(InkMLTest, TextsRoundTripByteForByte)
{
    // A byte that is no proper UTF-8, UTF-8 itself, and a file that starts with the UTF-8 mark.
    const auto reader = read("\xEF\xBB\xBF<ink><annotation type=\"t\">a\xF4</annotation>"
                             "<annotation type=\"u\">\xC3\xA9t\xC3\xA9</annotation></ink>");
    ASSERT_TRUE(loaded);
    Vuva::Document& doc = *reader->document();
    // F4 would open a four-byte UTF-8 sequence, but the closing tag follows at once. A parser that
    // trusted the lead byte would swallow the start of "</annotation>".
    EXPECT_EQ(doc.annotations.at("t"), "a\xF4");
    EXPECT_EQ(doc.annotations.at("u"), "\xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(Vuva::DocumentSerializer(doc).Serialize(path("again.wac").c_str(), *reader->definitions()));
    Vuva::DocumentReader again(path("again.wac").c_str());
    ASSERT_TRUE(again.readDocFromFile());
    EXPECT_EQ(again.document()->annotations, doc.annotations);
}

TEST_F(InkMLTest, EmptyDocumentWritesOnlyDefinitionsAndAnnotations)
{
    Vuva::Document document;
    document.annotations["k"] = "v";
    Vuva::InkMLDefinitions definitions;
    definitions.brushes.emplace_back();
    ASSERT_TRUE(Vuva::DocumentSerializer(document).Serialize(path("e.wac").c_str(), definitions));
    const std::string xml = readPenFile(path("e.wac"));
    EXPECT_EQ(xml.find("tracegroup"), std::string::npos);
    // A brush of defaults, its values in their order.
    EXPECT_NE(xml.find("<brush id=\"none\">"), std::string::npos) << xml;
    // Each part ends with the "<" of the closing tag, so that "<width>1<" cannot match a width of
    // 10.
    const char* order[] = {"<color>Black<", "<width>1<", "<height>10<", "<transparency>100<", "<antialiased>False<",
                           "<fittocurve>True<", "<ignorePressure>True<", "<pentip>Ball<", "<annotation type=\"k\">v<"};
    std::size_t at = 0;
    for (const char* part : order) {
        // The search resumes at the previous match, so a value written too early is not found and
        // the order is tested along with the text.
        const std::size_t found = xml.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n" << xml;
        at = found;
    }
}

TEST_F(InkMLTest, BrushesReadTheirOwnValues)
{
    const auto reader = read(ink("<definitions>"
                                 "<brush id=\"a\"><annotationXML><width>3</width><antialiased>TRUE</antialiased>"
                                 "<fittocurve>true</fittocurve><ignorePressure>True</ignorePressure></annotationXML></brush>"
                                 "<brush id=\"b\"><annotationXML><width>9</width><color>Red</color></annotationXML></brush>"
                                 "<brush><annotationXML/></brush><brush id=\"c\"/>"
                                 "</definitions>"));
    ASSERT_TRUE(loaded);
    const auto& brushes = reader->definitions()->brushes;
    // Two of the four are dropped: one brush has no id, and brush "c" has no annotationXML.
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(brushes[0].width.value, 3u);
    // Only some spellings count as true: "true" and "True" do, "TRUE" does not.
    EXPECT_FALSE(brushes[0].antialiased.value);
    EXPECT_TRUE(brushes[0].fitToCurve.value);
    EXPECT_TRUE(brushes[0].ignorePressure.value);
    // A colour missing from the XML reads as empty, not as the "Black" that a default brush
    // writes.
    EXPECT_EQ(brushes[0].color.value, ""); // read, and absent
    EXPECT_EQ(brushes[1].width.value, 9u);
    EXPECT_EQ(brushes[1].color.value, "Red");
}

TEST_F(InkMLTest, ContextsAndTheirFaults)
{
    // Shared by all cases: a format whose channel X lacks units, a format without an id, which
    // causes the warning checked after the loop, and the one brush "b" that references can find.
    const std::string known = "<traceFormat id=\"f\"><channel name=\"X\" type=\"INTEGER\" min=\"0\" max=\"9\"/>"
                              "<channel name=\"Y\" type=\"BOOLEAN\" min=\"1\" max=\"2\" units=\"cm\"/></traceFormat>"
                              "<traceFormat/><brush id=\"b\"><annotationXML/></brush>";
    struct Case {
        const char* what;
        std::string contexts;
        std::size_t read;
        const char* logged;
    };
    // The first case shows that reading contexts stops at the first fault: context 3 is valid, but
    // it follows the unknown "b7", so only context 1 is kept. In the last case the missing
    // brushRef is looked up as an empty id, which no brush here has.
    const Case cases[] = {
        {"good then unknown brush", "<context id=\"1\" brushRef=\"#b\" traceFormatRef=\"#f\"/>"
                                    "<context id=\"2\" brushRef=\"#b7\" traceFormatRef=\"#f\"/>"
                                    "<context id=\"3\" brushRef=\"#b\" traceFormatRef=\"#f\"/>",
         1, "SEVERE failed to find brush ref id, b7\tInkMLDefinitions::DeSerialize()"},
        {"unknown trace format", "<context id=\"1\" brushRef=\"#b\" traceFormatRef=\"#g\"/>", 0,
         "SEVERE failed to find trace format ref id,  g\t"},
        {"no id", "<context brushRef=\"#b\"/>", 0, "WARNING failed to find id attbiute for trace context"},
        {"brushRef without #", "<context id=\"1\" brushRef=\"b\"/>", 0, "SEVERE invalid brushRef value found"},
        {"traceFormatRef without #", "<context id=\"1\" brushRef=\"#b\" traceFormatRef=\"f\"/>", 0,
         "SEVERE invalid traceFormatRef value found"},
        {"no references and no empty ids", "<context id=\"1\"/>", 0, "failed to find brush ref id, \t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("vuva.log");
        const auto reader = read(ink("<definitions>" + known + c.contexts + "</definitions>"));
        ASSERT_TRUE(loaded);
        const Vuva::InkMLDefinitions& defs = *reader->definitions();
        EXPECT_EQ(defs.contexts.size(), c.read);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        ASSERT_EQ(defs.traceFormats.size(), 1u);
        // A channel without units is not kept; the one with all five is.
        ASSERT_EQ(defs.traceFormats[0].channels.size(), 1u);
        EXPECT_EQ(defs.traceFormats[0].channels[0].name.value, "Y");
        EXPECT_EQ(defs.traceFormats[0].channels[0].type.value, Vuva::Channel::BOOLEAN);
    }
    // The log still holds the last case's lines, since it is deleted only at the start of a case.
    EXPECT_NE(log().find("WARNING failed to find id attribute in Trace format tag\tTraceFormat::DeSerialize()"),
              std::string::npos);

    // With an unnamed brush and trace format, a context without references finds them.
    const auto reader = read(ink("<definitions><traceFormat id=\"\"/><brush id=\"\"><annotationXML/></brush>"
                                 "<context id=\"1\"/></definitions>"));
    // An id that is present but empty is accepted here, whereas a brush or trace format with no id
    // attribute is dropped.
    EXPECT_EQ(reader->definitions()->contexts.size(), 1u);

    Vuva::Channel channel;
    TiXmlElement partial("channel");
    partial.SetAttribute("name", "P");
    partial.SetAttribute("type", "DECIMAL");
    partial.SetAttribute("min", "3");
    partial.SetAttribute("max", "4");
    // Units are missing, so the result is false, which is why channel X was not kept above. The
    // attributes that were present have been stored all the same, so a false result does not mean
    // an untouched channel.
    EXPECT_FALSE(channel.DeSerialize(partial));
    EXPECT_EQ(channel.name.value, "P");
    EXPECT_EQ(channel.type.value, Vuva::Channel::DECIMAL);
    EXPECT_EQ(channel.max.value, 4);
    EXPECT_EQ(channel.units.value, "0.01mm");
}

TEST_F(InkMLTest, DamagedFilesDoNotLoad)
{
    struct Case {
        const char* what;
        std::string file;
        const char* logged;
    };
    std::string nested, quoted;
    for (int i = 0; i < 100000; ++i) {
        nested += "<a>";
        // Each round opens one level and closes none. The "/>" and ">" in the quotes and the
        // "</a>" in the comment and CDATA are only text; a depth count that took them for real
        // ends would come out far too low.
        quoted += "<a b=\"/>\" c='>'><!-- </a> --><![CDATA[</a>]]>";
    }
    const Case cases[] = {
        {"not XML", "not xml at all <", "WARNING failed to load document from file \tDocumentSerializer::DeSerialize()"},
        {"unclosed element", "<ink><tracegroup>", "failed to load document from file "},
        {"empty file", "", "failed to load document from file "},
        {"no ink", "<?xml version=\"1.0\" ?><pen/>", "WARNING invalid doc format - no ink tag found \t"},
        {"nesting far too deep", "<ink>" + nested, "failed to load document from file "},
        {"nesting hidden behind quotes, comments and CDATA", "<ink>" + quoted, "failed to load document from file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("vuva.log");
        // The text goes in without ink(), because several cases depend on the root element being
        // absent or unclosed.
        const auto reader = read(c.file);
        EXPECT_FALSE(loaded);
        // A failed read still leaves a document to ask, and its own flag must agree with the
        // returned result.
        EXPECT_FALSE(reader->document()->loaded.value);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
    Vuva::DocumentReader missing(path("missing.wac").c_str());
    EXPECT_FALSE(missing.readDocFromFile());

    // Larger than any pen sketch: a sparse file claiming 3 GiB is refused by its size, unread; a
    // stream that never ends once it has given the most a file may hold; a folder at once.
    const struct {
        const char* what;
        std::string file;
    } unbounded[] = {{"sparse 3 GiB", path("sparse.wac")}, {"endless", path("endless.wac")}, {"folder", path("folder.wac")}};
    writePenFile(unbounded[0].file, ink(""));
    // truncate lengthens the file with a hole, so it takes almost no disk space. The LL matters: 3
    // << 30 does not fit in a 32-bit int.
    ASSERT_EQ(truncate(unbounded[0].file.c_str(), 3LL << 30), 0);
    // A device reports no useful size, so here only a limit on the bytes actually read can end the
    // load.
    ASSERT_EQ(symlink("/dev/zero", unbounded[1].file.c_str()), 0);
    ASSERT_EQ(mkdir(unbounded[2].file.c_str(), 0700), 0);
    for (const auto& c : unbounded) {
        SCOPED_TRACE(c.what);
        // The reader is used directly because read() would first write a file of its own.
        Vuva::DocumentReader reader(c.file.c_str());
        EXPECT_FALSE(reader.readDocFromFile());
    }
}
