/*
 * Checks the rules behind dynamic content by calling the functions directly on small hand-built
 * records, without a session. One group validates what an item may contain: its text, or a file
 * with a fitting extension. Another decides whether a source accepts a kind. The last writes the
 * active item into the settings of its source and compares the complete list, so order and value
 * types count too.
 */
#include "runtime/core/workspace/DynamicContentSettings.h"

#include "runtime/core/workspace/rules/RecordRules.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// Written as plain numbers and not derived from SourceType, so the tests notice when the number of
// a type changes.
constexpr std::uint32_t kDynamicText = 9;
constexpr std::uint32_t kDynamicMedia = 81;

// gtest builds a new fixture for each test, so every test works in a temporary folder of its own.
class DynamicContentPayload : public testing::Test
{
protected:
    // Creates the missing parent folders as well and returns the full path, ready to be compared
    // with a stored one.
    std::filesystem::path Touch(const std::filesystem::path& relative)
    {
        const std::filesystem::path path = folder_.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream is closed at the end of this statement, so the file is complete on
        // disk before the path is returned.
        std::ofstream(path) << "x";
        return path;
    }

    static std::wstring Wide(const std::filesystem::path& path) { return path.wstring(); }

    Tests::TemporaryFolder folder_;
};

// The output is a path, so for a text it stays empty even on success. The text itself is only
// checked for a visible character.
TEST_F(DynamicContentPayload, TextsNeedAVisibleCharacterAndAreNotStoredAsPaths)
{
    // Leftover content shows that the output is cleared on a refusal too.
    std::wstring stored = L"stale";
    EXPECT_TRUE(FailsWith(ValidateDynamicContentPayload(kDynamicContentText, {}, L" \t ", stored),
                          CoreErrorCode::InvalidArgument, L"native.551023bcb1f28f2d"));
    EXPECT_TRUE(stored.empty());
    // A path passed along with a text is neither checked nor stored.
    EXPECT_TRUE(Succeeds(ValidateDynamicContentPayload(kDynamicContentText, "/ignored.png", L" a ", stored)));
    EXPECT_TRUE(stored.empty());
    // The combined kind is refused like an unknown number, because one payload must have one
    // definite kind. The file exists, so only the kind can be at fault.
    for (const std::int32_t kind : {0, kDynamicContentImageOrVideo, 5})
    {
        EXPECT_TRUE(FailsWith(ValidateDynamicContentPayload(kind, Touch("a.png"), L"text", stored),
                              CoreErrorCode::InvalidArgument, L"native.3d1e9f4b2e634367"))
            << kind;
    }
}

// Checks the extension without regard to letter case and then the file itself. A folder named
// folder.png has a fitting extension but fails like a missing file.
TEST_F(DynamicContentPayload, FilesMustExistWithAnExtensionOfTheirKind)
{
    const std::filesystem::path photo = Touch("photo.PNG");
    Touch("photo");
    Touch("clip.mp4");
    std::filesystem::create_directories(folder_.Path() / "folder.png");
    std::wstring stored;
    ASSERT_TRUE(Succeeds(ValidateDynamicContentPayload(kDynamicContentImage, photo, L"", stored)));
    EXPECT_EQ(stored, Wide(photo));
    ASSERT_TRUE(Succeeds(ValidateDynamicContentPayload(kDynamicContentVideo, folder_.Path() / "clip.mp4", L"", stored)));

    const struct
    {
        std::int32_t kind;
        std::filesystem::path path;
        CoreErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {kDynamicContentImage, "", CoreErrorCode::InvalidArgument, L"native.dee559fdffa55584"},
        {kDynamicContentImage, "  \t", CoreErrorCode::InvalidArgument, L"native.dee559fdffa55584"},
        {kDynamicContentImage, folder_.Path() / "photo", CoreErrorCode::InvalidState, L"native.a0ebcd1bfbfafab4"},
        {kDynamicContentImage, folder_.Path() / "clip.mp4", CoreErrorCode::InvalidState, L"native.a0ebcd1bfbfafab4"},
        {kDynamicContentImage, folder_.Path() / "missing.png", CoreErrorCode::StorageFailed,
         L"native.63811762411ba4c1"},
        {kDynamicContentImage, folder_.Path() / "folder.png", CoreErrorCode::StorageFailed,
         L"native.63811762411ba4c1"},
    };
    for (const auto& c : cases)
    {
        // Set again for every case, since the previous refusal has emptied it.
        stored = L"stale";
        EXPECT_TRUE(FailsWith(ValidateDynamicContentPayload(c.kind, c.path, L"", stored), c.code, c.key))
            << c.path;
        EXPECT_TRUE(stored.empty());
    }
}

