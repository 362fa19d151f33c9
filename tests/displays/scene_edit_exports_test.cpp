// The scene editing surface through the exports of a running session: a runtime on a
// temporary database with its graphics session on the CPU Vulkan driver, a scene of
// solid colour items placed at known rectangles, and the gestures the host makes with
// the pointer.

#include "orvex/runtime/scene_edit.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;

// Runs hit tests, selection, moves, transform drags, transform actions and source copy and paste
// against a live session, and checks both what the exports return and what the core holds
// afterwards. SetUp builds the session, a layout and a scene with two Solid items, and publishes
// the runtime handle last. The helpers fill size-stamped argument records whose text pointers
// borrow from the fixture, call an export and turn its status into an Outcome through Take. They
// read sceneId_ when called, so a test can point them at another scene by assigning it. Expected
// messages pass through SanitizeUserVisibleRuntimeText before they are compared, so they follow
// whatever that function changes.
std::wstring Received(std::wstring text)
{
    return SanitizeUserVisibleRuntimeText(std::move(text));
}

// Looks the text up by its key and then sanitizes it, so an expectation names the message and not
// its wording and survives a rewording of the catalogue.
std::wstring Keyed(std::wstring_view key)
{
    return Received(UiMessage(key));
}

// Copies the text out, so the owner can be disposed right after. Null data becomes an empty
// string, so a missing text and an empty one compare equal here; a test that must tell them apart
// reads data itself.
std::wstring Owned(const OrvexRuntimeOwnedString& text)
{
    return text.data == nullptr ? std::wstring()
                                : Orvex::Native::Abi::FromAbiText(std::u16string_view(text.data, text.length));
}

// Converts one unit at a time. That is exact where wchar_t is 16 bits, or for characters that fit
// in a single UTF-16 unit, so keep test names within that range.
std::u16string U16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

// Texts the records point into; they live as long as the fixture.
class Texts
{
public:
    // Returns a null-terminated pointer to a copy of the text. Each call keeps a new copy, even of
    // a text seen before, and releases none until the fixture ends, so callers may pass
    // temporaries.
    const char16_t* Of(const std::wstring& text)
    {
        kept_.push_back(U16(text));
        return kept_.back().c_str();
    }
    OrvexRuntimeTextView View(const std::wstring& text)
    {
        const char16_t* data = Of(text);
        OrvexRuntimeTextView view{};
        view.size = sizeof(view);
        view.data = text.empty() ? nullptr : data;
        view.length = text.size();
        return view;
    }

private:
    // A deque leaves its elements where they are when it grows at the end. In a vector, growth
    // would move the strings, and the pointers already handed out to short texts, which can be
    // stored inside the string object, would dangle.
    std::deque<std::u16string> kept_;
};

// A hit test's answer that outlives the export's record. The texts are copied before the record is
// disposed; result is a plain copy taken at the same time, so read its numbers but not its own
// string fields, whose memory the dispose has given back.
struct Hit
{
    Outcome outcome;
    OrvexRuntimeSceneEditHitTestResult result{};
    std::wstring itemId;
    std::wstring sourceId;
    // Empty outside drop mode. In drop mode it can be filled while result.hit is 0, because a
    // point over an item that takes no drops falls through to the scene.
    std::wstring targetSceneId;
};

// The members are public because the case table below reaches them through a SceneEditExports
// reference. A test body is a class derived from the fixture, and C++ does not let it use
// protected members through a reference to the base.
class SceneEditExports : public ::testing::Test
{
public:
    // The steps build on one another: the layout gives the ids that the scene needs, the scene
    // holds the items, and the handle comes last. A failed ASSERT leaves the function at once,
    // with runtime_ still zero, which TearDown checks for.
    void SetUp() override
    {
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        // The startup message is printed on failure, since a null graphics session alone does not
        // tell why graphics failed to start.
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // The ids are read back from the domain rather than from the records passed in. Taking
        // both from the active layout's row makes sure that the layout and the collection belong
        // together.
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
        ASSERT_NE(active, domain->layouts.end());
        layoutId_ = active->id;
        collectionId_ = active->collection_id;
        Core::SceneRecord scene;
        ASSERT_TRUE(Core().CreateScene(collectionId_, L"Edit", scene).Succeeded());
        sceneId_ = scene.id;
        // Left covers x 100 to 300 and y 100 to 200, Right covers x 600 to 800 at the same height.
        // The tests rely on this: (150, 150) lies in Left, (650, 150) in Right and (1500, 900) in
        // neither.
        left_ = AddItem(sceneId_, L"Solid", L"Left", Core::DomainTransform{100.0, 100.0, 200.0, 100.0, 0.0});
        right_ = AddItem(sceneId_, L"Solid", L"Right", Core::DomainTransform{600.0, 100.0, 200.0, 100.0, 0.0});
        // Runs once the two items are stored. Tests that add items later do so without repeating
        // this call and still expect hit tests to find them.
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
        // The token reserved here is what CreateRuntimeHandle is given to create the handle, so
        // the reservation has to come first.
        std::uint64_t token = 0;
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        // Assigned only after the handle was created, so a non-zero runtime_ means there is
        // something for TearDown to destroy.
        runtime_ = ToAbiHandle(handle);
    }

    // GoogleTest calls this even after SetUp stopped at a failed ASSERT, so it has to cope with a
    // fixture that is only partly built.
    void TearDown() override
    {
        RuntimeHandle handle = FromAbiHandle(runtime_);
        // Drops the fixture's own share first. Otherwise it would keep the session alive while the
        // handle is destroyed and drained.
        session_.reset();
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            // Waiting for the retired runtime here keeps its shutdown inside this test, so a
            // failure is reported against the test that caused it and does not run into the next
            // one.
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
    }

    // Valid between a successful SetUp and TearDown, as it dereferences session_ unchecked. It
    // shares its name with the Core namespace alias; both work because a name before :: is looked
    // up among namespaces and types only, not functions.
    Core::CoreSession& Core() { return *session_->CoreSession(); }

    // An item of a new source at (x, y), top-left aligned; scales above 1 are its size.
    // Without a transform it keeps where the scene placed it.
    std::wstring AddItem(const std::wstring& sceneId, const std::wstring& providerKey, const std::wstring& name,
                         std::optional<Core::DomainTransform> transform)
    {
        Core::SourceDefinitionRecord source;
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        // After a failure the remaining steps still run and the returned id may be empty; the
        // item's name in the output tells which call it was.
        EXPECT_TRUE(Core().CreateSourceDefinition(providerKey, name, source).Succeeded()) << name;
        Core::SceneItemRecord item;
        EXPECT_TRUE(Core().AddSourceToScene(sceneId, layoutId_, source.id, item).Succeeded()) << name;
        // The position is a second write after the item was added. Draw items are added without
        // one.
        if (transform)
        {
            EXPECT_TRUE(Core().SetSceneItemTransform(sceneId, layoutId_, item.id, *transform).Succeeded()) << name;
        }
        return item.id;
    }

