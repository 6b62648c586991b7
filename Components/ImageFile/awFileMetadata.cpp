/*
 * Handles the record's texts through one table of pointer addresses, so freeing, clearing and
 * copying walk the same set. Assignment first releases what the target holds and then duplicates
 * the source's texts, leaving each record owning its own strings.
 */
#include "awFileMetadata.h"

#include <cstdlib>
#include <cstring>

char** awFileMetadata::textField(int i)
{
    // The table holds addresses of the members, so a caller can replace a pointer as well as read
    // it.
    char** fields[kTextCount] = {&artist, &imageDescription, &dateTime, &rightsNotice,
                                 &make, &model, &documentName, &pageName};
    return i >= 0 && i < kTextCount ? fields[i] : nullptr;
}

void awFileMetadata::FreeData()
{
    for (int i = 0; i < kTextCount; ++i)
        std::free(*textField(i));
}

void awFileMetadata::setDefaults()
{
    for (int i = 0; i < kTextCount; ++i)
        *textField(i) = nullptr;
    xPosition = yPosition = 0.0;
    xResolution = yResolution = 100.0;
    pageNumber = pageCount = 0;
    resolutionUnit = 2;
    width = height = layerCount = 0;
}

awFileMetadata& awFileMetadata::operator=(const awFileMetadata& other)
{
    // Without this test reset() would free the very texts about to be duplicated.
    if (this == &other)
        return *this;
    reset();
    xResolution = other.xResolution;
    yResolution = other.yResolution;
    resolutionUnit = other.resolutionUnit;
    auto& source = const_cast<awFileMetadata&>(other);
    // Unset texts are skipped because strdup needs a string; reset() has already made them null
    // here.
    for (int i = 0; i < kTextCount; ++i)
        if (const char* text = *source.textField(i))
            *textField(i) = strdup(text);
    pageNumber = other.pageNumber;
    pageCount = other.pageCount;
    xPosition = other.xPosition;
    yPosition = other.yPosition;
    width = other.width;
    height = other.height;
    layerCount = other.layerCount;
    return *this;
}
