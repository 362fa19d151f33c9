// The studio mode view: every field of the studio transition state, the kinds
// outside the known set, and the view prepared without a workspace.

#include "runtime/abi/views/StudioTransitionView.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// An empty view has null data, so it is answered without building a string from the pointer.
std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

TEST(StudioTransitionView, TheRecordCarriesTheStateAndMapsUnknownKindsToFade)
{
    OwnedStudioTransitionSnapshot owner;
    Core::StudioTransitionSnapshot& state = owner.state;
    state.enabled = true;
    state.active = true;
    state.manual = true;
    // This flag and the swap flag are false while the other switches are true, so a value copied
    // into the wrong field is likely to show. It reaches the record as studioModeFlag.
    state.available = false;
    state.autoTransitionEnabled = true;
    state.duplicateScene = true;
    state.duplicateSources = true;
    state.swapPreviewProgramScenesAfterTransition = false;
    state.selectedKind = Core::StudioTransitionKind::Browser;
    state.activeKind = Core::StudioTransitionKind::Cut;
    state.selectedDurationMilliseconds = 750;
    state.activeDurationMilliseconds = 0;
    state.progress = 0.375;
    state.previewSceneId = L"scn_preview";
    state.programSceneId = L"scn_program";
    // The names change on the way: the "to" scene becomes transitionPreviewSceneId and the "from"
    // scene transitionProgramSceneId. The four ids differ so that a mix-up is caught.
    state.toSceneId = L"scn_to";
    state.fromSceneId = L"scn_from";
    // Needs more than 32 bits, so a truncated revision would fail.
    state.revision = 0x123456789ULL;
    OrvexRuntimeStudioTransitionSnapshot record{};
    record.size = sizeof(record);
    // The record's text views are read while the owner is still alive, so keep the owner in scope
    // for as long as the record is used.
    PopulateStudioTransitionSnapshot(owner, record);
    EXPECT_EQ(record.studioModeEnabled, 1u);
    EXPECT_EQ(record.transitionActive, 1u);
    EXPECT_EQ(record.transitionManual, 1u);
    EXPECT_EQ(record.studioModeFlag, 0u);
    EXPECT_EQ(record.autoTransitionEnabled, 1u);
    EXPECT_EQ(record.duplicateScene, 1u);
    EXPECT_EQ(record.duplicateSources, 1u);
    EXPECT_EQ(record.swapPreviewProgramScenesAfterTransition, 0u);
    EXPECT_EQ(record.selectedTransitionKind, 10u);
    EXPECT_EQ(record.activeTransitionKind, 1u);
    EXPECT_EQ(record.selectedDurationMilliseconds, 750u);
    EXPECT_EQ(record.activeDurationMilliseconds, 0u);
    EXPECT_EQ(record.progress, 0.375);
    EXPECT_EQ(Read(record.previewSceneId), u"scn_preview");
    EXPECT_EQ(Read(record.programSceneId), u"scn_program");
    EXPECT_EQ(Read(record.transitionPreviewSceneId), u"scn_to");
    EXPECT_EQ(Read(record.transitionProgramSceneId), u"scn_from");
    EXPECT_EQ(record.revision, 0x123456789ULL);

    // 0 and -1 lie below the known kinds and 11 lies just above Browser, which is 10. Each must
    // come out as 2, the fade.
    for (const std::int32_t kind : {0, 11, -1})
    {
        OwnedStudioTransitionSnapshot other;
        other.state.selectedKind = static_cast<Core::StudioTransitionKind>(kind);
        other.state.activeKind = static_cast<Core::StudioTransitionKind>(kind);
        OrvexRuntimeStudioTransitionSnapshot mapped{};
        PopulateStudioTransitionSnapshot(other, mapped);
        EXPECT_EQ(mapped.selectedTransitionKind, 2u) << kind;
        EXPECT_EQ(mapped.activeTransitionKind, 2u) << kind;
        // Nothing but the kinds was set, so this and the swap flag show that both are on by
        // default.
        EXPECT_EQ(mapped.studioModeFlag, 1u) << kind;
        EXPECT_EQ(mapped.swapPreviewProgramScenesAfterTransition, 1u) << kind;
        EXPECT_EQ(mapped.previewSceneId.data, nullptr) << kind;
    }
}

TEST(StudioTransitionView, WithoutAWorkspaceTheRecordIsLeftAsItCame)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    // Points the session at a temporary data folder instead of the user's own. Locals are
    // destroyed in reverse order, so the session ends before the environment and the folder do.
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ScopedCapture capture;
    ApplicationSession session({}, ApplicationSessionTables{});
    OrvexRuntimeStudioTransitionSnapshot record;
    // Fills every byte, padding included, with a non-zero pattern. A view that clears or partly
    // fills the record before failing would then differ from the copy taken below.
    std::memset(&record, 0x5A, sizeof(record));
    record.size = sizeof(record);
    const OrvexRuntimeStudioTransitionSnapshot before = record;
    OrvexRuntimeStatus status = PrepareStudioTransitionView(session, record);
    EXPECT_EQ(status.code, 8u);
    // The failure status owns its strings and is released separately from the untouched record.
    DisposeRuntimeStatus(status);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof(record)), 0);
}

} // namespace
