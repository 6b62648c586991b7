/*
 * Checks what the base class awImageFileIO gives its formats (suffix matching, reference counting
 * and default metadata) and how awFileMetadata copies its texts. The format side runs on a stub
 * that adds to a counter when it is destroyed. Metadata texts are heap copies that each record
 * frees through FreeData, so the tests call it by hand at the end.
 */
#include "awImageFileIO.h"
#include "LayeredTiffTestSupport.h"
#include "awFileMetadata.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstring>

using LayeredTiffTestSupport::StubFormat;

namespace {

// A format that reads TIFF suffixes and writes PNG ones; counts its destruction.
StubFormat* makeFormat(int* destroyed)
{
    // The caller must put the result into an aw::Reference, which deletes it. The counter is
    // written on destruction, so it has to be declared before the reference and outlive it.
    return new StubFormat(true, true, false, {L".tif", L".tiff"}, {L".png"}, destroyed);
}

} // namespace

TEST(awImageFileIO, SuffixMatchIsExactAndCaseSensitive)
{
    int destroyed = 0;
    aw::Reference<awImageFileIO> held(makeFormat(&destroyed));
    awImageFileIO& format = *held;
    // The dot is part of the suffix, so "tif" doesn't match, and reading and writing use separate
    // lists.
    const struct {
        const char* suffix;
        bool read, write;
    } cases[] = {{".tif", true, false}, {".tiff", true, false}, {".TIF", false, false}, {"tif", false, false}, {".png", false, true}, {".", false, false}, {"", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        EXPECT_EQ(format.matchReadExtension(c.suffix), c.read);
        EXPECT_EQ(format.matchWriteExtension(c.suffix), c.write);
    }
}

TEST(awImageFileIO, LastReferenceDeletesTheFormat)
{
    int destroyed = 0;
    {
        aw::Reference<awImageFileIO> a(makeFormat(&destroyed));
        aw::Reference<awImageFileIO> b = a;
        EXPECT_EQ(a->refCount(), 2);
        // This takes the count from 2 to 1. The format lives on through b until the block ends.
        a = nullptr;
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(awImageFileIO, DefaultMetadataTouchesOnlySizeAndLayerCount)
{
    int destroyed = 0;
    aw::Reference<awImageFileIO> held(makeFormat(&destroyed));
    awImageFileIO& format = *held;
    awFileMetadata m;
    // Set beforehand, like the resolution, to show that the call leaves alone what it doesn't fill
    // in.
    m.artist = strdup("kept");
    m.xResolution = 72.0;
    EXPECT_TRUE(format.getFileMetadata(awOS::Filename(L"/nowhere.tif"), m));
    EXPECT_EQ(m.width, 100);
    EXPECT_EQ(m.height, 100);
    EXPECT_EQ(m.layerCount, 1);
    EXPECT_STREQ(m.artist, "kept");
    EXPECT_EQ(m.xResolution, 72.0);
    m.FreeData();
}

TEST(awFileMetadata, AssignmentDuplicatesTextsAndCopiesFields)
{
    awFileMetadata source;
    source.artist = strdup("A. Painter");
    source.pageName = strdup("page");
    source.xResolution = 300.0;
    source.yResolution = 150.0;
    source.resolutionUnit = 3;
    source.pageNumber = 2;
    source.pageCount = 5;
    source.xPosition = 1.5;
    source.yPosition = -2.0;
    source.width = 640;
    source.height = 480;
    source.layerCount = 7;

    awFileMetadata target;
    // The source has no model, so the assignment must clear this one, not keep it.
    target.model = strdup("dropped");
    target = source;
    EXPECT_STREQ(target.artist, "A. Painter");
    // The text must be a copy of its own. With a shared pointer, the two FreeData calls at the end
    // would free it twice.
    EXPECT_NE(target.artist, source.artist);
    EXPECT_STREQ(target.pageName, "page");
    EXPECT_EQ(target.model, nullptr);
    EXPECT_EQ(target.imageDescription, nullptr);
    EXPECT_EQ(target.xResolution, 300.0);
    EXPECT_EQ(target.yResolution, 150.0);
    EXPECT_EQ(target.resolutionUnit, 3);
    EXPECT_EQ(target.pageNumber, 2);
    EXPECT_EQ(target.pageCount, 5);
    EXPECT_EQ(target.xPosition, 1.5);
    EXPECT_EQ(target.yPosition, -2.0);
    EXPECT_EQ(target.width, 640);
    EXPECT_EQ(target.height, 480);
    EXPECT_EQ(target.layerCount, 7);

    // A record without texts leaves none behind; self-assignment keeps the texts alive.
    awFileMetadata empty;
    target = empty;
    // textField gives the address of the text pointer, hence the extra dereference.
    for (int i = 0; i < awFileMetadata::kTextCount; ++i)
        EXPECT_EQ(*target.textField(i), nullptr) << i;
    // The number comes from the empty record and replaces the 300 copied earlier.
    EXPECT_EQ(target.xResolution, 100.0);
    // Freeing the old texts before copying would destroy the very texts to be copied.
    source = source;
    EXPECT_STREQ(source.artist, "A. Painter");

    source.FreeData();
    target.FreeData();
}
