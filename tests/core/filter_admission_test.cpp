/*
 * Checks which filter kinds may join which node owners, and that the provider registry begins with
 * the built-in catalog. A table of owner, kind and expected result goes through
 * ValidateFilterNodeAdmission, which takes the kind by name. The second test calls the inner check
 * with altered copies of catalog rows, to reach states such as an unavailable dependency. The
 * registry test works on the shared instance and unloads the provider modules near its end, after
 * which the built-in rows must still be found.
 */
#include "filter_test_support.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/filters/FilterProviderRegistry.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace FilterTestSupport;

constexpr const wchar_t* kAudioOwnerOnly = L"native.59bde3cfea807893";
constexpr const wchar_t* kWrongChannel = L"native.b6027065ab06e15f";

// Pairs one owner and kind with the outcome. The strings are literals, so the plain pointers stay
// valid for the whole run.
struct AdmissionCase
{
    FilterNodeOwnerKind owner;
    const wchar_t* kind;
    CoreErrorCode code;
    // The message key of a refusal by owner; empty for the others.
    const wchar_t* messageKey;
};

constexpr CoreErrorCode kOk = CoreErrorCode::Ok;
constexpr CoreErrorCode kState = CoreErrorCode::InvalidState;

// Owner kinds: 1 source, 2 scene item, 3 scene, 4 audio input, 5 audio mix, 6 scene
// item under the source rules; 0 and 7 are unknown.
const AdmissionCase kAdmission[] = {
    // An audio filter joins only audio owners; on any other owner, unknown ones
    // included, it is refused with the audio-owner text.
    {0, L"orvex_audio_noise_gate", kState, kAudioOwnerOnly},
    {1, L"orvex_audio_noise_gate", kState, kAudioOwnerOnly},
    {2, L"orvex_audio_noise_gate", kState, kAudioOwnerOnly},
    {3, L"orvex_audio_noise_gate", kState, kAudioOwnerOnly},
    {4, L"orvex_audio_noise_gate", kOk, L""},
    {5, L"orvex_audio_noise_gate", kOk, L""},
    {6, L"orvex_audio_noise_gate", kState, kAudioOwnerOnly},
    {7, L"orvex_audio_noise_gate", kState, kAudioOwnerOnly},
    // Sources, scene items and scenes.
    {0, L"orvex_crop", kState, kWrongChannel},
    {1, L"orvex_crop", kOk, L""},
    {2, L"orvex_crop", kOk, L""},
    {3, L"orvex_crop", kOk, L""},
    {4, L"orvex_crop", kState, kWrongChannel},
    {5, L"orvex_crop", kState, kWrongChannel},
    {6, L"orvex_crop", kOk, L""},
    {7, L"orvex_crop", kState, kWrongChannel},
    // Sources only.
    {1, L"orvex_dynamic_motion", kOk, L""},
    {2, L"orvex_dynamic_motion", kState, kWrongChannel},
    {3, L"orvex_dynamic_motion", kState, kWrongChannel},
    {6, L"orvex_dynamic_motion", kOk, L""},
    // Sources and scenes.
    {2, L"orvex_source_scroll", kState, kWrongChannel},
    {3, L"orvex_source_scroll", kOk, L""},
    // Scene items only.
    {1, L"orvex_transform", kState, kWrongChannel},
    {2, L"orvex_transform", kOk, L""},
    {3, L"orvex_transform", kState, kWrongChannel},
    {6, L"orvex_virtual_set_projection", kState, kWrongChannel},
    {2, L"orvex_virtual_set_projection", kOk, L""},
    // Kinds that are not in the catalog, compared exactly.
    {1, L"", CoreErrorCode::InvalidArgument, L""},
    {1, L"Orvex_Crop", CoreErrorCode::InvalidArgument, L""},
    {4, L"orvex_audio_gain ", CoreErrorCode::InvalidArgument, L""},
};

