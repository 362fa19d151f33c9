// What the session copies for the whole-workspace view: the shared current domain,
// which source types can be created and what their providers can do, the spotlight
// projection on a copy of the scene items, and the catalogs.

#include "runtime/abi/views/CoreDomainView.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreDomainViewSource.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Providers = Orvex::Native::Runtime::Providers;

namespace
{

// Checks what a session hands out for the workspace view: the shared domain, the source types with
// their availability and capabilities, the catalogs and the projected scene items. The fixture
// points the home and data folders into a temporary folder, and SessionWithCore opens a session on
// a database there. Other cases use a session without a core, either to check that a failed copy
// leaves the caller's data alone or to run the spotlight projection on a domain built by hand.
// FillSourceTypeAvailability is tested with no session at all.
class DomainViewSource : public testing::Test
{
protected:
    // Runs before the test body, so the variables are in place before any session is created.
    DomainViewSource()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
    }

    // The appended rows are what give the session a core; the cases with empty tables have none.
    // The database lies in the fixture's own folder, so cases do not share stored data.
    std::unique_ptr<ApplicationSession> SessionWithCore()
    {
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        const std::string database = (folder_.Path() / "w.db").string();
        return std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(database.begin(), database.end())},
            std::move(tables));
    }

    // Declared first and so destroyed last: the environment object goes before the folder its
    // values point to.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
};

TEST_F(DomainViewSource, ThePlainCaseSharesTheCurrentDomainAndListsEveryCatalog)
{
    auto session = SessionWithCore();
    ASSERT_NE(session->CoreSession(), nullptr);
    CoreDomainViewSource source;
    ASSERT_TRUE(session->CopyCoreDomainViewSource(source).Succeeded());
    // The same immutable state the core holds: no row was copied.
    EXPECT_EQ(source.domain.get(), session->CoreSession()->AcquireDomainState().get());
    // No spotlight applies in this domain, so there is no projected list and the shared domain's
    // own items stand.
    EXPECT_TRUE(source.spotlightSceneItems.empty());
    EXPECT_EQ(source.sourceTypes.size(), Core::SourceTypeRegistry::All().size());
    EXPECT_FALSE(source.layoutPresetOptions.empty());
    EXPECT_FALSE(source.broadcastProviders.empty());
    EXPECT_FALSE(source.broadcastEndpoints.empty());
    // Without a provider catalog exactly the engine's own types can be created.
    for (const Core::SourceTypeMetadataRecord& type : source.sourceTypes)
    {
        // Comparing the two conditions checks both directions: an engine type missing from the set
        // fails, and so does any other type found in it.
        EXPECT_EQ(source.availableSourceTypes.contains(static_cast<std::uint32_t>(type.value)), type.lane == L"L-CORE")
            << std::string(type.name.begin(), type.name.end());
    }
    EXPECT_TRUE(source.providerCapabilities.empty());

    // The plain copy is a value equal to the shared state, owned by the caller.
    Core::DomainSnapshot copy;
    ASSERT_TRUE(session->CopyCoreDomainSnapshot(copy).Succeeded());
    EXPECT_EQ(copy, *source.domain);
}

TEST_F(DomainViewSource, WithoutACoreSessionNothingIsCopied)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    CoreDomainViewSource source;
    // The odd sizes in this case are markers. A failing call that cleared or filled its output
    // would change the 2 or the 3.
    source.broadcastProviders.resize(2);
    const RuntimeResult result = session.CopyCoreDomainViewSource(source);
    EXPECT_EQ(result.code, RuntimeCode::Failed);
    EXPECT_EQ(source.broadcastProviders.size(), 2u);
    EXPECT_EQ(source.domain, nullptr);
    std::vector<Core::SourceTypeMetadataRecord> types(3);
    EXPECT_EQ(session.CopyCoreSourceTypes(types).code, RuntimeCode::Failed);
    EXPECT_EQ(types.size(), 3u);
    Core::DomainSnapshot domain;
    domain.scenes.resize(2);
    EXPECT_EQ(session.CopyCoreDomainSnapshot(domain).code, RuntimeCode::Failed);
    EXPECT_EQ(domain.scenes.size(), 2u);
}

TEST_F(DomainViewSource, WithoutACoreSessionTheViewLeavesTheRecordAsItCame)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    OrvexRuntimeCoreDomainSnapshot record;
    // A known pattern in every byte makes any write by the failing call visible. The size is set
    // afterwards because the fill overwrites it, and the reference copy is taken last.
    std::memset(&record, 0x5A, sizeof(record));
    record.size = sizeof(record);
    const OrvexRuntimeCoreDomainSnapshot before = record;
    OrvexRuntimeStatus status = PrepareCoreDomainView(session, record);
    EXPECT_EQ(status.code, 8u);
    // The returned status is the caller's to release, also when it reports a failure.
    DisposeRuntimeStatus(status);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof(record)), 0);
}

