// The pure rules of a source settings update: merging, pruning what a merged update
// makes stale, keeping credentials out of the stored list, and wiping plain values.

#include "runtime/session/ApplicationSessionEditsSourceSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Orvex::Native;
using Runtime::MergeSourceSettingUpdates;
using Runtime::PrepareCredentialUpdate;
using Runtime::PruneMergedSourceSettings;

namespace
{

Core::SourceSettingRecord Text(const wchar_t* key, const wchar_t* value)
{
    return {key, Core::SettingValue::Text(value)};
}

Core::SourceSettingRecord Int(const wchar_t* key, std::int64_t value)
{
    return {key, Core::SettingValue::Int64(value)};
}

// Keeps the list's own order and any repeated key, so comparing the result also checks where each
// setting stands.
std::vector<std::wstring> Keys(const std::vector<Core::SourceSettingRecord>& settings)
{
    std::vector<std::wstring> keys;
    for (const Core::SourceSettingRecord& setting : settings)
    {
        keys.push_back(setting.key);
    }
    return keys;
}

// The id is the same for each source. The tests vary the type, the provider key and the settings.
Core::SourceDefinitionRecord Source(std::uint32_t type, const wchar_t* providerKey,
                                    std::vector<Core::SourceSettingRecord> settings)
{
    Core::SourceDefinitionRecord source;
    source.id = L"src";
    source.source_type_value = type;
    source.provider_key = providerKey;
    source.settings = std::move(settings);
    return source;
}

// The merged list as the update path builds it: merge, then prune.
std::vector<std::wstring> MergedKeys(const Core::SourceDefinitionRecord& stored,
                                     const std::vector<Core::SourceSettingRecord>& updates)
{
    // Pruning comes second and gets the stored source as well as the updates: the merged list
    // alone no longer shows which template id was there before, or which keys the update named
    // itself.
    std::vector<Core::SourceSettingRecord> merged;
    EXPECT_TRUE(MergeSourceSettingUpdates(stored.settings, updates, merged).Succeeded());
    PruneMergedSourceSettings(stored, updates, merged);
    return Keys(merged);
}

} // namespace

TEST(SourceSettingUpdates, MergeReplacesInPlaceAppendsNewKeysAndRefusesARepeatedKey)
{
    const std::vector<Core::SourceSettingRecord> stored = {Text(L"a", L"1"), Int(L"b", 2), Text(L"c", L"3")};
    std::vector<Core::SourceSettingRecord> merged;
    // The update names "new" before "b", yet "b" keeps its stored second place and "new" goes to
    // the end.
    ASSERT_TRUE(MergeSourceSettingUpdates(stored, {Int(L"new", 9), Text(L"b", L"two")}, merged).Succeeded());
    EXPECT_EQ(Keys(merged), (std::vector<std::wstring>{L"a", L"b", L"c", L"new"}));
    EXPECT_EQ(merged[1].value.kind, Core::SettingValueKind::Text) << "a replaced key takes the update's kind";
    EXPECT_EQ(merged[1].value.textValue, L"two");

    // The key "x" is not in the stored list, so the refusal comes from the repetition within the
    // update itself.
    const Core::CoreResult repeated = MergeSourceSettingUpdates(stored, {Int(L"x", 1), Int(L"x", 2)}, merged);
    EXPECT_EQ(repeated.code, Core::CoreErrorCode::InvalidArgument);
    EXPECT_EQ(repeated.message, L"A source setting update contains duplicate keys.");
    // Keys are compared exactly.
    EXPECT_TRUE(MergeSourceSettingUpdates(stored, {Int(L"x", 1), Int(L"X", 2)}, merged).Succeeded());
}