TEST(FilterAdmission, AdmitsByDomainAndTargetFlagsPerOwnerKind)
{
    for (const AdmissionCase& test : kAdmission)
    {
        // Narrowing each wide character to char keeps the trace readable because the kinds in the
        // table are plain ASCII. The empty kind gives an empty string.
        SCOPED_TRACE(testing::Message() << "owner " << test.owner << " kind "
                                        << std::string(test.kind, test.kind + std::wcslen(test.kind)));
        const CoreResult result = ValidateFilterNodeAdmission(test.owner, test.kind);
        EXPECT_EQ(result.code, test.code);
        // Ok and InvalidArgument rows stop at the code; a refusal by owner must also carry its key
        // and the en-US text of that key.
        if (*test.messageKey != L'\0')
        {
            EXPECT_EQ(result.messageKey, test.messageKey);
            EXPECT_EQ(result.message, Localization::Text(L"en-US", test.messageKey));
        }
    }
    // The loop compares messages with a catalog look-up, so a reworded catalog text would still
    // pass there. These literals pin the words themselves.
    EXPECT_EQ(ValidateFilterNodeAdmission(1, L"orvex_audio_gain").message,
              L"Audio filters require an audio channel owner.");
    EXPECT_EQ(ValidateFilterNodeAdmission(4, L"orvex_crop").message,
              L"Filter could not be applied to the selected channel.");
}

TEST(FilterAdmission, AnUnavailableDependencyIsRefusedOnEveryOwnerBeforeTheOwnerRules)
{
    // The rows are copied before the flag is set, so the catalog that other tests read stays
    // unchanged.
    FilterCatalogRecord visual = BuiltInRow(L"orvex_crop");
    visual.dependencyUnavailable = true;
    FilterCatalogRecord audio = BuiltInRow(L"orvex_audio_gain");
    audio.dependencyUnavailable = true;
    // Owners 0 and 7 are unknown and would otherwise give InvalidState, and owner 4 would admit
    // the audio row. DependencyUnavailable for them too shows that the owner does not matter yet.
    for (FilterNodeOwnerKind owner = 0; owner <= 7; ++owner)
    {
        EXPECT_EQ(FilterCatalogDetail::ValidateAdmission(owner, &visual, visual.kind).code,
                  CoreErrorCode::DependencyUnavailable);
        EXPECT_EQ(FilterCatalogDetail::ValidateAdmission(owner, &audio, audio.kind).code,
                  CoreErrorCode::DependencyUnavailable);
    }
    // The audio builder's source flag never admits an audio filter on a source.
    audio.dependencyUnavailable = false;
    // The flag must be set for the next check to mean anything: owner 1 is a source and the row
    // claims sources, yet the audio domain outweighs the flag.
    ASSERT_TRUE(audio.appliesToSources);
    EXPECT_EQ(FilterCatalogDetail::ValidateAdmission(1, &audio, audio.kind).messageKey, kAudioOwnerOnly);
    EXPECT_EQ(FilterCatalogDetail::ValidateAdmission(1, nullptr, L"x").code, CoreErrorCode::InvalidArgument);
}

TEST(FilterProviderRegistry, HoldsTheBuiltInRowsAloneUntilModulesAreLoaded)
{
    FilterProviderRegistry& registry = FilterProviderRegistry::Instance();
    EXPECT_EQ(&registry, &FilterProviderRegistry::Instance());
    const FilterCatalogSnapshot catalog = CoreFilterCatalog();
    // A null snapshot ends the test here, since the next line dereferences it to compare the rows
    // by value.
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(*catalog, BuiltInCoreFilterCatalog());

    const std::shared_ptr<const FilterCatalogRecord> crop = FindCoreFilter(L"orvex_crop");
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->kind, L"orvex_crop");
    // The look-up takes exact names: a prefix, another letter case and a trailing null character
    // all miss. The last string has length 11, the ten characters of orvex_crop plus the null, so
    // a comparison as C strings would match it by mistake.
    EXPECT_EQ(FindCoreFilter(L"orvex_cro"), nullptr);
    EXPECT_EQ(FindCoreFilter(L"ORVEX_CROP"), nullptr);
    EXPECT_EQ(FindCoreFilter(std::wstring(L"orvex_crop\0", 11)), nullptr);

    // Rows found before an unload stay readable after it.
    registry.UnloadProviderModules();
    EXPECT_EQ(crop->kind, L"orvex_crop");
    // Unloading takes away nothing built in: a snapshot taken anew still equals the built-in rows,
    // and the last entry of the catalog can be found.
    EXPECT_EQ(*CoreFilterCatalog(), BuiltInCoreFilterCatalog());
    EXPECT_NE(FindCoreFilter(L"orvex_audio_upward_compressor"), nullptr);
}

} // namespace
