/*
 * Drives a MotionSession through its public calls and checks what it reports back: document
 * snapshots, undo and redo, deltas, mutex figures and refusals. An edit takes two calls here:
 * AddDocumentNode alters the working document, then MarkDocumentChanged commits it, and the
 * history figures are read after that. The fixture supplies the session, its data root and a clock
 * the tests move by hand, so results don't hang on real time. One test builds its own session
 * because it needs a clock that ticks at each read.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;

// One edit of the working document: a new layer, committed with the reason.
void EditWithLayer(MotionSession& session, const std::wstring& reason = {})
{
    // The default reason is empty, and edits with an empty reason don't merge, so a loop of these
    // calls yields one undo step per call. The history tests count on that.
    session.AddDocumentNode(MotionTemplateDocumentNodeKind::Layer, session.NextLayerName(), {}, {});
    session.MarkDocumentChanged(OkMotionResult(), reason);
}

// Compares the message with the English catalog text under the same key, so wording can change in
// the catalog without touching the tests.
void ExpectRefusal(const MotionResult& result, MotionErrorCode code, const wchar_t* key)
{
    EXPECT_EQ(result.Code, code);
    EXPECT_EQ(result.MessageKey, key);
    EXPECT_EQ(result.Message, Orvex::Native::Core::Localization::Text(L"en-US", key));
}

using MotionSessionCore = MotionSessionTest;

TEST_F(MotionSessionCore, StartsWithTheUntitledDocumentAndAnUnrefreshedCatalog)
{
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_EQ(document.Title, L"Untitled Motion Template");
    EXPECT_EQ(document.DocumentId.rfind(L"motion-document_", 0), 0u);
    EXPECT_EQ(document.Width, 1920u);
    EXPECT_EQ(document.Height, 1080u);
    ASSERT_EQ(document.Nodes.size(), 1u);
    EXPECT_EQ(document.Nodes[0].Kind, MotionTemplateDocumentNodeKind::Layer);
    EXPECT_EQ(document.Nodes[0].Name, L"Layer 1");
    EXPECT_EQ(document.SelectedNodeId, document.Nodes[0].Id);
    EXPECT_EQ(document.Revision, 1u);
    EXPECT_FALSE(document.HasUnsavedChanges);
    EXPECT_FALSE(document.LastResult.Failed());

    // The committed copy equals the document: the first undo step brings it back whole.
    EditWithLayer(Session());
    ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    const MotionTemplateDocumentSnapshot restored = Session().DocumentSnapshot();
    EXPECT_EQ(restored.Nodes, document.Nodes);
    EXPECT_FALSE(restored.HasUnsavedChanges);
    // Undo takes the revision stored with the entry and adds one: the entry was saved at revision
    // 1, so the restored document has 2.
    EXPECT_EQ(restored.Revision, 2u);

    const MotionTemplateCatalogSnapshot catalog = Session().Snapshot();
    EXPECT_TRUE(catalog.Packages.empty());
    // Until a refresh has run, the catalog isn't just empty: its status is a failure, so a caller
    // can tell an unread library from one without packages.
    ExpectRefusal(catalog.Status, MotionErrorCode::StorageFailure, L"native.17329e4e84b3e111");
}

TEST_F(MotionSessionCore, AnEmptyRuntimeRootBecomesTheWeaklyCanonicalPayloadRoot)
{
    EXPECT_EQ(Session().Config().RuntimeRoot,
              std::filesystem::weakly_canonical(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot()));

    MotionSessionConfig config;
    // Neither folder exists, so "missing/.." can only fall away by text, which leaves absent-root
    // directly below the data root.
    config.RuntimeRoot = DataRoot() / "missing" / ".." / "absent-root";
    const MotionSession session(std::move(config));
    EXPECT_EQ(session.Config().RuntimeRoot, DataRoot() / "absent-root");
    EXPECT_FALSE(std::filesystem::exists(DataRoot() / "absent-root"));
}

TEST_F(MotionSessionCore, TheRemoteImageCacheLiesBelowTheDataRootAndIsNotCreated)
{
    const std::filesystem::path folder = Session().RemoteImageCache()->Folder();
    EXPECT_EQ(folder.filename(), "Remote Images");
    EXPECT_EQ(folder.parent_path().filename(), "Motion");
    EXPECT_EQ(folder.parent_path().parent_path().filename(), "Cache");
    EXPECT_EQ(folder.string().rfind((DataRoot() / "data").string(), 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path().parent_path()));
    EXPECT_EQ(Session().ImageAssetCache()->DiagnosticsSnapshot().Entries, 0u);
}

// A lock that its owner can't take twice would hang here instead of failing an expectation.
TEST_F(MotionSessionCore, PublicOperationsNestOnOneThreadWithoutDeadlock)
{
    // The activation runs the reset, which locks the session once more on this thread.
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"a", L"", L"", 0, 0).Failed());
    EXPECT_TRUE(Session().IsDesignerDocumentActive(L"a"));
}

TEST(MotionSessionMutexDiagnostics, RecordsEveryWaitAndHoldOnTheSessionClock)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    // The variable has to be set before the session is built, because the session's folders depend
    // on it. Locals die in reverse order, so the session goes first, then the environment, then
    // the folder.
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    // Every clock read advances by 5 ns: each scope waits 5 and holds 5.
    auto ticks = std::make_shared<std::int64_t>(0);
    MotionSession session({}, [ticks] { return *ticks += 5; }, {});

    const MotionSessionDiagnostics before = session.DiagnosticsSnapshot();
    static_cast<void>(session.DocumentSnapshot());
    static_cast<void>(session.DocumentDelta());
    const MotionSessionDiagnostics after = session.DiagnosticsSnapshot();

    // The two operations and the first snapshot's hold; the second snapshot's own hold is
    // recorded only after its copy.
    EXPECT_EQ(after.MutexAcquisitionCount - before.MutexAcquisitionCount, 3u);
    EXPECT_EQ(after.MutexHoldCount - before.MutexHoldCount, 3u);
    // Three waits and three holds of 5 ns each make 15. The figures are compared as differences,
    // since the session may have locked its mutex before the first snapshot.
    EXPECT_EQ(after.MutexWaitNanosecondsTotal - before.MutexWaitNanosecondsTotal, 15u);
    EXPECT_EQ(after.MutexHoldNanosecondsTotal - before.MutexHoldNanosecondsTotal, 15u);
    EXPECT_EQ(after.MutexWaitNanosecondsMax, 5u);
    EXPECT_EQ(after.DocumentSnapshotCount, 1u);
    EXPECT_EQ(after.DocumentDeltaCount, 1u);
}

using MotionSessionHistory = MotionSessionTest;

TEST_F(MotionSessionHistory, EditsWithOneReasonCoalesceWithinTheWindow)
{
    // Two edits merge when they carry the same reason, the reason isn't empty and the gap is
    // inside the window: 750 ms still merges, 760 ms doesn't. A different reason or an empty one
    // gives two steps even after 10 ms.
    const struct
    {
        std::int64_t gapMilliseconds;
        const wchar_t* firstReason;
        const wchar_t* secondReason;
        std::size_t undoSteps;
    } cases[] = {
        {750, L"move", L"move", 1},
        {760, L"move", L"move", 2},
        {10, L"move", L"resize", 2},
        {10, L"", L"", 2},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.gapMilliseconds);
        ASSERT_FALSE(Session().ResetDocument(L"Doc", 0, 0, {}, {}).Failed());
        EditWithLayer(Session(), testCase.firstReason);
        AdvanceMilliseconds(testCase.gapMilliseconds);
        EditWithLayer(Session(), testCase.secondReason);
        EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, testCase.undoSteps);
        // The oldest step holds the state before the first edit of the burst.
        for (std::size_t step = 0; step < testCase.undoSteps; ++step)
            ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
        // The one node left is the layer a reset document starts with. In the merged case a single
        // undo removes both added layers, from three nodes to one.
        EXPECT_EQ(Session().DocumentSnapshot().Nodes.size(), 1u);
        // Moves the clock past the window, so that the next case's first edit can't merge with
        // this case's last one.
        AdvanceMilliseconds(1000);
    }
}

TEST_F(MotionSessionHistory, TheStacksHoldAtMost128DocumentsTogether)
{
    for (int edit = 0; edit < 200; ++edit)
        EditWithLayer(Session());
    MotionSessionDiagnostics figures = Session().DiagnosticsSnapshot();
    EXPECT_EQ(figures.UndoDepth, 128u);
    EXPECT_EQ(figures.RedoDepth, 0u);

    for (int step = 0; step < 10; ++step)
        ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    figures = Session().DiagnosticsSnapshot();
    // An undo moves an entry from one stack to the other, so the sum stays at 128: 118 to undo and
    // 10 to redo.
    EXPECT_EQ(figures.UndoDepth, 118u);
    EXPECT_EQ(figures.RedoDepth, 10u);

    for (int step = 0; step < 10; ++step)
        ASSERT_FALSE(Session().RedoDocumentEdit().Failed());
    figures = Session().DiagnosticsSnapshot();
    EXPECT_EQ(figures.UndoDepth, 128u);
    EXPECT_EQ(figures.RedoDepth, 0u);
    EXPECT_EQ(Session().DocumentSnapshot().Nodes.size(), 201u);

    for (int step = 0; step < 10; ++step)
        ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    EditWithLayer(Session());
    figures = Session().DiagnosticsSnapshot();
    // Ten undos leave 118 entries; the new edit adds one for 119 and discards the redo entries,
    // which no longer follow from the current document.
    EXPECT_EQ(figures.UndoDepth, 119u);
    EXPECT_EQ(figures.RedoDepth, 0u);
    EXPECT_GT(figures.UndoRetainedBytes, 0u);
    EXPECT_EQ(figures.RedoRetainedBytes, figures.HistoryRetainedBytes - figures.UndoRetainedBytes);

    // The 72 oldest steps are gone: undoing everything ends at the 72nd edit's state.
    while (!Session().UndoDocumentEdit().Failed())
    {
    }
    // Traced by nodes: 201 after all edits, 191 after ten undos, 192 after the new edit. The 119
    // entries then take away one layer each, which leaves 73. The loop above ends when the empty
    // stack refuses.
    EXPECT_EQ(Session().DocumentSnapshot().Nodes.size(), 1u + 72u);
}

TEST_F(MotionSessionHistory, EmptyStacksRefuseAndUndoRestoresTheEarlierState)
{
    ExpectRefusal(Session().UndoDocumentEdit(), MotionErrorCode::InvalidArgument, L"native.ce0d7ec15dbbe9d0");
    ExpectRefusal(Session().RedoDocumentEdit(), MotionErrorCode::InvalidArgument, L"native.6d022be2393b7a18");

    EditWithLayer(Session());
    EditWithLayer(Session());
    const MotionTemplateDocumentSnapshot edited = Session().DocumentSnapshot();
    EXPECT_EQ(edited.Revision, 3u);
    ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    const MotionTemplateDocumentSnapshot undone = Session().DocumentSnapshot();
    // The entry was taken with unsaved changes at revision 2.
    EXPECT_TRUE(undone.HasUnsavedChanges);
    // Stored revision 2 plus one gives 3, the same number as before the undo. So the node count,
    // not the revision, shows here that the state changed.
    EXPECT_EQ(undone.Revision, 3u);
    EXPECT_EQ(undone.Nodes.size(), 2u);
    ASSERT_FALSE(Session().RedoDocumentEdit().Failed());
    EXPECT_EQ(Session().DocumentSnapshot().Nodes, edited.Nodes);
    EXPECT_EQ(Session().DocumentSnapshot().Revision, 4u);
}

TEST_F(MotionSessionHistory, AChangeStopsThePreviewAndMarksTheDocument)
{
    EditWithLayer(Session());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_TRUE(document.HasUnsavedChanges);
    EXPECT_EQ(document.Revision, 2u);
    EXPECT_EQ(document.PreviewState, 0);
    EXPECT_FALSE(Session().AdvancePreviewRenderClock(1.0, 30, 1));
}

TEST_F(MotionSessionHistory, ADocumentWithoutIdentityMakesNoUndoStep)
{
    FailIdentities(true);
    // The refusal still changes the session: the old document is gone, its id and nodes are empty,
    // and the result stays in LastResult for later readers.
    ExpectRefusal(Session().ResetDocument(L"Doc", 0, 0, {}, {}), MotionErrorCode::Unavailable,
                  L"native.3a529a7ad355c398");
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_TRUE(document.DocumentId.empty());
    EXPECT_TRUE(document.Nodes.empty());
    EXPECT_EQ(document.LastResult.MessageKey, L"native.3a529a7ad355c398");

    EditWithLayer(Session());
    // The document has no id, so the commit puts nothing on the undo stack and a later undo can't
    // lead back to this empty state.
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, 0u);
}

TEST_F(MotionSessionHistory, ADeltaIsHandedOutOnceAndThenOnlyTheHeader)
{
    MotionTemplateDocumentCommand command;
    command.Kind = 13;
    Session().CaptureDocumentDeltaForCommand(command);
    MotionTemplateDocumentDelta delta = Session().DocumentDelta();
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_TRUE(delta.SelectionChanged);
    EXPECT_FALSE(delta.DocumentChanged);
    ASSERT_EQ(delta.Nodes.size(), 1u);
    EXPECT_EQ(delta.Nodes[0].Id, document.SelectedNodeId);

    // The first read took the captured delta away. With nothing captured, the id and revision are
    // still filled from the document, and the flags and record lists stay empty.
    delta = Session().DocumentDelta();
    EXPECT_EQ(delta.DocumentId, document.DocumentId);
    EXPECT_EQ(delta.Revision, document.Revision);
    EXPECT_FALSE(delta.DocumentChanged || delta.SelectionChanged || delta.CanvasChanged || delta.PreviewChanged);
    EXPECT_TRUE(delta.Nodes.empty() && delta.Effects.empty() && delta.DataFields.empty() && delta.Animations.empty());
}

TEST_F(MotionSessionHistory, CommandDeltasCarryTheirFlagsAndRecords)
{
    // The rectangle element brings one effect with it and becomes the selected node. Both ids are
    // used in the checks below.
    Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"Box", {}, L"Rectangle");
    Session().MarkDocumentChanged(OkMotionResult(), {});
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const std::wstring boxId = document.SelectedNodeId;
    ASSERT_EQ(document.Effects.size(), 1u);
    const std::wstring effectId = document.Effects[0].Id;

    // Each row gives the command, its argument, the four flags and the record counts. Kind 55
    // yields one node without an argument and none for an unknown id. The rows that set the
    // document flag carry no node or effect records.
    const struct
    {
        std::uint32_t kind;
        std::wstring argument;
        bool document, selection, canvas, preview;
        std::size_t nodes, effects;
    } cases[] = {
        {3, {}, false, false, true, false, 0, 0},
        {69, {}, false, false, true, false, 0, 0},
        {52, {}, false, false, false, true, 0, 0},
        {80, {}, false, false, false, true, 0, 0},
        {55, {}, false, false, false, false, 1, 0},
        {55, L"unknown", false, false, false, false, 0, 0},
        {56, effectId, false, false, false, false, 0, 1},
        {67, {}, true, true, true, false, 0, 0},
        {5, {}, true, true, true, true, 0, 0},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.kind);
        MotionTemplateDocumentCommand command;
        command.Kind = testCase.kind;
        command.Argument = testCase.argument;
        Session().CaptureDocumentDeltaForCommand(command);
        const MotionTemplateDocumentDelta delta = Session().DocumentDelta();
        EXPECT_EQ(delta.DocumentChanged, testCase.document);
        EXPECT_EQ(delta.SelectionChanged, testCase.selection);
        EXPECT_EQ(delta.CanvasChanged, testCase.canvas);
        EXPECT_EQ(delta.PreviewChanged, testCase.preview);
        EXPECT_EQ(delta.Nodes.size(), testCase.nodes);
        EXPECT_EQ(delta.Effects.size(), testCase.effects);
    }

    // This capture takes no command: it works from the selected node and adds that node's effect,
    // so both records arrive in one delta.
    Session().CaptureDocumentDeltaForSelectedNodeChange();
    const MotionTemplateDocumentDelta delta = Session().DocumentDelta();
    EXPECT_TRUE(delta.SelectionChanged);
    ASSERT_EQ(delta.Nodes.size(), 1u);
    EXPECT_EQ(delta.Nodes[0].Id, boxId);
    ASSERT_EQ(delta.Effects.size(), 1u);
    EXPECT_EQ(delta.Effects[0].Id, effectId);
}

} // namespace
