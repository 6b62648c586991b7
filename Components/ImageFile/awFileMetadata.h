#pragma once
// What a format reports about a file (size, resolution, layer count, descriptive texts) and what a
// writer takes from its caller to store. A plain record: the eight texts are NUL-terminated byte
// strings as the TIFF file holds them, allocated with strdup and owned by the record (null when
// missing). Its owner creates it with the defaults below and calls FreeData() before it goes away;
// FreeData() frees the texts and leaves the pointers as they are, so a reused record gets its
// defaults back right after (setDefaults()).

#include <cstdint>

struct awFileMetadata {
    char* artist = nullptr;           // tag Artist (315)
    char* imageDescription = nullptr; // tag ImageDescription (270)
    char* dateTime = nullptr;         // tag DateTime (306)
    char* rightsNotice = nullptr;     // tag 33432
    char* make = nullptr;             // tag Make (271)
    char* model = nullptr;            // tag Model (272)
    char* documentName = nullptr;     // tag DocumentName (269)
    char* pageName = nullptr;         // tag PageName (285)
    double xPosition = 0.0;           // tag XPosition (286)
    double yPosition = 0.0;           // tag YPosition (287)
    double xResolution = 100.0;       // pixels per resolutionUnit
    double yResolution = 100.0;
    std::uint16_t pageNumber = 0;    // tag PageNumber (297), first value
    std::uint16_t pageCount = 0;     // its second value
    std::int32_t resolutionUnit = 2; // 1 none, 2 inch, 3 centimetre
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t layerCount = 0;

    awFileMetadata() = default;
    // Copying needs the owner's explicit FreeData(): a copy constructor would double-free.
    awFileMetadata(const awFileMetadata&) = delete;
    // Frees this record's texts, resets every field to its default, then copies the resolutions
    // and unit, duplicates each text of other that is set, and copies page number and count,
    // positions, size and layer count.
    awFileMetadata& operator=(const awFileMetadata& other);

    // Frees each text that is set; touches no pointer or other field.
    void FreeData();
    // Every field to its default (texts to null, without freeing them).
    void setDefaults();
    // FreeData() then setDefaults(): the record as new.
    void reset()
    {
        FreeData();
        setDefaults();
    }
    // The eight text fields in the order above, for code that treats them alike.
    static constexpr int kTextCount = 8;
    char** textField(int i);
};
