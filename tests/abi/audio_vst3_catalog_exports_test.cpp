// The VST3 plug-in catalog and editor exports, through the shared library: the scan
// over $HOME/.vst3 (pointed at a folder of the test's own) and the system folders,
// the catalog's ownership, and the editor request's checks and failures.

#include "orvex/runtime/audio.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace OrvexLifecycleTest;

// Builds from the view's pointer and length, so no terminator is needed. A null pointer gives an
// empty string, because constructing a string from null is undefined. The result is a copy and
// stays usable after the catalog is disposed.
std::u16string TextOf(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Converts through the path's narrow string, so expected paths can be compared directly with the
// UTF-16 text that TextOf returns.
std::u16string U16Of(const fs::path& path)
{
    return U16(path.string());
}

// A runtime, and HOME pointed at a folder of the test's own for the length of the test.
class AudioControlVst3CatalogTest : public LifecycleRuntime
{
protected:
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        // The value is copied into a string before setenv runs, since the pointer from getenv may
        // not survive a change to the environment. A HOME that was not set leaves savedHome
        // without a value, which is different from a HOME set to an empty string.
        if (const char* home = std::getenv("HOME"); home != nullptr)
        {
            savedHome = home;
        }
        homeFolder = fs::path(database.Folder()) / "home";
        // Creates home but not the .vst3 folder inside it. Tests that need bundles create that
        // folder along with them, and the empty catalog test runs without it.
        fs::create_directories(homeFolder);
        ::setenv("HOME", homeFolder.c_str(), 1);
    }

    void TearDown() override
    {
        // HOME belongs to the whole process, so later tests in the same binary would inherit the
        // test folder without this. A variable that was unset before is removed again rather than
        // set to an empty string.
        if (savedHome)
        {
            ::setenv("HOME", savedHome->c_str(), 1);
        }
        else
        {
            ::unsetenv("HOME");
        }
        LifecycleRuntime::TearDown();
    }

    // Builds the path without touching the disk.
    fs::path PluginFolder() const { return homeFolder / ".vst3"; }

    // The catalog's entries found under the test's own plug-in folder.
    static std::vector<const OrvexRuntimeAudioVst3PluginView*>
    EntriesUnder(const OrvexRuntimeAudioVst3PluginCatalogSnapshot& catalog, const fs::path& root)
    {
        // The pointers refer to the catalog's own array, so they must not be used once the catalog
        // is disposed. They keep the catalog's order, which the sorting test depends on.
        std::vector<const OrvexRuntimeAudioVst3PluginView*> entries;
        for (std::uint64_t index = 0; index < catalog.pluginCount; ++index)
        {
            // The match is on the folder the scan started from, not on the bundle's parent. A
            // bundle in .vst3/vendor therefore still counts under .vst3.
            if (TextOf(catalog.plugins[index].searchRoot) == U16Of(root))
            {
                entries.push_back(&catalog.plugins[index]);
            }
        }
        return entries;
    }

    std::optional<std::string> savedHome;
    fs::path homeFolder;
};

