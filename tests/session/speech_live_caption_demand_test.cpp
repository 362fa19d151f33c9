// The live caption demand a Subtitle source makes, fed source records directly: the
// template it needs, the audio bus spellings, the language codes and the model; and the
// settings update that switches a source's captions on only when it makes a demand.

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SpeechLiveCaptionDemand.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Builds Subtitle source records by hand and checks the caption demand made from them, then tries
// the switch on a real session. Text, Boolean and Subtitle assemble the records, and Demand turns
// the call's bool and output argument into an optional, so the case tables compare presence first
// and fields second. The session part changes a stored source through SetCoreSourceSettings and
// reads it back from the domain state. There the result code tells how far the update got:
// InvalidArgument when no demand can be made, Failed when a demand exists but no provider runs.
Core::SourceSettingRecord Text(const wchar_t* key, const wchar_t* text)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Text;
    setting.value.textValue = text;
    return setting;
}

Core::SourceSettingRecord Boolean(const wchar_t* key, bool value)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Boolean;
    setting.value.booleanValue = value;
    return setting;
}

Core::SourceDefinitionRecord Subtitle(std::vector<Core::SourceSettingRecord> settings)
{
    Core::SourceDefinitionRecord source;
    source.id = L"subtitle-1";
    source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::Subtitle);
    source.provider_key = L"Subtitle";
    source.settings = std::move(settings);
    return source;
}

// The revision is set to 7 before the call so that both outcomes can be checked: a refusal must
// leave the whole snapshot equal to an untouched one, and a success must keep the caller's
// revision.
std::optional<SpeechLiveCaptionDemandSnapshot> Demand(const Core::SourceDefinitionRecord& source)
{
    SpeechLiveCaptionDemandSnapshot demand;
    demand.revision = 7;
    if (!TryBuildSpeechLiveCaptionDemandFromSubtitleSource(source, demand))
    {
        // A refusal writes nothing.
        SpeechLiveCaptionDemandSnapshot untouched;
        untouched.revision = 7;
        EXPECT_EQ(demand, untouched);
        return std::nullopt;
    }
    return demand;
}

TEST(SpeechLiveCaptionDemand, ATemplateAloneAsksForTheMasterBusInAnyLanguage)
{
    const std::optional<SpeechLiveCaptionDemandSnapshot> demand = Demand(Subtitle({Text(L"templateId", L"captions")}));
    ASSERT_TRUE(demand);
    EXPECT_TRUE(demand->active);
    EXPECT_EQ(demand->sourceId, L"subtitle-1");
    EXPECT_EQ(demand->audioBusName, L"Master");
    EXPECT_EQ(demand->audioBusIndex, 0u);
    EXPECT_EQ(demand->language, L"auto");
    EXPECT_EQ(demand->modelId, L"");
    // No setting in the record gives these two numbers, so they are what a demand carries by
    // default: segments of 2000 milliseconds and a tap capacity of 256.
    EXPECT_EQ(demand->segmentMilliseconds, 2000u);
    EXPECT_EQ(demand->tapCapacity, 256u);
    EXPECT_EQ(demand->revision, 7u);
}

TEST(SpeechLiveCaptionDemand, BusSpellingsSelectTheirBusOrNone)
{
    struct Case
    {
        const wchar_t* bus;
        // Empty means that the spelling must be refused and no demand made.
        std::optional<std::uint32_t> index;
    };
    const std::vector<Case> cases = {
        {L"Bus D", 4},  {L"bus-d", 4}, {L"d", 4},        {L"4", 4},      {L"BUS_H", 8},   {L"a", 1},
        {L" MAIN ", 0}, {L"Main-", 0}, {L"master", 0},   {L"", 0},       {L"Bus I", {}},  {L"9", {}},
        {L"0", {}},     {L"aux", {}},  {L"bus a b", {}}, {L"busa1", {}}, {L"\u00c4", {}},
    };
    for (const Case& test : cases)
    {
        // Each wide character is narrowed by itself, which is enough for a label in the failure
        // output.
        SCOPED_TRACE(std::string(test.bus, test.bus + std::wcslen(test.bus)));
        const std::optional<SpeechLiveCaptionDemandSnapshot> demand =
            Demand(Subtitle({Text(L"templateId", L"captions"), Text(L"audioBus", test.bus)}));
        // Past this line a demand implies an expected index, which the dereferences below rely on.
        ASSERT_EQ(demand.has_value(), test.index.has_value());
        if (demand)
        {
            EXPECT_EQ(demand->audioBusIndex, *test.index);
            // Bus names count from A at index 1: index 4 gives 'A' + 4 - 1, which is 'D', so the
            // name is "Bus D". Index 0 has no letter and is called Master.
            EXPECT_EQ(demand->audioBusName,
                      *test.index == 0 ? std::wstring(L"Master") : L"Bus " + std::wstring(1, L'A' + *test.index - 1));
        }
    }
}