TEST(SourceTypeAvailability, TheEngineLaneNeedsNoProviderAndTheLastProviderOfATypeGivesItsWord)
{
    std::vector<Core::SourceTypeMetadataRecord> types;
    for (const Core::SourceTypeMetadataRecord& type : Core::SourceTypeRegistry::All())
    {
        types.push_back(type);
    }
    // These point into the types vector, which must not grow once they are set; it is filled
    // completely before the search.
    const Core::SourceTypeMetadataRecord* engine = nullptr;
    const Core::SourceTypeMetadataRecord* provided = nullptr;
    const Core::SourceTypeMetadataRecord* missing = nullptr;
    // Picks the first engine type and the first two others. The branch for provided comes before
    // the one for missing, so the two are different types.
    for (const Core::SourceTypeMetadataRecord& type : types)
    {
        if (type.lane == L"L-CORE" && engine == nullptr)
        {
            engine = &type;
        }
        else if (type.lane != L"L-CORE" && provided == nullptr)
        {
            provided = &type;
        }
        else if (type.lane != L"L-CORE" && missing == nullptr)
        {
            missing = &type;
        }
    }
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(provided, nullptr);
    ASSERT_NE(missing, nullptr);
    const auto value = [](const Core::SourceTypeMetadataRecord* type)
    { return static_cast<std::uint32_t>(type->value); };
    Providers::SourceProviderCatalogEntry first;
    first.sourceTypeValue = value(provided);
    first.capabilities = 0x11;
    Providers::SourceProviderCatalogEntry later = first;
    // The same type is listed twice, with 0x11 and then 0x22. The expected 0x22 shows that the
    // later entry replaces the earlier one; combining the bits would give 0x33.
    later.capabilities = 0x22;
    // Both containers start with a leftover entry, which must be gone afterwards: the call
    // rebuilds them and does not add to them.
    std::unordered_set<std::uint32_t> available{12345};
    std::unordered_map<std::uint32_t, std::uint32_t> capabilities{{12345, 1}};
    FillSourceTypeAvailability(types, {first, later}, available, capabilities);
    EXPECT_TRUE(available.contains(value(engine)));
    // An engine type is available without having a capability entry, so a lookup must allow for a
    // missing key.
    EXPECT_FALSE(capabilities.contains(value(engine)));
    EXPECT_TRUE(available.contains(value(provided)));
    EXPECT_EQ(capabilities.at(value(provided)), 0x22u);
    EXPECT_FALSE(available.contains(value(missing)));
    EXPECT_FALSE(available.contains(12345u));
    EXPECT_FALSE(capabilities.contains(12345u));
}

// Two items in one scene, with the spotlight setting on the source of the first. The caller
// chooses that source's type and the setting's value, the two things the projection depends on.
Core::DomainSnapshot SpotlightDomain(std::uint32_t cameraType, Core::SettingValue behaviour)
{
    Core::DomainSnapshot domain;
    Core::SourceDefinitionRecord camera;
    camera.id = L"camera";
    camera.source_type_value = cameraType;
    camera.settings.push_back({L"behavior.spotlight", behaviour});
    Core::SourceDefinitionRecord plain;
    plain.id = L"plain";
    plain.source_type_value = 1;
    // The source with the setting comes second while its item comes first, so matching by position
    // instead of by id would pick the wrong one.
    domain.source_definitions = {plain, camera};
    Core::SceneItemRecord spot;
    spot.id = L"spot";
    spot.scene_id = L"scene";
    spot.source_id = L"camera";
    Core::SceneItemRecord other;
    other.id = L"other";
    other.scene_id = L"scene";
    other.source_id = L"plain";
    domain.scene_items = {spot, other};
    return domain;
}

TEST_F(DomainViewSource, OnlyABooleanSpotlightOnAPictureSourceProjectsACopyOfTheItems)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    struct Case
    {
        const char* name;
        std::uint32_t type;
        Core::SettingValue behaviour;
        bool projects;
    };
    // Only the first row projects. The next two have the right value on a source without a
    // picture, and the last two have a picture source whose value is the text true or a false
    // boolean.
    const Case cases[] = {
        {"image source", 1, Core::SettingValue::Boolean(true), true},
        {"sound-only source", 35, Core::SettingValue::Boolean(true), false},
        {"audio input", 6, Core::SettingValue::Boolean(true), false},
        {"text value", 1, Core::SettingValue::Text(L"true"), false},
        {"switched off", 1, Core::SettingValue::Boolean(false), false},
    };
    for (const Case& c : cases)
    {
        const Core::DomainSnapshot domain = SpotlightDomain(c.type, c.behaviour);
        // Kept for comparison, to show that the projection leaves the domain it reads unchanged.
        const Core::DomainSnapshot stored = domain;
        // Starts with one leftover item, so an empty list in the rows without a projection proves
        // that it was cleared.
        std::vector<Core::SceneItemRecord> items(1);
        EXPECT_EQ(session.ProjectDomainViewSpotlight(domain, items), c.projects) << c.name;
        EXPECT_EQ(domain, stored) << c.name;
        if (!c.projects)
        {
            EXPECT_TRUE(items.empty()) << c.name;
            continue;
        }
        // The projection holds all the items, not just the changed ones. The spotlit one stays
        // visible, the other is hidden and disabled, and the stored original of that other item is
        // still enabled.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_FALSE(items[0].spotlight_state.spotlightHidden);
        EXPECT_TRUE(items[1].spotlight_state.spotlightHidden);
        EXPECT_FALSE(items[1].is_enabled);
        EXPECT_TRUE(domain.scene_items[1].is_enabled);
    }
}

} // namespace
