// Placing existing sources: the natural extent a new item takes when asked for its own
// size, fed source records directly, and the session's copying of catalog sources and
// its provider checks over a session with only its core area.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SceneEditSourceNaturalExtent.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

using Extent = std::pair<double, double>;

// The kind is set together with the one value field that matches it, here and in the two builders
// below. The extent lookup tells them apart by kind: a "width" built with Double is passed over,
// one built with Integer is used.
Core::SourceSettingRecord Integer(const wchar_t* key, std::int64_t value)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Int64;
    setting.value.int64Value = value;
    return setting;
}

Core::SourceSettingRecord Text(const wchar_t* key, std::wstring text)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Text;
    setting.value.textValue = std::move(text);
    return setting;
}

Core::SourceSettingRecord Double(const wchar_t* key, double value)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Double;
    setting.value.doubleValue = value;
    return setting;
}

// The provider key is taken from the registry's name for the type, so the two always agree. The
// lookup result is used straight away, so the type must be one the registry knows.
Core::SourceDefinitionRecord SourceOf(Core::SourceType type, std::vector<Core::SourceSettingRecord> settings)
{
    Core::SourceDefinitionRecord source;
    source.id = L"source-1";
    source.source_type_value = static_cast<std::uint32_t>(type);
    source.provider_key = std::wstring(Core::SourceTypeRegistry::FindByValue(type)->name);
    source.settings = std::move(settings);
    return source;
}

Core::LayoutRecord LayoutOf(std::uint32_t width, std::uint32_t height)
{
    Core::LayoutRecord layout;
    layout.id = L"layout-1";
    layout.width = width;
    layout.height = height;
    return layout;
}

