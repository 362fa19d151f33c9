/*
 * Sends numbered document commands to a motion session and checks what each one does to the
 * document, which message key a refusal carries and which counters move. The first fixture builds
 * a command, runs it and compares fresh snapshots of the document and the diagnostics with those
 * taken before. A command that carries the expected document id is treated as coming from
 * automation, and several kinds are then checked more strictly than the host's own. The second
 * fixture has its own session with a stand-alone renderer, to test the export of the document as a
 * PNG file.
 */
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionSessionFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;

// Fills only the fields that most kinds use. A target, size, duration or expected document id is
// set by the test afterwards and otherwise keeps its default.
MotionTemplateDocumentCommand Command(MotionTemplateDocumentCommandKind kind, std::wstring argument = {},
                                      std::wstring value = {})
{
    MotionTemplateDocumentCommand command;
    command.Kind = kind;
    command.Argument = std::move(argument);
    command.Value = std::move(value);
    return command;
}

class MotionCommandDispatch : public MotionSessionTest
{
protected:
    MotionResult Run(const MotionTemplateDocumentCommand& command) { return Session().ExecuteDocumentCommand(command); }
    // The same command as the automation library sends it, for the open document.
    MotionResult RunAutomated(MotionTemplateDocumentCommand command)
    {
        // Setting the id of the open document is the only difference from Run. It replaces an id
        // already in the command, so a test for a wrong id has to use Run.
        command.ExpectedDocumentId = Session().DocumentSnapshot().DocumentId;
        return Run(command);
    }
    // Returns a copy, so a snapshot kept by a test does not follow later commands and has to be
    // fetched again after each change.
    MotionTemplateDocumentSnapshot Document() { return Session().DocumentSnapshot(); }
    // Relies on the document having a node, with the layer in first place. On an empty document
    // at() throws.
    std::wstring LayerId() { return Document().Nodes.at(0).Id; }
    std::wstring AddText(const std::wstring& parent)
    {
        // Adds the node directly through the session and not with command kind 5, so the kind 5
        // parent rules play no part in the setup.
        return Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", parent, L"Text").Id;
    }
    std::uint64_t Total() { return Session().DiagnosticsSnapshot().DocumentCommandCount; }
    // Only kinds 0 to 78 have a counter. A higher kind makes at() throw, so for those a test can
    // look at Total() only.
    std::uint64_t CountOf(std::size_t kind)
    {
        return Session().DiagnosticsSnapshot().DocumentCommandCountsByKind.at(kind);
    }
};

TEST_F(MotionCommandDispatch, KindsWithoutACommandAreUnknownAndStillCounted)
{
    for (const MotionTemplateDocumentCommandKind kind : {0u, 71u, 83u, 4000u})
    {
        SCOPED_TRACE(kind);
        const std::uint64_t total = Total();
        const MotionTemplateDocumentSnapshot before = Document();
        const MotionResult result = Run(Command(kind));
        EXPECT_EQ(result.Code, MotionErrorCode::InvalidArgument);
        EXPECT_EQ(result.MessageKey, L"native.3aef775fc181fa0d");
        EXPECT_EQ(result.Message, L"Unknown Motion template document command.");
        // An unknown kind is refused but still raises the total by one, while the document's
        // revision stays as it was.
        EXPECT_EQ(Total(), total + 1);
        EXPECT_EQ(Document().Revision, before.Revision);
    }
    // Kind 0 has its own counter; 71 too, kinds above 78 only the total.
    EXPECT_EQ(CountOf(0), 1u);
    EXPECT_EQ(CountOf(71), 1u);
    // The 79 counters cover kinds 0 to 78, one for each index.
    EXPECT_EQ(Session().DiagnosticsSnapshot().DocumentCommandCountsByKind.size(), 79u);
    // The last kind with its own counter: a library command, counted whatever its outcome.
    Run(Command(78));
    EXPECT_EQ(CountOf(78), 1u);
}

