/*
 * Checks that the previews drawn for built-in templates are kept in a folder on disk and reused
 * instead of drawn again. The fixture installs its own catalog of three templates and a counting
 * renderer, and each synchronisation runs a new session against a data folder that has no packages
 * yet. The store folder stays the same for the whole test, so the render count tells how many
 * previews it could not supply. On that basis the tests change a template's inputs, damage stored
 * files, let two threads share the folder, and make the renderer or a package fail.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/BuiltInMotionTemplates.h"
#include "runtime/motion/session/MotionBuiltInPreviewStore.h"
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
namespace fs = std::filesystem;


// A PNG whose colour follows the document's title, so that each template has its own.
std::vector<std::uint8_t> TitlePng(const M::MotionTemplateDocumentSnapshot& document, std::uint32_t width,
                                   std::uint32_t height)
{
    // The title's hash is cut to its lowest byte and used for all four channels, so there are 256
    // shades and two titles can share one. A test that needs different images must use titles
    // whose shades differ, as Caption and Badge do below.
    const std::byte shade{static_cast<unsigned char>(std::hash<std::wstring>{}(document.Title))};
    std::vector<std::byte> pixels(std::size_t{width} * height * 4, shade);
    std::vector<std::byte> encoded;
    Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(encoded.data());
    return std::vector<std::uint8_t>(begin, begin + encoded.size());
}

// Three built-in definitions (one with an image file) over a private data folder and
// preview store; the renderer counts what it draws.
class MotionBuiltInPreviews : public testing::Test
{
protected:
    // The badge image must be on disk and the data folder set before a session synchronises,
    // because the catalog names the image by its path and a package carries its bytes.
    MotionBuiltInPreviews()
    {
        image_ = folder_.Path() / "badge.png";
        WriteBytes(image_, Bytes("badge-bytes"));
        UseDataFolder("first");
        // The callback reads image_ and edit_ when the catalog is built, not when it is installed
        // here. A test can therefore set edit_ later and see it in its next synchronisation.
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
                    d.Document.Title = stem;
                    d.Document.AuthoringRenderSettings = settings;
                    if (std::wstring_view(stem) == L"Badge")
                    {
                        d.Document.WidgetTemplate = true;
                        d.Document.Nodes.push_back(ImageElement(L"badge", image_.wstring()));
                    }
                    // The edit runs last, on a complete definition, so it can override any field
                    // set above, including the badge's image node.
                    if (edit_)
                    {
                        edit_(d);
                    }
                    definitions.push_back(std::move(d));
                }
                return definitions;
            });
    }
    // The installed callback captures this fixture and is held outside it, so it is replaced by an
    // empty one before the members it reads are gone.
    ~MotionBuiltInPreviews() override { M::Templates::SetBuiltInMotionTemplateCatalogForTesting({}); }

    void UseDataFolder(const std::string& name)
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / name).string());
    }

    // Every config made here points at the same store folder, whatever the data folder is.
    // Sessions made one after another therefore share their previews unless the identity or a
    // template's own input differs. The renderer captures this, so a session must not outlive the
    // fixture.
    M::MotionSessionConfig Config(std::string identity = "renderer-1")
    {
        M::MotionSessionConfig config;
        config.PreviewRenderer = [this](const M::MotionTemplateDocumentSnapshot& document, std::uint32_t width,
                                        std::uint32_t height, std::vector<std::uint8_t>& png)
        {
            ++renders_;
            png = TitlePng(document, width, height);
            return M::OkMotionResult();
        };
        config.BuiltInPreviews.Folder = store_;
        config.BuiltInPreviews.RendererIdentity = std::move(identity);
        return config;
    }

    // Synchronises a fresh data folder; the number of previews it drew.
    int SyncFreshFolder(const std::string& dataFolder, M::MotionSessionConfig config,
                        M::MotionTemplateAuthoringRenderSettings settings = ConfiguredAuthoring())
    {
        // The variable is set before the session exists, so that the session works on the new
        // folder. As that folder holds no packages, all three have to be made, and only the store
        // can spare a render.
        UseDataFolder(dataFolder);
        // Starting from zero makes the result the count of this run alone, not of the whole test.
        renders_ = 0;
        M::MotionSession session(std::move(config), nullptr, nullptr);
        EXPECT_FALSE(session.SynchronizeBuiltInTemplateCatalog(settings).Failed());
        EXPECT_EQ(session.Snapshot().Packages.size(), 3u);
        return renders_;
    }

    fs::path Package(const std::string& dataFolder, const char* group, const char* stem) const
    {
        return folder_.Path() / dataFolder / "Orvex" / "Library" / group / ".orvex-built-in-v3" /
               (std::string(stem) + ".orvextemplet");
    }

    // The entries of a package; the badge also carries its image.
    std::map<std::string, std::string> Entries(const fs::path& package) const
    {
        std::map<std::string, std::string> entries;
        std::vector<std::string> names{"manifest.json", "project.json", "preview.png"};
        if (package.stem() == "Badge")
        {
            names.push_back("assets/asset-001.png");
        }
        for (const std::string& name : names)
        {
            entries[name] = UnzipEntry(package, name);
        }
        return entries;
    }

    // Iterating a folder that does not exist throws, so a caller that cannot be sure the store was
    // created checks that first, as the two failure tests do.
    std::vector<fs::path> StoredEntries() const
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::recursive_directory_iterator(store_))
        {
            if (entry.path().extension() == ".preview")
            {
                entries.push_back(entry.path());
            }
        }
        return entries;
    }

    // Members are built in the order they are declared, and store_ is derived from folder_, so
    // folder_ has to stay above it.
    TemporaryFolder folder_;
    fs::path store_ = folder_.Path() / "store";
    ScopedEnvironment environment_;
    fs::path image_;
    std::function<void(M::Templates::BuiltInMotionTemplateDefinition&)> edit_;
    int renders_ = 0;
};

TEST_F(MotionBuiltInPreviews, AStoredPreviewMakesThePackagesADrawnOneMakes)
{
    EXPECT_EQ(SyncFreshFolder("first", Config()), 3);
    EXPECT_EQ(StoredEntries().size(), 3u);
    // A different data folder with the same store: all three packages are written again, but with
    // 0 renders.
    EXPECT_EQ(SyncFreshFolder("second", Config()), 0);

    // A session without a store draws them all, and writes the same entries.
    M::MotionSessionConfig unstored = Config();
    // An empty folder path turns the store off, so this run draws 3 although matching previews are
    // already stored.
    unstored.BuiltInPreviews.Folder.clear();
    EXPECT_EQ(SyncFreshFolder("third", unstored), 3);
    for (const auto& [group, stem] : {std::pair{"Motion Graphic/Lower Third", "Headline"},
                                      std::pair{"Subtitle", "Caption"}, std::pair{"Widgets", "Badge"}})
    {
        const auto drawn = Entries(Package("first", group, stem));
        EXPECT_FALSE(drawn.at("preview.png").empty()) << stem;
        // The packages are compared by the unpacked content of their entries, so a difference in
        // the archive around them would not show here.
        EXPECT_EQ(Entries(Package("second", group, stem)), drawn) << stem;
        EXPECT_EQ(Entries(Package("third", group, stem)), drawn) << stem;
    }
    // Without this check the test would also pass if every package received the same picture.
    EXPECT_NE(UnzipEntry(Package("first", "Subtitle", "Caption"), "preview.png"),
              UnzipEntry(Package("first", "Widgets", "Badge"), "preview.png"));
}

// The base run fills the store, and each case then changes one input against it. The expected
// count is the number of templates whose entry no longer matches: 1 when only Caption is edited, 3
// when the authoring settings or the renderer identity change, since those apply to all of them.
TEST_F(MotionBuiltInPreviews, WhatDecidesThePixelsDecidesTheEntry)
{
    EXPECT_EQ(SyncFreshFolder("base", Config()), 3);
    M::MotionTemplateAuthoringRenderSettings otherRate = ConfiguredAuthoring();
    otherRate.FrameRateNumerator = 60;
    struct Case
    {
        const char* what;
        std::function<void(M::Templates::BuiltInMotionTemplateDefinition&)> edit;
        std::string identity;
        M::MotionTemplateAuthoringRenderSettings settings;
        int renders;
    };
    const auto onlyCaption = [](auto change)
    {
        // The change is limited to Caption, so Headline and Badge must still come from the store.
        // A count of 3 would mean that one template's edit spoils the entries of the others.
        return [change](M::Templates::BuiltInMotionTemplateDefinition& d)
        {
            if (d.FileStem == L"Caption")
            {
                change(d);
            }
        };
    };
    const std::vector<Case> cases{
        {"nothing changed", {}, "renderer-1", ConfiguredAuthoring(), 0},
        {"a name", onlyCaption([](auto& d) { d.Name = L"Caption Two"; }), "renderer-1", ConfiguredAuthoring(), 1},
        {"an id", onlyCaption([](auto& d) { d.TemplateId += L"-2"; }), "renderer-1", ConfiguredAuthoring(), 1},
        {"the document", onlyCaption([](auto& d) { d.Document.Nodes[0].Width = 1280; }), "renderer-1",
         ConfiguredAuthoring(), 1},
        {"the authoring settings", {}, "renderer-1", otherRate, 3},
        {"the renderer's build", {}, "renderer-2", ConfiguredAuthoring(), 3},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        // Assigning the edit for every case, even an empty one, keeps the previous case's change
        // from leaking into this run.
        edit_ = c.edit;
        EXPECT_EQ(SyncFreshFolder("run-" + std::to_string(++run), Config(c.identity), c.settings), c.renders)
            << c.what;
    }
    // A changed image file the package carries.
    edit_ = {};
    // The path stays the same and only the file's content changes, so the one render shows that
    // the image's bytes count and not just its name.
    WriteBytes(image_, Bytes("other-badge-bytes"));
    EXPECT_EQ(SyncFreshFolder("image", Config()), 1);
}

// Each case overwrites one stored entry and synchronises again. The other two entries stay intact,
// so exactly 1 render is expected.
TEST_F(MotionBuiltInPreviews, ADamagedEntryIsDrawnAndStoredAgain)
{
    EXPECT_EQ(SyncFreshFolder("base", Config()), 3);
    const std::vector<fs::path> entries = StoredEntries();
    ASSERT_EQ(entries.size(), 3u);
    const fs::path entry = entries[0];
    const std::vector<std::uint8_t> good = ReadBytes(entry);
    const std::vector<std::uint8_t> other = ReadBytes(entries[1]);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> flipped = good;
    // Flipping one bit keeps the length, so checking the size alone would not notice this damage.
    flipped.back() ^= 0x01;
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    // The last case is a well-formed entry stored under the wrong name. It has to be refused too,
    // or one template would get another's picture.
    const std::vector<Case> cases{
        {"empty", {}},
        {"short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 80)},
        {"a changed byte", flipped},
        {"a byte too many", longer},
        {"another entry's content", other},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        WriteBytes(entry, c.bytes);
        EXPECT_EQ(SyncFreshFolder("run-" + std::to_string(++run), Config()), 1) << c.what;
        // The redrawn entry must equal the first one byte for byte. This also leaves the store
        // whole for the next case, so the damage does not add up.
        EXPECT_EQ(ReadBytes(entry), good) << c.what;
    }
}

// Two threads each make their own store object over one folder and ask for the same 24 previews.
// If they did not coordinate, up to 48 would be drawn.
TEST_F(MotionBuiltInPreviews, ThreadsSharingOneStoreDrawEachPreviewOnce)
{
    std::vector<M::Templates::BuiltInMotionTemplateDefinition> owned;
    for (int i = 0; i < 24; ++i)
    {
        M::Templates::BuiltInMotionTemplateDefinition d;
        d.TemplateId = L"shared-" + std::to_wstring(i);
        d.Name = d.TemplateId;
        d.Document = LayerDocument();
        d.Document.Title = d.TemplateId;
        owned.push_back(std::move(d));
    }
    std::vector<const M::Templates::BuiltInMotionTemplateDefinition*> definitions;
    for (const auto& d : owned)
    {
        // Addresses are taken only after the vector is complete, since growing it could move the
        // definitions and leave these pointers dangling.
        definitions.push_back(&d);
    }
    std::atomic<int> drawn{0};
    std::atomic<int> started{0};
    const M::MotionBuiltInPreviewStore::Renderer render =
        [&](const M::MotionTemplateDocumentSnapshot& document, std::vector<std::uint8_t>& png)
    {
        // Both threads are inside the store before the first preview is done.
        while (started.load() < 2)
        {
            std::this_thread::yield();
        }
        ++drawn;
        png = TitlePng(document, 16, 9);
        return M::OkMotionResult();
    };
    std::vector<std::vector<std::uint8_t>> previews[2];
    M::MotionResult results[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                const M::MotionBuiltInPreviewStore store({store_, "renderer-1"}, 16, 9);
                // The count rises before Obtain is called. Raised afterwards, it would never reach
                // 2, because the renderer inside Obtain waits for that value.
                ++started;
                // Each thread writes only to its own slot of results and previews, so these arrays
                // need no lock.
                results[t] = store.Obtain(definitions, render, previews[t]);
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(drawn.load(), 24);
    for (int t = 0; t < 2; ++t)
    {
        ASSERT_FALSE(results[t].Failed());
        ASSERT_EQ(previews[t].size(), owned.size());
        for (std::size_t i = 0; i < owned.size(); ++i)
        {
            // Position i must hold the preview of definition i, whichever of the two threads drew
            // it.
            EXPECT_EQ(previews[t][i], TitlePng(owned[i].Document, 16, 9)) << t << " " << i;
        }
    }
    EXPECT_EQ(StoredEntries().size(), 24u);
}

TEST_F(MotionBuiltInPreviews, AFailedRenderFailsTheSynchronisationAndStoresNothing)
{
    M::MotionSessionConfig config = Config();
    config.PreviewRenderer = [](const M::MotionTemplateDocumentSnapshot&, std::uint32_t, std::uint32_t,
                                std::vector<std::uint8_t>&)
    { return M::MakeLocalizedMotionResult(M::MotionErrorCode::Unavailable, L"native.ApplicationSession.ea6a802f9fb5"); };
    M::MotionSession session(std::move(config), nullptr, nullptr);
    const M::MotionResult result = session.SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring());
    // The renderer's own message key comes back from the synchronisation unchanged, so the caller
    // learns why the drawing failed.
    EXPECT_EQ(result.MessageKey, L"native.ApplicationSession.ea6a802f9fb5");
    // The store folder may or may not have been created by then. Both are accepted as long as it
    // holds no entry.
    EXPECT_TRUE(!fs::exists(store_) || StoredEntries().empty());
}

TEST_F(MotionBuiltInPreviews, APackageThatCannotBeMadeFailsBeforeAnythingIsDrawn)
{
    // Badge is the last of the three definitions and the only one that needs this file. Zero
    // renders therefore mean that its package was found impossible before Headline or Caption was
    // drawn.
    fs::remove(image_);
    renders_ = 0;
    M::MotionSession session(Config(), nullptr, nullptr);
    EXPECT_TRUE(session.SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring()).Failed());
    EXPECT_EQ(renders_, 0);
    EXPECT_TRUE(!fs::exists(store_) || StoredEntries().empty());
}

} // namespace
} // namespace Orvex::Tests
