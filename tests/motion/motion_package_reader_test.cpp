/*
 * Checks how the package reader judges ZIP archives, from files that are no archive at all up to a
 * project entry whose headers claim gigabytes. Manifest lines start in ManifestFields, a case
 * changes them, ManifestText joins them, and Package stores the archive in the fixture's temporary
 * folder before Read hands it to the reader. Cases that need damaged archives load the finished
 * file back, overwrite bytes at ZIP header offsets and store it again. Two depths of reading run
 * through the tests: a plain read that reports manifest values and entry sizes, and an opening
 * read that also unpacks the project.
 */
#include "runtime/motion/packages/MotionTemplatePackageReader.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
namespace T = Native::Motion::Templates;

using Entries = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// The manifest the writer makes for LayerDocument, as (key, raw value) lines that a
// case may change, drop or add to.
std::vector<std::pair<std::string, std::string>> ManifestFields()
{
    // KeysAreFoundWhereverTheyFirstStand addresses this list by position: 4 is Width, 25 the
    // nominal peak level and 26 the HDR switch. A line inserted before one of those makes that
    // test change a different key. Values are raw JSON, so strings bring their own quotes.
    return {{"Format", "\"Orvex.MotionTemplate\""},
            {"SchemaVersion", "3"},
            {"TemplateId", "\"t-1\""},
            {"Name", "\"Lower Third\""},
            {"Width", "1920"},
            {"Height", "1080"},
            {"ResolutionPreset", "\"HD\""},
            {"Preview", "\"preview.png\""},
            {"AuthoringOutputWidth", "1920"},
            {"AuthoringOutputHeight", "1080"},
            {"AuthoringFrameRateNumerator", "30"},
            {"AuthoringFrameRateDenominator", "1"},
            {"AuthoringVideoBitrateKbps", "6000"},
            {"AuthoringVideoKeyframeIntervalSeconds", "2"},
            {"AuthoringAudioSampleRate", "48000"},
            {"AuthoringAudioChannelCount", "2"},
            {"AuthoringAudioBitrateKbps", "160"},
            {"AuthoringCodecVideoEncoder", "\"h264\""},
            {"AuthoringCodecAudioEncoder", "\"aac\""},
            {"AuthoringFrameType", "\"Progressive\""},
            {"AuthoringPixelFormat", "1"},
            {"AuthoringColorSpace", "1"},
            {"AuthoringColorRange", "1"},
            {"AuthoringTransferFunction", "1"},
            {"AuthoringSdrWhiteLevelNits", "203"},
            {"AuthoringHdrNominalPeakLevelNits", "0"},
            {"AuthoringHdrEnabled", "false"},
            {"AuthoringResizePolicy", "4"},
            {"AuthoringScaleQuality", "1"},
            {"AssetCount", "0"}};
}

// Joins the lines in the given order without checking them, which lets a case produce duplicate
// keys, nested objects or malformed values. With the 30 default fields, indices 0 to 28 are
// followed by a comma and index 29 is not.
std::string ManifestText(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string text = "{\n";
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        text += "  \"" + fields[i].first + "\": " + fields[i].second + (i + 1 < fields.size() ? ",\n" : "\n");
    }
    return text + "}\n";
}

// The manifest with one key's raw value replaced; an empty value drops the key.
std::string ManifestWith(const std::string& key, const std::string& value)
{
    std::vector<std::pair<std::string, std::string>> fields = ManifestFields();
    for (auto it = fields.begin(); it != fields.end(); ++it)
    {
        if (it->first == key)
        {
            if (value.empty())
            {
                // Erasing invalidates `it`, so the break below has to leave the loop before the
                // iterator is advanced.
                fields.erase(it);
            }
            else
            {
                it->second = value;
            }
            break;
        }
    }
    // A key that is not in the list leaves the default manifest unchanged, so a misspelt key in a
    // case would test nothing.
    return ManifestText(fields);
}

// Element "a" carries brackets and braces inside a string value. A reader that counted them as
// structure would not arrive at the two elements that EntryNamesMatchWithoutRegardToLetterCase
// expects.
const std::string kProject =
    "{\n  \"Elements\": [\n    {\"Id\": \"a\", \"Properties\": [{\"Key\": \"Text\", \"Text\": "
    "\"[{}]\"}]},\n    {\"Id\": \"b\", \"Properties\": []}\n  ],\n  \"DataFields\": [\n  ]\n}\n";

