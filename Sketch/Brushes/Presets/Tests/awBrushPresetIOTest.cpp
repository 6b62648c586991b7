/*
 * Checks that a brush preset written as XML elements and read back keeps its values, and pins how
 * the readers treat absent, odd or unknown input. writeRun puts a preset through the file writer
 * and returns the text, readRun parses text with a SAX reader whose handler passes elements to the
 * preset readers, and roundTrip joins the two. The last test puts the stock, texture and ferlo
 * presets through the whole loop.
 */
#include "awBrushPresetContentHandler.h"
#include "awBrushPresetIO.h"

#include "TpBrushPresetEngine.h"
#include "awBrushPreset.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "awXMLSAXContentHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awXMLXMLFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using awString::IString;
using P = awBrushPreset;

std::string ioText(const IString& s) { return s.asUTF8(); }

// Hands every element of a parsed run to the preset readers, as a preset file's reader does.
class RunReader : public awXML::SAXContentHandler {
public:
    // The target is borrowed, so it must outlive the parse. It may be null, and the null is passed
    // straight on to the readers.
    explicit RunReader(P* target) : m_target(target) {}
    bool startElement(const IString&, const IString& localName, const IString&,
                      const awXML::SAXAttributes& attributes) override
    {
        // The wrapper element arrives here too, so readPresetElement has to leave the preset alone
        // for names it doesn't know.
        awBrushPresetContentHandler::readPresetElement(localName, attributes, m_target);
        return true;
    }

private:
    P* m_target;
};

// Reads the run in xml (the elements inside one wrapper) into a copy of start.
P readRun(const std::string& xml, P start = P())
{
    RunReader handler(&start);
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    reader->contentHandler = &handler;
    // An XML document has a single root, while a run may hold several elements side by side; the
    // wrapper makes such a run parseable.
    EXPECT_TRUE(reader->parseString(IString(("<brush>" + xml + "</brush>").c_str(), awString::eUTF8)));
    return start;
}

// The run of preset as writeOne writes it inside a wrapper element, as file text.
std::string writeRun(const P& preset)
{
    awTest::TempFolder folder;
    const std::string path = folder / "run.xml";
    awXML::XMLFileWriter writer;
    EXPECT_TRUE(writer.open(IString(path.c_str(), awString::eUTF8)));
    writer.beginDocument();
    writer.beginElement(IString(L"brush"));
    awBrushPresetIO::writeOne(writer, preset);
    // The wrapper gets no explicit end call. roundTrip searches for its closing tag, so
    // endDocument must close what is still open.
    writer.endDocument();
    EXPECT_TRUE(writer.close());
    return awTest::readFile(path);
}

P roundTrip(const P& preset, P start = P())
{
    const std::string text = writeRun(preset);
    // The bracket in the search text keeps brushParameters from matching. The 7 below is the
    // length of the opening tag: with a run of 4 characters, open is 0 and close is 11, so
    // substr(7, 4) returns just the run.
    const std::string::size_type open = text.find("<brush>");
    const std::string::size_type close = text.rfind("</brush>");
    EXPECT_NE(open, std::string::npos);
    return readRun(text.substr(open + 7, close - open - 7), start);
}

} // namespace