// The id is compared before anything is counted: unlike an unknown kind, the refused command
// leaves both the total and its own counter at 0.
TEST_F(MotionCommandDispatch, AnExpectedDocumentIdMustNameTheOpenDocument)
{
    MotionTemplateDocumentCommand command = Command(4, L"Second");
    command.ExpectedDocumentId = L"motion-document_other";
    const MotionResult refused = Run(command);
    EXPECT_EQ(refused.MessageKey, L"automation.motion.execute.documentChanged");
    EXPECT_EQ(Total(), 0u);
    EXPECT_EQ(CountOf(4), 0u);
    EXPECT_EQ(Document().Nodes.size(), 1u);

    ASSERT_FALSE(RunAutomated(Command(4, L"Second")).Failed());
    EXPECT_EQ(Document().Nodes.back().Name, L"Second");
    EXPECT_EQ(CountOf(4), 1u);
}

// Covers the whole cycle of pausing, refusing, resuming and running. The clock is switched by kind
// 80, whose value must be true or false.
TEST_F(MotionCommandDispatch, APausedMasterClockRefusesAnimationAndPreviewCommands)
{
    const std::wstring text = AddText(LayerId());
    const std::uint64_t revision = Document().Revision;
    ASSERT_FALSE(Run(Command(80, {}, L"true")).Failed());
    EXPECT_TRUE(Document().MasterClockPaused);
    EXPECT_EQ(Document().Revision, revision + 1);
    // Pausing a paused clock changes nothing.
    ASSERT_FALSE(Run(Command(80, {}, L"true")).Failed());
    EXPECT_EQ(Document().Revision, revision + 1);

    const std::uint64_t total = Total();
    // One set of fields is sent for all twelve kinds, and each is refused with the same key, so
    // the clock is checked before the fields of a particular kind matter.
    for (const MotionTemplateDocumentCommandKind kind : {42u, 43u, 44u, 45u, 46u, 47u, 48u, 49u, 52u, 53u, 54u, 63u})
    {
        SCOPED_TRACE(kind);
        MotionTemplateDocumentCommand command = Command(kind, L"Entrance", L"Fade");
        command.TargetId = text;
        command.DurationMilliseconds = 500;
        const MotionResult refused = Run(command);
        EXPECT_EQ(refused.MessageKey, L"motion.clock.resumeFirst");
        // The refusal comes before the counting, so neither the kind's counter nor the total
        // moves.
        EXPECT_EQ(CountOf(kind), 0u);
    }
    EXPECT_TRUE(Document().Animations.empty());
    EXPECT_EQ(Total(), total);
    // Other commands still run while the clock is paused.
    EXPECT_FALSE(Run(Command(4)).Failed());

    // A value that is neither true nor false is refused and leaves the clock paused, rather than
    // being taken as false.
    const MotionResult invalid = Run(Command(80, {}, L"later"));
    EXPECT_EQ(invalid.MessageKey, L"motion.clock.invalid");
    EXPECT_TRUE(Document().MasterClockPaused);
    ASSERT_FALSE(Run(Command(80, {}, L"false")).Failed());
    EXPECT_FALSE(Document().MasterClockPaused);
    // The three are the new layer, the invalid clock value and the resume. The invalid value
    // counts although it failed, whereas the twelve refused commands above added nothing.
    EXPECT_EQ(Total(), total + 3);
    MotionTemplateDocumentCommand animation = Command(42, L"Transition In", L"fade");
    animation.TargetId = text;
    animation.DurationMilliseconds = 500;
    ASSERT_FALSE(Run(animation).Failed());
    // The count is 1 and not 2, because the attempt made during the pause was not counted.
    EXPECT_EQ(CountOf(42), 1u);
}

// Both limits are tested on each side: 8192 and 1 are accepted, 8193 and 0 refused. Width and
// height are checked separately, so one bad value is enough for a refusal.
TEST_F(MotionCommandDispatch, TheCanvasSizeStaysWithinOneTo8192)
{
    struct Case
    {
        std::uint32_t Width;
        std::uint32_t Height;
        bool Accepted;
    };
    // The cases share one document, so each starts from the size the last accepted one left. The
    // four refused sizes must leave 8192 by 8192 in place until 1 by 1 is accepted.
    for (const Case& size : {Case{8192, 8192, true}, Case{8193, 100, false}, Case{0, 100, false},
                             Case{100, 8193, false}, Case{100, 0, false}, Case{1, 1, true}})
    {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        const MotionTemplateDocumentSnapshot before = Document();
        MotionTemplateDocumentCommand command = Command(3);
        command.Width = size.Width;
        command.Height = size.Height;
        const MotionResult result = Run(command);
        const MotionTemplateDocumentSnapshot after = Document();
        if (size.Accepted)
        {
            ASSERT_FALSE(result.Failed());
            EXPECT_EQ(after.Width, size.Width);
            EXPECT_EQ(after.Height, size.Height);
            EXPECT_TRUE(after.HasUnsavedChanges);
            EXPECT_GT(after.Revision, before.Revision);
        }
        else
        {
            EXPECT_EQ(result.MessageKey, L"motion.canvas.sizeOutOfRange");
            EXPECT_EQ(after.Width, before.Width);
            EXPECT_EQ(after.Height, before.Height);
            // An unchanged revision shows that the command was refused as a whole and did not set
            // the valid one of the two sizes.
            EXPECT_EQ(after.Revision, before.Revision);
        }
    }
}

