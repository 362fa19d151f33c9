/*
 * Pins down the settings catalog: how many rows a build yields, where they stand, what a
 * descriptor may hold and how lookup by key behaves. The shape, locale and folder tests call
 * BuildCoreSettingsRows, which makes a new vector from a given feature set. The lookup tests go
 * through CoreSettingsCatalog and FindCoreSettingDescriptor, which share one catalog per process.
 * That catalog keeps what it saw at its first use, so tests about the first use run in a child
 * process. Positions and totals are literal numbers, so adding, removing or moving a row means
 * updating them here.
 */
#include "foundation/core/SettingValue.h"
#include "foundation/platform/PlatformFeatures.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/settings/SettingValidation.h"
#include "runtime/core/settings/SettingsCatalogRows.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Platform::Features::PlatformFeatureCatalog;

// Sets only the two flags that these tests vary and leaves the rest of the feature set as default
// constructed, so the result doesn't depend on the machine running the test.
PlatformFeatureCatalog Features(bool captureExclusion, bool ducking)
{
    PlatformFeatureCatalog features;
    features.windowCaptureExclusion = captureExclusion;
    features.systemAudioDucking = ducking;
    return features;
}

// Scans from the front and gives the first match, so with a duplicate key the later row is never
// reported. An absent key gives nullopt, which tests use to check that an optional row is left
// out.
std::optional<std::size_t> PositionOf(const std::vector<SettingDescriptor>& rows, std::wstring_view key)
{
    for (std::size_t position = 0; position < rows.size(); ++position)
    {
        if (rows[position].key == key)
        {
            return position;
        }
    }
    return std::nullopt;
}

// Matches on the start of the key alone, so the closing dot in a prefix matters: "audio.global."
// takes in the desktop and microphone rows as well, while "audio.global.desktop." counts only the
// former.
std::size_t CountWithPrefix(std::span<const SettingDescriptor> rows, std::wstring_view prefix)
{
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(),
                                                  [&](const SettingDescriptor& row)
                                                  { return std::wstring_view(row.key).starts_with(prefix); }));
}

// Compares field by field, with the default going through Equals. A field added to
// SettingDescriptor has to be added here too, or the catalog and locale tests would pass even when
// it differs.
bool SameRow(const SettingDescriptor& a, const SettingDescriptor& b)
{
    return a.key == b.key && a.label == b.label && a.category == b.category && a.kind == b.kind &&
           a.defaultValue.Equals(b.defaultValue) && a.minimumInteger == b.minimumInteger &&
           a.maximumInteger == b.maximumInteger && a.minimumNumber == b.minimumNumber &&
           a.maximumNumber == b.maximumNumber && a.options == b.options && a.requiresRestart == b.requiresRestart &&
           a.isSecret == b.isSecret;
}

using Orvex::Tests::ScopedEnvironment;