    // Reads what is stored, so a move in progress does not show here until it is committed. The
    // record is returned by value because the pointer found points into the snapshot, which this
    // function may be the last to hold. An item without a state gives a default record and no
    // failure.
    Core::SceneItemLayoutStateRecord Geometry(const std::wstring& itemId)
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        const Core::SceneItemLayoutStateRecord* state =
            Core::FindSceneItemLayoutStateForRenderContext(*domain, layoutId_, itemId);
        return state != nullptr ? *state : Core::SceneItemLayoutStateRecord{};
    }

    // Fills a record that passes the contract checks, so a test can then spoil a single field.
    // With a view scale of 1 on a 1920 by 1080 canvas, x and y are plain canvas coordinates. An
    // empty target is sent as null, meaning that no item is singled out.
    OrvexRuntimeSceneEditHitTestArgs HitArgs(double x, double y, std::uint32_t flags = 0,
                                             const std::wstring& target = {})
    {
        OrvexRuntimeSceneEditHitTestArgs args{};
        args.size = sizeof(args);
        args.scene = Of(sceneId_);
        args.layoutId = Of(layoutId_);
        args.itemId = target.empty() ? nullptr : Of(target);
        args.x = x;
        args.y = y;
        args.canvasWidth = 1920.0;
        args.canvasHeight = 1080.0;
        args.viewScale = 1.0;
        args.flags = flags;
        return args;
    }

    Hit HitTest(const OrvexRuntimeSceneEditHitTestArgs& args)
    {
        Hit hit;
        OrvexRuntimeSceneEditHitTestResult result{};
        // The caller states the size of the result record; the export refuses one left at 0, as
        // the first case of the table below shows.
        result.size = sizeof(result);
        hit.outcome = Take(orvex_runtime_scene_edit_hit_test(runtime_, &args, &result));
        hit.result = result;
        hit.itemId = Owned(result.hitItemId);
        hit.sourceId = Owned(result.hitSourceId);
        hit.targetSceneId = Owned(result.targetSceneId);
        // Must stay after the three copies above: the dispose releases the strings and clears
        // their pointers.
        orvex_runtime_scene_edit_hit_test_result_dispose(&result);
        return hit;
    }

    Hit HitAt(double x, double y, std::uint32_t flags = 0, const std::wstring& target = {})
    {
        return HitTest(HitArgs(x, y, flags, target));
    }

    // The mode values used by the tests are 1 to select the given items, 3 to take a selected item
    // out and 4 to clear. Mode 4 is the one that goes without items.
    Outcome Select(const std::vector<std::wstring>& itemIds, std::uint32_t mode)
    {
        std::vector<const OrvexRuntimeChar16*> ids;
        for (const std::wstring& id : itemIds)
        {
            ids.push_back(Of(id));
        }
        OrvexRuntimeSceneEditSelectionArgs args{};
        args.size = sizeof(args);
        args.scene = Of(sceneId_);
        args.layoutId = Of(layoutId_);
        // An empty vector may return null or some other pointer from data(), so null is passed
        // explicitly and an empty list looks the same on each run.
        args.itemIds = ids.empty() ? nullptr : ids.data();
        args.itemCount = ids.size();
        args.mode = mode;
        return Take(orvex_runtime_scene_edit_select(runtime_, &args));
    }

    // Starts a move of the given items with the pointer at (x, y). The array of pointers needs to
    // live only for this call, while the texts behind it stay with the fixture.
    Outcome BeginMove(const std::vector<std::wstring>& itemIds, double x, double y)
    {
        std::vector<const OrvexRuntimeChar16*> ids;
        for (const std::wstring& id : itemIds)
        {
            ids.push_back(Of(id));
        }
        OrvexRuntimeSceneEditMoveBeginArgs args{};
        args.size = sizeof(args);
        args.scene = Of(sceneId_);
        args.layoutId = Of(layoutId_);
        args.itemIds = ids.data();
        args.itemCount = ids.size();
        args.x = x;
        args.y = y;
        return Take(orvex_runtime_scene_edit_move_begin(runtime_, &args));
    }

    // Here x and y are a distance and not a point. After a move begun at (150, 150), an update of
    // (0, 500) without snapping takes Left from y 100 to y 600; read as a point it would have
    // given 450.
    Outcome UpdateMove(double x, double y, std::uint32_t flags)
    {
        OrvexRuntimeSceneEditMoveUpdateArgs args{};
        args.size = sizeof(args);
        args.x = x;
        args.y = y;
        args.flags = flags;
        return Take(orvex_runtime_scene_edit_move_update(runtime_, &args));
    }

    // One record type serves both copy and paste, so the tests build both through this helper. The
    // reserved field stays 0, because paste refuses a record with reserved bits set.
    OrvexRuntimeSceneEditTransformClipboardArgs Clipboard(const std::wstring& itemId)
    {
        OrvexRuntimeSceneEditTransformClipboardArgs args{};
        args.size = sizeof(args);
        args.scene = Of(sceneId_);
        args.layoutId = Of(layoutId_);
        args.itemId = Of(itemId);
        return args;
    }

    // The record takes actions 1 to 34; 0 and 35 are refused before the item is looked at.
    Outcome Action(const std::wstring& itemId, std::uint32_t action)
    {
        OrvexRuntimeSceneEditTransformActionArgs args{};
        args.size = sizeof(args);
        args.scene = Of(sceneId_);
        args.layoutId = Of(layoutId_);
        args.itemId = Of(itemId);
        args.action = action;
        return Take(orvex_runtime_scene_edit_apply_transform_action(runtime_, &args));
    }

    // These are running totals, so a test takes them before and after its own calls and compares
    // the difference.
    Graphics::GraphicsDisplayTimingTotals UpdateTimings()
    {
        GraphicsTopologySnapshot topology;
        EXPECT_TRUE(session_->CopyGraphicsTopologySnapshot(topology).Succeeded());
        return topology.sceneEditUpdates;
    }

    const char16_t* Of(const std::wstring& text) { return texts_.Of(text); }

    // Declared before session_ and therefore destroyed after it: members go in reverse order, and
    // the database folder has to outlast the session that uses it.
    Orvex::Tests::TemporaryFolder folder_;
    std::shared_ptr<ApplicationSession> session_;
    // Zero until SetUp has succeeded, which TearDown takes to mean that there is nothing to
    // destroy.
    OrvexRuntimeHandle runtime_{};
    Texts texts_;
    // Stays the same when a test moves on to another scene, as the layout is not tied to a single
    // scene.
    std::wstring layoutId_;
    std::wstring collectionId_;
    // The scene that the helpers act on. Some tests assign it midway, so any record built before
    // that still names the former scene.
    std::wstring sceneId_;
    std::wstring left_;
    std::wstring right_;
};