TEST_F(MotionCommandDispatch, LayersAreNamedInTurnAndGroupsGoBesideTheSelection)
{
    // A layer without a name gets one of its own that differs from the first layer's.
    ASSERT_FALSE(Run(Command(4)).Failed());
    // Spaces around a given name are dropped, so this layer is called Titles.
    ASSERT_FALSE(Run(Command(4, L"  Titles ")).Failed());
    MotionTemplateDocumentSnapshot document = Document();
    ASSERT_EQ(document.Nodes.size(), 3u);
    EXPECT_EQ(document.Nodes[1].Kind, MotionTemplateDocumentNodeKind::Layer);
    EXPECT_NE(document.Nodes[1].Name, document.Nodes[0].Name);
    EXPECT_EQ(document.Nodes[2].Name, L"Titles");
    // Each of the two commands adds one undo step.
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, 2u);

    // A selected element puts the group into the element's parent.
    const std::wstring second = document.Nodes[1].Id;
    const std::wstring text = AddText(second);
    ASSERT_FALSE(Session().SelectDocumentNode(text, text).Failed());
    ASSERT_FALSE(Run(Command(6)).Failed());
    document = Document();
    EXPECT_EQ(document.Nodes.back().Kind, MotionTemplateDocumentNodeKind::Group);
    EXPECT_EQ(document.Nodes.back().Name, L"Group");
    EXPECT_EQ(document.Nodes.back().ParentId, second);
    // A selected group takes the new group itself.
    const std::wstring group = document.Nodes.back().Id;
    ASSERT_FALSE(Session().SelectDocumentNode(group, group).Failed());
    ASSERT_FALSE(Run(Command(6, L"Inner")).Failed());
    // The parent is the selected group and not that group's own parent, which is what a selected
    // element would have led to.
    EXPECT_EQ(Document().Nodes.back().ParentId, group);
    EXPECT_EQ(Document().Nodes.back().Name, L"Inner");
}

// The parent depends on the selection: a selected layer takes the new element, a selected element
// does not, and a document without layers gets one first.
TEST_F(MotionCommandDispatch, ElementsGoToTheSelectedContainerOrTheFirstLayer)
{
    const std::wstring first = LayerId();
    ASSERT_FALSE(Run(Command(4, L"Second")).Failed());
    const std::wstring second = Document().Nodes.back().Id;
    const std::wstring text = AddText(second);

    // A selected element is no parent: the element goes to the first layer.
    ASSERT_FALSE(Session().SelectDocumentNode(text, text).Failed());
    ASSERT_FALSE(Run(Command(5, L"Rectangle")).Failed());
    MotionTemplateDocumentSnapshot document = Document();
    EXPECT_EQ(document.Nodes.back().ElementKind, L"Rectangle");
    // The selected text lies in the second layer, yet the rectangle goes to the first. Here
    // elements differ from groups, which go into the selected element's parent.
    EXPECT_EQ(document.Nodes.back().ParentId, first);

    ASSERT_FALSE(Session().SelectDocumentNode(second, second).Failed());
    ASSERT_FALSE(Run(Command(5)).Failed());
    document = Document();
    EXPECT_EQ(document.Nodes.back().ParentId, second);
    // Without an argument the kind of the new element is Empty.
    EXPECT_EQ(document.Nodes.back().ElementKind, L"Empty");

    // Without any layer a default layer is made first.
    MotionTemplateDocumentSnapshot bare = Document();
    // The selection is cleared together with the nodes, so that it does not name nodes that are
    // gone.
    bare.Nodes.clear();
    bare.SelectedNodeId.clear();
    bare.SelectedNodeIds.clear();
    ASSERT_FALSE(Session().AdoptReadDocument(bare, {}).Failed());
    ASSERT_TRUE(Document().Nodes.empty());
    EXPECT_FALSE(Session().DocumentHasLayer());
    ASSERT_FALSE(Run(Command(5, L"Text")).Failed());
    document = Document();
    // One command makes two nodes: the layer first, then the text inside it.
    ASSERT_EQ(document.Nodes.size(), 2u);
    EXPECT_EQ(document.Nodes[0].Kind, MotionTemplateDocumentNodeKind::Layer);
    EXPECT_EQ(document.Nodes[1].ParentId, document.Nodes[0].Id);
    EXPECT_TRUE(Session().DocumentHasLayer());
}

