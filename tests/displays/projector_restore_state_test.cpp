// The projector windows the host reopens at the next start, through the exports of a
// running session: only windows that still make sense in the workspace are stored, in
// one fixed JSON form, and a restore filters again and repairs the stored text.

#include "orvex/runtime/window_state.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/UiLocalization.h"
#include "tests/displays/window_state_session_fixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace OrvexWindowStateTest;
namespace Core = Orvex::Native::Core;

// The setting that holds the saved windows as one JSON text; the helpers below read and write it
// past the exports.
constexpr wchar_t kSavedState[] = L"workspace.projectors.savedState";

// A window as the host sends it; the texts live in the window so the views stay valid.
struct HostWindow
{
    // The defaults form a window that a save keeps: a Program window needs no layout, scene or
    // source. Tests change only the field they are about.
    std::u16string id = u"p1";
    std::u16string kind = u"Program";
    std::u16string mode = u"Windowed";
    std::u16string screenKey = u"screen-0";
    std::u16string layoutId;
    std::u16string sceneId;
    std::u16string sourceId;
    std::u16string title = u"Program";
    double left = 0;
    double top = 0;
    double width = 640;
    double height = 360;
    std::uint32_t isMaximized = 0;
};

// Starts from a zeroed record, so the reserved field is 0 as the export demands, and sets the size
// the export checks for each item.
OrvexRuntimeProjectorWindowView ToView(const HostWindow& window)
{
    OrvexRuntimeProjectorWindowView view{};
    view.size = sizeof(view);
    view.id = View(window.id);
    view.kind = View(window.kind);
    view.mode = View(window.mode);
    view.screenKey = View(window.screenKey);
    view.layoutId = View(window.layoutId);
    view.sceneId = View(window.sceneId);
    view.sourceId = View(window.sourceId);
    view.title = View(window.title);
    view.left = window.left;
    view.top = window.top;
    view.width = window.width;
    view.height = window.height;
    view.isMaximized = window.isMaximized;
    return view;
}

class ProjectorRestoreState : public OrvexWindowStateTest::WindowStateSession
{
protected:
    // The scene and the source have to exist in the workspace because windows that name unknown
    // ones are filtered out. They are created before the runtime opens, and their ids are kept for
    // the tests.
    void SetUp() override
    {
        OpenSession();
        // A failed assertion inside OpenSession only leaves that function, so without this check
        // the lines below would run on a session that never opened.
        if (HasFatalFailure())
        {
            return;
        }
        const auto domain = Core().AcquireDomainState();
        layoutId_ = domain->layouts.front().id;
        Core::SceneRecord scene;
        ASSERT_TRUE(Core().CreateScene(domain->collections.front().id, L"Wide shot", scene).Succeeded());
        sceneId_ = scene.id;
        Core::SourceDefinitionRecord source;
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Logo", source).Succeeded());
        sourceId_ = source.id;
        // A restore returns nothing while this setting is off, so the fixture turns it on for all
        // its tests.
        SetSaveOnExit(true);
        OpenRuntime();
    }

    void SetSaveOnExit(bool on)
    {
        ASSERT_TRUE(
            Core().SetSettingValue(L"workspace.projectors.saveOnExit", Core::SettingValue::Boolean(on)).Succeeded());
    }

    void Store(const std::wstring& text)
    {
        ASSERT_TRUE(Core().SetSettingValue(kSavedState, Core::SettingValue::Text(text)).Succeeded());
    }

    std::wstring Stored()
    {
        Core::SettingValue value;
        EXPECT_TRUE(Core().GetSettingValue(kSavedState, value).Succeeded());
        return value.textValue;
    }

    // The views are built from the caller's windows, which outlive the call. All of them are
    // collected before the array's address is taken, because a growing vector may move.
    Outcome Save(const std::vector<HostWindow>& windows)
    {
        std::vector<OrvexRuntimeProjectorWindowView> views;
        for (const HostWindow& window : windows)
        {
            views.push_back(ToView(window));
        }
        OrvexRuntimeProjectorStateArgs args{};
        args.size = sizeof(args);
        // An empty save is sent as a null array with count 0, whatever data() would return for an
        // empty vector.
        args.windows = views.empty() ? nullptr : views.data();
        args.windowCount = views.size();
        return Take(orvex_runtime_projector_save_state(runtime_, &args));
    }