TEST(SettingsCatalogShape, RowCountAndFixedPositionsForEveryFeatureCombination)
{
    // Each optional feature adds exactly one row to the base of 3453, so one flag gives 3454 and
    // both give 3455.
    struct Case
    {
        bool captureExclusion;
        bool ducking;
        std::size_t rows;
    };
    for (const Case& test :
         {Case{false, false, 3453}, Case{true, false, 3454}, Case{false, true, 3454}, Case{true, true, 3455}})
    {
        SCOPED_TRACE(testing::Message() << "capture exclusion " << test.captureExclusion << ", ducking "
                                        << test.ducking);
        const std::vector<SettingDescriptor> rows =
            BuildCoreSettingsRows(Features(test.captureExclusion, test.ducking));
        // Fatal on purpose: the fixed indexes below are only meaningful, and only in range, once
        // the size is right.
        ASSERT_EQ(rows.size(), test.rows);
        EXPECT_EQ(rows[0].key, L"soundEffects.library");
        EXPECT_EQ(rows[1].key, L"soundEffects.collection");
        EXPECT_EQ(rows[14].key, L"guest.audio.autoMonitorHosts");
        EXPECT_EQ(rows[376].key, L"replay.music.volumePercent");
        // The per-type preview rows fill positions 377 to 453, which is 77 rows. The first is type
        // 82 and the last is type 78, so they aren't sorted by number.
        EXPECT_EQ(rows[377].key, L"sourcePreview.type.82.background");
        EXPECT_EQ(rows[453].key, L"sourcePreview.type.78.background");
        EXPECT_EQ(rows[454].key, L"audio.monitor.defaultOutputDeviceId");
        EXPECT_EQ(rows[455].key, L"audio.global.desktop.1.endpointId");
        EXPECT_EQ(rows.back().key, L"audio.global.transition.1.route.monitor.7.balance");

        const auto ducking = PositionOf(rows, L"audio.monitor.disableSystemDucking");
        const auto capture = PositionOf(rows, L"general.hideApplicationWindowsFromCapture");
        // Checked in both directions: the row must be there when its flag is set and must be gone
        // when it isn't.
        EXPECT_EQ(ducking.has_value(), test.ducking);
        EXPECT_EQ(capture.has_value(), test.captureExclusion);

        // The optional rows stand at fixed places and leave their neighbours unchanged.
        const std::size_t master = *PositionOf(rows, L"audio.master.gain");
        // Positions are taken relative to the master gain row because the totals shift with the
        // flags. With ducking on, one more row stands between these two, so the neighbour is two
        // places back instead of one.
        EXPECT_EQ(rows[master - (test.ducking ? 2 : 1)].key, L"audio.mixer.volumeLockedInputIds");
        const std::size_t sfx = *PositionOf(rows, SoundEffects::kSfxEnabledSetting);
        // The same check for the capture row: it pushes the last virtual camera row from one place
        // before the sound effects switch to two.
        EXPECT_EQ(rows[sfx - (test.captureExclusion ? 2 : 1)].key, L"virtualCamera.8.requireStopConfirmation");
        EXPECT_EQ(rows[sfx + 1].key, SoundEffects::kTransitionEnabledSetting);
        EXPECT_EQ(rows[sfx + 2].key, L"audio.global.sfx.1.monitoringInitialized");
        // The tail from this row to the end has the same length in all four cases, so both
        // optional rows must come before it. With no flags it starts at 3453 - 212 = 3241, and
        // with one flag at 3242.
        EXPECT_EQ(rows.size() - sfx, 212u);
    }
}

TEST(SettingsCatalogShape, GeneratedGroupsHaveTheirSizesAndOrder)
{
    const std::vector<SettingDescriptor> rows = BuildCoreSettingsRows(Features(false, false));
    EXPECT_EQ(CountWithPrefix(rows, L"sourcePreview.type."), 77u);
    // Counts by category rather than by key, so it also catches rows in this category that lack
    // the type prefix. That is why it is two higher than the count above.
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.category == L"Source Preview"; }), 79);
    // The 16 desktop and 6 microphone slots have 106 rows each, 22 * 106 = 2332 together. The
    // other 212 of the 2544 rows belong to keys outside those two groups.
    EXPECT_EQ(CountWithPrefix(rows, L"audio.global."), 2544u);
    EXPECT_EQ(CountWithPrefix(rows, L"audio.global.desktop."), 16u * 106u);
    EXPECT_EQ(CountWithPrefix(rows, L"audio.global.mic."), 6u * 106u);
    EXPECT_EQ(CountWithPrefix(rows, L"audio.bus."), 376u);
    EXPECT_EQ(CountWithPrefix(rows, L"virtualCamera."), 24u);
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.category == L"Virtual Camera"; }), 24);
    EXPECT_EQ(CountWithPrefix(rows, L"preview.guides."), 32u);
    EXPECT_EQ(CountWithPrefix(rows, L"imageEditor."), 45u);

    // Source preview rows follow the registry's order, value in the key and name in the label.
    const auto types = SourceTypeRegistry::All();
    // Ties each registry entry to the row at 377 plus its index, so reordering the registry
    // reorders the catalog. A new type also lengthens this block, which moves the later fixed
    // positions and changes the count of 77 above.
    for (std::size_t i = 0; i < types.size(); ++i)
    {
        const SettingDescriptor& row = rows[377 + i];
        EXPECT_EQ(row.key, SourcePreviewTypeBackgroundSettingKey(static_cast<std::uint32_t>(types[i].value)));
        EXPECT_EQ(row.label, std::wstring(types[i].name) + L" preview background");
    }
    const SettingDescriptor& ptz = rows[*PositionOf(rows, L"sourcePreview.type.41.background")];
    // The suffix " preview background" is 19 characters long, so a label of 22 leaves a type name
    // of three.
    EXPECT_EQ(ptz.label.size(), 22u);

    // Buses A to H, each with its seven rows and then its sends to monitors 0 to 7.
    const std::size_t bus = *PositionOf(rows, L"audio.bus.A.name");
    EXPECT_EQ(rows[bus - 1].key, L"audio.master.muted");
    EXPECT_EQ(rows[bus + 7].key, L"audio.bus.A.route.monitor.0.enabled");
    EXPECT_EQ(rows[bus + 46].key, L"audio.bus.A.route.monitor.7.balance");
    EXPECT_EQ(rows[bus + 47].key, L"audio.bus.B.name");
    EXPECT_EQ(rows[bus + 375].key, L"audio.bus.H.route.monitor.7.balance");
    EXPECT_EQ(rows[bus + 376].key, L"audio.monitor.0.name");
    EXPECT_EQ(rows[bus + 415].key, L"audio.monitor.7.gain");
    EXPECT_EQ(rows[bus + 416].key, L"virtualCamera.1.outputType");

    // The mixer group directly follows the last microphone slot.
    const std::size_t meter = *PositionOf(rows, L"audio.meter.decayRate");
    EXPECT_EQ(rows[meter - 1].key, L"audio.global.mic.6.route.monitor.7.balance");
}