// Where the host's command falls back to a suitable parent, automation has to name one. The target
// must exist, be a container and be unlocked, as must the containers around it.
TEST_F(MotionCommandDispatch, AutomationNamesAnUnlockedContainerAndASupportedKind)
{
    const std::wstring layer = LayerId();
    const std::wstring text = AddText(layer);
    // The group is made while the layer is still unlocked. Locking comes afterwards, so the group
    // is locked only through its parent.
    ASSERT_FALSE(Run(Command(6, L"Locked group")).Failed());
    const std::wstring group = Document().Nodes.back().Id;
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(layer).Failed());
    // The group lies in the locked layer, so it is locked in its hierarchy too.
    for (const MotionTemplateDocumentCommandKind kind : {5u, 6u})
    {
        // In turn: no target, an element, a group inside the locked layer, an id that does not
        // exist, and the locked layer itself. With two kinds that makes ten refusals, and none of
        // them may add a node.
        for (const std::wstring& target : {std::wstring(), text, group, std::wstring(L"motion-node-404"), layer})
        {
            SCOPED_TRACE(std::to_wstring(kind) + L" " + target);
            const std::size_t nodes = Document().Nodes.size();
            MotionTemplateDocumentCommand command = Command(kind, kind == 5 ? L"Text" : L"Name");
            command.TargetId = target;
            EXPECT_EQ(RunAutomated(command).MessageKey, L"automation.motion.parentUnavailable");
            EXPECT_EQ(Document().Nodes.size(), nodes);
        }
    }
    // The same toggle unlocks the layer again, which makes the group a valid parent for the
    // commands below.
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(layer).Failed());
    // The parent is valid now, so only the unsupported element kind is left to refuse. Changing
    // just the argument then makes the same command succeed.
    MotionTemplateDocumentCommand element = Command(5, L"Hologram");
    element.TargetId = group;
    EXPECT_EQ(RunAutomated(element).MessageKey, L"automation.motion.elementUnavailable");
    element.Argument = L"Text";
    ASSERT_FALSE(RunAutomated(element).Failed());
    EXPECT_EQ(Document().Nodes.back().ParentId, group);
    MotionTemplateDocumentCommand nested = Command(6, L"Nested");
    nested.TargetId = group;
    ASSERT_FALSE(RunAutomated(nested).Failed());
    EXPECT_EQ(Document().Nodes.back().ParentId, group);
}