TEST(SpeechLiveCaptionDemand, LanguagesAreLettersHyphensAndUnderscoresUpTo32)
{
    struct Case
    {
        std::vector<Core::SourceSettingRecord> settings;
        std::optional<std::wstring> language;
    };
    // The two lengths sit on either side of the limit: 32 characters pass and 33 are refused.
    const std::wstring longest(32, L'x');
    const std::wstring tooLong(33, L'x');
    // Outer spaces are trimmed, but the case and separator of the code are kept. Digits are
    // refused, which rules out es-419. The word custom, in either case, hands over to
    // customLanguageCode, and if that is blank or absent the demand is refused instead of falling
    // back to auto.
    const std::vector<Case> cases = {
        {{Text(L"language", L"pt-BR")}, L"pt-BR"},
        {{Text(L"language", L" en_GB ")}, L"en_GB"},
        {{Text(L"language", longest.c_str())}, longest},
        {{Text(L"language", tooLong.c_str())}, {}},
        {{Text(L"language", L"es-419")}, {}},
        {{Text(L"language", L"Custom"), Text(L"customLanguageCode", L"gsw")}, L"gsw"},
        {{Text(L"language", L"custom"), Text(L"customLanguageCode", L"  ")}, {}},
        {{Text(L"language", L"custom")}, {}},
    };
    for (const Case& test : cases)
    {
        std::vector<Core::SourceSettingRecord> settings = test.settings;
        // The other tests mostly name a template by templateId; here the package path alone has to
        // satisfy the template requirement.
        settings.push_back(Text(L"templatePackagePath", L"/templates/captions.zip"));
        const std::optional<SpeechLiveCaptionDemandSnapshot> demand = Demand(Subtitle(settings));
        ASSERT_EQ(demand.has_value(), test.language.has_value());
        if (demand)
        {
            EXPECT_EQ(demand->language, *test.language);
        }
    }
}

TEST(SpeechLiveCaptionDemand, OnlyAFalseSwitchASubtitleSourceAndATemplateDecide)
{
    EXPECT_FALSE(Demand(Subtitle({Text(L"templateId", L"captions"), Boolean(L"liveCaptionsEnabled", false)})));
    // Only the first setting of the key counts, and a text does not switch captions off.
    EXPECT_TRUE(Demand(Subtitle({Text(L"liveCaptionsEnabled", L"false"), Boolean(L"liveCaptionsEnabled", false),
                                 Text(L"templateId", L"captions")})));
    // A path of spaces counts as no template.
    EXPECT_FALSE(Demand(Subtitle({Text(L"templatePackagePath", L"   ")})));
    EXPECT_FALSE(Demand(Subtitle({})));
    // The settings and provider key stay those of a valid Subtitle source, so the refusal must
    // come from the source type.
    Core::SourceDefinitionRecord text = Subtitle({Text(L"templateId", L"captions")});
    text.source_type_value = static_cast<std::uint32_t>(Core::SourceType::TextGdi);
    EXPECT_FALSE(Demand(text));
}