TEST(SettingsCatalogShape, EveryRowKeepsTheDescriptorRulesAndAcceptsItsOwnDefault)
{
    // Both features are on so that the two optional rows go through the same rules as the others.
    const std::vector<SettingDescriptor> rows = BuildCoreSettingsRows(Features(true, true));
    std::set<std::wstring> keys;
    for (const SettingDescriptor& row : rows)
    {
        SCOPED_TRACE(row.key);
        // insert reports false for a key already in the set, so this is the uniqueness check.
        EXPECT_TRUE(keys.insert(row.key).second);
        EXPECT_FALSE(row.label.empty());
        EXPECT_FALSE(row.category.empty());
        EXPECT_EQ(row.defaultValue.kind, row.kind);
        const bool isInteger = row.kind == SettingValueKind::Int64;
        const bool isNumber = row.kind == SettingValueKind::Double;
        // Bounds of the wrong kind are refused even when only one of the pair is set. The check
        // further down then demands the full pair on rows of the matching kind.
        if (!isInteger)
        {
            EXPECT_FALSE(row.minimumInteger || row.maximumInteger);
        }
        if (!isNumber)
        {
            EXPECT_FALSE(row.minimumNumber || row.maximumNumber);
        }
        if (row.kind != SettingValueKind::Text)
        {
            EXPECT_TRUE(row.options.empty());
        }
        // An equality rather than an implication: a secret reference without the flag fails just
        // as a flagged row of another kind does.
        EXPECT_EQ(row.isSecret, row.kind == SettingValueKind::SecretReference);
        if (row.isSecret)
        {
            // A secret row must ship without a default text, so no value can come from the catalog
            // itself.
            EXPECT_TRUE(row.defaultValue.textValue.empty());
            EXPECT_FALSE(row.requiresRestart);
        }
        // Every numeric row of the catalog carries both bounds of its kind.
        EXPECT_EQ(isInteger, row.minimumInteger && row.maximumInteger);
        EXPECT_EQ(isNumber, row.minimumNumber && row.maximumNumber);
        // Catches a default that breaks its own row's limits, such as an integer above the row's
        // maximum.
        EXPECT_TRUE(ValidateSettingValue(row, row.defaultValue).Succeeded());
    }

    std::set<std::wstring> restart;
    for (const SettingDescriptor& row : rows)
    {
        if (row.requiresRestart)
        {
            restart.insert(row.key);
        }
    }
    // Compares whole sets, so a row that gains the restart flag fails the test just like one that
    // loses it. The capture row is in the list only because this build has that feature on.
    EXPECT_EQ(restart, (std::set<std::wstring>{L"browser.shareCookiesWithOBrowser", L"shell.systemTray.enabled",
                                               L"ui.language", L"shell.systemTray.minimizeWhenStarted",
                                               L"shell.systemTray.alwaysMinimizeInsteadOfTaskbar",
                                               L"general.hideApplicationWindowsFromCapture"}));

    std::set<std::wstring> secrets;
    for (const SettingDescriptor& row : rows)
    {
        if (row.isSecret)
        {
            secrets.insert(row.key);
        }
    }
    // Also an exact set: a new secret setting has to be entered here on purpose.
    EXPECT_EQ(secrets, (std::set<std::wstring>{L"oBrowser.credentialsSecretId", L"automation.remote.mcp.tokenSecretId",
                                               L"automation.remote.websocket.passwordSecretId",
                                               L"automation.remote.webController.passwordSecretId",
                                               L"automation.remote.webController.accountsSecretId",
                                               L"api.giphyKeySecretId", L"api.youtubeKeySecretId"}));
}