// Project and preview stay valid, so a refusal of such a package can be put down to the manifest
// given here.
Entries PackageEntries(const std::string& manifest)
{
    return {{"manifest.json", Bytes(manifest)}, {"project.json", Bytes(kProject)}, {"preview.png", FakePreview()}};
}

// Sets the four-byte little-endian field at `offset` of the local and the central
// header of `entry`.
void PatchHeaders(std::vector<std::uint8_t>& zip, const std::string& entry, std::size_t localOffset,
                  std::size_t centralOffset, std::uint32_t value)
{
    // Writes the lowest byte first: 0xFFFFFFF0 is stored as F0 FF FF FF.
    const auto put = [&](std::size_t at)
    {
        for (int i = 0; i < 4; ++i)
        {
            zip[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    int patched = 0;
    // The fixed part of a central header is 46 bytes and that of a local one 30, with the entry
    // name right behind. Stopping at 46 plus the name length keeps both comparisons inside the
    // buffer.
    for (std::size_t at = 0; at + 46 + entry.size() <= zip.size(); ++at)
    {
        const bool local =
            std::memcmp(&zip[at], "PK\x03\x04", 4) == 0 && std::memcmp(&zip[at + 30], entry.data(), entry.size()) == 0;
        const bool central =
            std::memcmp(&zip[at], "PK\x01\x02", 4) == 0 && std::memcmp(&zip[at + 46], entry.data(), entry.size()) == 0;
        if (local || central)
        {
            put(at + (local ? localOffset : centralOffset));
            ++patched;
        }
    }
    // One local and one central header must have matched; another count means that the archive
    // does not have the expected layout. ASSERT_EQ needs a function that returns void, and on
    // failure it leaves this helper, not the calling test.
    ASSERT_EQ(patched, 2);
}

// GoogleTest builds a new fixture for each test, and with it a new TemporaryFolder.
class MotionPackageReader : public testing::Test
{
protected:
    // Calls that keep the default name share one path, so a looping test has to read each archive
    // before it builds the next.
    std::filesystem::path Package(const Entries& entries, const std::string& name = "p.orvextemplet")
    {
        const std::filesystem::path path = folder_.Path() / name;
        WriteArchive(path, entries);
        return path;
    }
    T::MotionTemplatePackageReadResult Read(const std::filesystem::path& path,
                                            T::MotionTemplatePackageReadOptions options = {}) const
    {
        // The reader does not find the category in the package: it reports the "Library" passed
        // here.
        return T::MotionTemplatePackageReader{}.ReadPackage(path, L"Library", options);
    }

    TemporaryFolder folder_;
};

// A directory gets the same answer as a missing file. Text that is no ZIP archive is reported as
// corrupt data, with the same message key that refused manifests carry under a different code.
TEST_F(MotionPackageReader, FilesThatAreNoPackagesAreRefusedBeforeTheArchiveIsRead)
{
    const std::filesystem::path empty = folder_.Path() / "empty.orvextemplet";
    const std::filesystem::path text = folder_.Path() / "text.orvextemplet";
    WriteBytes(empty, {});
    WriteBytes(text, Bytes("this is not a ZIP archive"));
    struct Case
    {
        std::filesystem::path Path;
        M::MotionErrorCode Code;
        const wchar_t* Message;
        const wchar_t* Key;
    };
    for (const Case& c :
         {Case{{},
               M::MotionErrorCode::InvalidArgument,
               L"Motion template package path is required.",
               L"native.10d8526b05677fb0"},
          Case{folder_.Path(), M::MotionErrorCode::StorageFailure, L"Motion template package file does not exist.",
               L"native.22a7edc1c7bd26f7"},
          Case{folder_.Path() / "missing.orvextemplet", M::MotionErrorCode::StorageFailure,
               L"Motion template package file does not exist.", L"native.22a7edc1c7bd26f7"},
          Case{empty, M::MotionErrorCode::StorageFailure, L"Motion template package file is empty.", L""},
          Case{text, M::MotionErrorCode::CorruptData, L"Motion operation could not be completed.",
               L"status.e489c83d85ffbaa9"}})
    {
        const T::MotionTemplatePackageReadResult read = Read(c.Path);
        EXPECT_EQ(read.Result.Code, c.Code) << c.Path;
        EXPECT_EQ(read.Result.Message, c.Message) << c.Path;
        EXPECT_EQ(read.Result.MessageKey, c.Key) << c.Path;
        // A refusal hands back no partial package. Even for the 25 bytes of plain text, which do
        // have a size, the size stays 0.
        EXPECT_TRUE(read.Package.TemplateId.empty());
        EXPECT_EQ(read.Package.PackageSizeBytes, 0u);
    }
}

TEST_F(MotionPackageReader, AWrittenPackageReadsBackWithItsCounts)
{
    const std::filesystem::path path = folder_.Path() / "w.orvextemplet";
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    M::MotionTemplateDocumentDataFieldRecord field;
    field.Id = L"f";
    field.Key = L"Name";
    // The same field is stored twice on purpose: the expected DataFieldCount of 2 shows that
    // entries are counted, not distinct ids.
    document.DataFields = {field, field};
    ASSERT_FALSE(Native::Motion::Packages::WriteDocumentPackage(path, document, L"Lower Third", L"lt-1", FakePreview())
                     .Failed());

    const T::MotionTemplatePackageReadResult plain = Read(path);
    ASSERT_FALSE(plain.Result.Failed()) << plain.Result.Message;
    EXPECT_EQ(plain.Package.TemplateId, L"lt-1");
    EXPECT_EQ(plain.Package.Name, L"Lower Third");
    EXPECT_EQ(plain.Package.Category, L"Library");
    EXPECT_EQ(plain.Package.ResolutionPreset, L"HD");
    EXPECT_EQ(plain.Package.SchemaVersion, 3u);
    EXPECT_EQ(plain.Package.PackageSizeBytes, std::filesystem::file_size(path));
    EXPECT_EQ(plain.Package.PreviewSizeBytes, FakePreview().size());
    EXPECT_GT(plain.Package.ProjectSizeBytes, 0u);
    // Zero although the document has an element: a plain read leaves the project packed, so there
    // is nothing to count. Its size is known all the same.
    EXPECT_EQ(plain.Package.ElementCount, 0u);
    EXPECT_TRUE(plain.Package.PreviewPng.empty());
    EXPECT_TRUE(
        M::MotionTemplateAuthoringRenderSettingsEqual(plain.Package.AuthoringRenderSettings, ConfiguredAuthoring()));

    // Both flags on: the project is now unpacked for its counts and the preview bytes are
    // returned, while the sizes must agree with the plain read.
    const T::MotionTemplatePackageReadResult full = Read(path, {true, true});
    ASSERT_FALSE(full.Result.Failed());
    EXPECT_EQ(full.Package.ElementCount, 1u);
    EXPECT_EQ(full.Package.DataFieldCount, 2u);
    EXPECT_EQ(full.Package.ProjectSizeBytes, plain.Package.ProjectSizeBytes);
    EXPECT_EQ(full.Package.PreviewPng, FakePreview());
}

// Padding and letter case are ignored when the frame type is judged, but the stored value comes
// back exactly as written, spaces included. Code that compares it later has to normalize it again.
TEST_F(MotionPackageReader, AFrameTypeTheWriterAcceptsInOtherLetterCaseIsCatalogued)
{
    const std::filesystem::path path = folder_.Path() / "lower.orvextemplet";
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.AuthoringRenderSettings.FrameType = L" progressive ";
    ASSERT_FALSE(Native::Motion::Packages::WriteDocumentPackage(path, document, L"T", L"t", FakePreview()).Failed());
    const T::MotionTemplatePackageReadResult read = Read(path);
    EXPECT_FALSE(read.Result.Failed()) << read.Result.Message;
    EXPECT_EQ(read.Package.AuthoringRenderSettings.FrameType, L" progressive ");
}

TEST_F(MotionPackageReader, EntryNamesMatchWithoutRegardToLetterCase)
{
    const T::MotionTemplatePackageReadResult read =
        Read(Package({{"MANIFEST.JSON", Bytes(ManifestText(ManifestFields()))},
                      {"Project.Json", Bytes(kProject)},
                      {"PREVIEW.png", FakePreview()}}),
             {true, true});
    ASSERT_FALSE(read.Result.Failed()) << read.Result.Message;
    // The count proves that the differently spelled project entry was found and parsed, not merely
    // tolerated.
    EXPECT_EQ(read.Package.ElementCount, 2u);
    EXPECT_EQ(read.Package.PreviewPng, FakePreview());
}

// Each case changes one key of an otherwise valid manifest, so the verdict belongs to that key.
TEST_F(MotionPackageReader, TheManifestIsJudgedKeyByKey)
{
    struct Case
    {
        std::string Key;
        std::string Value;
        bool Accepted;
    };
    const Case cases[] = {
        {"SchemaVersion", "2", false},
        {"SchemaVersion", "\"3\"", false},
        {"SchemaVersion", "3.0", true},
        {"SchemaVersion", "4294967299", false},
        {"Format", "\"Orvex.MotionTemplate.Document\"", false},
        {"TemplateId", "\"t\\u0031\"", false},
        {"TemplateId", "\"\"", false},
        {"Name", "\"\xff\xfe\"", false},
        {"Name", "\"Tab\\tand\\/slash\"", true},
        {"Width", "0", false},
        {"Width", "10000", true},
        {"Width", "-5", false},
        {"ResolutionPreset", "\"\"", true},
        {"ResolutionPreset", "", false},
        {"AssetCount", "", false},
        {"AssetCount", "7", true},
        {"Preview", "\"\"", false},
        {"AuthoringFrameType", "\"progressive\"", true},
        {"AuthoringFrameType", "\"Interlaced\"", false},
        {"AuthoringScaleQuality", "", false},
        {"AuthoringResizePolicy", "", false},
        {"AuthoringResizePolicy", "5", false},
        {"AuthoringHdrEnabled", "true", false},
        {"AuthoringOutputWidth", "8193", false},
        {"AuthoringOutputHeight", "8193", false},
        {"AuthoringOutputHeight", "0", false},
        {"AuthoringOutputWidth", "8192", true},
        {"AuthoringCodecAudioEncoder", "\"   \"", false},
    };
    for (const Case& c : cases)
    {
        const T::MotionTemplatePackageReadResult read = Read(Package(PackageEntries(ManifestWith(c.Key, c.Value))));
        EXPECT_EQ(!read.Result.Failed(), c.Accepted) << c.Key << " = " << c.Value;
        if (!c.Accepted)
        {
            // Bad manifest content is UnsupportedContent, in contrast to a missing entry, which is
            // CorruptData.
            EXPECT_EQ(read.Result.Code, M::MotionErrorCode::UnsupportedContent) << c.Key;
            EXPECT_EQ(read.Result.MessageKey, L"status.e489c83d85ffbaa9") << c.Key;
        }
    }
}

// Keys are searched for in the text, not at one nesting level: the width is found inside "Nested",
// across the space and line break before its colon. The 1920 of AuthoringOutputWidth stands
// earlier and must not be taken for it.
TEST_F(MotionPackageReader, KeysAreFoundWhereverTheyFirstStand)
{
    std::vector<std::pair<std::string, std::string>> fields = ManifestFields();
    fields.erase(fields.begin() + 4); // Width
    fields.push_back({"Nested", "{\"Width\"  \n : 640}"});
    fields.push_back({"AuthoringHdrNominalPeakLevelNits", "1000"});
    const T::MotionTemplatePackageReadResult read = Read(Package(PackageEntries(ManifestText(fields))));
    ASSERT_FALSE(read.Result.Failed());
    EXPECT_EQ(read.Package.Width, 640u);
    // The first occurrence wins: the earlier 0 stands.
    EXPECT_EQ(read.Package.AuthoringRenderSettings.HdrNominalPeakLevelNits, 0u);

    // The erase above moved later fields down by one, so the list is built anew before positions
    // 25 and 26 are used. HDR with a peak level of 1000 is accepted, where the default peak of 0
    // is not.
    fields = ManifestFields();
    fields[26].second = "true"; // AuthoringHdrEnabled
    fields[25].second = "1000"; // AuthoringHdrNominalPeakLevelNits
    EXPECT_FALSE(Read(Package(PackageEntries(ManifestText(fields)))).Result.Failed());
}

TEST_F(MotionPackageReader, MissingContentNamesWhatIsMissing)
{
    const std::vector<std::uint8_t> manifest = Bytes(ManifestText(ManifestFields()));
    struct Case
    {
        Entries Archive;
        const wchar_t* Key;
    };
    // The archives lack the manifest, the project and the preview in turn. In the last one the
    // same image bytes under another name do not stand in for preview.png.
    const Case cases[] = {
        {{{"project.json", Bytes(kProject)}, {"preview.png", FakePreview()}},
         L"native.MotionTemplatePackageReader.8fade05db086"},
        {{{"manifest.json", manifest}, {"preview.png", FakePreview()}},
         L"native.MotionTemplatePackageReader.f1e5c0c629e8"},
        {{{"manifest.json", manifest}, {"project.json", Bytes(kProject)}, {"thumbnail.png", FakePreview()}},
         L"native.06c52c21801949f8"},
    };
    for (const Case& c : cases)
    {
        const T::MotionTemplatePackageReadResult read = Read(Package(c.Archive));
        EXPECT_EQ(read.Result.Code, M::MotionErrorCode::CorruptData) << c.Key;
        EXPECT_EQ(read.Result.MessageKey, c.Key);
    }
}

TEST_F(MotionPackageReader, DamagedProjectDataIsCataloguedButRefusedWhenOpened)
{
    std::string big;
    // The ids are scattered (7919 for i = 1, 5831 for i = 2) so that they compress poorly and
    // leave a stream long enough to damage in the middle.
    for (int i = 0; i < 4000; ++i)
    {
        big += "{\"Id\": \"node-" + std::to_string(i * 7919 % 10007) + "\"}, ";
    }
    const std::filesystem::path path = Package({{"manifest.json", Bytes(ManifestText(ManifestFields()))},
                                                {"project.json", Bytes("{\"Elements\": [" + big + "]}")},
                                                {"preview.png", FakePreview()}});
    std::vector<std::uint8_t> zip = ReadBytes(path);
    // Overwrite the middle of the project entry's compressed data.
    std::size_t local = 0;
    while (!(std::memcmp(&zip[local], "PK\x03\x04", 4) == 0 && std::memcmp(&zip[local + 30], "project.json", 12) == 0))
    {
        ++local;
    }
    // Data begins after the 30 fixed bytes, the 12 characters of the name and the extra field,
    // whose length is at offset 28.
    const std::size_t data = local + 30 + 12 + (zip[local + 28] | (zip[local + 29] << 8));
    // The compressed size is at offset 18, lowest byte first. The top byte is widened before the
    // shift because a plain int could overflow into its sign bit.
    const std::uint32_t compressed = zip[local + 18] | (zip[local + 19] << 8) | (zip[local + 20] << 16) |
                                     (static_cast<std::uint32_t>(zip[local + 21]) << 24);
    // With more than 64 bytes, the 32 bytes overwritten from the middle on stay inside this entry
    // and leave the following headers intact.
    ASSERT_GT(compressed, 64u);
    std::memset(&zip[data + compressed / 2], 0xFF, 32);
    WriteBytes(path, zip);

    // The same file passes a plain read, since the damaged stream is not unpacked until the
    // project is asked for.
    EXPECT_FALSE(Read(path).Result.Failed());
    const T::MotionTemplatePackageReadResult opened = Read(path, {true, false});
    EXPECT_EQ(opened.Result.Code, M::MotionErrorCode::CorruptData);
    EXPECT_EQ(opened.Result.MessageKey, L"native.MotionTemplatePackageReader.274815b15710");
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in a child whose address space cannot hold the declared size, so that an
// attempt to allocate it ends the child instead of straining the machine.
[[noreturn]] void ReadWithinLimitedAddressSpace(const std::filesystem::path& path)
{
    // The first number in statm is the total size of the process in pages.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    // Grants 512 MiB beyond what the process already occupies, counting 4096 bytes to a page. The
    // declared size of nearly 4 GiB cannot fit into that.
    const std::uint64_t limit = pages * 4096 + (512ull << 20);
    const rlimit space{limit, limit};
    ::setrlimit(RLIMIT_AS, &space);
    const T::MotionTemplatePackageReadResult opened =
        T::MotionTemplatePackageReader{}.ReadPackage(path, L"Library", {true, false});
    // Exit code 0 requires the specific refusal. A different result ends with 3, and a crash is no
    // normal exit, so neither can pass.
    std::exit(opened.Result.MessageKey == L"native.MotionTemplatePackageReader.274815b15710" ? 0 : 3);
}
#endif

TEST_F(MotionPackageReader, AnEntryThatDeclaresGigabytesIsNeverDecompressed)
{
    // In this style the child starts the test program again and runs this test from its beginning
    // up to EXPECT_EXIT, so the steps before it must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path path = Package(PackageEntries(ManifestText(ManifestFields())));
    std::vector<std::uint8_t> zip = ReadBytes(path);
    // Uncompressed size: offset 22 of the local header, 24 of the central one.
    PatchHeaders(zip, "project.json", 22, 24, 0xFFFFFFF0u);
    WriteBytes(path, zip);

    const T::MotionTemplatePackageReadResult catalogued = Read(path);
    ASSERT_FALSE(catalogued.Result.Failed()) << catalogued.Result.Message;
    // The size comes from the header and is reported as declared, without being measured against
    // the data.
    EXPECT_EQ(catalogued.Package.ProjectSizeBytes, 0xFFFFFFF0u);

#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory does not fit a limited address space.
    EXPECT_EXIT(ReadWithinLimitedAddressSpace(path), testing::ExitedWithCode(0), "");
#endif
}

} // namespace
} // namespace Orvex::Tests