TEST_F(MotionCommandDispatch, NewDocumentsKeepTheDesignerKindAndAutomationAsksForASaveFirst)
{
    // A request for a widget is refused in this session, and the refusal names the mismatch of
    // designer kind.
    const MotionResult widget = Run(Command(1, L"Ticker", L"Widgets"));
    EXPECT_EQ(widget.MessageKey, L"motion.widget.designerKindMismatch");

    ASSERT_FALSE(Run(Command(4)).Failed());
    // The two refusals below depend on unsaved changes, so the test stops here if the new layer
    // did not cause any.
    ASSERT_TRUE(Document().HasUnsavedChanges);
    EXPECT_EQ(RunAutomated(Command(1, L"Fresh")).MessageKey, L"automation.motion.saveCurrentFirst");
    EXPECT_EQ(RunAutomated(Command(70)).MessageKey, L"automation.motion.saveCurrentFirst");

    // The host's own command replaces unsaved work without asking.
    const std::wstring oldId = Document().DocumentId;
    MotionTemplateDocumentCommand fresh = Command(1);
    // Only the width is given. The new document takes it and still comes out 1080 high.
    fresh.Width = 1280;
    ASSERT_FALSE(Run(fresh).Failed());
    const MotionTemplateDocumentSnapshot document = Document();
    EXPECT_NE(document.DocumentId, oldId);
    EXPECT_EQ(document.Title, L"Untitled Motion Template");
    EXPECT_EQ(document.Width, 1280u);
    EXPECT_EQ(document.Height, 1080u);
    EXPECT_FALSE(document.HasUnsavedChanges);

    // Kind 70 opens a new subtitle template in place of the current document.
    ASSERT_FALSE(Run(Command(70)).Failed());
    EXPECT_EQ(Document().Title, L"Untitled Subtitle Template");
    EXPECT_TRUE(MotionDocumentIsSubtitleTemplate(Document()));
    // The subtitle template keeps its fixed structure and data.
    EXPECT_EQ(Run(Command(4)).MessageKey, SubtitleTemplateFixedStructureFailure().MessageKey);
    EXPECT_EQ(Run(Command(5, L"Text")).MessageKey, SubtitleTemplateFixedStructureFailure().MessageKey);
    EXPECT_EQ(Run(Command(6)).MessageKey, SubtitleTemplateFixedStructureFailure().MessageKey);
    EXPECT_TRUE(Run(Command(36, L"Extra", L"x")).Failed());
    // The template has one data field of its own, and the refused command must not have added a
    // second.
    EXPECT_EQ(Document().DataFields.size(), 1u);
}

// The value must be a readable boolean. An empty one is refused as well and not taken as false,
// and each of the two kinds reports its own message key.
TEST_F(MotionCommandDispatch, VisibilityAndLockCommandsWantABoolean)
{
    const std::wstring text = AddText(LayerId());
    EXPECT_EQ(Run(Command(61, text, L"maybe")).MessageKey, L"native.ac63873268077606");
    EXPECT_EQ(Run(Command(62, text, L"")).MessageKey, L"native.ce205c61af990d91");
    ASSERT_FALSE(Run(Command(61, text, L"false")).Failed());
    // The snapshot is a temporary that lasts until the end of this expression, so the node is read
    // at once and not kept.
    EXPECT_FALSE(FindDocumentNode(Document(), text)->Visible);
    ASSERT_FALSE(Run(Command(62, text, L"true")).Failed());
    EXPECT_TRUE(FindDocumentNode(Document(), text)->Locked);
}

// Automation has to name the target that is being previewed. The same key answers a stop when
// nothing plays and a stop for another target, and in the second case the preview goes on.
TEST_F(MotionCommandDispatch, AutomationStopsOnlyThePreviewItNames)
{
    const std::wstring text = AddText(LayerId());
    MotionTemplateDocumentCommand stop = Command(53);
    stop.TargetId = text;
    // Nothing plays yet.
    EXPECT_EQ(RunAutomated(stop).MessageKey, L"automation.motion.previewChanged.MotionSession.ExecuteDocumentCommand");
    ASSERT_FALSE(Session().AddAnimation(text, L"Transition In", L"fade", 2000).Failed());
    ASSERT_FALSE(Session().PlayTemplatePreview(true).Failed());
    ASSERT_NE(Document().PreviewState, 0);
    // The suffix makes an id that is certain to differ from the running preview's target.
    stop.TargetId = Document().PreviewTargetId + L"-other";
    EXPECT_EQ(RunAutomated(stop).MessageKey, L"automation.motion.previewChanged.MotionSession.ExecuteDocumentCommand");
    EXPECT_NE(Document().PreviewState, 0);
    stop.TargetId = Document().PreviewTargetId;
    ASSERT_FALSE(RunAutomated(stop).Failed());
    EXPECT_EQ(Document().PreviewState, 0);
}