// A PNG that ends after its header: the image probe reads the header only.
void WritePngHeader(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    // The eight signature bytes, then the first chunk's length (13) and its type. Those 13 bytes
    // are the width and height, four each, and the five single-byte fields added further down.
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the high byte first, so the shifts run from 24 down to 0: 640 is
    // written as 0, 0, 2, 128.
    for (const std::uint32_t value : {width, height})
    {
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    // Bit depth 8, colour type 6 (RGBA), then zeros for compression, filter and interlace. The
    // last four zeros fill the checksum's place without being computed, so these files serve only
    // a reader that does not verify it.
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    // Binary mode matters because the signature holds 0x0D and 0x0A, which a text stream may
    // rewrite on some platforms. The stream closes on return, so the file is complete before a
    // test reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::wstring Wide(const std::filesystem::path& path)
{
    return path.wstring();
}

TEST(SceneEditSourceNaturalExtent, TheFirstFactThatGivesASizeWins)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path picture = folder.Path() / "picture.png";
    WritePngHeader(picture, 640, 480);
    const std::filesystem::path square = folder.Path() / "square.png";
    WritePngHeader(square, 1000, 1000);
    // Nothing is written at this path, so the row that uses it exercises a failed read and expects
    // the layout's size.
    const std::wstring missing = Wide(folder.Path() / "missing.png");

    struct Case
    {
        const char* name;
        Core::SourceType type;
        std::vector<Core::SourceSettingRecord> settings;
        Core::LayoutRecord layout;
        Extent expected;
    };
    const Core::LayoutRecord hd = LayoutOf(1920, 1080);
    // Width and height are settled separately: a width of 20000 falls back to the layout's 1920
    // while the height stays at the template's 720. A side that would be 0 becomes 1, as with the
    // 1280 by 0 layout. Dynamic text is 320 wide with a height from its ratio, 16:9 by default:
    // 320 * 9 / 16 = 180. The 1000 by 1000 picture is covered by a 16:9 box of the same height:
    // 1000 * 16 / 9 = 1777.8, expected as 1778. Media that is no image yields just the ratio, 16
    // by 9.
    const std::vector<Case> cases = {
        {"a solid's own dimensions",
         Core::SourceType::Solid,
         {Integer(L"width", 640), Integer(L"height", 360)},
         hd,
         {640, 360}},
        {"a template's size",
         Core::SourceType::MotionTemplate,
         {Integer(L"templateWidth", 1280), Integer(L"templateHeight", 720)},
         hd,
         {1280, 720}},
        {"a width before the template's",
         Core::SourceType::MotionTemplate,
         {Integer(L"templateWidth", 1280), Integer(L"templateHeight", 720), Integer(L"width", 800)},
         hd,
         {800, 720}},
        {"a width out of range stands for the layout's",
         Core::SourceType::MotionTemplate,
         {Integer(L"templateWidth", 1280), Integer(L"templateHeight", 720), Integer(L"width", 20000)},
         hd,
         {1920, 720}},
        {"a width that is not an integer counts as none",
         Core::SourceType::MotionTemplate,
         {Double(L"width", 800), Integer(L"templateWidth", 1280), Integer(L"templateHeight", 720)},
         hd,
         {1280, 720}},
        {"no size in an empty layout", Core::SourceType::MotionTemplate, {}, LayoutOf(0, 0), {1, 1}},
        {"no size in a layout", Core::SourceType::MotionTemplate, {}, hd, {1920, 1080}},
        {"an image file", Core::SourceType::Image, {Text(L"filePath", Wide(picture))}, hd, {640, 480}},
        {"saved geometry before the file",
         Core::SourceType::Image,
         {Text(L"filePath", Wide(picture)), Integer(L"geometry.videoWidth", 800),
          Integer(L"geometry.videoHeight", 600)},
         hd,
         {800, 600}},
        {"an image that cannot be read", Core::SourceType::Image, {Text(L"filePath", missing)}, hd, {1920, 1080}},
        {"a scene fills the layout", Core::SourceType::Scene, {}, LayoutOf(1280, 0), {1280, 1}},
        {"dynamic text without a ratio", Core::SourceType::DynamicText, {}, hd, {320, 180}},
        {"dynamic text in a square box", Core::SourceType::DynamicText, {Text(L"aspectRatio", L"1:1")}, hd, {320, 320}},
        {"a dynamic image covers its picture",
         Core::SourceType::DynamicMedia,
         {Text(L"mediaKind", L"Image"), Text(L"imageFilePath", Wide(square))},
         hd,
         {1778, 1000}},
        {"dynamic media that is no image",
         Core::SourceType::DynamicMedia,
         {Text(L"mediaKind", L"Video"), Text(L"imageFilePath", Wide(square))},
         hd,
         {16, 9}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A failed row does not stop the loop, and the trace above names the row in the failure
        // message.
        EXPECT_EQ(
            ResolveSceneEditSourceNaturalExtent(test.layout, SourceOf(test.type, test.settings), nullptr, nullptr),
            test.expected);
    }
}

ApplicationSessionTables CoreRowsOnly()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    return tables;
}

// A session with only its core area (so without source providers) over a database of
// its own, set up with one collection, counting "committed state changed" events.
class CatalogSourcePlacement : public testing::Test
{
protected:
    CatalogSourcePlacement()
    {
        // Both variables are set before the session is built, so a lookup during start-up already
        // lands in the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ =
            std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}, CoreRowsOnly());
        // EXPECT is used throughout because googletest's ASSERT macros cannot be used in a
        // constructor. A failed step is recorded, but the remaining steps and the test body still
        // run.
        EXPECT_TRUE(CountCommittedStateChanges(*session_, stateChanges_));
        EXPECT_TRUE(CreateCollection(L"Studio").Succeeded());
        // Reads back the ids of the collection just created, which relies on it being the active
        // one. Tests pass these ids on to the placement calls.
        session_->ReadActiveWorkspaceIds(collectionId_, &layoutId_);
        Core::SceneRecord scene;
        EXPECT_TRUE(Core().CreateScene(collectionId_, L"Interview", scene).Succeeded());
        sceneId_ = scene.id;
        // Discards the events raised by the set-up above, so a test counts only its own changes.
        stateChanges_ = 0;
    }

    RuntimeResult CreateCollection(const std::wstring& name)
    {
        return session_->CreateCoreCollection(name, L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                              true, L"", L"", true, false, 0);
    }

    // The method shares its name with the namespace alias. Core:: still finds the namespace, since
    // lookup before :: ignores functions, while Core() finds this method.
    Core::CoreSession& Core() { return *session_->CoreSession(); }

    // A source of the active collection, made by the core itself.
    std::wstring AddSource(const wchar_t* type, const wchar_t* name,
                           const std::vector<Core::SourceSettingRecord>& settings = {})
    {
        Core::SourceDefinitionRecord source;
        // If creation fails, the failure is recorded and the id is returned as it stands, so
        // callers that depend on it check that it is not empty.
        EXPECT_TRUE(Core().CreateSourceDefinition(type, name, settings, source).Succeeded()) << name;
        return source.id;
    }

    std::size_t ItemsOf(const std::wstring& sourceName)
    {
        // Holding the state in a local keeps it alive through both loops and makes sources and
        // items come from the same reading.
        const auto domain = Core().AcquireDomainState();
        std::size_t count = 0;
        for (const Core::SourceDefinitionRecord& source : domain->source_definitions)
        {
            if (source.name != sourceName)
            {
                continue;
            }
            // Items are matched by source id across every scene, not just the fixture's. Sources
            // that share the name are added together.
            for (const Core::SceneItemRecord& item : domain->scene_items)
            {
                count += item.source_id == source.id ? 1 : 0;
            }
        }
        return count;
    }

    std::size_t SourceCount() { return Core().AcquireDomainState()->source_definitions.size(); }

    // Members are destroyed in reverse order, so the session goes first, while the counter its
    // events reach, the capture, the environment and the database folder still exist. Keep the
    // session declared after them.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::atomic<int> stateChanges_{0};
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::wstring layoutId_;
    std::wstring sceneId_;
};