// Outer blanks are trimmed and b/.. is folded away, so the padded spelling is stored as the plain
// path of c.png.
TEST_F(DynamicContentPayload, PathsAreStoredTrimmedAbsoluteAndLexicallyNormal)
{
    const std::filesystem::path image = Touch("c.png");
    std::filesystem::create_directories(folder_.Path() / "b");
    std::wstring stored;
    const std::wstring padded = L"  " + Wide(folder_.Path() / "b" / ".." / "c.png") + L"\t";
    ASSERT_TRUE(Succeeds(ValidateDynamicContentPayload(kDynamicContentImage, padded, L"", stored)));
    EXPECT_EQ(stored, Wide(image));

    // A relative path is taken from the current directory.
    const std::filesystem::path previous = std::filesystem::current_path();
    // This changes the directory of the whole process. It is restored before the ASSERT below,
    // which would return early on failure and skip the restoring.
    std::filesystem::current_path(folder_.Path() / "b");
    const CoreResult relative = ValidateDynamicContentPayload(kDynamicContentImage, "../c.png", L"", stored);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(Succeeds(relative));
    EXPECT_EQ(stored, Wide(image));
}

// Looks only at the path text, as no test file is created here. Case is ignored, and the extension
// must be on the last part: /x.png/photo has none.
TEST(DynamicContentExtensions, OnlyImagesAndVideosHaveExtensions)
{
    EXPECT_TRUE(IsDynamicContentPathExtensionAllowed(kDynamicContentImage, L"/x/photo.JPEG"));
    EXPECT_TRUE(IsDynamicContentPathExtensionAllowed(kDynamicContentVideo, L"/x/clip.M2TS"));
    EXPECT_FALSE(IsDynamicContentPathExtensionAllowed(kDynamicContentVideo, L"/x/photo.png"));
    EXPECT_FALSE(IsDynamicContentPathExtensionAllowed(kDynamicContentImage, L"/x.png/photo"));
    for (const std::int32_t kind : {kDynamicContentText, kDynamicContentImageOrVideo, 9})
    {
        EXPECT_FALSE(IsDynamicContentPathExtensionAllowed(kind, L"/x/photo.png")) << kind;
    }
}

// Checks the id first, then that the source exists, then that its type takes the kind.
TEST(DynamicContentSource, TheSourceMustExistAndTakeTheKind)
{
    DomainSnapshot snapshot;
    for (const auto& [id, type] : {std::pair{L"src_text", kDynamicText}, std::pair{L"src_media", kDynamicMedia},
                                   std::pair{L"src_image", 1u}})
    {
        SourceDefinitionRecord source;
        source.id = id;
        source.source_type_value = type;
        snapshot.source_definitions.push_back(source);
    }
    // The id is not trimmed, so a single space is an unknown source and not a missing argument.
    // The combined kind is accepted for a media source here, although payload validation refuses
    // it.
    const struct
    {
        const wchar_t* source;
        std::int32_t kind;
        CoreErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {L"src_text", kDynamicContentText, CoreErrorCode::Ok, L""},
        {L"src_media", kDynamicContentImage, CoreErrorCode::Ok, L""},
        {L"src_media", kDynamicContentVideo, CoreErrorCode::Ok, L""},
        {L"src_media", kDynamicContentImageOrVideo, CoreErrorCode::Ok, L""},
        {L"", kDynamicContentText, CoreErrorCode::InvalidArgument, L"native.e34e0162a251d9c4"},
        {L" ", kDynamicContentText, CoreErrorCode::NotFound, L"native.25a985a627da260e"},
        {L"src_text", kDynamicContentImage, CoreErrorCode::InvalidState, L"native.c90a4a75bcd34946"},
        {L"src_media", kDynamicContentText, CoreErrorCode::InvalidState, L"native.c90a4a75bcd34946"},
        {L"src_media", 0, CoreErrorCode::InvalidState, L"native.c90a4a75bcd34946"},
        {L"src_media", 7, CoreErrorCode::InvalidState, L"native.c90a4a75bcd34946"},
        {L"src_image", kDynamicContentImage, CoreErrorCode::InvalidState, L"native.c90a4a75bcd34946"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(ValidateDynamicContentSource(snapshot, c.source, c.kind), c.code, c.key))
            << c.kind;
    }
}

// Uses the same id as the source_id in ContentItem, so the two fit together unless a test changes
// one of them.
SourceDefinitionRecord DynamicSource(std::uint32_t type)
{
    SourceDefinitionRecord source;
    source.id = L"src_dynamic";
    source.source_type_value = type;
    return source;
}

DynamicContentItemRecord ContentItem(std::int32_t kind, const wchar_t* path, const wchar_t* text = L"")
{
    DynamicContentItemRecord item;
    item.id = L"dci_1";
    item.source_id = L"src_dynamic";
    item.content_kind = kind;
    item.content_path = path;
    item.text_content = text;
    return item;
}

using Settings = std::vector<SourceSettingRecord>;

SourceSettingRecord Text(const wchar_t* key, const wchar_t* value)
{
    return {key, SettingValue::Text(value)};
}
SourceSettingRecord Flag(const wchar_t* key, bool value)
{
    return {key, SettingValue::Boolean(value)};
}
SourceSettingRecord Seconds(const wchar_t* key, double value)
{
    return {key, SettingValue::Double(value)};
}

