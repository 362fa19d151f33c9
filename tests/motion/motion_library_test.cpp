/*
 * Covers the template library from the session's side: its folder layout, saves by path and by
 * title, paging, folder creation, deletion, and the installation of built-in templates. A first
 * fixture gives each test an empty data folder and a session whose renderer can run a hook in the
 * middle of a save. A second fixture builds on it and swaps the built-in catalog for three small
 * definitions until its destructor clears them. Neither fixture refreshes the catalog, so a test
 * that needs the root folders or writes packages directly has to create the structure or refresh
 * by itself.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/BuiltInMotionTemplates.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
namespace P = Native::Motion::Packages;

// A motion session over a private data folder whose preview renderer encodes a plain
// PNG of the requested size and can run a hook while the save is in flight.
class MotionLibrary : public testing::Test
{
protected:
    MotionLibrary()
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        M::MotionSessionConfig config;
        // Captures the fixture instead of a copy of the hook, because the hook is set by a test
        // long after the session was built.
        config.PreviewRenderer = [this](const M::MotionTemplateDocumentSnapshot&, std::uint32_t width,
                                        std::uint32_t height, std::vector<std::uint8_t>& png)
        {
            // Empty in most tests. When set, it runs while the save waits for its preview, which
            // lets a test change the document at that very moment.
            if (duringRender_)
            {
                duringRender_();
            }
            std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x40});
            std::vector<std::byte> encoded;
            Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
            png.assign(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                       reinterpret_cast<const std::uint8_t*>(encoded.data()) + encoded.size());
            return M::OkMotionResult();
        };
        session_ = std::make_unique<M::MotionSession>(config, nullptr, nullptr);
    }

    // Installs a configured document (one layer) as the working document.
    void Adopt(M::MotionTemplateDocumentSnapshot document = LayerDocument())
    {
        // An ASSERT in a helper leaves only the helper. The test goes on after a failed adoption,
        // with the failure already recorded.
        ASSERT_FALSE(session_->AdoptReadDocument(std::move(document), {}).Failed());
    }
    std::filesystem::path Library() const { return *M::MotionTemplateLibraryRoot(); }
    // Keeps the order of the catalog, so a comparison with a list also checks the sorting.
    std::vector<std::wstring> CatalogNames() const
    {
        std::vector<std::wstring> names;
        for (const auto& package : session_->Snapshot().Packages)
        {
            names.push_back(package.Name);
        }
        return names;
    }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    // Declared before the session so that it is destroyed after it, and the renderer never
    // outlives the hook it looks at.
    std::function<void()> duringRender_;
    std::unique_ptr<M::MotionSession> session_;
};

TEST_F(MotionLibrary, AFreshDataFolderGetsTheThreeScopeRoots)
{
    // The library does not exist before this call, so the three folders can only come from the
    // refresh.
    ASSERT_FALSE(session_->RefreshTemplateCatalog().Failed());
    for (const char* scope : {"Motion Graphic", "Subtitle", "Widgets"})
    {
        EXPECT_TRUE(std::filesystem::is_directory(Library() / scope)) << scope;
    }
    EXPECT_TRUE(session_->Snapshot().Packages.empty());
}

TEST_F(MotionLibrary, ANewPathGetsARandomTemplateIdThatASecondSaveKeeps)
{
    Adopt();
    const std::filesystem::path target = folder_.Path() / "saved.orvextemplet";
    ASSERT_FALSE(session_->SaveDocumentPackage(target, L"Saved").Failed());
    const M::MotionTemplateDocumentSnapshot saved = session_->DocumentSnapshot();
    // The adopted document starts with another id. Saving to a new path replaces it with the
    // prefix and 32 lower-case hexadecimal digits.
    EXPECT_TRUE(std::regex_match(saved.DocumentId, std::wregex(L"motion-template_[0-9a-f]{32}"))) << saved.DocumentId;
    EXPECT_EQ(saved.SourceTemplateId, saved.DocumentId);
    EXPECT_FALSE(saved.HasUnsavedChanges);
    // The session stores the canonical form of the path, so the target is converted the same way
    // before comparing.
    EXPECT_EQ(std::filesystem::path(saved.PackagePath), std::filesystem::weakly_canonical(target));
    const std::string manifest = UnzipEntry(target, "manifest.json");
    EXPECT_NE(manifest.find(P::WideToUtf8Lossless(L"\"TemplateId\": \"" + saved.DocumentId + L"\"")),
              std::string::npos);
    // The preview is a PNG of 480 x 270: width and height stand in its header.
    const std::string preview = UnzipEntry(target, "preview.png");
    // The header fields end at byte 24, so this guards the substring taken next.
    ASSERT_GT(preview.size(), 24u);
    // A PNG begins with an 8-byte signature, a 4-byte length and the 4 letters of the header
    // chunk, which puts width and height at bytes 16 and 20, high byte first. 0x01e0 is 256 + 224
    // = 480 and 0x010e is 256 + 14 = 270. The length 8 must be given because the text contains
    // zero bytes.
    EXPECT_EQ(preview.substr(16, 8), std::string("\0\0\x01\xe0\0\0\x01\x0e", 8));

    // An empty path means the package the document already belongs to, so the id stays and only
    // the title changes.
    ASSERT_FALSE(session_->SaveDocumentPackage({}, L"Again").Failed());
    EXPECT_EQ(session_->DocumentSnapshot().DocumentId, saved.DocumentId);
    EXPECT_EQ(session_->DocumentSnapshot().Title, L"Again");
}

TEST_F(MotionLibrary, SavingWithoutAPathOrALayerIsRefused)
{
    M::MotionTemplateDocumentSnapshot noLayer = LayerDocument();
    noLayer.Nodes.clear();
    Adopt(noLayer);
    // This document has neither a path nor a layer, and the missing path is reported. The next
    // call supplies a path and so reaches the layer check.
    EXPECT_EQ(session_->SaveDocumentPackage({}, L"T").MessageKey, L"native.c96ed44403395fcb");
    EXPECT_EQ(session_->SaveDocumentPackage(folder_.Path() / "x.orvextemplet", L"T").MessageKey,
              L"motion.export.requiresLayer");
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "x.orvextemplet"));
}

TEST_F(MotionLibrary, LibrarySavesOfOneTitleTakeNumberedNames)
{
    Adopt();
    // The document already has a package after the first round. With the fourth argument false, a
    // library save still looks for a free name instead of writing over it.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_FALSE(session_->SaveDocumentPackageToLibrary(L"Motion Graphic", L"", L"My Title", false, L"").Failed());
    }
    // The file stem takes its number after a hyphen and the listed title after a space, so
    // "My-Title-1" belongs to "My Title 1".
    for (const char* stem : {"My-Title", "My-Title-1", "My-Title-2"})
    {
        EXPECT_TRUE(
            std::filesystem::is_regular_file(Library() / "Motion Graphic" / (std::string(stem) + ".orvextemplet")))
            << stem;
    }
    EXPECT_EQ(CatalogNames(), (std::vector<std::wstring>{L"My Title", L"My Title 1", L"My Title 2"}));

    // With the fourth argument true the existing package is written over, so the count stays at 3.
    // The kind is also accepted in its hyphenated lower-case spelling.
    ASSERT_FALSE(session_->SaveDocumentPackageToLibrary(L"motion-graphic", L"", L"My Title", true, L"").Failed());
    EXPECT_EQ(session_->Snapshot().Packages.size(), 3u);
    EXPECT_EQ(session_->SaveDocumentPackageToLibrary(L"Motion Graphic", L"Missing", L"T", false, L"").MessageKey,
              L"native.35455a8e1cd65b1d");
    // The last argument names the document the caller believes is open. A different id refuses the
    // save, while the empty string used elsewhere makes no such demand.
    EXPECT_EQ(session_->SaveDocumentPackageToLibrary(L"Motion Graphic", L"", L"T", false, L"other-doc").MessageKey,
              L"automation.motion.documentChanged.MotionSession.SaveDocumentPackageCore");
}

TEST_F(MotionLibrary, ADocumentWhoseFrameTypeIsLowerCaseIsListedAfterALibrarySave)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    // The spelling differs from the usual one only in letter case. The save alone would not show a
    // problem; the package must also be read back by the catalog to be listed.
    document.AuthoringRenderSettings.FrameType = L"progressive";
    Adopt(document);
    ASSERT_FALSE(session_->SaveDocumentPackageToLibrary(L"Motion Graphic", L"", L"Lower", false, L"").Failed());
    EXPECT_EQ(CatalogNames(), std::vector<std::wstring>{L"Lower"});
}

TEST_F(MotionLibrary, AnEditDuringTheWriteLeavesTheDocumentUnsaved)
{
    Adopt();
    const std::filesystem::path target = folder_.Path() / "raced.orvextemplet";
    // Renames a layer from inside the renderer, after the save has taken the document it is
    // writing.
    duringRender_ = [this] { session_->RenameDocumentNode(L"layer-1", L"Renamed"); };
    const M::MotionResult result = session_->SaveDocumentPackage(target, L"T");
    EXPECT_EQ(result.MessageKey, L"motion.export.documentChangedDuringSave");
    EXPECT_EQ(result.Message, L"Motion template changed while it was being saved. Save again.");
    // The result is a failure, yet the package is on disk. It holds the state from before the
    // rename.
    EXPECT_TRUE(std::filesystem::exists(target));
    const M::MotionTemplateDocumentSnapshot document = session_->DocumentSnapshot();
    // The session does not take over the new path or id. The document stays as it was before the
    // save, apart from the rename, so the user's later edit is not marked as saved.
    EXPECT_TRUE(document.HasUnsavedChanges);
    EXPECT_TRUE(document.PackagePath.empty());
    EXPECT_EQ(document.DocumentId, L"doc-1");
}

TEST_F(MotionLibrary, TemplateKindsAndLibraryFoldersMustAgree)
{
    // Creates the root folders, since the path below points into one of them and this fixture has
    // not refreshed.
    ASSERT_FALSE(M::EnsureMotionTemplateLibraryStructure().Failed());
    // The widget designer has to be active before a widget document is adopted and saved.
    ASSERT_FALSE(session_->ActivateDesignerDocument(L"widget", L"WidgetTemplate", L"W", 0, 0).Failed());
    M::MotionTemplateDocumentSnapshot widget = LayerDocument();
    widget.WidgetTemplate = true;
    Adopt(widget);
    const std::filesystem::path outside = Library() / "Motion Graphic" / "w.orvextemplet";
    // The designer fits the document here, so the refusal comes from the folder: a widget may not
    // be written below "Motion Graphic".
    EXPECT_EQ(session_->SaveDocumentPackage(outside, L"W").MessageKey,
              L"motion.widget.designerKindMismatch.MotionSession.SaveDocumentPackageCore");
    EXPECT_FALSE(std::filesystem::exists(outside));
    ASSERT_FALSE(session_->SaveDocumentPackageToLibrary(L"Widgets", L"", L"W", false, L"").Failed());

    // A widget package cannot be opened in a motion graphics designer.
    M::MotionSession other(M::MotionSessionConfig{}, nullptr, nullptr);
    EXPECT_EQ(other.OpenDocumentPackage(Library() / "Widgets" / "W.orvextemplet").MessageKey,
              L"motion.widget.designerKindMismatch.MotionSession.OpenDocumentPackage");
    // A refused open must leave the other session without a package path, as if nothing had been
    // tried.
    EXPECT_TRUE(other.DocumentSnapshot().PackagePath.empty());
}

TEST_F(MotionLibrary, CategoriesNameTheFirstFolderBelowTheScopeRoot)
{
    const std::filesystem::path root = Library() / "Motion Graphic";
    struct Case
    {
        std::filesystem::path Package;
        const wchar_t* Category;
    };
    // These paths need not exist, as the category follows from the path alone. Deeper levels are
    // dropped, so "Lower Third/Sports" counts as "Lower Third". The built-in folder is not a
    // category and neither is what lies below it.
    for (const Case& c : {Case{root / "Lower Third" / "Sports" / "p.orvextemplet", L"Motion Graphic/Lower Third"},
                          Case{root / "p.orvextemplet", L"Motion Graphic"},
                          Case{root / ".orvex-built-in-v3" / "Lower Third" / "p.orvextemplet", L"Motion Graphic"}})
    {
        EXPECT_EQ(M::CategoryForPackage(root, c.Package), c.Category) << c.Package;
    }

    // The catalog takes it from where the package lies.
    ASSERT_FALSE(M::EnsureMotionTemplateLibraryStructure().Failed());
    const std::filesystem::path sports = root / "Lower Third" / "Sports";
    std::filesystem::create_directories(sports);
    // Written two levels down and without the session, so the refresh has to find it by searching
    // the subfolders.
    ASSERT_FALSE(P::WriteDocumentPackage(sports / "score.orvextemplet", LayerDocument(), L"Score", L"s", FakePreview())
                     .Failed());
    ASSERT_FALSE(session_->RefreshTemplateCatalog().Failed());
    ASSERT_EQ(session_->Snapshot().Packages.size(), 1u);
    EXPECT_EQ(session_->Snapshot().Packages[0].Category, L"Motion Graphic/Lower Third");
}

TEST_F(MotionLibrary, TheLegacyWidgetFolderMovesBesideEarlierMigrations)
{
    const std::filesystem::path legacy = Library() / "Motion Graphic" / "Widgets";
    std::filesystem::create_directories(legacy);
    // Takes the first choice of name, so the move has to pick "Migrated Widgets 2".
    std::filesystem::create_directories(Library() / "Widgets" / "Migrated Widgets");
    // The content is not a real package. The move treats the legacy folder as plain files and does
    // not read them.
    WriteBytes(legacy / "old.orvextemplet", Bytes("x"));
    ASSERT_FALSE(M::EnsureMotionTemplateLibraryStructure().Failed());
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_TRUE(std::filesystem::exists(Library() / "Widgets" / "Migrated Widgets 2" / "old.orvextemplet"));

    // With no widgets folder yet, the legacy folder becomes it.
    std::filesystem::remove_all(Library() / "Widgets");
    // Rebuilds the legacy folder, since the first call moved it away.
    std::filesystem::create_directories(legacy);
    WriteBytes(legacy / "w.orvextemplet", Bytes("x"));
    ASSERT_FALSE(M::EnsureMotionTemplateLibraryStructure().Failed());
    EXPECT_TRUE(std::filesystem::exists(Library() / "Widgets" / "w.orvextemplet"));
}

TEST_F(MotionLibrary, PagesListFoldersByRankAndHoldTheSelectedFolder)
{
    ASSERT_FALSE(M::EnsureMotionTemplateLibraryStructure().Failed());
    // "Ticker" ranks before "Alpha" although the alphabet says otherwise, which shows the two
    // orders apart. Folders that begin with a dot must not be listed.
    for (const char* scope : {"Widgets", "Motion Graphic"})
    {
        std::filesystem::create_directories(Library() / scope / "Alpha");
        std::filesystem::create_directories(Library() / scope / "Ticker");
        std::filesystem::create_directories(Library() / scope / ".hidden");
    }
    ASSERT_FALSE(P::WriteDocumentPackage(Library() / "Motion Graphic" / "Alpha" / "a.orvextemplet", LayerDocument(),
                                         L"A", L"a", FakePreview())
                     .Failed());
    M::MotionTemplateDocumentSnapshot widget = LayerDocument();
    widget.WidgetTemplate = true;
    ASSERT_FALSE(
        P::WriteDocumentPackage(Library() / "Widgets" / "w.orvextemplet", widget, L"W", L"w", FakePreview()).Failed());
    ASSERT_FALSE(session_->RefreshTemplateCatalog().Failed());

    // Widgets list their root folder first.
    M::MotionTemplateLibraryPage widgets;
    // No folder is asked for, so the page chooses one itself.
    ASSERT_FALSE(session_->ReadTemplateLibraryPage(L"widget", std::nullopt, widgets).Failed());
    EXPECT_EQ(widgets.Folders, (std::vector<std::wstring>{L"", L"Ticker", L"Alpha"}));
    M::MotionTemplateLibraryPage graphics;
    ASSERT_FALSE(session_->ReadTemplateLibraryPage(L"Motion Graphic", std::nullopt, graphics).Failed());
    // The root is missing here because no package lies directly in it, whereas the widget page
    // lists its root.
    EXPECT_EQ(graphics.Folders, (std::vector<std::wstring>{L"Ticker", L"Alpha"}));
    // "Ticker" comes first in the list but is empty. The page selects the folder that has a
    // package.
    EXPECT_EQ(graphics.SelectedFolder, L"Alpha");
    ASSERT_EQ(graphics.Packages.size(), 1u);
    EXPECT_EQ(graphics.Packages[0].PreviewPng, FakePreview());
    EXPECT_EQ(graphics.TotalPackageCount, 1u);
    EXPECT_EQ(widgets.TotalPackageCount, 1u);

    // A package in the root folder adds the root, listed last for motion graphics.
    ASSERT_FALSE(P::WriteDocumentPackage(Library() / "Motion Graphic" / "r.orvextemplet", LayerDocument(), L"R", L"r",
                                         FakePreview())
                     .Failed());
    ASSERT_FALSE(session_->RefreshTemplateCatalog().Failed());
    // An empty string asks for the root folder and is not the same as giving no folder, which
    // selected "Alpha" above.
    ASSERT_FALSE(session_->ReadTemplateLibraryPage(L"Motion Graphic", std::wstring(L""), graphics).Failed());
    EXPECT_EQ(graphics.Folders, (std::vector<std::wstring>{L"Ticker", L"Alpha", L""}));
    EXPECT_EQ(graphics.SelectedFolder, L"");
    EXPECT_EQ(session_->ReadTemplateLibraryPage(L"Sticker", std::nullopt, graphics).MessageKey,
              L"motion.library.invalidKind");
}

TEST_F(MotionLibrary, FoldersAreCreatedOnceAndPackagesDeletedInsideTheLibraryOnly)
{
    // The name is trimmed before use. No refresh has run, so the call also has to cope with a data
    // folder that has no library yet.
    EXPECT_FALSE(session_->CreateTemplateLibraryFolder(L"Motion Graphic", L" Sports ").Failed());
    EXPECT_TRUE(std::filesystem::is_directory(Library() / "Motion Graphic" / "Sports"));
    // Differs from the existing folder only in letter case and is therefore refused, even on a
    // file system that could hold both.
    EXPECT_EQ(session_->CreateTemplateLibraryFolder(L"Motion Graphic", L"sports").MessageKey,
              L"native.7da3ab54c1dbd5a4");
    struct Case
    {
        const wchar_t* Name;
        const wchar_t* Key;
    };
    // Each kind of bad name has its own key: blank after trimming, a parent reference, a path
    // separator and a trailing dot.
    for (const Case& c :
         {Case{L"  ", L"native.fb9aa3858309c2b6"}, Case{L"..", L"native.65bc6573fcf7fdab"},
          Case{L"a/b", L"native.MotionSession.9c93f22b7a53"}, Case{L"dot.", L"native.MotionSession.8c4364bd18f9"}})
    {
        EXPECT_EQ(session_->CreateTemplateLibraryFolder(L"Widgets", c.Name).MessageKey, c.Key) << c.Name;
    }

    Adopt();
    ASSERT_FALSE(session_->SaveDocumentPackageToLibrary(L"Motion Graphic", L"Sports", L"Gone", false, L"").Failed());
    // Read after the save, which replaced the document's id with the one the catalog knows.
    const std::wstring id = session_->DocumentSnapshot().DocumentId;
    ASSERT_FALSE(session_->DeleteTemplateLibraryPackage(id, {}).Failed());
    EXPECT_FALSE(std::filesystem::exists(Library() / "Motion Graphic" / "Sports" / "Gone.orvextemplet"));
    EXPECT_TRUE(session_->Snapshot().Packages.empty());
    // Deleting the package of the open document does not close it. It loses its path and counts as
    // unsaved, so the content can still be saved elsewhere.
    EXPECT_TRUE(session_->DocumentSnapshot().PackagePath.empty());
    EXPECT_TRUE(session_->DocumentSnapshot().HasUnsavedChanges);
    // The entry is gone from the catalog, so the same id is refused the second time.
    EXPECT_EQ(session_->DeleteTemplateLibraryPackage(id, {}).MessageKey, L"native.ee943068428bba8b");
}

TEST(MotionLibraryNames, PackageStemsKeepLettersAndDigits)
{
    struct Case
    {
        const wchar_t* Title;
        const wchar_t* Stem;
    };
    // Each run of other characters becomes one hyphen and hyphens at the ends are dropped: in "  a
    // --  b__c  " the run between a and b gives one, and so does "__". Letters outside ASCII are
    // kept. A title with no letter or digit falls back to a fixed stem.
    for (const Case& c :
         {Case{L"  a --  b__c  ", L"a-b-c"}, Case{L"!!!", L"Imported-PSD"}, Case{L"My Title 2", L"My-Title-2"},
          Case{L"Caf\u00e9 \u65e5\u672c", L"Caf\u00e9-\u65e5\u672c"}, Case{L"-Lead_", L"Lead"}})
    {
        EXPECT_EQ(M::SanitizePackageStem(c.Title), c.Stem) << c.Title;
    }
}

TEST(MotionLibraryNames, OnlyPathsStrictlyBelowAScopeRootAreInside)
{
    TemporaryFolder folder;
    ScopedEnvironment environment;
    // This test has no fixture, so it must set the data folder itself before asking for the
    // library root.
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    const std::filesystem::path library = *M::MotionTemplateLibraryRoot();
    EXPECT_TRUE(M::IsPathInsideMotionTemplateLibrary(library / "Widgets" / "a.orvextemplet"));
    EXPECT_FALSE(M::IsPathInsideMotionTemplateLibrary(library / "Widgets"));
    // The ".." is resolved before the check. The path leads to the library folder itself, outside
    // the scope roots, although its text begins with "Widgets".
    EXPECT_FALSE(M::IsPathInsideMotionTemplateLibrary(library / "Widgets" / ".." / "x.orvextemplet"));
    EXPECT_FALSE(M::IsPathInsideMotionTemplateLibrary(library / "other.orvextemplet"));
    EXPECT_FALSE(M::IsPathInsideMotionTemplateLibrary({}));
}

} // namespace
} // namespace Orvex::Tests

namespace Orvex::Tests
{
namespace
{

// Three built-in definitions, one with an image, installed for the life of a test.
class MotionLibraryBuiltIns : public MotionLibrary
{
protected:
    MotionLibraryBuiltIns()
    {
        // The base fixture is complete by now, so its temporary folder can be used.
        image_ = folder_.Path() / "badge.png";
        WriteBytes(image_, Bytes("badge-bytes"));
        // The catalog function belongs to no session, so it serves any session a test opens. It
        // captures this fixture, which is why the destructor has to remove it.
        M::Templates::SetBuiltInMotionTemplateCatalogForTesting(
            [this](const M::MotionTemplateAuthoringRenderSettings& settings)
            {
                std::vector<M::Templates::BuiltInMotionTemplateDefinition> definitions;
                for (const auto& [folder, stem, kind] :
                     {std::tuple{L"Lower Third", L"Headline", L"Motion Graphic"},
                      std::tuple{L"", L"Caption", L"Subtitle"}, std::tuple{L"", L"Badge", L"Widgets"}})
                {
                    M::Templates::BuiltInMotionTemplateDefinition d;
                    d.Folder = folder;
                    d.FileStem = stem;
                    d.TemplateId = std::wstring(L"orvex-built-in-v3-") + stem;
                    d.Name = stem;
                    d.LibraryKind = kind;
                    d.Document = LayerDocument();
                    // Passes the settings of the synchronisation call into each document, as the
                    // built-in definitions are made for given render settings.
                    d.Document.AuthoringRenderSettings = settings;
                    // The view makes this a comparison of text. The plain pointers would be
                    // compared by address.
                    if (std::wstring_view(stem) == L"Badge")
                    {
                        // Must agree with the "Widgets" kind of this definition, as the library
                        // refuses a widget in another place and the reverse.
                        d.Document.WidgetTemplate = true;
                        // Refers to the file by its path outside the package, so the installation
                        // has to copy its bytes into the package.
                        d.Document.Nodes.push_back(ImageElement(L"badge", image_.wstring()));
                    }
                    definitions.push_back(std::move(d));
                }
                return definitions;
            });
    }
    // Runs before the base class destroys the folder and the session, so no catalog function is
    // left that refers to a fixture that is gone.
    ~MotionLibraryBuiltIns() override { M::Templates::SetBuiltInMotionTemplateCatalogForTesting({}); }

    // The group may hold a subfolder, as in "Motion Graphic/Lower Third". The built-in folder lies
    // inside that subfolder, not above it.
    std::filesystem::path BuiltInPackage(const char* group, const char* stem) const
    {
        return Library() / group / ".orvex-built-in-v3" / (std::string(stem) + ".orvextemplet");
    }

    std::filesystem::path image_;
};

TEST_F(MotionLibraryBuiltIns, AFirstRunInstallsEveryBuiltInFolderAndASecondTouchesNothing)
{
    ASSERT_FALSE(session_->SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring()).Failed());
    for (const auto& [group, stem] : {std::pair{"Motion Graphic/Lower Third", "Headline"},
                                      std::pair{"Subtitle", "Caption"}, std::pair{"Widgets", "Badge"}})
    {
        EXPECT_TRUE(std::filesystem::is_regular_file(BuiltInPackage(group, stem))) << stem;
    }
    // The text stands in for image data, so equal bytes show that the file was packed without
    // decoding or re-encoding.
    EXPECT_EQ(UnzipEntry(BuiltInPackage("Widgets", "Badge"), "assets/asset-001.png"), "badge-bytes");
    for (const auto& entry : std::filesystem::directory_iterator(Library()))
    {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix. A hit would be a staging folder left behind in the library root.
        EXPECT_EQ(entry.path().filename().string().rfind(".orvex-built-in-staging-", 0), std::string::npos);
    }
    EXPECT_EQ(session_->Snapshot().Packages.size(), 3u);

    // Another session finds the folders current and rewrites nothing.
    const auto written = std::filesystem::last_write_time(BuiltInPackage("Subtitle", "Caption"));
    // An unrelated file that would be lost if the folder were replaced as a whole. It backs up the
    // comparison of write times, which may be too coarse to show a quick rewrite.
    WriteBytes(Library() / "Subtitle" / ".orvex-built-in-v3" / "notes.txt", Bytes("kept"));
    M::MotionSession second(M::MotionSessionConfig{}, nullptr, nullptr);
    ASSERT_FALSE(second.SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring()).Failed());
    EXPECT_EQ(std::filesystem::last_write_time(BuiltInPackage("Subtitle", "Caption")), written);
    EXPECT_TRUE(std::filesystem::exists(Library() / "Subtitle" / ".orvex-built-in-v3" / "notes.txt"));
    // No preview renderer: a rewrite would have failed.
    EXPECT_TRUE(second.Snapshot().Status.Failed());
}

TEST_F(MotionLibraryBuiltIns, ExtraAndRetiredPackagesAndEarlierFoldersAreRemoved)
{
    ASSERT_FALSE(session_->SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring()).Failed());
    const std::filesystem::path extra = Library() / "Subtitle" / ".orvex-built-in-v3" / "Extra.orvextemplet";
    // A valid package in a current built-in folder, but none of the three definitions names it.
    ASSERT_FALSE(P::WriteDocumentPackage(extra, LayerDocument(), L"Extra", L"extra", FakePreview()).Failed());
    const std::filesystem::path retired = Library() / "Motion Graphic" / "Old" / "old.orvextemplet";
    std::filesystem::create_directories(retired.parent_path());
    // Lies in an ordinary user folder, so only its template id can mark it as retired.
    ASSERT_FALSE(
        P::WriteDocumentPackage(retired, LayerDocument(), L"Old", L"orvex-built-in-v1-score-matchline", FakePreview())
            .Failed());
    // The nested folder makes sure that an earlier built-in folder is removed with its contents.
    std::filesystem::create_directories(Library() / "Widgets" / ".orvex-built-in-v1" / "inner");

    // Takes over the first session's configuration and with it the preview renderer, so packages
    // can be written again where needed.
    M::MotionSession second(session_->Config(), nullptr, nullptr);
    ASSERT_FALSE(second.SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring()).Failed());
    EXPECT_FALSE(std::filesystem::exists(extra));
    EXPECT_TRUE(std::filesystem::exists(BuiltInPackage("Subtitle", "Caption")));
    EXPECT_FALSE(std::filesystem::exists(retired));
    EXPECT_FALSE(std::filesystem::exists(Library() / "Widgets" / ".orvex-built-in-v1"));
    EXPECT_EQ(second.Snapshot().Packages.size(), 3u);
}

TEST_F(MotionLibraryBuiltIns, AnEarlierFolderNameTakenByAFileFails)
{
    ASSERT_FALSE(M::EnsureMotionTemplateLibraryStructure().Failed());
    // A plain file holds a name that belongs to an earlier built-in folder. The synchronisation
    // stops with a storage error instead of carrying on past it.
    WriteBytes(Library() / "Subtitle" / ".orvex-built-in-v2", Bytes("file"));
    const M::MotionResult result = session_->SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring());
    EXPECT_EQ(result.Code, M::MotionErrorCode::StorageFailure);
    EXPECT_EQ(result.MessageKey, L"native.ba4e183661608364");
}

// Ids are compared as a whole, with letter case and trailing spaces counting. The shared prefix is
// not enough either: another id that starts with "orvex-built-in-v1-" is not on the list.
TEST(MotionLibraryBuiltInIds, RetiredIdsMatchExactly)
{
    EXPECT_TRUE(M::Templates::IsRetiredBuiltInMotionTemplateId(L"orvex-built-in-v1-score-matchline"));
    EXPECT_FALSE(M::Templates::IsRetiredBuiltInMotionTemplateId(L"ORVEX-BUILT-IN-V1-SCORE-MATCHLINE"));
    EXPECT_FALSE(M::Templates::IsRetiredBuiltInMotionTemplateId(L"orvex-built-in-v1-score-matchline "));
    EXPECT_TRUE(M::Templates::IsRetiredBuiltInMotionTemplateId(L"motion-template_4327d7c8d21d44d392c6e08b9ff86121"));
    EXPECT_FALSE(M::Templates::IsRetiredBuiltInMotionTemplateId(L"motion-template_4327D7C8D21D44D392C6E08B9FF86121"));
    EXPECT_FALSE(M::Templates::IsRetiredBuiltInMotionTemplateId(L"orvex-built-in-v1-headline-editorial-focus"));
    EXPECT_FALSE(M::Templates::IsRetiredBuiltInMotionTemplateId(L""));
}

TEST_F(MotionLibrary, WithoutBuiltInDefinitionsTheSynchronisationReportsThem)
{
    // This fixture does not clear the catalog in its destructor, so the test has to do it below.
    M::Templates::SetBuiltInMotionTemplateCatalogForTesting(
        [](const M::MotionTemplateAuthoringRenderSettings&)
        { return std::vector<M::Templates::BuiltInMotionTemplateDefinition>{}; });
    const M::MotionResult result = session_->SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring());
    // The definitions are still empty here, yet another key comes back. Render settings that are
    // not configured are therefore reported ahead of missing definitions.
    const M::MotionResult unconfigured = session_->SynchronizeBuiltInTemplateCatalog({});
    // Both results are already stored, so the test catalog can be removed before anything is
    // checked.
    M::Templates::SetBuiltInMotionTemplateCatalogForTesting({});
    EXPECT_EQ(result.Code, M::MotionErrorCode::UnsupportedContent);
    EXPECT_EQ(result.MessageKey, L"native.0000d866e82da140");
    EXPECT_EQ(unconfigured.MessageKey, L"native.7c2abbd7c60440be");
}

} // namespace
} // namespace Orvex::Tests
