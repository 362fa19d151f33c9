/*
 * Exercises saving a template with a list of setting records that override some of its properties.
 * Small builders turn typed values into the flat "templateOverride.…" records, and the fixture
 * fills a private library with four packages that the tests save from. Each override carries the
 * value its source believes the package holds, so a save first compares and then writes. The
 * outcome depends on where the template lies and on the optional destination: the user's own
 * package is rewritten in place, while a built-in one or a named destination yields a new package
 * with a new id. Refusal tests compare the bytes of every library file before and after, so the
 * first snapshot must be taken before the save.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
namespace Core = Native::Core;
using Key = M::MotionTemplateElementPropertyKey;
using Settings = std::vector<Core::SourceSettingRecord>;
using Destination = M::MotionTemplateInstanceSaveDestination;

// Casts each wide character down to one char, which is enough to print ASCII messages in failure
// output. Other characters lose their upper bits, so the result must not be used for comparisons.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The integer form matters to the code under test: a record built here where text is wanted, such
// as an "expected" of 300, is refused as a contract error instead of being converted.
Core::SourceSettingRecord Int(std::wstring key, std::int64_t value)
{
    return {std::move(key), Core::SettingValue::Int64(value)};
}

Core::SourceSettingRecord Text(std::wstring key, std::wstring value)
{
    return {std::move(key), Core::SettingValue::Text(std::move(value))};
}

// Element override `index` with the value the source expects the package to hold.
Settings ElementOverride(int index, Key key, std::wstring value, std::wstring expected, std::wstring node = L"title")
{
    // Index 1 gives "templateOverride.element.1.nodeId" and its siblings. The index is the only
    // thing that ties the four records of one override together.
    const std::wstring prefix = L"templateOverride.element." + std::to_wstring(index) + L".";
    // The property key travels as the number of its enum value, while value and expected are text
    // even for numbers and flags, so 300 is passed as "300".
    return {Text(prefix + L"nodeId", std::move(node)), Int(prefix + L"key", static_cast<std::int64_t>(key)),
            Text(prefix + L"value", std::move(value)), Text(prefix + L"expected", std::move(expected))};
}

// The count comes from the number of entries, but the indices are not renumbered. Callers must
// number their ElementOverride calls 0, 1, 2 and so on, or the count and the record names
// disagree. Effect records are appended as they are, because EffectOverride brings its own count.
Settings Overrides(std::initializer_list<Settings> entries, std::vector<Core::SourceSettingRecord> effects = {})
{
    Settings settings{Int(L"templateOverride.element.count", static_cast<std::int64_t>(entries.size()))};
    for (const Settings& entry : entries)
        settings.insert(settings.end(), entry.begin(), entry.end());
    settings.insert(settings.end(), effects.begin(), effects.end());
    return settings;
}

// Writes a fixed count of 1 and index 0, so a settings list can hold the result of one call only.
// The ids match the "fill" effect that TitleDocument adds.
Settings EffectOverride(std::wstring value, std::wstring expected)
{
    return {Int(L"templateOverride.effect.count", 1), Text(L"templateOverride.effect.0.effectId", L"fill"),
            Int(L"templateOverride.effect.0.key", static_cast<std::int64_t>(M::MotionTemplateEffectPropertyKey::Color)),
            Text(L"templateOverride.effect.0.value", std::move(value)),
            Text(L"templateOverride.effect.0.expected", std::move(expected))};
}

// One layer with a text element "title" (300 wide) and its Fill effect "fill".
M::MotionTemplateDocumentSnapshot TitleDocument(const std::wstring& title)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.Title = title;
    M::MotionTemplateDocumentNodeRecord node;
    node.Id = L"title";
    // Ties the element to the layer that LayerDocument supplies.
    node.ParentId = L"layer-1";
    node.Name = L"Title";
    node.Kind = M::MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = L"Text";
    node.Width = 300;
    node.Height = 80;
    // Built with the same 300 by 80 as the node itself. The width overrides in the tests expect
    // "300", so changing one of these numbers means changing the other and the expectations too.
    node.Properties = M::DefaultElementProperties(L"Text", 300, 80);
    // Gives the brand colour a stored value of "No", which the brand colour overrides name as
    // their expected value.
    M::MotionTemplateElementPropertyRecord brand;
    brand.Key = Key::FillBrandColor;
    brand.Text = L"No";
    node.Properties.push_back(brand);
    document.Nodes.push_back(node);
    M::MotionTemplateDocumentEffectRecord fill;
    fill.Id = L"fill";
    fill.NodeId = L"title";
    fill.Kind = L"Fill";
    fill.Name = L"Fill";
    // Stored with six digits on purpose. The tests expect "#FFFF0000", which must still match, so
    // the comparison has to treat a colour without alpha as fully opaque.
    fill.Properties = {{M::MotionTemplateEffectPropertyKey::Color, L"#FF0000"}};
    document.Effects.push_back(fill);
    return document;
}

// Looks only at the node "title" and returns the first property with the key, or null when there
// is none. The pointer leads into the given document, so that document has to stay alive and
// unchanged while it is used.
const M::MotionTemplateElementPropertyRecord* FindProperty(const M::MotionTemplateDocumentSnapshot& document, Key key)
{
    for (const auto& node : document.Nodes)
    {
        if (node.Id != L"title")
            continue;
        for (const auto& property : node.Properties)
        {
            if (property.Key == key)
                return &property;
        }
    }
    return nullptr;
}

// A library holding the user's own template, a built-in one, a widget and a subtitle
// template, and a session whose preview renderer encodes a small PNG.
class MotionLibraryInstanceSettings : public testing::Test
{
protected:
    MotionLibraryInstanceSettings()
    {
        // Has to come before the session and before any use of Library(), because the library root
        // is found through this variable. Set later, the packages would land outside the temporary
        // folder.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        M::MotionSessionConfig config;
        config.PreviewRenderer = [](const M::MotionTemplateDocumentSnapshot&, std::uint32_t width, std::uint32_t height,
                                    std::vector<std::uint8_t>& png)
        {
            // Four bytes per pixel with rows packed at width * 4. Widening the width first makes
            // the whole product a size_t instead of a 32-bit number.
            std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x40});
            std::vector<std::byte> encoded;
            Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
            png.assign(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                       reinterpret_cast<const std::uint8_t*>(encoded.data()) + encoded.size());
            return M::OkMotionResult();
        };
        session_ = std::make_unique<M::MotionSession>(config, nullptr, nullptr);
        // This refresh runs before any package exists. The one at the end is needed because Write
        // goes straight to disk, and the session would not know the packages without it.
        EXPECT_FALSE(session_->RefreshTemplateCatalog().Failed());
        own_ = Write(L"Motion Graphic/Sports", L"Score", L"score", TitleDocument(L"Score"));
        // Apart from its title this is the same document as "Score". Only its place below the
        // built-in folder makes a save produce a copy instead of rewriting it.
        Write(std::wstring(L"Motion Graphic/") + std::wstring(M::kBuiltInTemplateFolderName), L"Built", L"built",
              TitleDocument(L"Built"));
        M::MotionTemplateDocumentSnapshot widget = TitleDocument(L"Feed");
        // Saving this one must fail on its kind alone, since it has the same title element and
        // width as the others.
        widget.WidgetTemplate = true;
        Write(L"Widgets", L"Feed", L"feed", widget);
        M::MotionTemplateDocumentSnapshot subtitle = TitleDocument(L"Captions");
        // The one package here with a source id set by hand. A later test checks that a copy keeps
        // it, while copies of other templates get their own id there.
        subtitle.SourceTemplateId = L"native-subtitle-template-designer";
        Write(L"Subtitle", L"Captions", L"captions", subtitle);
        // Left empty as a valid destination folder. The folder "Missing" used by a refusal case is
        // deliberately not created.
        std::filesystem::create_directories(Library() / "Motion Graphic" / "Lower Third");
        EXPECT_FALSE(session_->RefreshTemplateCatalog().Failed());
    }

    // Resolved anew on each call and dereferenced at once, so it relies on the constructor having
    // set the data folder.
    std::filesystem::path Library() const { return *M::MotionTemplateLibraryRoot(); }

    // Bypasses the session and writes the package directly. The catalog shows it after the next
    // refresh. A failure is recorded with EXPECT because an ASSERT cannot return from a function
    // that has a result.
    std::filesystem::path Write(const std::wstring& folder, const std::wstring& name, const std::wstring& id,
                                const M::MotionTemplateDocumentSnapshot& document)
    {
        const std::filesystem::path directory = Library() / folder;
        std::filesystem::create_directories(directory);
        const std::filesystem::path path = directory / (name + L".orvextemplet");
        EXPECT_FALSE(M::Packages::WriteDocumentPackage(path, document, name, id, FakePreview()).Failed()) << path;
        return path;
    }

    // Every package file of the library with its bytes.
    std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> Files() const
    {
        std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Library()))
        {
            // Directories are skipped, so a comparison of two snapshots notices new, removed or
            // altered files but not a new empty folder.
            if (entry.is_regular_file())
                files.emplace_back(entry.path(), ReadBytes(entry.path()));
        }
        // The order of directory iteration is unspecified, so two snapshots of an unchanged
        // library could differ without the sort.
        std::sort(files.begin(), files.end());
        return files;
    }

    M::MotionResult Save(std::wstring_view id, const Settings& settings, std::wstring& saved,
                         std::optional<Destination> destination = std::nullopt)
    {
        // A marker that no template uses. After a refusal the tests want an empty string, so an
        // output that was merely left alone is caught.
        saved = L"stale";
        return session_->SaveInstanceSettings(id, settings, saved, destination);
    }

    M::MotionTemplateDocumentSnapshot ReadBack(const std::filesystem::path& path)
    {
        // Reads from the package on disk through a static function, so the result does not depend
        // on the session's catalog or working document. A failed read is recorded and whatever the
        // document holds by then is returned.
        M::MotionTemplateDocumentSnapshot document;
        const M::MotionResult read = M::MotionSession::ReadDocumentPackageSnapshot(path, document);
        EXPECT_FALSE(read.Failed()) << Narrow(read.Message);
        return document;
    }

    // Members are destroyed in reverse order, so the session goes first, then the environment, and
    // the folder they work in goes last.
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    std::unique_ptr<M::MotionSession> session_;
    std::filesystem::path own_;
};

TEST_F(MotionLibraryInstanceSettings, SettingsWithoutValuesReturnTheTemplatesOwnIdAndWriteNothing)
{
    const auto before = Files();
    std::wstring saved;
    // A count of zero and a setting with a foreign name both amount to "no overrides". With no
    // destination either, there is nothing to save and the template's own id is the answer.
    const Settings settings{Int(L"templateOverride.element.count", 0), Text(L"other.setting", L"x")};
    ASSERT_FALSE(Save(L"score", settings, saved).Failed());
    EXPECT_EQ(saved, L"score");
    EXPECT_EQ(Files(), before);
}

TEST_F(MotionLibraryInstanceSettings, RefusalsComeBeforeAnythingIsWritten)
{
    const auto before = Files();
    // A correct override, so the widget case below can fail only because of the template's kind.
    const Settings width = ElementOverride(0, Key::Width, L"320", L"300");
    // The rows fall into groups: records that are incomplete or of the wrong type, expected values
    // that differ from the package, and new values that cannot be stored. In the last group the
    // expected value is right, for example "false" beside "perhaps", so the refusal must come from
    // the new value. Text is compared exactly, which is why "TextBlock " with a trailing space
    // conflicts.
    const struct
    {
        const char* Name;
        const wchar_t* Template;
        Settings Given;
        const wchar_t* Key;
    } cases[] = {
        {"unknown template", L"missing", {}, L"native.templateInstance.librarySelectionInvalid"},
        {"widget", L"feed", Overrides({width}),
         L"motion.widget.designerKindMismatch.MotionSession.SaveInstanceSettings"},
        {"value without expected",
         L"score",
         {Int(L"templateOverride.element.count", 1), Text(L"templateOverride.element.0.value", L"1")},
         L"native.templateInstance.expectedValueMissing"},
        {"expected that is no text",
         L"score",
         {Int(L"templateOverride.element.0.key", 4), Text(L"templateOverride.element.0.value", L"320"),
          Int(L"templateOverride.element.0.expected", 300)},
         L"native.templateInstance.propertyContractInvalid"},
        {"expected without a key",
         L"score",
         {Text(L"templateOverride.element.0.nodeId", L"title"), Text(L"templateOverride.element.0.value", L"320"),
          Text(L"templateOverride.element.0.expected", L"300")},
         L"native.templateInstance.propertyContractInvalid"},
        {"number the package no longer holds", L"score", Overrides({ElementOverride(0, Key::Width, L"320", L"299")}),
         L"native.templateInstance.conflict"},
        {"number that does not read", L"score", Overrides({ElementOverride(0, Key::Width, L"320", L"wide")}),
         L"native.templateInstance.conflict"},
        {"flag the package no longer holds", L"score",
         Overrides({ElementOverride(0, Key::Underline, L"true", L"true")}), L"native.templateInstance.conflict"},
        {"text the package no longer holds", L"score",
         Overrides({ElementOverride(0, Key::Text, L"New", L"TextBlock ")}), L"native.templateInstance.conflict"},
        {"node that is gone", L"score", Overrides({ElementOverride(0, Key::Width, L"320", L"300", L"gone")}),
         L"native.templateInstance.conflict"},
        {"effect value the package no longer holds", L"score", Overrides({}, EffectOverride(L"#00FF00", L"#00FF00")),
         L"native.templateInstance.conflict"},
        // Both overrides of one property are checked against the package, not against
        // each other.
        {"second override expecting the first one's value", L"score",
         Overrides({ElementOverride(0, Key::Width, L"320", L"300"), ElementOverride(1, Key::Width, L"400", L"320")}),
         L"native.templateInstance.conflict"},
        {"override the document cannot take", L"score",
         Overrides({ElementOverride(0, Key::Underline, L"perhaps", L"false")}),
         L"native.templateInstance.overrideInvalid"},
        {"brand colour that is none of the five", L"score",
         Overrides({ElementOverride(0, Key::FillBrandColor, L"Tertiary", L"No")}),
         L"native.templateInstance.brandColorInvalid"},
        {"zero width", L"score", Overrides({ElementOverride(0, Key::Width, L"0", L"300")}),
         L"native.templateInstance.dimensionsInvalid"},
        {"effect colour that does not read", L"score", Overrides({}, EffectOverride(L"blue", L"#FFFF0000")),
         L"native.templateInstance.effectPropertyInvalid"},
    };
    // One fixture serves all rows because a refusal leaves the library as it was. A row that wrote
    // something would show in the file comparison after the loop.
    for (const auto& item : cases)
    {
        std::wstring saved;
        const M::MotionResult result = Save(item.Template, item.Given, saved);
        // Every row shares this code, so the message key is what tells one refusal from another.
        EXPECT_EQ(result.Code, M::MotionErrorCode::InvalidArgument) << item.Name;
        EXPECT_EQ(result.MessageKey, item.Key) << item.Name << ": " << Narrow(result.Message);
        EXPECT_TRUE(saved.empty()) << item.Name;
    }
    EXPECT_EQ(Files(), before);
}

// With no destination, the user's own template keeps its id, title and place, and only the
// overridden properties change. The colour "00ff00" shows two liberties at once: the missing "#"
// and the missing alpha are filled in, giving "#FF00FF00".
TEST_F(MotionLibraryInstanceSettings, TheUsersOwnPackageIsRewrittenWithTheOverrides)
{
    std::wstring saved;
    // "300" matches 300.0, the flag and the text match exactly; two overrides of the
    // width both expect the package's value and the later one wins.
    const Settings settings = Overrides(
        {ElementOverride(0, Key::Width, L"320", L"300.0"), ElementOverride(1, Key::Width, L"360", L"3e2"),
         ElementOverride(2, Key::Underline, L"yes", L"false"), ElementOverride(3, Key::Text, L"Final", L"TextBlock"),
         ElementOverride(4, Key::FillBrandColor, L"Secondary Text", L"No")},
        EffectOverride(L"00ff00", L"#FFFF0000"));
    const M::MotionResult result = Save(L"score", settings, saved);
    ASSERT_FALSE(result.Failed()) << Narrow(result.Message);
    EXPECT_EQ(saved, L"score");

    // Read from the file rather than from the session, so the checks prove what was written.
    const M::MotionTemplateDocumentSnapshot document = ReadBack(own_);
    EXPECT_EQ(document.Title, L"Score");
    ASSERT_NE(FindProperty(document, Key::Width), nullptr);
    // Index 0 asks for 320 and index 1 for 360. Both expect 300, written as "300.0" and as "3e2"
    // (3 × 100), so both pass and the later one stays.
    EXPECT_EQ(FindProperty(document, Key::Width)->Number, 360);
    // "yes" is read as true here, and the stored form is a flag, not the given text.
    EXPECT_TRUE(FindProperty(document, Key::Underline)->Boolean);
    EXPECT_EQ(FindProperty(document, Key::Text)->Text, L"Final");
    ASSERT_NE(FindProperty(document, Key::FillBrandColor), nullptr);
    EXPECT_EQ(FindProperty(document, Key::FillBrandColor)->Text, L"Secondary Text");
    // Effect values are stored in their normalized form.
    EXPECT_EQ(document.Effects.front().Properties.front().Text, L"#FF00FF00");

    // No refresh is called in between, so this finds the record the save left in the catalog.
    const std::optional<M::MotionTemplatePackageRecord> record = session_->FindTemplate(L"score", {});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Category, L"Motion Graphic/Sports");
    const std::vector<M::MotionTemplatePackageRecord> catalog = session_->Snapshot().Packages;
    // A rewrite must replace the catalog entry. A count of 2 would mean the package was listed a
    // second time under the same id.
    EXPECT_EQ(std::count_if(catalog.begin(), catalog.end(),
                            [](const auto& package) { return package.TemplateId == L"score"; }),
              1);
}

// Nothing in the second round refers to the first: the built-in template is saved again and must
// give another id and another file, even though both copies are named "Built Custom".
TEST_F(MotionLibraryInstanceSettings, ABuiltInTemplateBecomesANewCustomPackageEachTime)
{
    const Settings settings = Overrides({ElementOverride(0, Key::Width, L"320", L"300")});
    // Sets drop duplicates, so a size of 2 at the end proves that the two rounds gave different
    // ids and paths.
    std::set<std::wstring> ids;
    std::set<std::filesystem::path> paths;
    for (int round = 0; round < 2; ++round)
    {
        std::wstring saved;
        const M::MotionResult result = Save(L"built", settings, saved);
        ASSERT_FALSE(result.Failed()) << Narrow(result.Message);
        EXPECT_NE(saved, L"built");
        EXPECT_TRUE(saved.starts_with(L"motion-template_")) << Narrow(saved);
        ids.insert(saved);
        const std::optional<M::MotionTemplatePackageRecord> record = session_->FindTemplate(saved, {});
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Name, L"Built Custom");
        EXPECT_EQ(record->Category, L"Motion Graphic");
        // The record holds a canonical path, so the expected folder is brought into the same form.
        // A temporary folder reached through a symbolic link would otherwise compare as different.
        EXPECT_EQ(record->PackagePath.parent_path(), std::filesystem::weakly_canonical(Library() / "Motion Graphic"));
        paths.insert(record->PackagePath);
        const M::MotionTemplateDocumentSnapshot document = ReadBack(record->PackagePath);
        // The copy takes its new id both as its document id and as its source id, so it no longer
        // points back to "built".
        EXPECT_EQ(document.DocumentId, saved);
        EXPECT_EQ(document.SourceTemplateId, saved);
        EXPECT_EQ(document.Title, L"Built Custom");
        EXPECT_EQ(FindProperty(document, Key::Width)->Number, 320);
    }
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(paths.size(), 2u);
    // The built-in package itself is untouched.
    const M::MotionTemplateDocumentSnapshot builtIn =
        ReadBack(Library() / "Motion Graphic" / std::wstring(M::kBuiltInTemplateFolderName) / "Built.orvextemplet");
    // The second round also expected a width of 300, so it would already have met a conflict had
    // the first round written to the built-in package.
    EXPECT_EQ(FindProperty(builtIn, Key::Width)->Number, 300);
}

// A destination forces a new package even when the settings are empty. Kind, folder and name are
// cleaned up first: "motion graphic" finds "Motion Graphic", and "  Match Day " becomes "Match
// Day".
TEST_F(MotionLibraryInstanceSettings, ADestinationMakesANamedTemplateInItsFolder)
{
    std::wstring saved;
    const M::MotionResult result =
        Save(L"score", {}, saved, Destination{L"motion graphic", L" Lower Third ", L"  Match Day "});
    ASSERT_FALSE(result.Failed()) << Narrow(result.Message);
    const std::optional<M::MotionTemplatePackageRecord> record = session_->FindTemplate(saved, {});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Name, L"Match Day");
    EXPECT_EQ(record->Category, L"Motion Graphic/Lower Third");
    EXPECT_EQ(record->PackagePath.parent_path(),
              std::filesystem::weakly_canonical(Library() / "Motion Graphic" / "Lower Third"));

    // Taken after the successful save, since "Match Day" has to be present for the duplicate case
    // and counts as part of the unchanged state.
    const auto before = Files();
    // The duplicate is found after trimming and without regard to letter case, so " match DAY "
    // meets "Match Day". A kind that exists but does not suit the template gives the same key as
    // an unknown one. The missing folder is the one row with a storage error instead of an invalid
    // argument.
    const struct
    {
        const char* Name;
        Destination Where;
        M::MotionErrorCode Code;
        const wchar_t* Key;
    } cases[] = {
        {"same name in other letter case",
         {L"Motion Graphic", L"Lower Third", L" match DAY "},
         M::MotionErrorCode::InvalidArgument,
         L"templateInstance.settings.duplicateName"},
        {"blank name",
         {L"Motion Graphic", L"Lower Third", L" \t "},
         M::MotionErrorCode::InvalidArgument,
         L"native.templateInstance.librarySelectionInvalid.MotionSession.SaveInstanceSettings"},
        {"unknown kind", {L"Posters", L"", L"Name"}, M::MotionErrorCode::InvalidArgument, L"native.684f4c318e8d9046"},
        {"widget library for a motion graphic",
         {L"Widgets", L"", L"Name"},
         M::MotionErrorCode::InvalidArgument,
         L"native.684f4c318e8d9046"},
        {"subtitle library for a motion graphic",
         {L"Subtitle", L"", L"Name"},
         M::MotionErrorCode::InvalidArgument,
         L"native.684f4c318e8d9046"},
        {"folder that does not exist",
         {L"Motion Graphic", L"Missing", L"Name"},
         M::MotionErrorCode::StorageFailure,
         L"native.5c78dc0ae73a6974"},
    };
    for (const auto& item : cases)
    {
        const M::MotionResult refused = Save(L"score", {}, saved, item.Where);
        EXPECT_EQ(refused.Code, item.Code) << item.Name;
        EXPECT_EQ(refused.MessageKey, item.Key) << item.Name << ": " << Narrow(refused.Message);
        EXPECT_TRUE(saved.empty()) << item.Name;
    }
    EXPECT_EQ(Files(), before);
}

TEST_F(MotionLibraryInstanceSettings, TheSubtitleTemplateStaysInItsLibraryAndKeepsItsSourceId)
{
    std::wstring saved;
    // A subtitle template may not leave for another library, even with a valid name and an
    // existing kind.
    M::MotionResult result = Save(L"captions", {}, saved, Destination{L"Motion Graphic", L"", L"Captions Copy"});
    EXPECT_EQ(result.MessageKey, L"native.684f4c318e8d9046");

    // The same name is still free here because the refused attempt created nothing. The empty
    // folder means the root of the library, hence the category without a second part.
    result = Save(L"captions", {}, saved, Destination{L"Subtitle", L"", L"Captions Copy"});
    ASSERT_FALSE(result.Failed()) << Narrow(result.Message);
    const std::optional<M::MotionTemplatePackageRecord> record = session_->FindTemplate(saved, {});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Category, L"Subtitle");
    const M::MotionTemplateDocumentSnapshot document = ReadBack(record->PackagePath);
    EXPECT_EQ(document.DocumentId, saved);
    // The document id changes with the copy but the source id does not, unlike the copy of a
    // built-in template, where both become the new id.
    EXPECT_EQ(document.SourceTemplateId, L"native-subtitle-template-designer");
    EXPECT_EQ(document.Title, L"Captions Copy");
}

TEST_F(MotionLibraryInstanceSettings, AFailedPreviewWritesNothing)
{
    // Replaces the session with one that has no preview renderer. The packages from the
    // constructor remain on disk, but the new session has to refresh before it can find "score".
    session_ = std::make_unique<M::MotionSession>(M::MotionSessionConfig{}, nullptr, nullptr);
    ASSERT_FALSE(session_->RefreshTemplateCatalog().Failed());
    const auto before = Files();
    std::wstring saved;
    // The override is valid and matches the package, so the only thing left to fail is the
    // preview. Unchanged files then show that the preview is made before the user's package is
    // touched.
    const M::MotionResult result = Save(L"score", Overrides({ElementOverride(0, Key::Width, L"320", L"300")}), saved);
    EXPECT_EQ(result.MessageKey, L"native.e3c7a8fbbea635d1");
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(Files(), before);
}

} // namespace
} // namespace Orvex::Tests