TEST(SourceSettingUpdates, AMergedUpdatePrunesWhatItMakesStale)
{
    // A count of 3 keeps the paths with index 0, 1 and 2 and drops 3, 4, 5 and the one whose index
    // is too large for 64 bits. The keys itemXPath and item3Paths do not have the form of an item
    // path and stay.
    const Core::SourceDefinitionRecord slides =
        Source(23, L"ImageSlideShow",
               {Text(L"item0Path", L"a"), Text(L"item1Path", L"b"), Text(L"item2Path", L"c"), Text(L"item3Path", L"d"),
                Text(L"item4Path", L"e"), Text(L"item5Path", L"f"), Text(L"itemXPath", L"g"), Text(L"item3Paths", L"h"),
                Text(L"item99999999999999999999999Path", L"i")});
    EXPECT_EQ(MergedKeys(slides, {Int(L"itemCount", 3)}),
              (std::vector<std::wstring>{L"item0Path", L"item1Path", L"item2Path", L"itemXPath", L"item3Paths",
                                         L"itemCount"}));
    // A negative count, or below a count stored as text, removes nothing. The nine stored settings
    // stay and itemCount is appended, which makes ten.
    EXPECT_EQ(MergedKeys(slides, {Int(L"itemCount", -1)}).size(), slides.settings.size() + 1);
    EXPECT_EQ(MergedKeys(slides, {Text(L"itemCount", L"3")}).size(), slides.settings.size() + 1);

    // In the first check below, templateOverride.element.0 goes because the update sets that
    // group's count without repeating the key. Element 1 stays because the update repeats it,
    // although its index is not below the new count of 1. Repetition decides here, not the index.
    const Core::SourceDefinitionRecord widget =
        Source(87, L"Widget",
               {Text(L"templateId", L"t1"), Text(L"templateOverride.element.0", L"x"),
                Text(L"templateOverride.element.1", L"y"), Text(L"customEvents.0", L"e"),
                Text(L"widget.elementVisibility", L"v")});
    // Only the group whose count the update sets loses what the update does not repeat.
    EXPECT_EQ(
        MergedKeys(widget, {Int(L"templateOverride.element.count", 1), Text(L"templateOverride.element.1", L"z")}),
        (std::vector<std::wstring>{L"templateId", L"templateOverride.element.1", L"customEvents.0",
                                   L"widget.elementVisibility", L"templateOverride.element.count"}));
    // The same template prunes nothing; another one drops every binding the update lacks.
    EXPECT_EQ(MergedKeys(widget, {Text(L"templateId", L"t1")}).size(), widget.settings.size());
    // Going from t1 to t2 drops both overrides and the visibility setting. The key customEvents.0
    // survives only because the update brings it along.
    EXPECT_EQ(MergedKeys(widget, {Text(L"templateId", L"t2"), Text(L"customEvents.0", L"kept")}),
              (std::vector<std::wstring>{L"templateId", L"customEvents.0"}));

    // The same rule for a chat source: dataBinding.field.name belongs to the old template and
    // goes, while "other" is not a template binding and stays.
    const Core::SourceDefinitionRecord chat = Source(
        26, L"PlatformChat", {Text(L"templateId", L"t1"), Text(L"dataBinding.field.name", L"n"), Text(L"other", L"o")});
    EXPECT_EQ(MergedKeys(chat, {Text(L"templateId", L"t2")}), (std::vector<std::wstring>{L"templateId", L"other"}));
    EXPECT_EQ(MergedKeys(chat, {Int(L"templateId", 2)}).size(), chat.settings.size())
        << "a template id that is not text prunes nothing";
}

TEST(SourceSettingUpdates, CredentialsNeverStayInTheStoredListAndTheirCopiesAreWiped)
{
    const Core::SourceDefinitionRecord srt =
        Source(32, L"SrtInput", {Text(L"passphraseSecretId", L"sec-1"), Text(L"latency", L"120")});

    // Without the credential: a plain value goes, the stored secret id stays, at the end.
    std::vector<Core::SourceSettingRecord> kept = {Text(L"passphraseSecretId", L"forged"), Text(L"latency", L"200"),
                                                   Text(L"passphrase", L"leak")};
    // Whether the credential was given is read from the update list, which lacks it here, and not
    // from the merged list, which does hold a plain value. The id "forged" has to give way to the
    // stored "sec-1".
    PrepareCredentialUpdate(srt, {Text(L"latency", L"200")}, kept);
    // Fatal, because kept[1] is read next.
    ASSERT_EQ(Keys(kept), (std::vector<std::wstring>{L"latency", L"passphraseSecretId"}));
    EXPECT_EQ(kept[1].value.textValue, L"sec-1");

    // With it: the stored id goes and the plain value waits for the core to seal it.
    std::vector<Core::SourceSettingRecord> sealed = srt.settings;
    sealed.push_back(Text(L"passphrase", L"open sesame"));
    PrepareCredentialUpdate(srt, {Text(L"passphrase", L"open sesame")}, sealed);
    EXPECT_EQ(Keys(sealed), (std::vector<std::wstring>{L"latency", L"passphrase"}));

    // A source without credentials is left alone.
    std::vector<Core::SourceSettingRecord> plain = {Text(L"passphrase", L"not a secret here")};
    // The key name alone does not make a credential: the Solid provider has none, so the same
    // "passphrase" setting is kept.
    PrepareCredentialUpdate(Source(1, L"Solid", {}), {}, plain);
    EXPECT_EQ(plain.size(), 1u);

    // The wipe overwrites the plain value where it lies, and nothing else.
    Runtime::WipeCredentialTexts(L"SrtInput", sealed);
    const std::wstring& wiped = sealed[1].value.textValue;
    // The length stays at 11 units. The wipe writes zeros over the text instead of clearing the
    // string, which could leave the old characters in its buffer.
    ASSERT_EQ(wiped.size(), std::wstring(L"open sesame").size());
    for (const wchar_t unit : wiped)
    {
        EXPECT_EQ(unit, L'\0');
    }
    EXPECT_EQ(sealed[0].value.textValue, L"120");
    // The overload without a provider key goes by setting key alone and wipes "secret" and
    // "passphrase" in the same list: four zero units for "rist", three for "srt".
    std::vector<Core::SourceSettingRecord> anyFamily = {Text(L"secret", L"rist"), Text(L"passphrase", L"srt"),
                                                        Text(L"name", L"kept")};
    Runtime::WipeCredentialTexts(anyFamily);
    EXPECT_EQ(anyFamily[0].value.textValue, std::wstring(4, L'\0'));
    EXPECT_EQ(anyFamily[1].value.textValue, std::wstring(3, L'\0'));
    EXPECT_EQ(anyFamily[2].value.textValue, L"kept");
}