    // The restored windows as (id, title) pairs, with the record's own checks.
    std::vector<std::pair<std::wstring, std::wstring>> Restore(Outcome* outcome = nullptr)
    {
        OrvexRuntimeProjectorStateSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        const Outcome result = Take(orvex_runtime_projector_get_restore_state(runtime_, &snapshot));
        if (outcome != nullptr)
        {
            *outcome = result;
        }
        else
        {
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_SUCCESS)
                << std::string(result.message.begin(), result.message.end());
        }
        std::vector<std::pair<std::wstring, std::wstring>> windows;
        // Holds for failures too: the array is null exactly when the count is 0, so the loop below
        // never follows a null pointer.
        EXPECT_EQ(snapshot.windows == nullptr, snapshot.windowCount == 0);
        for (std::uint64_t index = 0; index < snapshot.windowCount; ++index)
        {
            EXPECT_EQ(snapshot.windows[index].size, sizeof(OrvexRuntimeProjectorWindowView));
            // The texts are copied into strings of their own here, because the views point into
            // memory that the dispose call releases.
            windows.emplace_back(Wide(snapshot.windows[index].id), Wide(snapshot.windows[index].title));
        }
        // Runs after a failed call as well. Afterwards the owner is null and the size is kept, so
        // the record could be passed to another read as it is.
        orvex_runtime_projector_state_snapshot_dispose(&snapshot);
        EXPECT_EQ(snapshot.size, sizeof(snapshot));
        EXPECT_EQ(snapshot.owner, nullptr);
        return windows;
    }

    // Gives the window both the layout and the scene the fixture knows. A test that wants it
    // dropped breaks one of the two ids.
    HostWindow SceneWindow(std::u16string id) const
    {
        HostWindow window;
        window.id = std::move(id);
        window.kind = u"Scene";
        window.layoutId = U16(layoutId_);
        window.sceneId = U16(sceneId_);
        return window;
    }

    std::wstring layoutId_;
    std::wstring sceneId_;
    std::wstring sourceId_;
};

TEST_F(ProjectorRestoreState, ASaveKeepsTheCurrentWindowsInOrderInOneFixedForm)
{
    HostWindow program;
    program.left = 0.1;
    program.width = 320;
    program.isMaximized = 1;
    program.title = u"Say \"hi\"";
    HostWindow source;
    source.id = u"p3";
    source.kind = u"Source";
    source.mode = u"Fullscreen";
    source.sourceId = U16(sourceId_);
    std::vector<HostWindow> windows = {program, SceneWindow(u"p2"), source};

    // Each of these is dropped silently.
    HostWindow narrow;
    // 159 is one below the smallest width that is kept; the window with the id "edge" below sits
    // exactly on 160 for both width and height.
    narrow.id = u"narrow";
    narrow.width = 159;
    HostWindow farLeft;
    farLeft.id = u"farLeft";
    // The limit itself is already too far out: -100000 is dropped, while -99999.5 is kept further
    // down.
    farLeft.left = -100000;
    HostWindow lowerMode;
    lowerMode.id = u"lowerMode";
    // Modes are matched with their exact case, so "windowed" is not "Windowed".
    lowerMode.mode = u"windowed";
    HostWindow noId;
    noId.id.clear();
    HostWindow noKind;
    noKind.id = u"noKind";
    noKind.kind.clear();
    // The source window is otherwise valid, so only the unknown source id can be the reason it is
    // dropped.
    HostWindow goneSource = source;
    goneSource.id = u"goneSource";
    goneSource.sourceId = u"missing";
    HostWindow otherScene = SceneWindow(u"otherScene");
    otherScene.sceneId = u"missing";
    HostWindow tallEnough;
    tallEnough.id = u"edge";
    tallEnough.width = 160;
    tallEnough.height = 160;
    tallEnough.left = -99999.5;
    // Each one goes in right behind p1, so all seven stand between p1 and p2. The kept windows
    // must close up around them without changing their order.
    for (const HostWindow& dropped : {narrow, farLeft, lowerMode, noId, noKind, goneSource, otherScene})
    {
        windows.insert(windows.begin() + 1, dropped);
    }
    windows.push_back(tallEnough);

    ASSERT_EQ(Save(windows).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::wstring stored = Stored();
    // Ids that do not apply are written as empty texts rather than left out, and the fields have a
    // fixed order. A restore can therefore compare the stored text with its own form character by
    // character.
    EXPECT_TRUE(stored.starts_with(
        LR"({"version":1,"projectors":[{"id":"p1","kind":"Program","mode":"Windowed","screenKey":"screen-0",)"
        LR"("layoutId":"","sceneId":"","sourceId":"","title":)"))
        << std::string(stored.begin(), stored.end());
    // 0.1 has no exact binary form and is written with 17 significant digits, which read back as
    // the same double. Whole numbers get no decimal point.
    EXPECT_NE(stored.find(LR"("title":"Say \"hi\"","left":0.10000000000000001,"top":0,"width":320,"height":360,)"
                          LR"("isMaximized":true})"),
              std::wstring::npos)
        << std::string(stored.begin(), stored.end());
    // The closing brackets are part of the search, so this also proves that the edge window is the
    // last one stored.
    EXPECT_NE(stored.find(LR"("left":-99999.5,"top":0,"width":160,"height":160,"isMaximized":false}]})"),
              std::wstring::npos);

    const auto restored = Restore();
    ASSERT_EQ(restored.size(), 4u);
    EXPECT_EQ(restored[0], (std::pair<std::wstring, std::wstring>{L"p1", L"Say \"hi\""}));
    EXPECT_EQ(restored[1].first, L"p2");
    EXPECT_EQ(restored[2].first, L"p3");
    EXPECT_EQ(restored[3].first, L"edge");
    // The restore found its own form and left the text as it was.
    EXPECT_EQ(Stored(), stored);
}