TEST_F(CatalogSourcePlacement, OnlySourcesThatMayExistTwiceAreCopiedIntoTheScene)
{
    const std::wstring unavailable = L"The source is unavailable or has changed. Select the source again.";
    const std::wstring plainGroup = AddSource(L"Group", L"Plain group");
    const std::wstring virtualSetGroup =
        AddSource(L"Group", L"Set group", {Text(L"virtualSet.libraryId", L"library-entry-1")});
    const std::wstring emptyLibrary = AddSource(L"Group", L"Empty library", {Text(L"virtualSet.libraryId", L"")});
    // With an empty id, the refusals below could pass merely because no such source exists, so the
    // test stops here instead.
    ASSERT_FALSE(plainGroup.empty());
    ASSERT_FALSE(virtualSetGroup.empty());
    // Creating the three groups may itself raise events, so counting restarts here. The source
    // count is taken afterwards for the same reason.
    stateChanges_ = 0;
    const std::size_t before = SourceCount();

    for (const std::wstring& refused : {plainGroup, emptyLibrary, std::wstring(L"missing-source")})
    {
        SCOPED_TRACE(refused);
        const Outcome outcome =
            Take(session_->DuplicateCatalogSource(collectionId_, sceneId_, layoutId_, refused, true, false));
        EXPECT_EQ(outcome.code, static_cast<std::uint32_t>(RuntimeCode::NotFound));
        EXPECT_EQ(outcome.message, unavailable);
    }
    // The collection must be the source's, even when everything else is right.
    const Outcome otherCollection = Take(
        session_->DuplicateCatalogSource(L"another-collection", sceneId_, layoutId_, virtualSetGroup, true, false));
    EXPECT_EQ(otherCollection.code, static_cast<std::uint32_t>(RuntimeCode::NotFound));
    EXPECT_EQ(otherCollection.message, unavailable);
    // None of the four refusals may leave a partial copy behind or announce a change.
    EXPECT_EQ(SourceCount(), before);
    EXPECT_EQ(stateChanges_.load(), 0);

    const Outcome copied =
        Take(session_->DuplicateCatalogSource(collectionId_, sceneId_, layoutId_, virtualSetGroup, true, false));
    ASSERT_EQ(copied.code, 0u) << std::string(copied.message.begin(), copied.message.end());
    EXPECT_EQ(SourceCount(), before + 1);
    // The count goes by exact name, so this shows that no item points to a source still called
    // "Set group". An item of a copy under another name would not be counted.
    EXPECT_EQ(ItemsOf(L"Set group"), 0u);
    // The whole copy is announced as one change, however many records it writes.
    EXPECT_EQ(stateChanges_.load(), 1);
}

TEST_F(CatalogSourcePlacement, WithoutSourceProvidersOnlyCoreComposedSourcesArePlaced)
{
    const std::wstring group = AddSource(L"Group", L"Plain group");
    // The core creates the solid without asking for a provider, so the source exists and only its
    // placement can be refused.
    const std::wstring solid = AddSource(L"Solid", L"Backdrop");
    stateChanges_ = 0;

    ASSERT_TRUE(session_->AddCoreSourceToScene(sceneId_, layoutId_, group).Succeeded());
    EXPECT_EQ(ItemsOf(L"Plain group"), 1u);
    EXPECT_EQ(stateChanges_.load(), 1);

    const Outcome refused = Take(session_->AddCoreSourceToScene(sceneId_, layoutId_, solid));
    EXPECT_EQ(refused.code, static_cast<std::uint32_t>(RuntimeCode::Failed));
    // The solid does exist in this collection, so the copy ends with Failed, not with the NotFound
    // given for an unavailable source.
    const Outcome copy = Take(session_->DuplicateCatalogSource(collectionId_, sceneId_, layoutId_, solid, true, false));
    EXPECT_EQ(copy.code, static_cast<std::uint32_t>(RuntimeCode::Failed));
    EXPECT_EQ(ItemsOf(L"Backdrop"), 0u);
    // Still the one event from placing the group: neither refusal adds another.
    EXPECT_EQ(stateChanges_.load(), 1);
}

TEST(CatalogSourcePlacementWithoutCore, EveryPlacementIsRefused)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    // With empty tables no start-up row runs, so there is no core to look anything up in. The ids
    // passed below therefore need not exist.
    ApplicationSession session({}, ApplicationSessionTables{});
    const Outcome copy = Take(session.DuplicateCatalogSource(L"c", L"s", L"l", L"source", true, false));
    EXPECT_EQ(copy.code, static_cast<std::uint32_t>(RuntimeCode::NotFound));
    EXPECT_EQ(copy.message, L"The source is unavailable or has changed. Select the source again.");
    // The two calls report a missing core differently: copying answers as if the source were
    // unavailable, while adding gives Failed.
    const Outcome add = Take(session.AddCoreSourceToScene(L"s", L"l", L"source"));
    EXPECT_EQ(add.code, static_cast<std::uint32_t>(RuntimeCode::Failed));
}

} // namespace