// A library command takes the same way as a document command: it is counted under its kind, and
// its result can be read back from the library page.
TEST_F(MotionCommandDispatch, LibraryFolderCommandsRunThroughTheDispatcher)
{
    ASSERT_FALSE(Session().RefreshTemplateCatalog().Failed());
    const MotionResult created = Run(Command(57, L"Sports", L"Motion Graphic"));
    // The message is narrowed character by character for the test log, which keeps only plain
    // ASCII text readable.
    ASSERT_FALSE(created.Failed()) << std::string(created.Message.begin(), created.Message.end());
    EXPECT_EQ(CountOf(57), 1u);
    MotionTemplateLibraryPage page;
    ASSERT_FALSE(Session().ReadTemplateLibraryPage(L"Motion Graphic", std::nullopt, page).Failed());
    EXPECT_NE(std::find(page.Folders.begin(), page.Folders.end(), L"Sports"), page.Folders.end());

    MotionTemplateDocumentCommand stale = Command(57, L"Other", L"Motion Graphic");
    stale.ExpectedDocumentId = L"motion-document_other";
    EXPECT_EQ(Run(stale).MessageKey, L"automation.motion.execute.documentChanged");
    // The id is checked for library commands too, although they do not edit the document. The
    // counter stays at 1 from the first folder.
    EXPECT_EQ(CountOf(57), 1u);
}

// A session whose preview renderer writes the requested size as the image bytes.
class MotionCommandPngExport : public MotionSessionTest
{
protected:
    MotionCommandPngExport()
    {
        MotionSessionConfig config;
        config.PreviewRenderer = [this](const MotionTemplateDocumentSnapshot&, std::uint32_t width,
                                        std::uint32_t height, std::vector<std::uint8_t>& png)
        {
            ++renders_;
            const std::string text = std::to_string(width) + "x" + std::to_string(height);
            png.assign(text.begin(), text.end());
            return OkMotionResult();
        };
        session_ = std::make_unique<MotionSession>(std::move(config));
    }

    // An empty expected id exports whatever document is open. A given id must match it, or the
    // export is refused.
    MotionResult Export(const std::filesystem::path& path, std::wstring expected = {})
    {
        MotionTemplateDocumentCommand command;
        command.Kind = 79;
        command.Argument = path.wstring();
        command.ExpectedDocumentId = std::move(expected);
        return session_->ExecuteDocumentCommand(command);
    }
    static std::string Read(const std::filesystem::path& path)
    {
        // A file that cannot be opened reads as an empty string, so a missing export shows up as a
        // failed comparison.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    Orvex::Tests::TemporaryFolder folder_;
    std::unique_ptr<MotionSession> session_;
    int renders_ = 0;
};

TEST_F(MotionCommandPngExport, ThePathMustBeAnAbsolutePngFile)
{
    // The first path has the right ending but is relative. The others are absolute and fail on the
    // ending: png.bak ends in bak, and a file simply called png has no extension at all.
    for (const std::filesystem::path& path :
         {std::filesystem::path("preview.png"), folder_.Path() / "preview.jpg", folder_.Path() / "preview.png.bak",
          folder_.Path() / "preview", folder_.Path() / "png"})
    {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(Export(path).MessageKey, L"motion.png.invalidPath");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The path is checked before the renderer is called, so a bad one costs no drawing.
    EXPECT_EQ(renders_, 0);
}

TEST_F(MotionCommandPngExport, TheDocumentIsRenderedAtItsCanvasSize)
{
    MotionTemplateDocumentCommand canvas;
    canvas.Kind = 3;
    canvas.Width = 1280;
    canvas.Height = 720;
    ASSERT_FALSE(session_->ExecuteDocumentCommand(canvas).Failed());
    // The extension in capitals is accepted, so the ending is compared without regard to case.
    const std::filesystem::path target = folder_.Path() / "Preview.PNG";
    ASSERT_FALSE(Export(target, session_->DocumentSnapshot().DocumentId).Failed());
    EXPECT_EQ(Read(target), "1280x720");

    // A stale id is refused here with a different key from the one the other commands give, and no
    // file may be left behind.
    EXPECT_EQ(Export(folder_.Path() / "stale.png", L"motion-document_other").MessageKey, L"native.6b1b3d54f336c62a");
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "stale.png"));

    MotionTemplateDocumentSnapshot bare = session_->DocumentSnapshot();
    // A document without nodes has nothing to export and is refused as unsupported content.
    bare.Nodes.clear();
    ASSERT_FALSE(session_->AdoptReadDocument(bare, {}).Failed());
    const MotionResult empty = Export(folder_.Path() / "empty.png");
    EXPECT_EQ(empty.Code, MotionErrorCode::UnsupportedContent);
    EXPECT_EQ(empty.MessageKey, L"native.d5631c80b42afccb");
    // Three exports were asked for and one was drawn: the stale id and the empty document were
    // both refused before the renderer was called.
    EXPECT_EQ(renders_, 1);
}

} // namespace
