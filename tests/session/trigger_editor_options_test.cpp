// The trigger editor's options for a scope on a session with a real core: the events a
// scope offers, the defaults, the suggested name and the refusals of scopes that are gone.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

// Only the core rows go in, so these sessions have no trigger scheduler. The last check of the
// scene scope test depends on that.
ApplicationSessionTables CoreRows()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    return tables;
}

class TriggerEditorOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database argument comes from this fixture's own temporary folder, so tests do not
        // share stored scenes or triggers.
        session_ =
            std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}, CoreRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, nullptr);
        // Taking the first collection requires at least one to exist, which is why the collection
        // is created and checked before this line.
        sceneId_ = session_->CoreSession()->DomainState().collections.front().program_scene_id;
    }
    void TearDown() override { session_->BeginDestroy(); }

    RuntimeResult Options(std::uint32_t scopeKind, const std::wstring& scopeId, std::wstring& json,
                          const std::vector<std::wstring>& names = {})
    {
        return session_->GetTriggerEditorOptions(collectionId_, scopeKind, scopeId, names, json);
    }

    // Members are destroyed in reverse order, so the folder has to be declared before the session
    // in order to outlive it.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::wstring sceneId_;
};

TEST_F(TriggerEditorOptions, ASceneScopeOffersTheSceneEventsWithTheSceneAsDefault)
{
    std::wstring json;
    ASSERT_TRUE(Options(0, sceneId_, json).Succeeded());
    // The start and the end of the JSON are compared exactly, while the long list of application
    // events in between is only sampled, so new catalog events do not break the test.
    EXPECT_TRUE(json.starts_with(L"{\"suggestedName\":\"Trigger1\",\"defaultSceneId\":\"" + sceneId_ +
                                 L"\",\"defaultSceneItemId\":\"\",\"defaultSourceDefinitionId\":\"\","
                                 L"\"events\":[0,1,2,3,4,5,6,7],\"audioSourceIds\":[],\"applicationEvents\":[{"))
        << std::string(json.begin(), json.end());
    EXPECT_NE(json.find(L"{\"id\":\"recording.started\",\"category\":\"Recording\",\"name\":\"Started\"}"),
              std::wstring::npos);
    // Without a scheduler the status is empty.
    EXPECT_TRUE(json.ends_with(L"],\"status\":{}}"));
}

TEST_F(TriggerEditorOptions, ASourceScopeWithoutControlsOffersTheFiveItemEvents)
{
    Core::CoreSession& core = *session_->CoreSession();
    std::wstring layoutId;
    for (const Core::LayoutRecord& layout : core.DomainState().layouts)
    {
        // The loop has no early exit: a layout of another collection leaves the value alone, and
        // the last matching one wins.
        layoutId = layout.collection_id == collectionId_ ? layout.id : layoutId;
    }
    Core::SourceDefinitionRecord source;
    ASSERT_TRUE(core.CreateSourceDefinition(L"Solid", L"Block", source).Succeeded());
    Core::SceneItemRecord item;
    ASSERT_TRUE(core.AddSourceToScene(sceneId_, layoutId, source.id, item).Succeeded());
    std::wstring json;
    ASSERT_TRUE(Options(1, item.id, json).Succeeded());
    // The scope id passed in is the scene item's, yet the answer also resolves the item's scene
    // and source. The closing bracket after 104 proves that no further event is offered.
    EXPECT_NE(json.find(L"\"defaultSceneId\":\"" + sceneId_ + L"\",\"defaultSceneItemId\":\"" + item.id +
                        L"\",\"defaultSourceDefinitionId\":\"" + source.id + L"\",\"events\":[100,101,102,103,104],"),
              std::wstring::npos)
        << std::string(json.begin(), json.end());
}

TEST_F(TriggerEditorOptions, AnApplicationScopeTakesOnlyCatalogEvents)
{
    std::wstring json;
    // An empty scope id and a catalog event id must give the same answer: event 200 alone and no
    // default scene, item or source.
    for (const wchar_t* scope : {L"", L"recording.started"})
    {
        ASSERT_TRUE(Options(2, scope, json).Succeeded());
        EXPECT_NE(json.find(L"\"defaultSceneId\":\"\",\"defaultSceneItemId\":\"\",\"defaultSourceDefinitionId\":\"\","
                            L"\"events\":[200]"),
                  std::wstring::npos);
    }
    // A well-formed name is not enough. An id that the catalog lacks is refused with NotFound.
    const RuntimeResult unknown = Options(2, L"recording.paused", json);
    EXPECT_EQ(unknown.code, RuntimeCode::NotFound);
    EXPECT_EQ(unknown.message, L"Choose an available application event.");
}

TEST_F(TriggerEditorOptions, GoneScopesAreRefusedAndTheNameAvoidsUnsavedOnes)
{
    std::wstring json;
    const RuntimeResult scene = Options(0, L"no-such-scene", json);
    EXPECT_EQ(scene.code, RuntimeCode::NotFound);
    EXPECT_EQ(scene.message, L"This scene is no longer available. Close and reopen trigger settings.");
    const RuntimeResult item = Options(1, L"no-such-item", json);
    EXPECT_EQ(item.message, L"This source is no longer available. Close and reopen trigger settings.");
    // Names the caller holds but has not saved count too, and case is ignored. With trigger7 taken
    // the suggestion is Trigger8, one past the highest number, although Trigger1 is free.
    ASSERT_TRUE(Options(0, sceneId_, json, {L"trigger7"}).Succeeded());
    EXPECT_TRUE(json.starts_with(L"{\"suggestedName\":\"Trigger8\","));
}

} // namespace