TEST(SettingsCatalogLookup, FindsEachRowByItsExactKeyOnly)
{
    const auto rows = CoreSettingsCatalog();
    for (std::size_t position = 0; position < rows.size(); ++position)
    {
        // Compares addresses, not contents, so the lookup has to return a pointer into the shared
        // catalog and not to an equal copy. It would also fail for the later of two rows with the
        // same key.
        ASSERT_EQ(FindCoreSettingDescriptor(rows[position].key), &rows[position]) << position;
    }
    // Near misses that must not resolve: a changed letter case, a missing or extra character, a
    // bare prefix, and slot numbers just outside their range, such as desktop 0 and 17 around 1 to
    // 16. "audio.master.gain" has 17 characters, so the explicit length of 18 keeps the trailing
    // NUL in the view; without it the view would end before the NUL and match the real key.
    for (std::wstring_view key : {std::wstring_view(L""),
                                  std::wstring_view(L"Audio.master.gain"),
                                  std::wstring_view(L"audio.master.gain."),
                                  std::wstring_view(L"audio.master.gai"),
                                  std::wstring_view(L" audio.master.gain"),
                                  std::wstring_view(L"audio.master.gain\0", 18),
                                  std::wstring_view(L"audio."),
                                  std::wstring_view(L"fileBrowser.favorites"),
                                  std::wstring_view(L"fileBrowser.recent"),
                                  std::wstring_view(L"audio.global.desktop.0.endpointId"),
                                  std::wstring_view(L"audio.global.desktop.17.endpointId"),
                                  std::wstring_view(L"audio.global.mic.7.endpointId"),
                                  std::wstring_view(L"audio.global.sfx.1.endpointId"),
                                  std::wstring_view(L"audio.bus.I.name"),
                                  std::wstring_view(L"audio.bus.Master.name"),
                                  std::wstring_view(L"audio.bus.A.route.monitor.8.enabled"),
                                  std::wstring_view(L"audio.monitor.8.name"),
                                  std::wstring_view(L"virtualCamera.0.outputType"),
                                  std::wstring_view(L"virtualCamera.9.outputType"),
                                  std::wstring_view(L"virtualCamera.01.outputType"),
                                  std::wstring_view(L"replay.input.i.sceneId"),
                                  std::wstring_view(L"sourcePreview.type.10.background"),
                                  std::wstring_view(L"sourcePreview.type.90.background"),
                                  std::wstring_view(L"guest.returnFeed.stage.layoutId")})
    {
        EXPECT_EQ(FindCoreSettingDescriptor(key), nullptr) << std::wstring(key);
    }
}

TEST(SettingsCatalogLookup, ProcessCatalogIsBuiltFromThisMachinesFeatures)
{
    const PlatformFeatureCatalog features = Orvex::Platform::Features::QueryPlatformFeatureCatalog();
    std::vector<SettingDescriptor> expected = BuildCoreSettingsRows(features);
    const auto rows = CoreSettingsCatalog();
    ASSERT_EQ(rows.size(), expected.size());
    // The screenshot folder follows the home in force at the first use of the catalog,
    // which may be another test's; TheScreenshotDefaultKeepsTheHomeOfTheFirstUse holds it.
    const std::size_t screenshot = *PositionOf(expected, L"general.screenshotDestination");
    // Takes over the one default that can depend on test order, so that the comparison below still
    // covers every other field of this row and all the other rows in full.
    expected[screenshot].defaultValue = rows[screenshot].defaultValue;
    for (std::size_t position = 0; position < rows.size(); ++position)
    {
        ASSERT_TRUE(SameRow(rows[position], expected[position])) << position;
    }
    EXPECT_EQ(FindCoreSettingDescriptor(L"general.hideApplicationWindowsFromCapture") != nullptr,
              features.windowCaptureExclusion);
    EXPECT_EQ(FindCoreSettingDescriptor(L"audio.monitor.disableSystemDucking") != nullptr, features.systemAudioDucking);
    // Windows cannot be kept out of capture on this platform, so its row is absent.
    EXPECT_EQ(rows.size(), 3453u);
}