// Lists the settings of a media source in the order in which they are written. The comparison is
// between vectors, so a changed order fails just like a changed value.
Settings MediaSettings(const wchar_t* kind, const wchar_t* image, const wchar_t* video, bool marked, double in,
                       double out)
{
    return {Text(L"mediaKind", kind),     Text(L"imageFilePath", image),   Text(L"useAs", L"Content"),
            Flag(L"isLocalFile", true),   Flag(L"localFile", true),        Text(L"inputMode", L"LocalFile"),
            Text(L"filePath", video),     Text(L"networkInputUrl", L""),   Flag(L"isPlayOnlyMarkedArea", marked),
            Seconds(L"markInSeconds", in), Seconds(L"markOutSeconds", out)};
}

TEST(DynamicContentSettings, TheActiveItemIsWrittenIntoTheSourceSettings)
{
    SourceDefinitionRecord text = DynamicSource(kDynamicText);
    // The text setting starts as a boolean, so the result shows that both its value and its type
    // are replaced.
    text.settings = {Flag(L"text", true), Text(L"font", L"Sans")};
    // Having no active item is valid for a text source as well; the settings are compared only
    // after the second call.
    ASSERT_TRUE(Succeeds(ApplyDynamicContentToSourceSettings(text, nullptr)));
    const DynamicContentItemRecord line = ContentItem(kDynamicContentText, L"", L" Hello ");
    ASSERT_TRUE(Succeeds(ApplyDynamicContentToSourceSettings(text, &line)));
    // text keeps its place at the front, font is left alone, and the two settings that were
    // missing are appended.
    EXPECT_EQ(text.settings, (Settings{Text(L"text", L" Hello "), Text(L"font", L"Sans"), Text(L"filePath", L""),
                                       Flag(L"readFromFile", false)}));

    const struct
    {
        const char* name;
        std::optional<DynamicContentItemRecord> item;
        Settings expected;
    } media[] = {
        {"none", std::nullopt, MediaSettings(L"None", L"", L"", false, 0, 0)},
        {"image", ContentItem(kDynamicContentImage, L"/m/a.png"), MediaSettings(L"Image", L"/m/a.png", L"", false, 0, 0)},
        {"video", ContentItem(kDynamicContentVideo, L"/m/a.mp4"), MediaSettings(L"Video", L"", L"/m/a.mp4", false, 0, 0)},
        {"marked video",
         [] {
             DynamicContentItemRecord item = ContentItem(kDynamicContentVideo, L"/m/a.mp4");
             // Nanoseconds divided by 1000000000 give seconds: 1500000000 becomes 1.5 and
             // 2000000005 becomes 2.000000005. Marks also turn isPlayOnlyMarkedArea on.
             item.video_in_point_nanoseconds = 1500000000;
             item.video_out_point_nanoseconds = 2000000005;
             return item;
         }(),
         MediaSettings(L"Video", L"", L"/m/a.mp4", true, 1.5, 2.000000005)},
    };
    for (const auto& c : media)
    {
        // Starts without settings, so all eleven expected entries must come from the call.
        SourceDefinitionRecord source = DynamicSource(kDynamicMedia);
        ASSERT_TRUE(Succeeds(ApplyDynamicContentToSourceSettings(source, c.item ? &*c.item : nullptr))) << c.name;
        EXPECT_EQ(source.settings, c.expected) << c.name;
    }
}

// A source of another type is refused with or without an item. For a dynamic source, the item must
// carry that source's id and a kind that its type takes.
TEST(DynamicContentSettings, MismatchedTargetsAndItemsChangeNothing)
{
    const DynamicContentItemRecord image = ContentItem(kDynamicContentImage, L"/m/a.png");
    DynamicContentItemRecord foreign = image;
    foreign.source_id = L"src_other";
    const DynamicContentItemRecord line = ContentItem(kDynamicContentText, L"", L"Hi");
    const struct
    {
        std::uint32_t type;
        const DynamicContentItemRecord* item;
        const wchar_t* key;
    } cases[] = {
        {1, nullptr, L"native.08f140b98398736c"},
        {1, &image, L"native.08f140b98398736c"},
        {kDynamicMedia, &foreign, L"native.3458d61bd9a49422"},
        {kDynamicMedia, &line, L"native.3458d61bd9a49422"},
        {kDynamicText, &image, L"native.3458d61bd9a49422"},
    };
    for (const auto& c : cases)
    {
        SourceDefinitionRecord source = DynamicSource(c.type);
        // One existing setting lets the comparison below show whether a refused call had already
        // begun to write.
        source.settings = {Text(L"mediaKind", L"Image")};
        const SourceDefinitionRecord before = source;
        EXPECT_TRUE(FailsWith(ApplyDynamicContentToSourceSettings(source, c.item), CoreErrorCode::InvalidState, c.key));
        EXPECT_EQ(source, before);
    }
}

} // namespace
} // namespace Orvex::Native::Core
