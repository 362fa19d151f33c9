// One set of dynamic camera grid settings copied onto several grids, over a session with
// its core and source provider areas: the keys each mode allows, the targets that must
// still be grids of the active collection, and one commit for all of them.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Copies settings onto grid sources through the session and checks both sides of the rule that
// such a copy happens as a whole or not at all. The fixture creates two grids and one solid
// source, and the solid serves as a target of the wrong type. Refusals come in two kinds: a
// request that is malformed in itself is an invalid argument, while one that no longer fits the
// workspace is not found and has its own message. Results are read from the stored settings and
// from the number of announced changes.
const std::wstring kInvalidSelection = L"The Dynamic Camera Grid settings or selection could not be synced.";
const std::wstring kTargetsChanged = L"The collection or selected sources changed. Reopen Sync and try again.";

// The kind and the value field must agree: the kind says which field of the value is in use, so it
// is set along with the integer.
Core::SourceSettingRecord Integer(const wchar_t* key, std::int64_t value)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Int64;
    setting.value.int64Value = value;
    return setting;
}

Core::SourceSettingRecord Text(const wchar_t* key, const wchar_t* text)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Text;
    setting.value.textValue = text;
    return setting;
}

// Keeps the ids of the collection and its three sources, so a test can mix valid and invalid
// targets. Each test gets a new folder, session and workspace.
class GridSync : public testing::Test
{
protected:
    GridSync()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendGraphicsSessionRows(tables);
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        // The counter is handed to the session's dispatcher, so it is declared before the session
        // and outlives it.
        EXPECT_TRUE(CountCommittedStateChanges(*session_, stateChanges_));
        EXPECT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, nullptr);
        first_ = Add(L"DynamicCameraGrid", L"Panel grid");
        second_ = Add(L"DynamicCameraGrid", L"Guest grid");
        solid_ = Add(L"Solid", L"Backdrop");
        // Creating the collection and the sources may have announced changes, so counting restarts
        // here.
        stateChanges_ = 0;
    }

    // Creates the source on the core directly, with no settings, so a key found on it later was
    // put there by the sync.
    std::wstring Add(const wchar_t* type, const wchar_t* name)
    {
        Core::SourceDefinitionRecord source;
        EXPECT_TRUE(session_->CoreSession()->CreateSourceDefinition(type, name, {}, source).Succeeded()) << name;
        return source.id;
    }

    // Returns null when the source has no such setting. The pointer leads into the snapshot held
    // by domain_, so it is good until the next call replaces that snapshot. The source is used
    // without a null check, so the id must be one that Add returned.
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

    // An empty collection id stands for the fixture's own collection, so cases that do not care
    // about it leave it out.
    Outcome Sync(const std::vector<std::wstring>& targets, const std::vector<Core::SourceSettingRecord>& settings,
                 std::uint32_t mode, const std::wstring& collectionId = {})
    {
        return Take(session_->SyncDynamicCameraGridSettings(collectionId.empty() ? collectionId_ : collectionId,
                                                            targets, settings, mode));
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::atomic<int> stateChanges_{0};
    std::unique_ptr<ApplicationSession> session_;
    std::shared_ptr<const Core::DomainSnapshot> domain_;
    std::wstring collectionId_;
    std::wstring first_;
    std::wstring second_;
    std::wstring solid_;
};

TEST_F(GridSync, RefusalsChangeNoGrid)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> targets;
        std::vector<Core::SourceSettingRecord> settings;
        std::uint32_t mode;
        std::wstring collectionId;
        std::uint32_t code;
        // Null means that just the code is compared and the text is left open.
        const std::wstring* message;
    };
    const auto invalid = static_cast<std::uint32_t>(RuntimeCode::InvalidArgument);
    const auto notFound = static_cast<std::uint32_t>(RuntimeCode::NotFound);
    // Mode 2 takes frame keys such as "gap", and mode 1 refuses that same key. Keys are
    // case-sensitive, so "Gap" fails in mode 2. In the solid and missing-grid cases the valid grid
    // stands second, so a sync that looked for the good targets and skipped the bad one would show
    // up as a success. Giving "gap" as both 4 and 5 is refused instead of letting one of them win.
    const std::vector<Case> cases = {
        {"a template key without its dot", {first_}, {Text(L"infoTemplate", L"x")}, 1, {}, invalid, &kInvalidSelection},
        {"a frame key in capitals", {first_}, {Integer(L"Gap", 4)}, 2, {}, invalid, &kInvalidSelection},
        {"a frame key in template mode", {first_}, {Integer(L"gap", 4)}, 1, {}, invalid, &kInvalidSelection},
        {"mode 3", {first_}, {Integer(L"gap", 4)}, 3, {}, invalid, &kInvalidSelection},
        {"no target", {}, {Integer(L"gap", 4)}, 2, {}, invalid, &kInvalidSelection},
        {"no setting", {first_}, {}, 2, {}, invalid, &kInvalidSelection},
        {"another collection", {first_}, {Integer(L"gap", 4)}, 2, L"another-collection", notFound, &kTargetsChanged},
        {"a solid among the grids", {solid_, first_}, {Integer(L"gap", 4)}, 2, {}, notFound, &kTargetsChanged},
        {"a grid that is gone", {L"missing-grid", first_}, {Integer(L"gap", 4)}, 2, {}, notFound, &kTargetsChanged},
        {"a repeated key", {first_}, {Integer(L"gap", 4), Integer(L"gap", 5)}, 2, {}, invalid, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Outcome outcome = Sync(test.targets, test.settings, test.mode, test.collectionId);
        EXPECT_EQ(outcome.code, test.code);
        if (test.message != nullptr)
        {
            EXPECT_EQ(outcome.message, *test.message);
        }
    }
    // One check after the loop is enough: first_ is the only grid the cases name, and none of them
    // may leave a "gap" of 4 or 5 on it.
    EXPECT_EQ(Stored(first_, L"gap"), nullptr);
    EXPECT_EQ(stateChanges_.load(), 0);
}

// The dynamic camera grid provider judges the settings of every target before the core is
// asked; what it accepts reaches both grids in one change.
TEST_F(GridSync, TheProviderJudgesEveryTargetAndTheSettingsReachThemAll)
{
    // An integer and a text setting go together to two grids, which makes four stored values but
    // one announced change.
    const Outcome synced = Sync({first_, second_}, {Integer(L"gap", 12), Text(L"slotFitMode", L"fill")}, 2);
    ASSERT_EQ(synced.code, 0u) << std::string(synced.message.begin(), synced.message.end());
    // Each call to Stored replaces the snapshot that the previous pointer led into, so each result
    // is checked at once and not kept.
    ASSERT_NE(Stored(first_, L"gap"), nullptr);
    ASSERT_NE(Stored(second_, L"gap"), nullptr);
    EXPECT_EQ(stateChanges_.load(), 1);
}

} // namespace