TEST_F(AudioControlVst3CatalogTest, ListsTheBundlesOfEveryFolderSortedWithoutRegardToCase)
{
    // The upper-case extension has to be recognised as well.
    fs::create_directories(PluginFolder() / "Reverb.VST3" / "Contents");
    // Here vendor is a plain folder, so the scan must go down into it. The bundle itself is an
    // empty directory and is still expected in the list.
    fs::create_directories(PluginFolder() / "vendor" / "zeta.vst3");
    // A bundle is not searched for further bundles: Nested.vst3 must stay out, which makes the
    // expected count three and not four.
    fs::create_directories(PluginFolder() / "alpha.vst3" / "Contents" / "Nested.vst3");
    std::ofstream(PluginFolder() / "notes.txt") << "not a plug-in";

    OrvexRuntimeAudioVst3PluginCatalogSnapshot catalog{};
    // The caller states the record size before the call; any other value than 40 is refused, as a
    // later test shows.
    catalog.size = sizeof(catalog);
    ASSERT_EQ(Code(orvex_runtime_audio_discover_vst3_plugins(runtime, &catalog)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(catalog.owner, nullptr);
    // The size is written as a number, so a change in the record's layout fails here even if
    // sizeof changes with it.
    EXPECT_EQ(catalog.size, 40u);
    EXPECT_EQ(catalog.reserved, 0u);

    const auto mine = EntriesUnder(catalog, PluginFolder());
    // Stops the test on a wrong count, because the loop below uses the same index for expected and
    // names, which hold three elements each.
    ASSERT_EQ(mine.size(), 3u);
    // A plain comparison of character codes would put Reverb first, since R is 0x52 and a is 0x61.
    // Ignoring case gives alpha, Reverb, zeta.
    const fs::path expected[] = {PluginFolder() / "alpha.vst3", PluginFolder() / "Reverb.VST3",
                                 PluginFolder() / "vendor" / "zeta.vst3"};
    const char16_t* names[] = {u"alpha", u"Reverb", u"zeta"};
    for (std::size_t index = 0; index < mine.size(); ++index)
    {
        SCOPED_TRACE(index);
        const OrvexRuntimeAudioVst3PluginView& entry = *mine[index];
        EXPECT_EQ(entry.size, 160u);
        // The name is the bundle's file name without its extension and with its letter case kept.
        EXPECT_EQ(TextOf(entry.name), names[index]);
        EXPECT_EQ(TextOf(entry.vendor), u"Unknown");
        EXPECT_EQ(TextOf(entry.format), u"VST3");
        EXPECT_EQ(TextOf(entry.status), u"Available");
        EXPECT_EQ(TextOf(entry.path), U16Of(expected[index]));
        EXPECT_EQ(entry.reserved, 0u);
    }
    // The scan is made afresh on every call: a bundle removed since is gone.
    fs::remove_all(PluginFolder() / "alpha.vst3");
    // The second scan goes into its own record while the first is still held, so the two can be
    // compared and each is disposed separately.
    OrvexRuntimeAudioVst3PluginCatalogSnapshot again{};
    again.size = sizeof(again);
    ASSERT_EQ(Code(orvex_runtime_audio_discover_vst3_plugins(runtime, &again)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(EntriesUnder(again, PluginFolder()).size(), 2u);
    // Bundles from the system folders are in both counts and cancel out. With two of them the
    // counts would be 5 and 4. This relies on those folders staying unchanged between the scans.
    EXPECT_EQ(again.pluginCount + 1, catalog.pluginCount);

    orvex_runtime_audio_vst3_plugin_catalog_dispose(&again);
    // From here on the pointers in mine are dangling. Disposing clears the record but keeps its
    // size at 40, so the repeated call below finds nothing left to release, and a null record is
    // accepted too.
    orvex_runtime_audio_vst3_plugin_catalog_dispose(&catalog);
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(catalog, 40));
    orvex_runtime_audio_vst3_plugin_catalog_dispose(&catalog);
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(catalog, 40));
    orvex_runtime_audio_vst3_plugin_catalog_dispose(nullptr);
}

TEST_F(AudioControlVst3CatalogTest, AnEmptyPluginFolderAddsNothingAndAnEmptyCatalogStillHasItsOwner)
{
    OrvexRuntimeAudioVst3PluginCatalogSnapshot catalog{};
    catalog.size = sizeof(catalog);
    ASSERT_EQ(Code(orvex_runtime_audio_discover_vst3_plugins(runtime, &catalog)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A successful scan sets an owner even when it lists nothing, so the caller disposes the
    // record in either case.
    EXPECT_NE(catalog.owner, nullptr);
    EXPECT_TRUE(EntriesUnder(catalog, PluginFolder()).empty());
    // Whatever is listed now comes from the system folders, which the test does not own.
    if (catalog.pluginCount == 0)
    {
        EXPECT_EQ(catalog.plugins, nullptr);
    }
    for (std::uint64_t index = 0; index < catalog.pluginCount; ++index)
    {
        const std::u16string root = TextOf(catalog.plugins[index].searchRoot);
        EXPECT_TRUE(root == u"/usr/lib/vst3" || root == u"/usr/local/lib/vst3");
    }
    orvex_runtime_audio_vst3_plugin_catalog_dispose(&catalog);
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(catalog, 40));
}

TEST_F(AudioControlVst3CatalogTest, ARequestOutOfContractOrWithoutALiveRuntimeLeavesTheRecord)
{
    // Gives a scan something to report, so a call that wrongly went ahead would have entries to
    // write into the record.
    fs::create_directories(PluginFolder() / "Reverb.vst3");
    // One below and one above the valid 40, plus zero for a record whose size was never filled in.
    for (const std::uint32_t size : {0u, 39u, 41u})
    {
        SCOPED_TRACE(size);
        auto record = OrvexAbiTest::Patterned<OrvexRuntimeAudioVst3PluginCatalogSnapshot>(size);
        // The copy is compared byte for byte after the call, so a refusal may not even clear the
        // record or correct its size.
        const auto before = record;
        const Outcome outcome = Take(orvex_runtime_audio_discover_vst3_plugins(runtime, &record));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, u"Audio plug-in catalog request is invalid.");
        EXPECT_TRUE(OrvexAbiTest::SameBytes(record, before));
    }
    EXPECT_EQ(Code(orvex_runtime_audio_discover_vst3_plugins(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // The size is right this time, which leaves the zeroed handle as the reason for the refusal.
    auto record = OrvexAbiTest::Patterned<OrvexRuntimeAudioVst3PluginCatalogSnapshot>(40);
    const auto before = record;
    const OrvexRuntimeHandle none{};
    EXPECT_NE(Code(orvex_runtime_audio_discover_vst3_plugins(none, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(OrvexAbiTest::SameBytes(record, before));
}

TEST_F(AudioControlVst3CatalogTest, AnEditorRequestOutOfContractIsRefusedBeforeTheHandleIsLookedAt)
{
    const char16_t path[] = u"/usr/lib/vst3/Missing.vst3";
    const char16_t key[] = u"filter-1";
    const char16_t empty[] = u"";
    struct Case
    {
        const char* name;
        std::uint32_t size;
        const char16_t* pluginPath;
        const char16_t* instanceKey;
        std::uint32_t flags;
    };
    // Each case breaks one field and keeps the others valid, so a refusal can be traced to that
    // field.
    const Case cases[] = {
        {"size 39", 39, path, key, 0},     {"size 41", 41, path, key, 0},    {"no path", 40, nullptr, key, 0},
        {"empty path", 40, empty, key, 0}, {"no key", 40, path, nullptr, 0}, {"empty key", 40, path, empty, 0},
        {"a flag", 40, path, key, 1},
    };
    // The zeroed handle would fail on its own. Getting the request message in the loop below shows
    // that the record is checked first.
    const OrvexRuntimeHandle none{};
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        OrvexRuntimeAudioVst3EditorArgs args{};
        args.size = item.size;
        args.pluginPath = item.pluginPath;
        args.instanceKey = item.instanceKey;
        args.flags = item.flags;
        const Outcome outcome = Take(orvex_runtime_audio_show_vst3_editor(none, &args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, u"Audio plug-in editor request is invalid.");
    }
    EXPECT_EQ(Code(orvex_runtime_audio_show_vst3_editor(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // A record in contract reaches the handle check, which answers in its own words.
    OrvexRuntimeAudioVst3EditorArgs args{};
    args.size = 40;
    args.pluginPath = path;
    args.instanceKey = key;
    const Outcome unresolved = Take(orvex_runtime_audio_show_vst3_editor(none, &args));
    EXPECT_NE(unresolved.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(unresolved.message, u"Audio plug-in editor request is invalid.");
}

TEST_F(AudioControlVst3CatalogTest, AnEditorForAPluginFileThatIsGoneFailsInTheBridge)
{
    // Kept in a named string because the record stores a bare pointer that must stay valid through
    // the call. The bundle is never created.
    const std::u16string path = U16Of(PluginFolder() / "Gone.vst3");
    OrvexRuntimeAudioVst3EditorArgs args{};
    args.size = 40;
    args.pluginPath = path.c_str();
    args.instanceKey = u"filter-1";
    const Outcome outcome = Take(orvex_runtime_audio_show_vst3_editor(runtime, &args));
    // The record is in contract and the runtime is live, so the result is a failed operation and
    // not an invalid argument.
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(outcome.message, u"Audio plug-in editor failed.");
    EXPECT_EQ(outcome.severity, ORVEX_RUNTIME_SEVERITY_ERROR);
    EXPECT_EQ(outcome.recoverability, ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION);
}

} // namespace
