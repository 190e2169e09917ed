/*
 * Checks the fonts and logo built into BinaryData against the files in the resources folder: the
 * generated name lists, sizes and bytes, the two lookups, the PNG's chunk layout and header, and
 * the fonts' faces and weights. The shared `resources` table gives the order the generated lists
 * must follow, and every test indexes it by position. `bigEndian32` reads the big-endian fields of
 * both the PNG chunks and the TrueType table directory. `weightClassOf` walks the font's table
 * directory to find its weight without going through JUCE.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace
{
// One embedded file: its BinaryData identifier, its original file name, and the pointer and size
// BinaryData exports for it.
struct Resource
{
    const char* name;
    const char* fileName;
    const char* data;
    int size;
};

// The order must match BinaryData::namedResourceList, because the tests compare by index and use
// entry 2 for IBM Plex Mono Bold and entry 3 for the logo.
const Resource resources[] = {
    { "BigShouldersDisplayBold_ttf", "BigShouldersDisplay-Bold.ttf", BinaryData::BigShouldersDisplayBold_ttf,
      BinaryData::BigShouldersDisplayBold_ttfSize },
    { "IBMPlexMonoRegular_ttf", "IBMPlexMono-Regular.ttf", BinaryData::IBMPlexMonoRegular_ttf,
      BinaryData::IBMPlexMonoRegular_ttfSize },
    { "IBMPlexMonoBold_ttf", "IBMPlexMono-Bold.ttf", BinaryData::IBMPlexMonoBold_ttf,
      BinaryData::IBMPlexMonoBold_ttfSize },
    { "pellmoor_mark_metal_png", "pellmoor_mark_metal.png", BinaryData::pellmoor_mark_metal_png,
      BinaryData::pellmoor_mark_metal_pngSize },
};

// Joins four bytes, most significant first, so 00 00 01 00 gives 256. The caller must make sure
// four bytes can be read at p.
juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return (juce::uint32) p[0] << 24 | (juce::uint32) p[1] << 16 | (juce::uint32) p[2] << 8 | p[3];
}

// usWeightClass from a TrueType file's OS/2 table, or -1 when the table is missing.
int weightClassOf (const char* data, int size)
{
    // A TrueType file keeps its table count in bytes 4–5. Its directory starts at byte 12, with 16
    // bytes per table: tag, checksum, offset and length.
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
    const int numTables = bytes[4] << 8 | bytes[5];
    // The size check stops the walk before any directory entry that would end past the data.
    for (int t = 0; t < numTables && 12 + 16 * (t + 1) <= size; ++t)
    {
        const auto* entry = bytes + 12 + 16 * t;
        if (std::memcmp (entry, "OS/2", 4) == 0)
        {
            // The table's offset sits 8 bytes into its directory entry. usWeightClass follows the
            // OS/2 table's 2-byte version and 2-byte average width, at offset 4.
            const auto offset = bigEndian32 (entry + 8);
            return bytes[offset + 4] << 8 | bytes[offset + 5];
        }
    }
    return -1;
}
} // namespace

TEST (EmbeddedResources, NamesListsAndBytesMatchTheResourceFiles)
{
    // Fatal, so that the fixed loop of four below stays inside both generated lists and
    // `resources`.
    ASSERT_EQ (BinaryData::namedResourceListSize, 4);

    for (int i = 0; i < 4; ++i)
    {
        const auto& r = resources[i];
        SCOPED_TRACE (r.fileName);
        EXPECT_STREQ (BinaryData::namedResourceList[i], r.name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], r.fileName);

        juce::MemoryBlock file;
        // The on-disk copy comes from resources under QUORVELL_SOURCE_DIR. A missing file ends the
        // test here instead of comparing against an empty block.
        ASSERT_TRUE (juce::File (QUORVELL_SOURCE_DIR).getChildFile ("resources").getChildFile (r.fileName).loadFileAsData (file));
        // The size check is fatal so that the memcmp below can never read past either buffer.
        ASSERT_EQ ((size_t) r.size, file.getSize());
        EXPECT_EQ (std::memcmp (r.data, file.getData(), file.getSize()), 0);
    }
}

TEST (EmbeddedResources, ResourceLookupAnswersByNameHash)
{
    const auto& bold = resources[2];
    const auto& logo = resources[3];

    const struct
    {
        const char* query;
        const Resource* expected;
    } cases[] = {
        { "BigShouldersDisplayBold_ttf", &resources[0] },
        { "IBMPlexMonoRegular_ttf", &resources[1] },
        { "IBMPlexMonoBold_ttf", &bold },
        { "pellmoor_mark_metal_png", &logo },
        // Only the hash is compared, so a different name with the same hash finds the entry...
        { "IBMPlexMonoCPld_ttf", &bold },
        // ...with its bytes read as signed chars, whatever the platform's char is.
        { "pellmoor_\xe9 jtbxya", &logo },
        { "IBMPlexMono-Bold.ttf", nullptr },
        { "ibmplexmonobold_ttf", nullptr },
        { "IBMPLEXMONOBOLD_TTF", nullptr },
        { "IBMPlexMonoBold_ttf ", nullptr },
        { "", nullptr },
        { nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query == nullptr ? "(null)" : c.query);
        // Starting at -7 shows that a miss writes 0 into size instead of leaving it untouched.
        int size = -7;
        const auto* found = BinaryData::getNamedResource (c.query, size);
        // On a miss, the pointer must be null and the size 0. Both the null query and the empty
        // query must miss this way.
        EXPECT_EQ (found, c.expected != nullptr ? c.expected->data : nullptr);
        EXPECT_EQ (size, c.expected != nullptr ? c.expected->size : 0);
    }
}

TEST (EmbeddedResources, FileNameLookupComparesNamesExactly)
{
    const struct
    {
        const char* query;
        const char* expected;
    } cases[] = {
        { "BigShouldersDisplayBold_ttf", "BigShouldersDisplay-Bold.ttf" },
        { "IBMPlexMonoRegular_ttf", "IBMPlexMono-Regular.ttf" },
        { "IBMPlexMonoBold_ttf", "IBMPlexMono-Bold.ttf" },
        { "pellmoor_mark_metal_png", "pellmoor_mark_metal.png" },
        { "BigShouldersDisplay-Bold.ttf", nullptr },
        { "IBMPlexMonoCPld_ttf", nullptr }, // same hash, different name
        { "bigshouldersdisplaybold_ttf", nullptr },
        { "", nullptr },
        { nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query == nullptr ? "(null)" : c.query);
        const auto* found = BinaryData::getNamedResourceOriginalFilename (c.query);
        // A miss is checked as a null pointer; a hit is compared by its characters, because the
        // returned pointer is not part of the contract.
        if (c.expected == nullptr)
            EXPECT_EQ (found, nullptr);
        else
            EXPECT_STREQ (found, c.expected);
    }
}

TEST (EmbeddedResources, LogoIsAPlainRgbaPngThatJuceDecodes)
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (BinaryData::pellmoor_mark_metal_png);
    const auto size = BinaryData::pellmoor_mark_metal_pngSize;

    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // The file must hold the 8-byte signature plus a full IHDR chunk: 4 bytes of length, 4 of
    // type, 13 of data and 4 of CRC, which makes 25.
    ASSERT_GT (size, 8 + 25);
    ASSERT_EQ (std::memcmp (bytes, signature, 8), 0);

    juce::StringArray chunks;
    // Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, so the next chunk
    // starts at at + 12 + length. The walk stops once fewer than 12 bytes are left.
    for (int at = 8; at + 12 <= size;)
    {
        const auto length = (int) bigEndian32 (bytes + at);
        chunks.add (juce::String (reinterpret_cast<const char*> (bytes + at + 4), 4));
        at += 12 + length;
        // A length field that would carry the walk past the end stops the test before the next
        // read.
        ASSERT_LE (at, size);
    }
    // Exactly these three chunks, with no metadata or palette chunks between them.
    EXPECT_EQ (chunks.joinIntoString (" "), "IHDR IDAT IEND");

    // The IHDR data begins after the signature (8), the chunk length (4) and the type (4). Inside
    // it come width, height, bit depth, colour type, compression, filter and interlace at byte 12.
    const auto* header = bytes + 16;
    EXPECT_EQ (bigEndian32 (header), 256u);
    EXPECT_EQ (bigEndian32 (header + 4), 155u);
    EXPECT_EQ (header[8], 8);  // bits per channel
    EXPECT_EQ (header[9], 6);  // RGBA
    EXPECT_EQ (header[12], 0); // not interlaced

    // Decoding goes through JUCE's format detection on the same bytes whose header was just
    // checked.
    const auto logo = juce::ImageFileFormat::loadFrom (bytes, (size_t) size);
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 256);
    EXPECT_EQ (logo.getHeight(), 155);
    EXPECT_TRUE (logo.hasAlphaChannel());
}

TEST (EmbeddedResources, FontsMakeTypefacesOfTheExpectedFaces)
{
    const struct
    {
        const Resource& resource;
        const char* family;
        const char* style;
        int weightClass;
    } fonts[] = {
        { resources[0], "Big Shoulders Display", "Bold", 700 },
        { resources[1], "IBM Plex Mono", "Regular", 400 },
        { resources[2], "IBM Plex Mono", "Bold", 700 },
    };

    for (const auto& f : fonts)
    {
        SCOPED_TRACE (f.resource.fileName);
        // The weight is read straight from the OS/2 table: 700 for the bold faces and 400 for the
        // regular one.
        EXPECT_EQ (weightClassOf (f.resource.data, f.resource.size), f.weightClass);

        // The typeface is built from the embedded bytes in memory, not from an installed font.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (f.resource.data, (size_t) f.resource.size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), f.family);
        EXPECT_EQ (typeface->getStyle(), f.style);

        // It has outlines for what the panel writes with it.
        juce::GlyphArrangement glyphs;
        // Sets the six characters at a height of 20, with the baseline at y = 20.
        glyphs.addLineOfText (juce::Font (typeface).withHeight (20.0f), "RATE 8", 0.0f, 20.0f);
        // The laid-out line must span more than 20 units across.
        EXPECT_GT (glyphs.getBoundingBox (0, -1, true).getWidth(), 20.0f);
    }
}