TEST(awBrushPresetIO, ThePencilIsWrittenAsItsRun)
{
    const std::string text = writeRun(P::pencil2B);
    for (const char* expected : {"spacingBias=\"1.250000\"", "profile=\"airbrush\"", "maxRadius=\"2.250000\"",
                                 "smear=\"false\"", "<mediaType value=\"pencil\" cmdId=\"0\"/>",
                                 "stampBlendStyle=\"normal\""})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    // The optional elements stay out when their fields are unset. The search for erase suits a
    // pencil only: the media type name of an eraser preset would contain it.
    for (const char* absent : {"metaParameter", "personalized", "customBrush", "erase"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // The elements come in their fixed order.
    EXPECT_LT(text.find("strokeParameters"), text.find("brushParameters"));
    EXPECT_LT(text.find("brushParameters"), text.find("mediaType"));
}

TEST(awBrushPresetIO, OptionalElementsAppearWhenTheirFieldsAreSet)
{
    P iconOnly;
    iconOnly.personalizedIcon = L"Star";
    const std::string text = writeRun(iconOnly);
    EXPECT_NE(text.find("<personalized name=\"\" icon=\"Star\" useTextureIcon=\"true\"/>"), std::string::npos) << text;

    P textured;
    textured.textureType = L"shape";
    textured.textureName = L"Web & Co.tif";
    EXPECT_NE(writeRun(textured).find("<customBrush type=\"shape\" name=\"Web &#38; Co.tif\"/>"), std::string::npos);
    EXPECT_EQ(ioText(roundTrip(textured).textureName), "Web & Co.tif");

    P unknownProfile;
    // Code 9 lies one past the last named profile, custom at 8, so the writer puts out the
    // fallback name.
    unknownProfile.strokeParms.profile = static_cast<BrushProfile::BrushProfileType>(9);
    EXPECT_NE(writeRun(unknownProfile).find("profile=\"Unrecognized Profile\""), std::string::npos);
    P receiver;
    // The receiver starts with a profile other than the default airbrush, which shows that an
    // unknown name leaves the field as it was instead of resetting it.
    receiver.strokeParms.profile = BrushProfile::eHardBuzz;
    EXPECT_EQ(roundTrip(unknownProfile, receiver).strokeParms.profile, BrushProfile::eHardBuzz);
}

TEST(awBrushPresetIO, ReadingFillsDefaultsAndRepairsValues)
{
    struct Case { const char* what; const char* xml; void (*check)(const P&); };
    // Each run is read into a default preset. An absent attribute doesn't simply keep that
    // default: paintOpacity starts at 1 but becomes 0. 1e39 is beyond the largest float, about
    // 3.4e38, and is read as 0 instead of infinity. For flags, YES counts as true but 1 as false.
    const Case cases[] = {
        {"swapped radii", R"(<brushParameters minRadius="10" maxRadius="4"/>)",
         [](const P& p) { EXPECT_EQ(p.minRadius, 4.0f); EXPECT_EQ(p.maxRadius, 10.0f); }},
        {"absent wetness and squish", R"(<brushParameters minRadius="1"/>)",
         [](const P& p) { EXPECT_EQ(p.wetness, 1.0f); EXPECT_EQ(p.squish, 0.0f); EXPECT_EQ(p.paintOpacity, 0.0f); }},
        {"an overflowing radius", R"(<brushParameters maxRadius="1e39"/>)",
         [](const P& p) { EXPECT_EQ(p.maxRadius, 0.0f); EXPECT_EQ(p.minRadius, 0.0f); }},
        {"non-finite meta values", R"(<metaParameter name="size" value="-1e39" minValue="nan" maxValue="inf"/>)",
         [](const P& p) {
             const MetaParameter& m = p.metaParameters.at(IString(L"size"));
             EXPECT_EQ(m, (MetaParameter{0, 0, 0, 0}));
         }},
        {"blend style in capitals", R"(<strokeParameters stampBlendStyle="MARKER"/>)",
         [](const P& p) { EXPECT_EQ(p.strokeParms.stampBlendStyle, StrokeParameters::eMarker); }},
        {"colourless marker", R"(<strokeParameters stampBlendStyle="makerColorless"/>)",
         [](const P& p) { EXPECT_EQ(p.strokeParms.stampBlendStyle, StrokeParameters::eMarkerColorless); }},
        {"unknown blend style", R"(<strokeParameters stampBlendStyle="glitter"/>)",
         [](const P& p) { EXPECT_EQ(p.strokeParms.stampBlendStyle, StrokeParameters::ePaint); }},
        {"media type in lower case", R"(<mediaType value="colorless blender" cmdId="17"/>)",
         [](const P& p) { EXPECT_EQ(p.mediaType, P::eColorlessBlender); EXPECT_EQ(p.cmdId, 17u); }},
        {"unknown media type", R"(<mediaType value="quill"/>)",
         [](const P& p) { EXPECT_EQ(p.mediaType, P::ePencil); EXPECT_EQ(p.cmdId, 0u); }},
        {"meta names lower-cased, the last one kept",
         R"(<metaParameter name="Size" value="3"/><METAPARAMETER NAME="SIZE" value="5" stepValue="0.5"/>)",
         [](const P& p) {
             // Both names fold to size, and the second element replaces the first record whole:
             // value 5 and step 0.5 come from it, minimum and maximum are 0 for lack of
             // attributes.
             ASSERT_EQ(p.metaParameters.size(), 1u);
             EXPECT_EQ(p.metaParameters.at(IString(L"size")), (MetaParameter{5, 0, 0, 0.5f}));
         }},
        {"texture path for an empty name", R"(<customBrush type="paper" name="" texturePath="grain.tif"/>)",
         [](const P& p) { EXPECT_EQ(ioText(p.textureName), "grain.tif"); EXPECT_EQ(ioText(p.textureType), "paper"); }},
        {"personalised without the icon flag", R"(<personalized name="Mine"/>)",
         [](const P& p) { EXPECT_EQ(ioText(p.personalizedName), "Mine"); EXPECT_FALSE(p.useTextureIcon); }},
        {"yes is true", R"(<strokeParameters useMarkerBlend="YES" rotateToStroke="1"/>)",
         [](const P& p) { EXPECT_TRUE(p.strokeParms.useMarkerBlend); EXPECT_FALSE(p.strokeParms.rotateToStroke); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(readRun(c.xml));
    }
    // An element read again overwrites every field it covers, defaults included.
    P earlier;
    // Both values differ from what absent attributes give, 1 and false, so a field that was merely
    // left alone would show.
    earlier.wetness = 0.3f;
    earlier.smear = true;
    const P reread = readRun(R"(<brushParameters minRadius="2"/>)", earlier);
    EXPECT_EQ(reread.wetness, 1.0f);
    EXPECT_FALSE(reread.smear);
}

TEST(awBrushPresetIO, ReadersIgnoreANullPresetAndOtherElements)
{
    RunReader handler(nullptr);
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    reader->contentHandler = &handler;
    EXPECT_TRUE(reader->parseString(IString(L"<brush><brushParameters minRadius=\"1\"/><mediaType value=\"pen\"/></brush>")));
    P untouched;
    // The attribute name is one that brushParameters uses, so this shows that the element name
    // decides.
    EXPECT_EQ(readRun("<other minRadius=\"7\"/>", untouched), untouched);
}

TEST(awBrushPresetIO, EveryStockAndTexturePresetRoundTrips)
{
    std::vector<P> presets = {
        P::disabled,     P::pencil2H,      P::pencilHB,       P::pencil2B,     P::pencil4B,      P::brushFine,
        P::brushSmall,   P::brushMedium,   P::brushLarge,     P::brushBlur,    P::brushSharpen,  P::airbrushFine,
        P::airbrushSmall, P::airbrushMedium, P::airbrushLarge, P::markerFine,  P::markerSmall,   P::markerMedium,
        P::markerLarge,  P::eraserFine,    P::eraserSmall,    P::eraserMedium, P::eraserLarge,   P::penSmall,
        P::penLarge,     P::chiselTip,     P::feltPen,        P::smearFine,    P::smearSmall,    P::smearMedium,
        P::smearLarge,   P::brushSmudge,   P::brushSynthetic, P::brushColorlessBlender, P::floodFill, P::floodFillAll,
    };
    ASSERT_EQ(presets.size(), 36u);
    // The two ranges add 54 texture and 6 ferlo presets to the 36 stock ones; with the personal
    // preset below, 97 go through the loop.
    for (int type = 201; type <= 254; ++type)
        presets.push_back(TpBrushPresetEngine::brushDefaultForTextureType(type));
    for (int type = 14; type <= 19; ++type)
        presets.push_back(TpBrushPresetEngine::brushDefaultForFerloType(static_cast<P::eMediaType>(type)));
    P personal = P::markerFine;
    personal.cmdId = 0xfffffff0u; // beyond a signed int: written negative, read back the same
    // A raw tab would come back as a space, because XML parsers normalise white space in attribute
    // values, so the writer has to put it out as a character reference.
    personal.personalizedName = L"\u00dcn\u00efcode <&> \"name\"\ttab";
    personal.personalizedIcon = L"Star";
    // The key is in lower case because the reader lower-cases names; a capital would come back
    // changed and fail the comparison.
    personal.metaParameters[IString(L"size")] = MetaParameter{2.5f, 0.5f, 80, 0.1f};
    presets.push_back(personal);
    for (const P& preset : presets) {
        SCOPED_TRACE(ioText(preset.mediaTypeName()) + " " + ioText(preset.personalizedIcon));
        P back = roundTrip(preset);
        // Six decimals hold every table value of these presets; the eraser flag is not stored.
        EXPECT_EQ(back.erase, false);
        // The four stock erasers have the flag set but read back with false. Copying it over lets
        // the whole-preset comparison judge the remaining fields.
        back.erase = preset.erase;
        EXPECT_EQ(back, preset);
    }
}