const std::wstring kSelectionContract = L"Scene edit selection arguments did not match the X0 ABI contract.";

// Calls each export with a faulty record twice, once with a zero handle and once with the live
// one. The same answer both times shows that the record is checked first; otherwise the zero
// handle would be reported instead.
TEST_F(SceneEditExports, RecordsOutOfContractAreRefusedBeforeTheHandle)
{
    const OrvexRuntimeHandle none{};
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and
        // receive the fixture and the handle as arguments.
        OrvexRuntimeStatus (*call)(SceneEditExports&, OrvexRuntimeHandle);
        std::wstring message;
    };
    const std::vector<Case> cases = {
        {"hit test with a result of size 0",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // The arguments are good and the result keeps its size of 0, so the refusal can only
             // come from the result record.
             const OrvexRuntimeSceneEditHitTestArgs args = f.HitArgs(150.0, 150.0);
             OrvexRuntimeSceneEditHitTestResult result{};
             return orvex_runtime_scene_edit_hit_test(h, &args, &result);
         },
         L"Scene edit hit-test arguments did not match the X0 ABI contract."},
        {"hit test with flags 16",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // The rest of the record is valid, which leaves the flag value 16 as the sole reason
             // for the refusal.
             const OrvexRuntimeSceneEditHitTestArgs args = f.HitArgs(150.0, 150.0, 16);
             OrvexRuntimeSceneEditHitTestResult result{};
             result.size = sizeof(result);
             return orvex_runtime_scene_edit_hit_test(h, &args, &result);
         },
         L"Scene edit hit-test arguments did not match the X0 ABI contract."},
        {"hit test without a layout",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // A null layout breaks the record's contract. A layout that is named but unknown gets
             // past the record and is answered with NOT_FOUND by the session, as a later test
             // checks.
             OrvexRuntimeSceneEditHitTestArgs args = f.HitArgs(150.0, 150.0);
             args.layoutId = nullptr;
             OrvexRuntimeSceneEditHitTestResult result{};
             result.size = sizeof(result);
             return orvex_runtime_scene_edit_hit_test(h, &args, &result);
         },
         L"Scene edit hit-test arguments did not match the X0 ABI contract."},
        {"selection mode 10",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // This record has no items either, yet the answer is the contract message and not the
             // one about missing items. So the range of the mode is checked before the list.
             OrvexRuntimeSceneEditSelectionArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             args.layoutId = f.Of(f.layoutId_);
             args.mode = 10;
             return orvex_runtime_scene_edit_select(h, &args);
         },
         kSelectionContract},
        {"selection mode 1 without items",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // Mode 1 is in range and an empty list is well formed; it is the combination that is
             // refused, with a message of its own.
             OrvexRuntimeSceneEditSelectionArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             args.layoutId = f.Of(f.layoutId_);
             args.mode = 1;
             return orvex_runtime_scene_edit_select(h, &args);
         },
         L"Scene edit selection requires at least one item unless the mode is clear."},
        {"selection of two ids through a null list",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // itemIds is still null while the count says 2. Trusting the count would read through
             // the null pointer.
             OrvexRuntimeSceneEditSelectionArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             args.layoutId = f.Of(f.layoutId_);
             args.itemCount = 2;
             args.mode = 1;
             return orvex_runtime_scene_edit_select(h, &args);
         },
         Keyed(L"native.1895516411501d71")},
        {"move begin with an empty id",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // The first id is good and the second empty, so the check has to go through the list
             // and not stop at the first entry.
             const OrvexRuntimeChar16* ids[] = {f.Of(f.left_), f.Of(L"")};
             OrvexRuntimeSceneEditMoveBeginArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             args.layoutId = f.Of(f.layoutId_);
             args.itemIds = ids;
             args.itemCount = 2;
             return orvex_runtime_scene_edit_move_begin(h, &args);
         },
         Keyed(L"native.2983bf831ac113aa")},
        {"move update with flag 1",
         [](SceneEditExports&, OrvexRuntimeHandle h)
         {
             // Flag 1 is not among the flags a move update takes, while flag 4 gets through in the
             // next test.
             OrvexRuntimeSceneEditMoveUpdateArgs args{};
             args.size = sizeof(args);
             args.flags = 1;
             return orvex_runtime_scene_edit_move_update(h, &args);
         },
         L"Scene edit move-update arguments did not match the X0 ABI contract."},
        {"move update at an infinite point",
         [](SceneEditExports&, OrvexRuntimeHandle h)
         {
             // Only x is infinite and y stays 0, so a finite value in one coordinate must not
             // excuse the other.
             OrvexRuntimeSceneEditMoveUpdateArgs args{};
             args.size = sizeof(args);
             args.x = std::numeric_limits<double>::infinity();
             return orvex_runtime_scene_edit_move_update(h, &args);
         },
         L"Scene edit move-update arguments did not match the X0 ABI contract."},
        {"drag update with flag 8 alone",
         [](SceneEditExports&, OrvexRuntimeHandle h)
         {
             // Flag 8 is refused alone but accepted together with flag 1: the next test sends 9,
             // which is 8 plus 1.
             OrvexRuntimeSceneEditTransformDragUpdateArgs args{};
             args.size = sizeof(args);
             args.flags = 8;
             return orvex_runtime_scene_edit_transform_drag_update(h, &args);
         },
         L"Scene edit transform-drag update arguments did not match the X0 ABI contract."},
        {"drag update with flag 16",
         [](SceneEditExports&, OrvexRuntimeHandle h)
         {
             // Flag 1 is set as well, so the refusal rests on 16 and not on a flag standing
             // without its companion.
             OrvexRuntimeSceneEditTransformDragUpdateArgs args{};
             args.size = sizeof(args);
             args.flags = 16 | 1;
             return orvex_runtime_scene_edit_transform_drag_update(h, &args);
         },
         L"Scene edit transform-drag update arguments did not match the X0 ABI contract."},
        {"drag begin with role 1",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // Role 1 is what a hit test reports for a point inside an item, away from its
             // handles. It is a valid answer there but not a role that a transform drag can start
             // with.
             OrvexRuntimeSceneEditTransformDragBeginArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             args.layoutId = f.Of(f.layoutId_);
             args.itemId = f.Of(f.left_);
             args.role = 1;
             return orvex_runtime_scene_edit_transform_drag_begin(h, &args);
         },
         L"Scene edit transform-drag begin arguments did not match the X0 ABI contract."},
        {"drag begin with role 11",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // One past role 10, which the session accepts in the next test.
             OrvexRuntimeSceneEditTransformDragBeginArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             args.layoutId = f.Of(f.layoutId_);
             args.itemId = f.Of(f.left_);
             args.role = 11;
             return orvex_runtime_scene_edit_transform_drag_begin(h, &args);
         },
         L"Scene edit transform-drag begin arguments did not match the X0 ABI contract."},
        {"action 0",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // A zeroed record in which the action was forgotten carries this value, so it must
             // not pass as a real action.
             OrvexRuntimeSceneEditTransformActionArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             args.layoutId = f.Of(f.layoutId_);
             args.itemId = f.Of(f.left_);
             args.action = 0;
             return orvex_runtime_scene_edit_apply_transform_action(h, &args);
         },
         L"Scene edit transform-action arguments did not match the X0 ABI contract."},
        {"action 35",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // One past 34, the highest action that the next test gets through.
             OrvexRuntimeSceneEditTransformActionArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             args.layoutId = f.Of(f.layoutId_);
             args.itemId = f.Of(f.left_);
             args.action = 35;
             return orvex_runtime_scene_edit_apply_transform_action(h, &args);
         },
         L"Scene edit transform-action arguments did not match the X0 ABI contract."},
        {"transform paste with reserved bits",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // A paste record that is otherwise complete. Refusing non-zero reserved bits keeps
             // them free to be given a meaning later.
             OrvexRuntimeSceneEditTransformClipboardArgs args = f.Clipboard(f.left_);
             args.reserved = 1;
             return orvex_runtime_scene_edit_paste_transform(h, &args);
         },
         L"Scene edit transform-paste arguments did not match the X0 ABI contract."},
        {"source copy without an item",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // itemId stays null: there is no source to copy without the item that shows it.
             OrvexRuntimeSceneEditSourceCopyArgs args{};
             args.size = sizeof(args);
             args.scene = f.Of(f.sceneId_);
             return orvex_runtime_scene_edit_copy_source(h, &args);
         },
         L"Scene edit source-copy arguments did not match the X0 ABI contract."},
        {"duplicate paste of another size",
         [](SceneEditExports& f, OrvexRuntimeHandle h)
         {
             // A size that is too large is refused just as one that is too small, so the size has
             // to match exactly and not merely be enough.
             OrvexRuntimeSceneEditSourcePasteDuplicateArgs args{};
             args.size = sizeof(args) + 8;
             args.scene = f.Of(f.sceneId_);
             return orvex_runtime_scene_edit_paste_source_duplicate(h, &args);
         },
         L"Scene edit source-paste-duplicate arguments did not match the X0 ABI contract."},
    };
    for (const Case& c : cases)
    {
        // The zero handle comes first, so a handle check that ran ahead of the record check would
        // already show in the first round.
        for (const OrvexRuntimeHandle handle : {none, runtime_})
        {
            const Outcome outcome = Take(c.call(*this, handle));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
            // Messages made by Keyed have been through Received once already, so the comparison
            // relies on a second pass leaving them unchanged.
            EXPECT_EQ(outcome.message, Received(c.message)) << c.name;
        }
    }
}