TEST(SpeechLiveCaptionDemand, TheModelFallsBackToItsIdAndDefaultMeansNone)
{
    const auto model = [](std::vector<Core::SourceSettingRecord> settings)
    {
        settings.push_back(Text(L"templateId", L"captions"));
        const std::optional<SpeechLiveCaptionDemandSnapshot> demand = Demand(Subtitle(settings));
        return demand ? demand->modelId : std::wstring(L"<none>");
    };
    EXPECT_EQ(model({Text(L"model", L" whisper-small ")}), L"whisper-small");
    // An empty model hands over to modelId. The next case does the same with a model of one space,
    // and then drops the value because "DeFault" matches default whatever its case.
    EXPECT_EQ(model({Text(L"model", L""), Text(L"modelId", L"whisper-base")}), L"whisper-base");
    EXPECT_EQ(model({Text(L"model", L" "), Text(L"modelId", L"DeFault")}), L"");
    EXPECT_EQ(model({Text(L"model", L"default")}), L"");
}

// A session with only its core area (so without source providers) and a Subtitle
// source made by the core itself.
class LiveCaptionSwitch : public testing::Test
{
protected:
    // The environment is changed before the session is built, so paths it derives from these
    // variables fall inside the temporary folder. The setup is checked with EXPECT because a fatal
    // assertion cannot be used in a constructor.
    LiveCaptionSwitch()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        EXPECT_TRUE(session_
                        ->CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920,
                                               1080, true, L"", L"", true, false, 0)
                        .Succeeded());
    }

    std::wstring AddSubtitle(std::vector<Core::SourceSettingRecord> settings)
    {
        Core::SourceDefinitionRecord source;
        EXPECT_TRUE(
            session_->CoreSession()->CreateSourceDefinition(L"Subtitle", L"Captions", settings, source).Succeeded());
        return source.id;
    }

    // Returns a pointer into the snapshot held by domain_, or null when the source has no such
    // key, which is different from a stored false. Each call replaces domain_, so use the pointer
    // before calling again. The source id must exist, since the lookup result is dereferenced
    // directly.
    const Core::SettingValue* Stored(const std::wstring& sourceId, const wchar_t* key)
    {
        domain_ = session_->CoreSession()->AcquireDomainState();
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*domain_, sourceId);
        for (const Core::SourceSettingRecord& setting : source->settings)
        {
            if (setting.key == key)
            {
                return &setting.value;
            }
        }
        return nullptr;
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::shared_ptr<const Core::DomainSnapshot> domain_;
};

TEST_F(LiveCaptionSwitch, CaptionsSwitchOnOnlyWithADemandAndOffWithoutTheProvider)
{
    // This source has a valid bus but no template, so the missing template is what prevents the
    // demand.
    const std::wstring bare = AddSubtitle({Text(L"audioBus", L"Bus D")});
    const Outcome refused =
        Take(session_->SetCoreSourceSettings(bare, {Boolean(L"liveCaptionsEnabled", true)}, true, false, nullptr));
    EXPECT_EQ(refused.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    EXPECT_EQ(refused.message, L"Choose a subtitle template, audio source and valid language before enabling live "
                               L"captions.");
    // The refused update must leave no trace: the key is absent, not stored as false. This also
    // shows that the false found further down was written by the second update.
    EXPECT_EQ(Stored(bare, L"liveCaptionsEnabled"), nullptr);

    // Switching off needs no provider, so it is stored even without one.
    const Outcome off =
        Take(session_->SetCoreSourceSettings(bare, {Boolean(L"liveCaptionsEnabled", false)}, true, false, nullptr));
    ASSERT_EQ(off.code, 0u) << std::string(off.message.begin(), off.message.end());
    ASSERT_NE(Stored(bare, L"liveCaptionsEnabled"), nullptr);
    EXPECT_FALSE(Stored(bare, L"liveCaptionsEnabled")->booleanValue);

    // With a template the demand is made and the provider is asked next: none runs here.
    const std::wstring ready = AddSubtitle({Text(L"templateId", L"captions")});
    // Failed instead of InvalidArgument shows that the demand check was passed and that the update
    // stopped at the provider.
    EXPECT_EQ(
        Take(session_->SetCoreSourceSettings(ready, {Boolean(L"liveCaptionsEnabled", true)}, true, false, nullptr))
            .code,
        static_cast<std::uint32_t>(RuntimeCode::Failed));
}

} // namespace