// Exits with 0 when every thread saw the same rows, 1 otherwise.
[[noreturn]] void BuildFromManyThreadsAtOnce()
{
    // An even count gives each of the two call orders below the same number of threads.
    constexpr int ThreadCount = 8;
    std::atomic<int> waiting{ThreadCount};
    // Both vectors have their full size before any thread starts, and each thread writes only its
    // own index, so no lock is needed. The results are read only after every join.
    std::vector<const SettingDescriptor*> seen(ThreadCount, nullptr);
    std::vector<const SettingDescriptor*> found(ThreadCount, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < ThreadCount; ++i)
    {
        threads.emplace_back(
            [&, i]
            {
                waiting.fetch_sub(1);
                // A start gate: each thread takes one off the counter and spins until it reaches
                // zero, so none goes on before the eighth has arrived. This makes the first calls
                // overlap as closely as possible.
                while (waiting.load() > 0)
                {
                    std::this_thread::yield();
                }
                // Even threads begin with the lookup and odd ones with the whole catalog, so
                // either function may be the one that triggers the first build.
                if (i % 2 == 0)
                {
                    found[i] = FindCoreSettingDescriptor(L"audio.master.gain");
                    seen[i] = CoreSettingsCatalog().data();
                }
                else
                {
                    seen[i] = CoreSettingsCatalog().data();
                    found[i] = FindCoreSettingDescriptor(L"audio.master.gain");
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    bool same = true;
    for (int i = 0; i < ThreadCount; ++i)
    {
        // Comparing with thread 0 alone would also pass if every lookup had returned null, hence
        // the extra checks for a found row with the right key.
        same = same && seen[i] == seen[0] && found[i] == found[0] && found[i] != nullptr &&
               found[i]->key == L"audio.master.gain";
    }
    // Ends the child at once with the result as its exit code, without running static destructors
    // or atexit handlers.
    std::_Exit(same ? 0 : 1);
}

TEST(SettingsCatalogLookup, ThreadsStartingTogetherSeeOneCatalog)
{
    // A fresh process, so that the threads race for the very first build.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test program again for this statement, so a catalog already
    // built in the parent doesn't carry over to the child.
    EXPECT_EXIT(BuildFromManyThreadsAtOnce(), testing::ExitedWithCode(0), "");
}

// Exits with 0 when the process catalog kept the home of its first use after HOME changed
// while a new build follows the change, 1 otherwise.
[[noreturn]] void ChangeTheHomeAfterTheFirstUse(const std::string& first, const std::string& second)
{
    ::setenv("XDG_CONFIG_HOME", (first + "/config").c_str(), 1);
    ::setenv("HOME", first.c_str(), 1);
    // This call has to come after the first HOME is set and before the second, since it is what
    // fixes the home for the process catalog.
    const SettingDescriptor* row = FindCoreSettingDescriptor(L"general.screenshotDestination");
    ::setenv("HOME", second.c_str(), 1);
    const std::vector<SettingDescriptor> rebuilt = BuildCoreSettingsRows(Features(false, false));
    // Falling back to 0 keeps the index in range if the row is missing; the text comparison below
    // is then made against the first row.
    const std::size_t position = PositionOf(rebuilt, L"general.screenshotDestination").value_or(0);
    // Needs all four to hold: the row exists, a second lookup gives the same address, its default
    // still lies under the first home, and the new build's default lies under the second. The
    // strings are widened byte by byte, which is correct only for ASCII paths like the ones passed
    // in.
    const bool kept =
        row != nullptr && row == FindCoreSettingDescriptor(L"general.screenshotDestination") &&
        row->defaultValue.textValue == std::wstring(first.begin(), first.end()) + L"/Pictures" &&
        rebuilt[position].defaultValue.textValue == std::wstring(second.begin(), second.end()) + L"/Pictures";
    std::_Exit(kept ? 0 : 1);
}

TEST(SettingsCatalogLookup, TheScreenshotDefaultKeepsTheHomeOfTheFirstUse)
{
    // A fresh process, so that this is the very first use of the process catalog.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ChangeTheHomeAfterTheFirstUse("/tmp/orvex-first-home", "/tmp/orvex-second-home"),
                testing::ExitedWithCode(0), "");
}

TEST(SettingsCatalogStorage, DuplicateKeyStopsTheBuild)
{
    std::vector<SettingDescriptor> rows = BuildCoreSettingsRows(Features(false, false));
    // Appends a copy of the row at 454, so the two equal keys stand far apart at 454 and 3453. A
    // check of adjacent rows alone wouldn't find them.
    rows.push_back(rows[454]);
    try
    {
        // The constructor itself must throw. If it returns, FAIL records the error and leaves the
        // test.
        SettingsRows::SettingsCatalogStorage storage(std::move(rows));
        FAIL() << "a duplicate key was accepted";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "The native Core settings catalog contains a duplicate key.");
    }
}

TEST(SettingsCatalogBuild, ComesOutTheSameUnderACommaDecimalLocale)
{
    const std::vector<SettingDescriptor> reference = BuildCoreSettingsRows(Features(true, true));
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the current locale as it was, so the skip has nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    {
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here";
    }
    const std::vector<SettingDescriptor> german = BuildCoreSettingsRows(Features(true, true));
    // The index counts from 0 and the key from 1, so 9999 becomes 10000. Five digits are enough to
    // show up a thousands separator, which German formatting would write as 10.000.
    const std::wstring key = GlobalDesktopAudioControlSettingKey(9999, L"gain");
    // Restored before the assertions, because a fatal one returns at once and would leave the
    // German locale on for later tests.
    std::setlocale(LC_ALL, previous.c_str());

    ASSERT_EQ(german.size(), reference.size());
    for (std::size_t position = 0; position < german.size(); ++position)
    {
        ASSERT_TRUE(SameRow(german[position], reference[position])) << position;
    }
    EXPECT_EQ(key, L"audio.global.desktop.10000.gain");
}

// Gives each test its own empty temporary home and points the configuration folder into it. The
// Pictures folder is never created, so the expected default can't depend on it existing.
class ScreenshotFolderDefault : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must be a writable array, since mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/orvex-settings-home-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        // No user-dirs.dirs is read from the real configuration.
        environment_.Set("XDG_CONFIG_HOME", home_ + "/config");
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing, so a leftover folder
        // doesn't fail the test.
        std::filesystem::remove_all(home_, ignored);
    }

    static std::wstring DefaultOf(const std::vector<SettingDescriptor>& rows)
    {
        const auto position = PositionOf(rows, L"general.screenshotDestination");
        // A missing row gives a marker text instead of an empty one, because an empty default is a
        // valid result that the tests below expect.
        return position ? rows[*position].defaultValue.textValue : L"<missing>";
    }

    std::string home_;
    ScopedEnvironment environment_;
};