TEST_F(ProjectorRestoreState, TheRestoreReturnsTheFieldsAsStored)
{
    HostWindow scene = SceneWindow(u"p2");
    // -12.25 is exact in binary, so the comparison after the trip through text can be for
    // equality.
    scene.left = -12.25;
    scene.top = 40;
    scene.width = 1280;
    scene.height = 720;
    scene.isMaximized = 1;
    ASSERT_EQ(Save({scene}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeProjectorStateSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Take(orvex_runtime_projector_get_restore_state(runtime_, &snapshot)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(snapshot.windowCount, 1u);
    // Refers into the snapshot's memory, so every check on it has to come before the dispose call.
    const OrvexRuntimeProjectorWindowView& view = snapshot.windows[0];
    EXPECT_EQ(Wide(view.kind), L"Scene");
    EXPECT_EQ(Wide(view.mode), L"Windowed");
    EXPECT_EQ(Wide(view.screenKey), L"screen-0");
    EXPECT_EQ(Wide(view.layoutId), layoutId_);
    EXPECT_EQ(Wide(view.sceneId), sceneId_);
    EXPECT_EQ(Wide(view.sourceId), L"");
    EXPECT_EQ(view.left, -12.25);
    EXPECT_EQ(view.top, 40);
    EXPECT_EQ(view.width, 1280);
    EXPECT_EQ(view.height, 720);
    EXPECT_EQ(view.isMaximized, 1u);
    EXPECT_EQ(view.reserved, 0u);
    orvex_runtime_projector_state_snapshot_dispose(&snapshot);
}

TEST_F(ProjectorRestoreState, WithoutSaveOnExitNothingIsRestoredAndTheTextIsLeftAlone)
{
    SetSaveOnExit(false);
    // With the setting off, even a text that would otherwise be replaced stays. Turning it off
    // costs the user nothing that was stored.
    Store(L"not json");
    EXPECT_TRUE(Restore().empty());
    EXPECT_EQ(Stored(), L"not json");
}

TEST_F(ProjectorRestoreState, AStoredTextThatIsNotOneValidDocumentIsReplacedByTheEmptyText)
{
    std::wstring many = LR"({"version":1,"projectors":[)";
    // 65 items, one more than the 64 a document may hold.
    for (int index = 0; index < 65; ++index)
    {
        many += index == 0 ? L"{}" : L",{}";
    }
    many += L"]}";
    // One mistake discards the whole document, including its good windows: the row with version 2
    // and the row with a stray 3 both contain a window that would be kept on its own. The version
    // must be the integer 1, so 1.0 and "1" do not count. A valid document without windows is also
    // reduced to the empty text.
    const std::wstring cases[] = {
        L"not json",
        LR"([])",
        LR"({"version":2,"projectors":[{"id":"p1","kind":"Program","mode":"Windowed"}]})",
        LR"({"version":1.0,"projectors":[]})",
        LR"({"version":"1","projectors":[]})",
        LR"({"projectors":[]})",
        LR"({"version":1,"projectors":{}})",
        LR"({"version":1,"projectors":[{"id":"p1","kind":"Program","mode":"Windowed"},3]})",
        LR"({"version":1,"projectors":[]})",
        many,
    };
    for (const std::wstring& text : cases)
    {
        // Shortened to 80 characters so the row with 65 items does not flood a failure report.
        SCOPED_TRACE(std::string(text.begin(), text.end()).substr(0, 80));
        Store(text);
        EXPECT_TRUE(Restore().empty());
        EXPECT_EQ(Stored(), L"");
    }
}

TEST_F(ProjectorRestoreState, BlankTextMeansNoProjectorsAndStaysAsItIs)
{
    // Blank text is taken as nothing saved, not as a broken document, so there is nothing to
    // repair and the spaces and tab stay.
    Store(L"  \t ");
    EXPECT_TRUE(Restore().empty());
    EXPECT_EQ(Stored(), L"  \t ");
}

TEST_F(ProjectorRestoreState, ReadingTrimsTextsAndFillsDefaultsThenRepairsTheStoredText)
{
    // Trimming comes before the checks, or "Fullscreen " would not be a known mode and p1 would be
    // dropped. A value of the wrong type falls back to its default instead of failing: "900" is no
    // number, so the width becomes 320, and 1 is no boolean, so isMaximized becomes false.
    Store(LR"({"version":1,"projectors":[{"id":" p1 ","kind":"Program","mode":"Fullscreen ","title":" T ",)"
          LR"("unknown":7,"left":5,"isMaximized":1},{"id":"p2","kind":"Preview","mode":"Windowed","width":"900"}]})");
    const auto restored = Restore();
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0], (std::pair<std::wstring, std::wstring>{L"p1", L"T"}));
    // The rewritten text has the unknown field removed, the missing ones filled in and the size
    // set to 320 by 180. A second restore would find its own form and write nothing.
    EXPECT_EQ(Stored(),
              LR"({"version":1,"projectors":[)"
              LR"({"id":"p1","kind":"Program","mode":"Fullscreen","screenKey":"","layoutId":"","sceneId":"",)"
              LR"("sourceId":"","title":"T","left":5,"top":0,"width":320,"height":180,"isMaximized":false},)"
              LR"({"id":"p2","kind":"Preview","mode":"Windowed","screenKey":"","layoutId":"","sceneId":"",)"
              LR"("sourceId":"","title":"","left":0,"top":0,"width":320,"height":180,"isMaximized":false}]})");
}

TEST_F(ProjectorRestoreState, AWindowOfADeletedSceneDisappearsFromTheStoredText)
{
    ASSERT_EQ(Save({SceneWindow(u"p2")}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_FALSE(Stored().empty());
    // Deleting the scene does not have to touch the saved text; the restore filters against the
    // workspace as it is now and writes back what is left. With no window left, that is the empty
    // text, not a document with an empty list.
    ASSERT_TRUE(Core().DeleteScene(sceneId_).Succeeded());
    EXPECT_TRUE(Restore().empty());
    EXPECT_EQ(Stored(), L"");
}

TEST_F(ProjectorRestoreState, EmptySavesStoreTheEmptyText)
{
    HostWindow narrow;
    narrow.width = 159;
    for (const std::vector<HostWindow>& windows : {std::vector<HostWindow>{}, std::vector<HostWindow>{narrow}})
    {
        // An old text has to be there first, otherwise an empty result could also mean that the
        // save wrote nothing.
        Store(L"x");
        ASSERT_EQ(Save(windows).code, ORVEX_RUNTIME_STATUS_SUCCESS);
        EXPECT_EQ(Stored(), L"");
    }
}

TEST_F(ProjectorRestoreState, AStoredTextWithoutAUtf8FormFailsTheRestore)
{
    // 0xD800 is half of a surrogate pair and has no UTF-8 form by itself. Unlike broken JSON,
    // which is replaced while the restore succeeds, this makes the call fail.
    Store(std::wstring(LR"({"version":1,"projectors":[{"id":")") + wchar_t(0xD800) + L"\"}]}");
    Outcome outcome;
    // Passing the outcome keeps Restore from expecting success itself.
    EXPECT_TRUE(Restore(&outcome).empty());
    EXPECT_NE(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(ProjectorRestoreState, RecordsAreChecked)
{
    const std::wstring arguments = Contract(L"Projector save-state arguments did not match the Runtime ABI contract.");
    const std::wstring item = Contract(L"Projector save-state item did not match the Runtime ABI contract.");

    EXPECT_EQ(Take(orvex_runtime_projector_save_state(runtime_, nullptr)).message, arguments);
    // 65 windows, one too many; each gets its own id. The export refuses the whole save instead of
    // storing the first 64.
    std::vector<HostWindow> windows(65);
    for (std::size_t index = 0; index < windows.size(); ++index)
    {
        windows[index].id = U16(L"p" + std::to_wstring(index));
    }
    const Outcome tooMany = Save(windows);
    EXPECT_EQ(tooMany.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(tooMany.message, arguments);
    // With 64 left the save goes through, and those windows serve as the known state for the
    // refusals below.
    windows.pop_back();
    ASSERT_EQ(Save(windows).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Restore().size(), 64u);

    const OrvexRuntimeProjectorWindowView good = ToView(HostWindow{});
    struct Case
    {
        const char* name;
        std::uint32_t size;
        std::uint32_t flags;
        std::uint64_t count;
        bool nullArray;
        std::uint32_t itemSize;
        std::uint32_t reserved;
        std::uint32_t maximized;
        const std::wstring* message;
    };
    // A good row would be 32, 0, 1, false, 240, 0, 0. Each row departs from it in one value, so
    // the expected message shows whether the outer record or the item was at fault. The message
    // pointers refer to the two locals above.
    const Case cases[] = {
        {"args size", 24, 0, 1, false, 240, 0, 0, &arguments},
        {"flags", 32, 1, 1, false, 240, 0, 0, &arguments},
        {"count without array", 32, 0, 1, true, 240, 0, 0, &arguments},
        {"item size", 32, 0, 1, false, 232, 0, 0, &item},
        {"item reserved", 32, 0, 1, false, 240, 1, 0, &item},
        {"maximized 2", 32, 0, 1, false, 240, 0, 2, &item},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        OrvexRuntimeProjectorWindowView view = good;
        view.size = test.itemSize;
        view.reserved = test.reserved;
        view.isMaximized = test.maximized;
        OrvexRuntimeProjectorStateArgs args{};
        args.size = test.size;
        args.flags = test.flags;
        args.windows = test.nullArray ? nullptr : &view;
        args.windowCount = test.count;
        const Outcome outcome = Take(orvex_runtime_projector_save_state(runtime_, &args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, *test.message);
    }
    // A refused save changes nothing.
    EXPECT_EQ(Restore().size(), 64u);

    // Only the size is set, so the array is null and the count is 0. That is a valid save of no
    // windows and clears the 64 stored before.
    OrvexRuntimeProjectorStateArgs empty{};
    empty.size = sizeof(empty);
    ASSERT_EQ(Take(orvex_runtime_projector_save_state(runtime_, &empty)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Stored(), L"");

    OrvexRuntimeProjectorStateSnapshot snapshot{};
    // The size is checked before the output is filled, and a null output gives the same message.
    snapshot.size = 32;
    const Outcome output = Take(orvex_runtime_projector_get_restore_state(runtime_, &snapshot));
    EXPECT_EQ(output.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(output.message, Contract(L"Projector restore-state output did not match the Runtime ABI contract."));
    EXPECT_EQ(Take(orvex_runtime_projector_get_restore_state(runtime_, nullptr)).message, output.message);
    // Disposing of nothing is allowed and must simply return.
    orvex_runtime_projector_state_snapshot_dispose(nullptr);
}

TEST_F(ProjectorRestoreState, TheSessionRefusesMoreThanSixtyFourWindows)
{
    ProjectorWindowState window;
    window.id = L"p1";
    window.kind = L"Program";
    window.mode = L"Windowed";
    // Calls the session directly, past the record checks, to show that it keeps the limit of 64
    // itself and answers with a message of its own.
    const RuntimeResult refused = session_->SaveProjectorState(std::vector<ProjectorWindowState>(65, window));
    EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
    // The key and the English wording are checked separately, so a changed catalog text is noticed
    // even though both sides of the first check would change together.
    EXPECT_EQ(refused.message, UiMessage(L"native.1a68f139fd2e3a35"));
    EXPECT_EQ(refused.message, L"Projector state could not be saved because it is not current.");
    EXPECT_TRUE(session_->SaveProjectorState(std::vector<ProjectorWindowState>(64, window)).Succeeded());
}

TEST(ProjectorStateWithoutCore, BothOperationsAreUnavailable)
{
    // Declared before the session so that it is destroyed after it; the session's database
    // argument points into this folder.
    Orvex::Tests::TemporaryFolder folder;
    // Constructed but never opened, so it has no Core session. Both operations must report that as
    // a failure instead of using the null pointer.
    ApplicationSession session(std::vector<std::wstring>{DatabaseArgument(folder)}, ApplicationSessionTables{});
    ASSERT_EQ(session.CoreSession(), nullptr);
    std::vector<ProjectorWindowState> states;
    const RuntimeResult copied = session.CopyProjectorRestoreState(states);
    EXPECT_EQ(copied.code, RuntimeCode::Failed);
    EXPECT_EQ(copied.message, Contract(L"Native Core is unavailable."));
    EXPECT_EQ(session.SaveProjectorState({}).code, RuntimeCode::Failed);
}

} // namespace