TEST_F(SceneEditExports, TheEdgesOfEachRecordsRangesReachTheSession)
{
    // Accepted by the records: the session answers (with the core's verdict where the
    // gesture is out of order), never with the contract message.
    EXPECT_EQ(Select({}, 4).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // No move has been begun, so the outcome itself is left open. Only the message is compared, to
    // show that flag 4 got past the record.
    EXPECT_NE(UpdateMove(1.0, 1.0, 4).message,
              Received(L"Scene edit move-update arguments did not match the X0 ABI contract."));
    OrvexRuntimeSceneEditTransformDragUpdateArgs drag{};
    drag.size = sizeof(drag);
    // Flags 8 and 1 together, the pair that the record accepts although it refuses 8 alone.
    drag.flags = 9;
    EXPECT_NE(Take(orvex_runtime_scene_edit_transform_drag_update(runtime_, &drag)).message,
              Received(L"Scene edit transform-drag update arguments did not match the X0 ABI contract."));
    // 1 and 34 are the two ends of the accepted range; their neighbours 0 and 35 are in the table
    // of refused records above.
    EXPECT_EQ(Action(left_, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Action(left_, 34).code, ORVEX_RUNTIME_STATUS_SUCCESS);

    // The session's own refusals of the flags the records let through.
    EXPECT_EQ(Take(session_->UpdateSceneItemMove(1.0, 1.0, 1)).message, Keyed(L"native.f269f02114a9c022"));
    // A drag is opened first, so the refusal of the next update is about its flags and not about a
    // missing drag. Calling the session directly goes round the record check, which would have
    // stopped flag 8 earlier.
    ASSERT_TRUE(session_->BeginSceneItemTransformDrag(sceneId_, layoutId_, left_, 10, 300.0, 200.0).Succeeded());
    EXPECT_EQ(Take(session_->UpdateSceneItemTransformDrag(1.0, 1.0, 8)).message, Keyed(L"native.cdb0292272dc707a"));
    // Ends the drag begun above, since a refused update does not finish the gesture.
    EXPECT_TRUE(session_->CancelSceneItemTransformDrag().Succeeded());
}

TEST_F(SceneEditExports, AHitNamesTheTopItemWithItsSourceAndBox)
{
    const Hit hit = HitAt(150.0, 150.0);
    ASSERT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << hit.outcome.message;
    EXPECT_EQ(hit.result.hit, 1u);
    EXPECT_EQ(hit.itemId, left_);
    const Core::SceneItemRecord* item = Core::FindSceneItemById(*Core().AcquireDomainState(), left_);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(hit.sourceId, item->source_id);
    EXPECT_EQ(hit.result.itemFlagA, 1u);
    EXPECT_EQ(hit.result.itemFlagB, 1u);
    EXPECT_EQ(hit.result.locked, 0u);
    // The reported box is the stored transform in canvas units: the position as it is, and the
    // scales of 200 and 100 as width and height.
    EXPECT_DOUBLE_EQ(hit.result.itemX, 100.0);
    EXPECT_DOUBLE_EQ(hit.result.itemY, 100.0);
    EXPECT_DOUBLE_EQ(hit.result.itemWidth, 200.0);
    EXPECT_DOUBLE_EQ(hit.result.itemHeight, 100.0);
    // Role 1 stands for the inside of the item. The point is 50 units from the nearest edges and
    // no target was named whose handles could come first.
    EXPECT_EQ(hit.result.dragRole, 1u);
    EXPECT_EQ(hit.result.scopeFlag, 1u);
    // Counts the items that were considered, not those under the point: Right starts at x 600 and
    // is included.
    EXPECT_EQ(hit.result.candidateCount, 2u);
    // A solid colour source keeps its own editable pixel size.
    EXPECT_EQ(hit.result.sourceSizeEditable, 1u);
    EXPECT_EQ(hit.result.sourceSizeEditing, 0u);

    // The scene's name finds it as well.
    OrvexRuntimeSceneEditHitTestArgs byName = HitArgs(650.0, 150.0);
    // Replaces the id with the name given to the scene in SetUp and leaves the other fields alone.
    byName.scene = Of(L"Edit");
    const Hit named = HitTest(byName);
    ASSERT_EQ(named.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << named.outcome.message;
    EXPECT_EQ(named.itemId, right_);
}

TEST_F(SceneEditExports, DropModeNamesTheSceneThatReceivesDroppedMedia)
{
    // Over empty canvas: the edited scene itself.
    Hit hit = HitAt(1500.0, 900.0, ORVEX_RUNTIME_SCENE_EDIT_HIT_DROP_TARGET);
    ASSERT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << hit.outcome.message;
    EXPECT_EQ(hit.targetSceneId, sceneId_);
    // Solid colour items take no drops, so the point over one falls through to the scene.
    hit = HitAt(150.0, 150.0, ORVEX_RUNTIME_SCENE_EDIT_HIT_DROP_TARGET);
    // The point lies inside Left, so without drop mode this would be a hit. The target scene is
    // filled all the same.
    EXPECT_EQ(hit.result.hit, 0u);
    EXPECT_EQ(hit.targetSceneId, sceneId_);

    // Over a nested scene that takes drops: that scene.
    Core::SceneRecord nested;
    ASSERT_TRUE(Core().CreateScene(collectionId_, L"Nested", nested).Succeeded());
    Core::SourceDefinitionRecord source;
    // This setting is what ties the Scene source to the nested scene, and it is where the expected
    // target id comes from.
    Core::SourceSettingRecord sceneSetting{L"sceneId", Core::SettingValue::Text(nested.id)};
    ASSERT_TRUE(Core().CreateSourceDefinition(L"Scene", L"Nested scene", {sceneSetting}, source).Succeeded());
    Core::SceneItemRecord item;
    ASSERT_TRUE(Core().AddSourceToScene(sceneId_, layoutId_, source.id, item).Succeeded());
    // The item covers x 1000 to 1300 and y 500 to 700, so it holds (1100, 600) and stays clear of
    // the two solid items.
    ASSERT_TRUE(Core()
                    .SetSceneItemTransform(sceneId_, layoutId_, item.id,
                                           Core::DomainTransform{1000.0, 500.0, 300.0, 200.0, 0.0})
                    .Succeeded());
    hit = HitAt(1100.0, 600.0, ORVEX_RUNTIME_SCENE_EDIT_HIT_DROP_TARGET);
    ASSERT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << hit.outcome.message;
    // The two ids belong to different levels: the hit item is part of the edited scene, while the
    // target is the scene shown inside it.
    EXPECT_EQ(hit.itemId, item.id);
    EXPECT_EQ(hit.targetSceneId, nested.id);
    // Without drop mode the same point reports no receiving scene.
    EXPECT_TRUE(HitAt(1100.0, 600.0).targetSceneId.empty());

    // A scene that takes no drops has nowhere to put them.
    Core::SceneRecord closed;
    ASSERT_TRUE(
        Core()
            .CreateScene(collectionId_, L"Closed", 0, L"", true, true, true, true, closed, Core::SceneCreateOptions{})
            .Succeeded());
    // Guards the premise. If this way of creating a scene ever gave one that accepts drops, the
    // test should stop here and not fail further down with a misleading message.
    ASSERT_FALSE(closed.accept_drop);
    // The helpers now act on the closed scene.
    sceneId_ = closed.id;
    hit = HitAt(1500.0, 900.0, ORVEX_RUNTIME_SCENE_EDIT_HIT_DROP_TARGET);
    // The drop is refused as an error. A success with an empty target would leave the host to find
    // out for itself that there is no receiver.
    EXPECT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(hit.outcome.message, Keyed(L"native.9ec933eb9fa5b75f.ApplicationSession.context1"));
}

TEST_F(SceneEditExports, APointOverNothingSucceedsWithoutAHit)
{
    const Hit hit = HitAt(1500.0, 900.0);
    ASSERT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << hit.outcome.message;
    EXPECT_EQ(hit.result.hit, 0u);
    // Both items were considered and neither holds the point, so this is a true miss and not an
    // empty scene.
    EXPECT_EQ(hit.result.candidateCount, 2u);
    EXPECT_TRUE(hit.itemId.empty());
}

TEST_F(SceneEditExports, TheTargetsHandlesAreReportedAsDragRoles)
{
    // The top-left corner of the target under "target handles first".
    const Hit corner = HitAt(100.0, 100.0, ORVEX_RUNTIME_SCENE_EDIT_HIT_TARGET_HANDLES_FIRST, left_);
    ASSERT_EQ(corner.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << corner.outcome.message;
    EXPECT_EQ(corner.itemId, left_);
    EXPECT_EQ(corner.result.dragRole, ORVEX_RUNTIME_SCENE_EDIT_DRAG_TOP_LEFT);
    // Left runs from x 100 to 300 and from y 100 to 200, so this point is the middle of its right
    // edge.
    const Hit edge = HitAt(300.0, 150.0, ORVEX_RUNTIME_SCENE_EDIT_HIT_TARGET_HANDLES_FIRST, left_);
    EXPECT_EQ(edge.result.dragRole, ORVEX_RUNTIME_SCENE_EDIT_DRAG_RIGHT);
}

TEST_F(SceneEditExports, UnknownLayoutsAndScenesAreNotFound)
{
    OrvexRuntimeSceneEditHitTestArgs args = HitArgs(150.0, 150.0);
    args.layoutId = Of(L"no-such-layout");
    Hit hit = HitTest(args);
    EXPECT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(hit.outcome.message, Keyed(L"native.be393296cf33459e"));
    // The record is built afresh, so that the scene is the only wrong field and the unknown layout
    // cannot answer for it.
    args = HitArgs(150.0, 150.0);
    args.scene = Of(L"no-such-scene");
    hit = HitTest(args);
    EXPECT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(hit.outcome.message, Keyed(L"native.2f3c1c17ad2d01f1"));
    // The view scale is the session's own check.
    args = HitArgs(150.0, 150.0);
    args.viewScale = 0.0;
    hit = HitTest(args);
    EXPECT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(hit.outcome.message, Keyed(L"native.24e2ed670dcd47d6"));
}

TEST_F(SceneEditExports, ADisabledParentGroupHidesItsChildren)
{
    Core::SourceDefinitionRecord groupSource;
    Core::SceneItemRecord groupItem;
    ASSERT_TRUE(Core().GroupSceneItems(sceneId_, L"Group", {left_}, groupSource, groupItem).Succeeded());
    // The premise: grouping alone does not hide the item, so the miss below comes from disabling
    // the group.
    ASSERT_EQ(HitAt(150.0, 150.0).result.hit, 1u);

    ASSERT_TRUE(Core().SetSceneItemEnabled(sceneId_, layoutId_, groupItem.id, false, false).Succeeded());
    const Core::SceneItemRecord* child = Core::FindSceneItemById(*Core().AcquireDomainState(), left_);
    ASSERT_NE(child, nullptr);
    // The child's own flag is still set. A hit test that looked at this flag only would go on
    // finding the item.
    ASSERT_TRUE(child->is_enabled);
    const Hit hit = HitAt(150.0, 150.0);
    ASSERT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << hit.outcome.message;
    // On failure the output names the item that was hit by mistake.
    EXPECT_EQ(hit.result.hit, 0u) << std::string(hit.itemId.begin(), hit.itemId.end());
}

TEST_F(SceneEditExports, ADrawItemIsReportedLockedAndNeverTransformable)
{
    // A drawing covers the canvas and takes no geometry of its own.
    const std::wstring draw = AddItem(sceneId_, L"Draw", L"Pen", std::nullopt);
    const Hit hit = HitAt(1500.0, 900.0, ORVEX_RUNTIME_SCENE_EDIT_HIT_TARGET_HANDLES_FIRST, draw);
    ASSERT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << hit.outcome.message;
    // The point lies over empty canvas as far as the solid items go, so the hit shows that the
    // drawing covers more than a rectangle placed by the test.
    EXPECT_EQ(hit.itemId, draw);
    // Compare the Solid item hit in the earlier test, which reports locked 0 and itemFlagA 1.
    EXPECT_EQ(hit.result.locked, 1u);
    EXPECT_EQ(hit.result.itemFlagA, 0u);
    // Skipping locked items passes through it.
    EXPECT_EQ(HitAt(1500.0, 900.0, ORVEX_RUNTIME_SCENE_EDIT_HIT_SKIP_LOCKED).result.hit, 0u);
}

TEST_F(SceneEditExports, AudioOnlySourcesAreNoCandidates)
{
    // The item is given the whole canvas as its rectangle, so a miss can only be due to the kind
    // of source and not to where it lies.
    AddItem(sceneId_, L"AudioInput", L"Mic", Core::DomainTransform{0.0, 0.0, 1920.0, 1080.0, 0.0});
    const Hit hit = HitAt(1500.0, 900.0);
    ASSERT_EQ(hit.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << hit.outcome.message;
    EXPECT_EQ(hit.result.hit, 0u);
    // Still the two solid items: the audio source is left out before the count, not merely passed
    // over at the point.
    EXPECT_EQ(hit.result.candidateCount, 2u);
}

TEST_F(SceneEditExports, DuringAMoveTheHitTestSeesTheDraggedGeometry)
{
    // Snapping is turned off in the update that follows, so the result is exact. Left goes from y
    // 100 to 600 and then covers y 600 to 700, which holds (150, 650) and no longer (150, 150).
    ASSERT_EQ(BeginMove({left_}, 150.0, 150.0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(UpdateMove(0.0, 500.0, ORVEX_RUNTIME_SCENE_EDIT_MOVE_NO_SNAP).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(HitAt(150.0, 650.0).itemId, left_);
    EXPECT_EQ(HitAt(150.0, 150.0).result.hit, 0u);
    // Nothing is stored until the commit.
    EXPECT_DOUBLE_EQ(Geometry(left_).y, 100.0);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_move_commit(runtime_)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The commit stores the moved position, 100 plus 500, and x stays at 100 because the update
    // had no horizontal part.
    EXPECT_DOUBLE_EQ(Geometry(left_).y, 600.0);
    EXPECT_DOUBLE_EQ(Geometry(left_).x, 100.0);
}

TEST_F(SceneEditExports, ACancelledMoveKeepsTheStoredGeometry)
{
    ASSERT_EQ(BeginMove({left_, right_}, 150.0, 150.0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(UpdateMove(40.0, 30.0, ORVEX_RUNTIME_SCENE_EDIT_MOVE_NO_SNAP).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_move_cancel(runtime_)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(HitAt(150.0, 150.0).itemId, left_);
    // Had the update been stored, Right would stand at 640, which is 600 plus 40.
    EXPECT_DOUBLE_EQ(Geometry(right_).x, 600.0);
    // A commit without a move is the core's refusal.
    EXPECT_NE(Take(orvex_runtime_scene_edit_move_commit(runtime_)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(SceneEditExports, EveryUpdateThatReachesTheCoreIsTimed)
{
    // Taken as a baseline, so the check below depends only on the updates made in this test.
    const std::uint64_t before = UpdateTimings().count;
    ASSERT_EQ(BeginMove({left_}, 150.0, 150.0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(UpdateMove(5.0, 5.0, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Refused by the core, still timed.
    EXPECT_NE(Take(session_->UpdateSceneItemMove(5.0, 5.0, 1)).code, 0u);
    // Refused by the record: never reaches the core.
    EXPECT_EQ(UpdateMove(5.0, 5.0, 1).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    const Graphics::GraphicsDisplayTimingTotals after = UpdateTimings();
    // Three updates were made and two count: the accepted one and the one sent straight to the
    // session. The third stopped at its record.
    EXPECT_EQ(after.count, before + 2);
    // Relations that hold for any run: the total includes the longest update, and the longest is
    // at least as long as the last. Fixed durations would depend on the machine.
    EXPECT_GE(after.totalNanoseconds, after.maxNanoseconds);
    EXPECT_GE(after.maxNanoseconds, after.lastNanoseconds);
    EXPECT_GT(after.maxNanoseconds, 0u);
}

TEST_F(SceneEditExports, HitTestsAreTimedForTheTopology)
{
    GraphicsTopologySnapshot before;
    ASSERT_TRUE(session_->CopyGraphicsTopologySnapshot(before).Succeeded());
    HitAt(150.0, 150.0);
    HitAt(1500.0, 900.0);
    GraphicsTopologySnapshot after;
    ASSERT_TRUE(session_->CopyGraphicsTopologySnapshot(after).Succeeded());
    // One of the two points hits an item and the other misses; both are counted.
    EXPECT_EQ(after.sceneEditHitTests.count, before.sceneEditHitTests.count + 2);
    // Hit tests and updates have separate totals, so the one must not add to the other.
    EXPECT_EQ(after.sceneEditUpdates.count, before.sceneEditUpdates.count);
}

TEST_F(SceneEditExports, AutoArrangementOwnsThePlacementOfItsItems)
{
    Core::SceneRecord arranged;
    Core::SceneCreateOptions options;
    // The setting under test: with it the scene places its items itself and refuses gestures that
    // would place them by hand.
    options.auto_arrange = 1;
    ASSERT_TRUE(
        Core().CreateScene(collectionId_, L"Grid", 0, L"", true, true, true, true, arranged, options).Succeeded());
    sceneId_ = arranged.id;
    // Storing a transform directly in the core still succeeds in an arranged scene; what the test
    // expects to be refused are the gestures.
    const std::wstring solid = AddItem(sceneId_, L"Solid", L"Cell", Core::DomainTransform{0.0, 0.0, 100.0, 100.0, 0.0});
    const std::wstring draw = AddItem(sceneId_, L"Draw", L"Ink", std::nullopt);

    // The drawing comes first and the arranged item second, so the check has to look at the whole
    // list. One item under arrangement is enough to refuse the move for both.
    Outcome outcome = BeginMove({draw, solid}, 10.0, 10.0);
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Keyed(L"native.scene.autoArrangeOwnsPlacement"));
    // The refusal must leave no half-begun move behind that a later update or commit could act on.
    EXPECT_FALSE(Core().SceneEditState().moveActive);

    OrvexRuntimeSceneEditTransformDragBeginArgs drag{};
    drag.size = sizeof(drag);
    drag.scene = Of(sceneId_);
    drag.layoutId = Of(layoutId_);
    drag.itemId = Of(solid);
    drag.role = ORVEX_RUNTIME_SCENE_EDIT_DRAG_BOTTOM_RIGHT;
    outcome = Take(orvex_runtime_scene_edit_transform_drag_begin(runtime_, &drag));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Keyed(L"native.scene.autoArrangeOwnsTransform"));

    // A drawing keeps its own geometry in an arranged scene.
    outcome = BeginMove({draw}, 10.0, 10.0);
    // Only the message is compared, as the move may still be refused for another reason. What
    // matters is that arrangement is not the reason given.
    EXPECT_NE(outcome.message, Keyed(L"native.scene.autoArrangeOwnsPlacement"));
}

TEST_F(SceneEditExports, TransformActionsAndTheTransformClipboardWorkOnStoredItems)
{
    ASSERT_EQ(Action(right_, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Action 1 takes Right from (600, 100) to the canvas origin, which also makes the paste below
    // visible as a change of position.
    EXPECT_DOUBLE_EQ(Geometry(right_).x, 0.0);
    EXPECT_DOUBLE_EQ(Geometry(right_).y, 0.0);

    OrvexRuntimeSceneEditTransformClipboardArgs copy = Clipboard(left_);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_copy_transform(runtime_, &copy)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeSceneEditTransformClipboardArgs paste = Clipboard(right_);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_paste_transform(runtime_, &paste)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Right now has Left's position. Both values differ from the 0 left by the action, so they can
    // only come from the paste.
    EXPECT_DOUBLE_EQ(Geometry(right_).x, 100.0);
    EXPECT_DOUBLE_EQ(Geometry(right_).y, 100.0);

    // Items the scene does not hold have no extent to act on.
    Outcome outcome = Action(L"no-such-item", 4);
    // Action 4 lies within the accepted range, so the record passes and the answer comes from the
    // search for the item.
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(outcome.message, Keyed(L"native.75fb9e19792e7013"));
    copy = Clipboard(L"no-such-item");
    outcome = Take(orvex_runtime_scene_edit_copy_transform(runtime_, &copy));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(outcome.message, Keyed(L"native.ApplicationSession.0d78b2af533e"));
    paste = Clipboard(L"no-such-item");
    outcome = Take(orvex_runtime_scene_edit_paste_transform(runtime_, &paste));
    EXPECT_EQ(outcome.message, Keyed(L"native.ApplicationSession.6954c1831d80"));
}

TEST_F(SceneEditExports, ACopiedSourceIsPastedAsAReferenceAndAsADuplicate)
{
    // Takes a new snapshot on each call, since a snapshot held from before a paste would not show
    // the new item. It counts over the items of the whole domain and not of one scene.
    const auto itemsOf = [&](const std::wstring& sourceId)
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        return std::count_if(domain->scene_items.begin(), domain->scene_items.end(),
                             [&](const Core::SceneItemRecord& item) { return item.source_id == sourceId; });
    };
    const std::wstring sourceId = Core::FindSceneItemById(*Core().AcquireDomainState(), left_)->source_id;
    const std::size_t sources = Core().AcquireDomainState()->source_definitions.size();

    OrvexRuntimeSceneEditSourceCopyArgs copy{};
    copy.size = sizeof(copy);
    copy.scene = Of(sceneId_);
    copy.itemId = Of(left_);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_copy_source(runtime_, &copy)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeSceneEditSourcePasteReferenceArgs reference{};
    reference.size = sizeof(reference);
    // The paste records name only the scene that receives the item. The source comes from the copy
    // made before, so the copy has to succeed first.
    reference.scene = Of(sceneId_);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_paste_source_reference(runtime_, &reference)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The original item and the pasted one now share a single source.
    EXPECT_EQ(itemsOf(sourceId), 2);
    OrvexRuntimeSceneEditSourcePasteDuplicateArgs duplicate{};
    duplicate.size = sizeof(duplicate);
    duplicate.scene = Of(sceneId_);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_paste_source_duplicate(runtime_, &duplicate)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The duplicate has a source of its own, so the number of items on the original source does
    // not grow.
    EXPECT_EQ(itemsOf(sourceId), 2);
    // One more source after both pastes: the duplicate added it and the reference added none.
    EXPECT_EQ(Core().AcquireDomainState()->source_definitions.size(), sources + 1);
}

TEST_F(SceneEditExports, SelectionReachesTheCoreAndClearsWithoutItems)
{
    ASSERT_EQ(Select({left_, right_}, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Vectors are compared in order, so this also checks that the ids keep the order in which they
    // were sent.
    EXPECT_EQ(Core().SceneEditState().selectedItemIds, (std::vector<std::wstring>{left_, right_}));
    ASSERT_EQ(Select({right_}, 3).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Right was selected, and naming it with mode 3 leaves Left alone in the selection.
    EXPECT_EQ(Core().SceneEditState().selectedItemIds, (std::vector<std::wstring>{left_}));
    ASSERT_EQ(Select({}, 4).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Core().SceneEditState().selectedItemIds.empty());
}

TEST_F(SceneEditExports, WorkspaceEditModesAreOnlyTheFiveToNine)
{
    // The session is called directly. Mode 7 lies within the range and is accepted without any
    // items.
    EXPECT_EQ(Take(session_->SetWorkspaceEditMode(sceneId_, layoutId_, {}, 7)).code, 0u);
    // Mode 4 clears the selection in the select export, but it lies just below the range of the
    // workspace edit modes and is refused here.
    const Outcome outcome = Take(session_->SetWorkspaceEditMode(sceneId_, layoutId_, {left_}, 4));
    EXPECT_EQ(outcome.code, 1u);
    EXPECT_EQ(outcome.message, Keyed(L"native.259c8ef115213e74.ApplicationSession.context1"));
}

TEST_F(SceneEditExports, TheSnapSensitivitySettingReachesTheHitTest)
{
    // Only the canvas edges attract; the snap is reported for the hit item.
    const auto set = [&](const wchar_t* key, Core::SettingValue value)
    { ASSERT_TRUE(Core().SetSettingValue(key, value).Succeeded()) << std::string(key, key + std::wcslen(key)); };
    set(L"workspace.snapping.enabled", Core::SettingValue::Boolean(true));
    set(L"workspace.snapping.screenEdges", Core::SettingValue::Boolean(true));
    set(L"workspace.snapping.otherSources", Core::SettingValue::Boolean(false));
    set(L"workspace.snapping.centerLines", Core::SettingValue::Boolean(false));

    // 0.8 from the left edge: within a sensitivity of 1.
    ASSERT_TRUE(
        Core()
            .SetSceneItemTransform(sceneId_, layoutId_, left_, Core::DomainTransform{0.8, 300.0, 200.0, 100.0, 0.0})
            .Succeeded());
    set(L"workspace.snapping.sensitivity", Core::SettingValue::Double(1.0));
    // The item covers x 0.8 to 200.8 and y 300 to 400, so the point is well inside it.
    Hit hit = HitAt(100.0, 350.0);
    ASSERT_EQ(hit.itemId, left_) << std::string(hit.outcome.message.begin(), hit.outcome.message.end());
    EXPECT_EQ(hit.result.snappedX, 1u);
    // The snap is given as the distance to move and not as a position: from 0.8 to the edge at 0
    // is -0.8.
    EXPECT_NEAR(hit.result.snapX, -0.8, 1e-9);
    // The item's top is 300 from the upper edge and its bottom 680 from the lower one, both far
    // beyond a sensitivity of 1.
    EXPECT_EQ(hit.result.snappedY, 0u);

    // 150 from the edge: beyond a sensitivity of 100; 90 is within it.
    ASSERT_TRUE(
        Core()
            .SetSceneItemTransform(sceneId_, layoutId_, left_, Core::DomainTransform{150.0, 300.0, 200.0, 100.0, 0.0})
            .Succeeded());
    set(L"workspace.snapping.sensitivity", Core::SettingValue::Double(100.0));
    hit = HitAt(250.0, 350.0);
    ASSERT_EQ(hit.itemId, left_);
    // The right side is no nearer: it stands at 350, far from the canvas edge at 1920.
    EXPECT_EQ(hit.result.snappedX, 0u);
    ASSERT_TRUE(
        Core()
            .SetSceneItemTransform(sceneId_, layoutId_, left_, Core::DomainTransform{90.0, 300.0, 200.0, 100.0, 0.0})
            .Succeeded());
    // The changed position counts at the next hit test, with no refresh in between.
    EXPECT_EQ(HitAt(200.0, 350.0).result.snappedX, 1u);
}

// The settings store refuses values outside 1..100; a value stored otherwise (an older
// workspace) still reaches the hit test held to that range.
TEST(SceneEditSnapSensitivity, IsHeldToOneToAHundred)
{
    // The function is called directly, so no session or database is needed.
    EXPECT_DOUBLE_EQ(ClampSnapSensitivity(0.5), 1.0);
    EXPECT_DOUBLE_EQ(ClampSnapSensitivity(250.0), 100.0);
    EXPECT_DOUBLE_EQ(ClampSnapSensitivity(10.0), 10.0);
}

TEST_F(SceneEditExports, MultiviewHitTestsCheckTheirRecordsAndTheClickSetting)
{
    OrvexRuntimeMultiviewHitTestArgs args{};
    args.size = sizeof(args);
    args.x = 10.0;
    args.y = 10.0;
    args.width = 640;
    args.height = 360;
    // The arguments are valid here, so the refusal and its message concern the missing result
    // alone.
    Outcome outcome = Take(orvex_runtime_multiview_hit_test(runtime_, &args, nullptr));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Received(L"Multiview hit-test result output did not match the Runtime ABI contract."));

    OrvexRuntimeMultiviewHitTestResult result{};
    // Values that the export would not leave behind, so the zeros checked below prove that it
    // wrote to the record and did not just leave it untouched.
    result.hit = 7;
    result.reserved = 9;
    // Each pair spoils one field: a width of 0 with a good target, then a good width with target
    // 2.
    for (const auto& [width, target] : {std::pair{0u, 0u}, std::pair{640u, 2u}})
    {
        OrvexRuntimeMultiviewHitTestArgs bad = args;
        bad.width = width;
        bad.target = target;
        outcome = Take(orvex_runtime_multiview_hit_test(runtime_, &bad, &result));
        EXPECT_EQ(outcome.message, Received(L"Multiview hit-test arguments did not match the Runtime ABI contract."));
        // The caller did not set the size. This export stamps it itself, even when it refuses the
        // arguments.
        EXPECT_EQ(result.size, sizeof(result));
        EXPECT_EQ(result.hit, 0u);
        EXPECT_EQ(result.reserved, 0u);
    }

    // With clicking turned off, the same valid arguments must give a success without a hit, not an
    // error.
    ASSERT_TRUE(Core()
                    .SetSettingValue(L"workspace.multiview.clickToSwitchBetweenScenes",
                                     Orvex::Native::Core::SettingValue::Boolean(false))
                    .Succeeded());
    outcome = Take(orvex_runtime_multiview_hit_test(runtime_, &args, &result));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << outcome.message;
    EXPECT_EQ(result.hit, 0u);
    EXPECT_EQ(Owned(result.hitSceneId), L"");
    // The two strings are released one by one, as the test owns them after a successful call.
    orvex_runtime_owned_string_dispose(&result.hitSceneId);
    orvex_runtime_owned_string_dispose(&result.hitSourceId);
}

TEST_F(SceneEditExports, TheResultDisposeLeavesARecordReadyForTheNextTest)
{
    const OrvexRuntimeSceneEditHitTestArgs args = HitArgs(150.0, 150.0);
    OrvexRuntimeSceneEditHitTestResult result{};
    result.size = sizeof(result);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_hit_test(runtime_, &args, &result)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Makes sure that there is a text to release, as the check for null after the dispose would
    // otherwise prove nothing.
    ASSERT_NE(result.hitItemId.data, nullptr);
    orvex_runtime_scene_edit_hit_test_result_dispose(&result);
    // The size survives the dispose, so the same record can go straight into the next call without
    // being stamped again.
    EXPECT_EQ(result.size, sizeof(result));
    EXPECT_EQ(result.hitItemId.data, nullptr);
    EXPECT_EQ(result.hit, 0u);
    ASSERT_EQ(Take(orvex_runtime_scene_edit_hit_test(runtime_, &args, &result)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Owned(result.hitItemId), left_);
    orvex_runtime_scene_edit_hit_test_result_dispose(&result);
    // A failed test leaves the record as it was.
    OrvexRuntimeSceneEditHitTestArgs unknown = args;
    unknown.scene = Of(L"no-such-scene");
    // A mark that the tests above do not get from a hit test, so finding it afterwards shows that
    // the failed call did not write the field.
    result.hit = 5;
    EXPECT_EQ(Take(orvex_runtime_scene_edit_hit_test(runtime_, &unknown, &result)).code,
              ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(result.hit, 5u);
}

} // namespace