TEST_F(ScreenshotFolderDefault, IsThePicturesFolderOfTheHomeInForce)
{
    environment_.Set("HOME", home_);
    const std::wstring expected = std::wstring(home_.begin(), home_.end()) + L"/Pictures";
    EXPECT_EQ(DefaultOf(BuildCoreSettingsRows(Features(false, false))), expected);
}

TEST_F(ScreenshotFolderDefault, IsEmptyAndLoggedWhenTheHomeCannotBeUsed)
{
    struct Case
    {
        const char* name;
        std::string home;
    };
    // Two homes that can't serve as a base: one isn't absolute, the other holds bytes that never
    // occur in UTF-8.
    for (const Case& test : {Case{"relative", "relative/home"}, Case{"not UTF-8", "/tmp/\xff\xfe-home"}})
    {
        SCOPED_TRACE(test.name);
        environment_.Set("HOME", test.home);
        // Capturing starts right before the build and ends right after it, so only output from the
        // build is counted.
        testing::internal::CaptureStderr();
        const std::vector<SettingDescriptor> rows = BuildCoreSettingsRows(Features(false, false));
        const std::string log = testing::internal::GetCapturedStderr();
        // The row itself has to stay in place; only its default becomes empty.
        EXPECT_EQ(rows.size(), 3453u);
        EXPECT_EQ(DefaultOf(rows), L"");
        // Exactly one line per build, in the second case too, so the message must be neither
        // repeated within a build nor limited to once per process.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("screenshot"), std::string::npos) << log;
    }
}

TEST_F(ScreenshotFolderDefault, WithoutHomeFallsBackToTheUserDatabaseOrStaysEmpty)
{
    environment_.Unset("HOME");
    const std::vector<SettingDescriptor> rows = BuildCoreSettingsRows(Features(false, false));
    ASSERT_EQ(rows.size(), 3453u);
    const std::wstring folder = DefaultOf(rows);
    // The result depends on the machine's user database, so both outcomes pass. A folder that is
    // found must still be absolute and end in the Pictures folder.
    if (!folder.empty())
    {
        EXPECT_EQ(folder.front(), L'/');
        EXPECT_TRUE(folder.ends_with(L"/Pictures")) << folder;
    }
}

} // namespace
