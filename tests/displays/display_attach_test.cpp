// Attach, resize and detach through the exports of a running session: a runtime on a
// temporary database with its graphics session on the CPU Vulkan driver, and
// headless views standing in for the host's surfaces.

#include "orvex/runtime/displays.h"
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Gpu = Orvex::Platform::Gpu;
namespace Graphics = Orvex::Native::Graphics;

// Attach records and both headless views use this one size, 64 by 36, so a default attach fits its
// surface. Resize asks for twice that, 128 by 72, which makes an applied resize easy to tell from
// an ignored one.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 36;
// The polling helpers return as soon as their condition holds, so only a failing run spends this
// whole time.
constexpr auto kLongWait = std::chrono::seconds(30);

// What the host receives: texts in technical wording reach it filtered.
std::wstring Received(std::wstring text)
{
    return SanitizeUserVisibleRuntimeText(std::move(text));
}

// Several different field errors share this text, so a match on it proves little unless the record
// has a single broken field. The tests therefore start from a valid record and change one thing.
const std::wstring kAttachContract = Received(L"Graphics display attach requires a supported native surface, "
                                              L"generation, canvas coverage and non-zero pixel size.");

// Lets a record built in place be passed to an export that takes a pointer. The temporary lives
// until the end of the full expression, so the result is good inside that one call and must not be
// stored.
template <typename T> const T* Ptr(const T& value)
{
    return &value;
}

// Texts the records point into; they live as long as the fixture.
class Texts
{
public:
    // Copies the text first and points the view at the copy, so the caller's string may be a
    // temporary. The length counts UTF-16 units, not bytes.
    OrvexRuntimeTextView View(const std::u16string& text)
    {
        kept_.push_back(text);
        const std::u16string& stored = kept_.back();
        OrvexRuntimeTextView view{};
        view.size = sizeof(OrvexRuntimeTextView);
        // An empty text becomes a null pointer with length 0, while its size field is still filled
        // in. That differs from a view reset with {}, where the size is 0 too.
        view.data = stored.empty() ? nullptr : reinterpret_cast<const OrvexRuntimeChar16*>(stored.data());
        view.length = stored.size();
        return view;
    }

private:
    // A deque leaves existing elements in place on push_back. In a vector, growth would move the
    // strings, and a short one that keeps its characters inside the object would leave earlier
    // views dangling.
    std::deque<std::u16string> kept_;
};

// Each test gets its own session, database and runtime handle. Calls go in through the exported
// functions with runtime_, and the effects are read back directly from session_, which is the same
// session the handle refers to.
class DisplayAttach : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database lies in the fixture's temporary folder, so no workspace carries over from
        // one test to the next.
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
        Orvex::Native::Core::CollectionRecord collection;
        collection.name = L"Show";
        Orvex::Native::Core::LayoutRecord layout;
        layout.name = L"Main";
        // Gives the workspace a collection and a layout. Later tests rely on both: they look up
        // the active ones or take the first layout of the snapshot.
        ASSERT_TRUE(session_->CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // Has to follow the initial setup, because the render state is built from the workspace
        // that the setup has just filled.
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
        // A creation is reserved first, and its token is then handed to CreateRuntimeHandle
        // together with the session.
        std::uint64_t token = 0;
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        runtime_ = ToAbiHandle(handle);
        // Two views of equal size let a test give one surface id a second window, or keep two
        // surfaces attached at once.
        first_ = Gpu::HeadlessView::Create(kWidth, kHeight);
        second_ = Gpu::HeadlessView::Create(kWidth, kHeight);
    }

    // GoogleTest runs this even when an ASSERT ended SetUp early, so it has to cope with a fixture
    // that is only partly built.
    void TearDown() override
    {
        RuntimeHandle handle = FromAbiHandle(runtime_);
        // The fixture gives up its own reference before the handle is destroyed, so it does not
        // keep the session alive while the runtime is drained below.
        session_.reset();
        // The id is still zero when SetUp stopped before it created the handle, and then there is
        // nothing to destroy or drain.
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
        // Comes last here but still before the members are destroyed, so the views exist while
        // queued blocks finish.
        Gpu::WaitForQueuedBlocks();
    }

    // Builds a record that is meant to pass every check, so a test changes only the field it is
    // about. The feed stays all zero, which leaves its choice to the display kind, and nothing is
    // sent until the test calls the export.
    OrvexRuntimeDisplayAttachArgs Attach(const std::u16string& surfaceId, Gpu::HeadlessView& view,
                                         std::uint32_t displayKind, std::uint64_t generation)
    {
        OrvexRuntimeDisplayAttachArgs args{};
        args.size = sizeof(args);
        args.nativeSurfaceSize = 32;
        args.nativeSurfaceKind = ORVEX_RUNTIME_NATIVE_SURFACE_HEADLESS_VIEW;
        // The handle travels as a plain integer and carries no ownership. The view is kept alive
        // by the fixture's shared pointer.
        args.nativeSurfaceHandle = reinterpret_cast<std::uint64_t>(view.Handle());
        args.surfaceId = texts_.View(surfaceId);
        args.displayKind = displayKind;
        args.pixelWidth = kWidth;
        args.pixelHeight = kHeight;
        args.contentsScale = 1.0;
        args.secondScale = 1.0;
        args.canvasCoverage = 1.0;
        args.visible = 1;
        args.generation = generation;
        return args;
    }

    // The size is fixed at double the attach size, and the generation is the caller's choice
    // because a resize takes effect only when it equals the registered one.
    OrvexRuntimeDisplayResizeArgs Resize(const std::u16string& surfaceId, std::uint64_t generation)
    {
        OrvexRuntimeDisplayResizeArgs args{};
        args.size = sizeof(args);
        args.surfaceId = texts_.View(surfaceId);
        args.pixelWidth = kWidth * 2;
        args.pixelHeight = kHeight * 2;
        args.contentsScale = 1.0;
        args.secondScale = 1.0;
        args.visible = 1;
        args.generation = generation;
        return args;
    }

    // Carries only the surface id and the generation. Tests pass a wrong generation on purpose to
    // show that the display then stays.
    OrvexRuntimeDisplayDetachArgs Detach(const std::u16string& surfaceId, std::uint64_t generation)
    {
        OrvexRuntimeDisplayDetachArgs args{};
        args.size = sizeof(args);
        args.surfaceId = texts_.View(surfaceId);
        args.generation = generation;
        return args;
    }

    // Searches a copied list and returns a copy, so the result does not follow later changes and
    // tests call it again after each step. An empty result means the surface id is not registered.
    std::optional<GraphicsDisplayRegistration> Registration(const std::wstring& surfaceId) const
    {
        for (auto& [id, registration] : session_->CopyGraphicsDisplayRegistrations())
        {
            if (id == surfaceId)
            {
                return registration;
            }
        }
        return std::nullopt;
    }

    // The graphics session's displays once its render thread took in what was posted.
    std::uint32_t DisplayCountOnceSettled(std::uint32_t expected)
    {
        // Attach and detach reach the render thread with a delay, so the count is polled. The
        // helper returns at the first match, which shows that the count was reached, not that it
        // will stay there.
        const auto deadline = std::chrono::steady_clock::now() + kLongWait;
        std::uint32_t count = 0;
        // The count is read before the deadline is looked at, so there is at least one reading. On
        // a timeout the last count is returned, and the caller's EXPECT_EQ then prints the real
        // number.
        while ((count = session_->GraphicsSession()->Snapshot().displayCount) != expected &&
               std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return count;
    }

    // Polls until the view's first layer has presented at least the given number of images, and
    // gives false on a timeout so that the caller decides how serious that is.
    static bool WaitForPresents(Gpu::HeadlessView& view, std::uint64_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + kLongWait;
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The layers are fetched anew in every round, because the view may have none yet when
            // waiting starts and front() on an empty list is undefined.
            const auto layers = view.Sublayers();
            if (!layers.empty() && layers.front()->PresentedCount() >= count)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Declared first and therefore destroyed last, so the folder with the database outlives every
    // other member.
    Orvex::Tests::TemporaryFolder folder_;
    std::shared_ptr<ApplicationSession> session_;
    // Starts zeroed, which is how TearDown recognises that no handle was created.
    OrvexRuntimeHandle runtime_{};
    // Holds the characters behind every view placed in a record, so a record must not be used
    // after the fixture is gone.
    Texts texts_;
    std::shared_ptr<Gpu::HeadlessView> first_;
    std::shared_ptr<Gpu::HeadlessView> second_;
};

TEST_F(DisplayAttach, RecordsOutOfContractAreRefusedBeforeTheHandle)
{
    const OrvexRuntimeHandle none{};
    // Both the handle and the record are wrong here. Getting the message about the arguments shows
    // that the record is checked first.
    Outcome outcome = Take(orvex_runtime_graphics_attach_display(none, nullptr));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Received(L"Graphics display attach arguments did not match the G0 ABI contract."));
    OrvexRuntimeDisplayAttachArgs attach = Attach(u"s", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PREVIEW, 1);
    // Now the handle is live and only the size field is off, so the refusal comes from the size
    // alone.
    attach.size = 263;
    EXPECT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &attach)).message,
              Received(L"Graphics display attach arguments did not match the G0 ABI contract."));

    // Resize and detach keep the same order as attach: with an empty handle and a null record, the
    // record is what gets reported.
    outcome = Take(orvex_runtime_graphics_resize_display(none, nullptr));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Received(L"Graphics display resize arguments did not match the G0 ABI contract."));
    outcome = Take(orvex_runtime_graphics_detach_display(none, nullptr));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Received(L"Graphics display detach arguments did not match the G0 ABI contract."));

    // A record in contract reaches the handle check.
    attach.size = sizeof(attach);
    // The same record with its size put right gets past the contract check and fails on the empty
    // handle. Only failure is asserted, not a particular code.
    EXPECT_NE(Take(orvex_runtime_graphics_attach_display(none, &attach)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Registration(L"s").has_value());
}

TEST_F(DisplayAttach, CanvasCoverageMustBeAboveZeroAndAtMostOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The values sit on and beyond both ends of the range: 0.0 is already refused, and 1.0000001
    // is just past the allowed 1.0. NaN compares false with everything, so a check that only asks
    // for "at most 0 or above 1" would let it through.
    for (const double coverage : {0.0, -1.0, 1.0000001, infinity, nan})
    {
        OrvexRuntimeDisplayAttachArgs args = Attach(u"program", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, 1);
        args.canvasCoverage = coverage;
        const Outcome outcome = Take(orvex_runtime_graphics_attach_display(runtime_, &args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << coverage;
        EXPECT_EQ(outcome.message, kAttachContract) << coverage;
    }
    // Five refused attaches must leave no trace, so the successful attach that follows is the
    // first one for this surface.
    EXPECT_FALSE(Registration(L"program").has_value());
    OrvexRuntimeDisplayAttachArgs args = Attach(u"program", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, 1);
    args.canvasCoverage = 0.5;
    EXPECT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Surface id, view and generation are the same as in the attach before, so this call changes
    // the existing registration: its coverage goes from 0.5 to 1.0.
    args.canvasCoverage = 1.0;
    EXPECT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_TRUE(Registration(L"program").has_value());
    EXPECT_EQ(Registration(L"program")->canvasCoverage, 1.0) << "the second attach updated in place";
}

TEST_F(DisplayAttach, TheOtherAttachFieldsAreCheckedInOrder)
{
    struct Case
    {
        const char* name;
        // A lambda without captures converts to this plain function pointer, so a case can change
        // any field but cannot use variables of the test.
        void (*change)(OrvexRuntimeDisplayAttachArgs&);
        std::uint32_t code;
        std::wstring message;
    };
    // Each case breaks one field of a valid record. The first seven share the general attach text,
    // while flags, feed size and display kind have texts of their own, so those three also show
    // which check refused the record.
    const std::vector<Case> cases{
        {"empty surface id", [](auto& a) { a.surfaceId = {}; }, 1, kAttachContract},
        {"surface size", [](auto& a) { a.nativeSurfaceSize = 24; }, 1, kAttachContract},
        {"surface kind 0", [](auto& a) { a.nativeSurfaceKind = 0; }, 1, kAttachContract},
        {"handle 0", [](auto& a) { a.nativeSurfaceHandle = 0; }, 1, kAttachContract},
        {"surface reserved", [](auto& a) { a.nativeSurfaceReserved = 1; }, 1, kAttachContract},
        {"width 0", [](auto& a) { a.pixelWidth = 0; }, 1, kAttachContract},
        {"generation 0", [](auto& a) { a.generation = 0; }, 1, kAttachContract},
        {"flags", [](auto& a) { a.flags = 1; }, 1, Received(L"Graphics display attach flags are not supported.")},
        {"feed size", [](auto& a) { a.feed.size = 8; }, 1,
         Received(L"Graphics display feed descriptor did not match the X0 ABI contract.")},
        {"display kind 0", [](auto& a) { a.displayKind = 0; }, 1,
         Received(L"Graphics display attach requires a known display kind.")},
    };
    for (const Case& item : cases)
    {
        // A fresh record for every case keeps the change made by one case out of the next.
        OrvexRuntimeDisplayAttachArgs args = Attach(u"preview", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PREVIEW, 1);
        item.change(args);
        const Outcome outcome = Take(orvex_runtime_graphics_attach_display(runtime_, &args));
        EXPECT_EQ(outcome.code, item.code) << item.name;
        EXPECT_EQ(outcome.message, item.message) << item.name;
    }
    // Both sides are looked at: the session must hold no registration, and the graphics session
    // must hold no display.
    EXPECT_FALSE(Registration(L"preview").has_value());
    EXPECT_EQ(session_->GraphicsSession()->Snapshot().displayCount, 0u);
}

TEST_F(DisplayAttach, AnAllZeroFeedTakesTheDisplayKindsDefaultOrIsRefused)
{
    OrvexRuntimeDisplayAttachArgs preview = Attach(u"preview", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PREVIEW, 1);
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &preview)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_TRUE(Registration(L"preview").has_value());
    // The registration carries the feed kind twice, as its own field and inside the feed. Both
    // have to receive the default chosen for a zero feed.
    EXPECT_EQ(Registration(L"preview")->feedKind, kFeedKindPreview);
    EXPECT_EQ(Registration(L"preview")->feed.kind, kFeedKindPreview);

    // A projector has no default feed, so the same all-zero feed that works for a preview is
    // refused here.
    OrvexRuntimeDisplayAttachArgs projector = Attach(u"projector", *second_, ORVEX_RUNTIME_DISPLAY_KIND_PROJECTOR, 1);
    const Outcome outcome = Take(orvex_runtime_graphics_attach_display(runtime_, &projector));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The message is compared by its key and by its filtered wording, so both ways of looking it
    // up must lead to the same text.
    EXPECT_EQ(outcome.message, UiMessage(L"native.b53c736521ce18ed"));
    EXPECT_EQ(outcome.message, Received(L"Graphics display feed does not match the requested display kind."));
    EXPECT_FALSE(Registration(L"projector").has_value());

    // The workspace is consulted: a layout that does not exist is refused.
    projector.feed.kind = ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM;
    projector.feed.layoutId = texts_.View(u"no-such-layout");
    const Outcome unknown = Take(orvex_runtime_graphics_attach_display(runtime_, &projector));
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(unknown.message, UiMessage(L"native.39d0161b03c52c22"));
}

TEST_F(DisplayAttach, AProgramDisplayPresentsTheRenderedProgram)
{
    OrvexRuntimeDisplayAttachArgs args = Attach(u"program", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, 1);
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // This has to be an ASSERT: the next line takes the first layer without checking that there is
    // one.
    ASSERT_TRUE(WaitForPresents(*first_, 2)) << "the display never presented";
    const Gpu::PresentedImage image = first_->Sublayers().front()->ReadPresentedImage();
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    EXPECT_EQ(DisplayCountOnceSettled(1), 1u);
}

TEST_F(DisplayAttach, TheLargerGenerationWinsForASurface)
{
    OrvexRuntimeDisplayAttachArgs seven = Attach(u"program", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, 7);
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &seven)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The display id tells whether a later attach kept this display or put another in its place.
    const std::uint64_t displayId = Registration(L"program")->displayId;
    ASSERT_EQ(DisplayCountOnceSettled(1), 1u);

    // The same window with an older generation: nothing changes.
    OrvexRuntimeDisplayAttachArgs five = Attach(u"program", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, 5);
    // The older record differs in visibility so that an update applied by mistake would show. The
    // call still returns success, so the host cannot tell from the code that its record was
    // ignored.
    five.visible = 0;
    EXPECT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &five)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Registration(L"program")->generation, 7u);
    EXPECT_TRUE(Registration(L"program")->visible);
    EXPECT_EQ(Registration(L"program")->displayId, displayId);

    // Another window with an older generation: its display is made, then retired.
    OrvexRuntimeDisplayAttachArgs other = Attach(u"program", *second_, ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, 5);
    EXPECT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &other)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Registration(L"program")->displayId, displayId);
    // The id alone would not show which window is in use, so the surface handle is compared too:
    // it must still be that of the first view.
    EXPECT_EQ(Registration(L"program")->surfaceHandle, reinterpret_cast<std::uint64_t>(first_->Handle()));
    EXPECT_EQ(DisplayCountOnceSettled(1), 1u);

    // Another window with a newer generation replaces the display and retires the old one.
    other.generation = 8;
    EXPECT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &other)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(Registration(L"program")->displayId, displayId);
    EXPECT_EQ(Registration(L"program")->surfaceHandle, reinterpret_cast<std::uint64_t>(second_->Handle()));
    EXPECT_EQ(DisplayCountOnceSettled(1), 1u);
    // Shows that the replacement really draws into the second view, beyond being registered for
    // it.
    EXPECT_TRUE(WaitForPresents(*second_, 1));
}

TEST_F(DisplayAttach, ResizeAndDetachNeedTheRegisteredGeneration)
{
    // For an unknown surface the two calls differ: resize reports NOT_FOUND, while detach succeeds
    // because there is nothing left to remove. A host may therefore detach twice without an error.
    Outcome outcome = Take(orvex_runtime_graphics_resize_display(runtime_, Ptr(Resize(u"unknown", 1))));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(outcome.message, UiMessage(L"native.765338c92a4a76ab"));
    EXPECT_EQ(outcome.message, Received(L"Graphics display resize requested an unknown surface id."));
    EXPECT_EQ(Take(orvex_runtime_graphics_detach_display(runtime_, Ptr(Detach(u"unknown", 1)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeDisplayAttachArgs args = Attach(u"program", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, 3);
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The display is registered with generation 3. A resize with 2 returns success but leaves the
    // width at 64; the one with 3 below moves it to 128.
    EXPECT_EQ(Take(orvex_runtime_graphics_resize_display(runtime_, Ptr(Resize(u"program", 2)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Registration(L"program")->width, kWidth) << "another generation changes nothing";
    EXPECT_EQ(Take(orvex_runtime_graphics_resize_display(runtime_, Ptr(Resize(u"program", 3)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Registration(L"program")->width, kWidth * 2);
    // The resize record built here sets no coverage, and the value from the attach has to survive
    // the resize.
    EXPECT_EQ(Registration(L"program")->canvasCoverage, 1.0);

    // The surface and generation are right, so the zero height is the only reason left for a
    // refusal.
    OrvexRuntimeDisplayResizeArgs bad = Resize(u"program", 3);
    bad.pixelHeight = 0;
    outcome = Take(orvex_runtime_graphics_resize_display(runtime_, &bad));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message,
              Received(L"Graphics display resize requires surface id, generation and non-zero pixel size."));
    bad = Resize(u"program", 3);
    bad.flags = 2;
    EXPECT_EQ(Take(orvex_runtime_graphics_resize_display(runtime_, &bad)).message,
              Received(L"Graphics display resize flags are not supported."));
    // Generation 0 is refused as a bad argument, unlike a non-zero generation that merely differs
    // from the registered one, which is accepted and ignored.
    OrvexRuntimeDisplayDetachArgs badDetach = Detach(u"program", 0);
    EXPECT_EQ(Take(orvex_runtime_graphics_detach_display(runtime_, &badDetach)).message,
              Received(L"Graphics display detach requires a surface id and generation."));
    badDetach = Detach(u"program", 3);
    badDetach.flags = 1;
    EXPECT_EQ(Take(orvex_runtime_graphics_detach_display(runtime_, &badDetach)).message,
              Received(L"Graphics display detach flags are not supported."));

    // Even a newer generation is ignored: detach wants an exact match with 3, whereas in attach
    // the larger number wins.
    EXPECT_EQ(Take(orvex_runtime_graphics_detach_display(runtime_, Ptr(Detach(u"program", 4)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Registration(L"program").has_value()) << "another generation detaches nothing";
    // The display must have reached the render thread before it is detached. Otherwise the count
    // of 0 below could be read before the display ever arrived and would prove nothing.
    ASSERT_EQ(DisplayCountOnceSettled(1), 1u);
    EXPECT_EQ(Take(orvex_runtime_graphics_detach_display(runtime_, Ptr(Detach(u"program", 3)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Registration(L"program").has_value());
    EXPECT_EQ(DisplayCountOnceSettled(0), 0u);
}

TEST_F(DisplayAttach, TheDesignerDocumentDisplayKeepsItsSizeUntilDetached)
{
    // A size of 0 by 0 stands for no attached display of the default designer document.
    EXPECT_EQ(session_->DesignerDocumentDisplaySize(), std::make_pair(0u, 0u));
    OrvexRuntimeDisplayAttachArgs args = Attach(u"designer", *first_, ORVEX_RUNTIME_DISPLAY_KIND_DESIGNER, 1);
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The feed was left all zero, so the designer kind filled in the default document id. The size
    // tracked by the session belongs to that document.
    EXPECT_EQ(Registration(L"designer")->feed.sourceId, kDefaultDesignerDocumentId);
    EXPECT_EQ(session_->DesignerDocumentDisplaySize(), std::make_pair(kWidth, kHeight));
    ASSERT_EQ(Take(orvex_runtime_graphics_resize_display(runtime_, Ptr(Resize(u"designer", 1)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(session_->DesignerDocumentDisplaySize(), std::make_pair(kWidth * 2, kHeight * 2));

    // Another designer document does not move the size.
    OrvexRuntimeDisplayAttachArgs named = Attach(u"named", *second_, ORVEX_RUNTIME_DISPLAY_KIND_DESIGNER, 1);
    named.feed.kind = ORVEX_RUNTIME_DISPLAY_FEED_DESIGNER_DOCUMENT;
    named.feed.sourceId = texts_.View(u"document-2");
    // An unusual width makes a mix-up visible: if the second document moved the size, 10 would
    // appear in place of 128.
    named.pixelWidth = 10;
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &named)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(session_->DesignerDocumentDisplaySize(), std::make_pair(kWidth * 2, kHeight * 2));

    ASSERT_EQ(Take(orvex_runtime_graphics_detach_display(runtime_, Ptr(Detach(u"designer", 1)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The size falls back to zero although the display named "named" is still attached, since that
    // one shows a different document.
    EXPECT_EQ(session_->DesignerDocumentDisplaySize(), std::make_pair(0u, 0u));
}

TEST_F(DisplayAttach, SourceDemandIsRequestedOnlyWhenWhatIsShownChanges)
{
    SourceDemandRefresh& demand = *session_->SourceDemand();
    // Take returns whether a refresh was requested and clears the request. This first call drops
    // whatever the setup left behind, so later results belong to the step just before them.
    demand.Take();
    OrvexRuntimeDisplayAttachArgs args = Attach(u"preview", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PREVIEW, 1);
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(demand.Take()) << "a fresh attach";

    // The same surface, generation and feed at another size: no new demand.
    args.pixelWidth = kWidth * 2;
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(demand.Take());
    EXPECT_EQ(Registration(L"preview")->width, kWidth * 2);

    args.visible = 0;
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(demand.Take()) << "the visible flag changed";

    const std::shared_ptr<const Orvex::Native::Core::DomainSnapshot> domain =
        session_->CoreSession()->AcquireDomainState();
    // The id is copied character by character into UTF-16 units, which is right as long as each
    // character fits into one unit.
    const std::u16string layoutId(domain->layouts.front().id.begin(), domain->layouts.front().id.end());
    // The feed kind is the one the zero feed had already resolved to, so the explicit layout id is
    // what makes the feed different. The display is hidden at this point, and the change still
    // requests a refresh.
    args.feed.kind = ORVEX_RUNTIME_DISPLAY_FEED_PREVIEW;
    args.feed.layoutId = texts_.View(layoutId);
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(demand.Take()) << "the feed changed";

    OrvexRuntimeDisplayResizeArgs resize = Resize(u"preview", 1);
    // The size changes from the attach, but the display was hidden and stays hidden, so the
    // sources it needs are the same.
    resize.visible = 0;
    ASSERT_EQ(Take(orvex_runtime_graphics_resize_display(runtime_, &resize)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(demand.Take()) << "a resize that keeps the display hidden";
    resize.visible = 1;
    ASSERT_EQ(Take(orvex_runtime_graphics_resize_display(runtime_, &resize)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(demand.Take());

    // The display was made visible again just above, so removing it changes what is shown.
    ASSERT_EQ(Take(orvex_runtime_graphics_detach_display(runtime_, Ptr(Detach(u"preview", 1)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(demand.Take()) << "a visible display went away";
}

TEST_F(DisplayAttach, InputIsCheckedOnlyOnVisibleAttachedSurfaces)
{
    // Builds an event with valid coordinates, pressure and modifiers, so that only the surface id
    // and the kind vary unless a test changes more.
    auto event = [&](const std::u16string& surfaceId, std::uint32_t kind)
    {
        OrvexRuntimeDisplayInputEvent record{};
        record.size = sizeof(record);
        record.surfaceId = texts_.View(surfaceId);
        record.kind = kind;
        record.x = 10;
        record.y = 10;
        record.pressure = 1.0;
        return record;
    };
    Outcome outcome = Take(orvex_runtime_graphics_handle_display_input(OrvexRuntimeHandle{}, nullptr));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Received(L"Graphics display input arguments did not match the G0 ABI contract."));
    OrvexRuntimeDisplayInputEvent record = event(u"preview", 1);
    record.size = 96;
    EXPECT_EQ(Take(orvex_runtime_graphics_handle_display_input(runtime_, &record)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // An empty surface id is a bad argument, while a proper id that nobody attached is reported as
    // NOT_FOUND.
    outcome = Take(orvex_runtime_graphics_handle_display_input(runtime_, Ptr(event(u"", 1))));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, UiMessage(L"native.c4321f0197d35c42"));
    outcome = Take(orvex_runtime_graphics_handle_display_input(runtime_, Ptr(event(u"preview", 1))));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(outcome.message, L"The preview surface is no longer available.");

    OrvexRuntimeDisplayAttachArgs args = Attach(u"preview", *first_, ORVEX_RUNTIME_DISPLAY_KIND_PREVIEW, 1);
    args.visible = 0;
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Kind 10, modifiers 8 and a NaN pressure are each refused on a visible display in the table
    // below. Here all three pass together, because a hidden display skips these checks.
    OrvexRuntimeDisplayInputEvent wrong = event(u"preview", 10);
    wrong.modifiers = 8;
    wrong.pressure = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Take(orvex_runtime_graphics_handle_display_input(runtime_, &wrong)).code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << "an invisible display accepts anything";

    // The same surface and generation are attached again, so the hidden display simply becomes
    // visible and the checks start to apply.
    args.visible = 1;
    ASSERT_EQ(Take(orvex_runtime_graphics_attach_display(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        std::uint32_t modifiers;
        double pressure;
        std::uint32_t code;
        // Holds a message key, not the text itself, and stays empty for the cases that succeed.
        std::wstring message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values probe the edges. Modifiers pass at 7 and fail at 8, the first value that needs a
    // fourth bit; pressure passes at 0.0 and 1.0 and fails on either side; kinds 0 and 10 fail,
    // while 1, 2, 4, 6 and 9 pass.
    const std::vector<Case> cases{
        {"modifiers 7", 1, 7, 1.0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
        {"modifiers 8", 1, 8, 1.0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.c295d56cc471c0fa"},
        {"pressure 0", 2, 0, 0.0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
        {"pressure NaN", 2, 0, nan, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.d8dc517a34a6ad38"},
        {"pressure above 1", 2, 0, 1.5, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.d8dc517a34a6ad38"},
        {"pressure below 0", 2, 0, -0.1, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.d8dc517a34a6ad38"},
        {"kind 0", 0, 0, 1.0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.2293b749a5cfe378"},
        {"kind 10", 10, 0, 1.0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.2293b749a5cfe378"},
        {"kind 4", 4, 0, 1.0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
        {"kind 6", 6, 0, 1.0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
        {"kind 9", 9, 0, 1.0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
    };
    for (const Case& item : cases)
    {
        OrvexRuntimeDisplayInputEvent input = event(u"preview", item.kind);
        input.modifiers = item.modifiers;
        input.pressure = item.pressure;
        outcome = Take(orvex_runtime_graphics_handle_display_input(runtime_, &input));
        EXPECT_EQ(outcome.code, item.code) << item.name;
        if (item.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            EXPECT_EQ(outcome.message, UiMessage(item.message)) << item.name;
        }
    }

    ASSERT_EQ(Take(orvex_runtime_graphics_detach_display(runtime_, Ptr(Detach(u"preview", 1)))).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // After the detach the surface is unknown again, which is an error, unlike a surface that is
    // attached but hidden.
    outcome = Take(orvex_runtime_graphics_handle_display_input(runtime_, Ptr(event(u"preview", 1))));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(outcome.message, UiMessage(L"native.44a354102a3b3b53"));
}

TEST_F(DisplayAttach, DrawCommandsNeedADrawSourceOfTheWorkspace)
{
    // One source of the right type and one of another type, so the table can tell an existing but
    // unsuitable source from a suitable one.
    Orvex::Native::Core::SourceDefinitionRecord draw;
    ASSERT_TRUE(session_->CoreSession()->CreateSourceDefinition(L"Draw", L"Board", draw).Succeeded());
    Orvex::Native::Core::SourceDefinitionRecord image;
    ASSERT_TRUE(session_->CoreSession()->CreateSourceDefinition(L"Image", L"Logo", image).Succeeded());
    // Sends one command through the export and returns its outcome. The reserved field is a
    // parameter because a value other than zero must be refused.
    auto command = [&](const std::wstring& sourceId, std::uint32_t value, std::uint32_t reserved)
    {
        OrvexRuntimeDrawSourceCommandArgs args{};
        args.size = sizeof(args);
        args.sourceId = texts_.View(std::u16string(sourceId.begin(), sourceId.end()));
        args.command = value;
        args.reserved = reserved;
        return Take(orvex_runtime_graphics_execute_draw_source_command(runtime_, &args));
    };
    const Outcome contract = Take(orvex_runtime_graphics_execute_draw_source_command(runtime_, nullptr));
    EXPECT_EQ(contract.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(contract.message, Received(L"Drawing command arguments did not match the native contract."));
    struct Case
    {
        const char* name;
        std::wstring sourceId;
        std::uint32_t command;
        std::uint32_t reserved;
        std::uint32_t code;
        std::wstring key;
    };
    // Some rows hold two faults to pin the order of the checks. The first has reserved 1 and an
    // empty id, and reserved is reported; the third has an unknown source and command 5, and the
    // source is reported. The Image source exists but gets the same answer as an unknown one.
    // Commands 1 to 4 pass, 0 and 5 do not.
    const std::vector<Case> cases{
        {"reserved before the id", L"", 1, 1, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.b2b58a484d1adc36"},
        {"empty id", L"", 1, 0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.972f7072db13f900"},
        {"unknown source before the command", L"nothing", 5, 0, ORVEX_RUNTIME_STATUS_NOT_FOUND,
         L"native.c698584a3e17b15b"},
        {"not a Draw source", image.id, 1, 0, ORVEX_RUNTIME_STATUS_NOT_FOUND, L"native.c698584a3e17b15b"},
        {"command 5", draw.id, 5, 0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.c828c9bcf239e84c"},
        {"command 0", draw.id, 0, 0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.c828c9bcf239e84c"},
        {"clear", draw.id, 1, 0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
        {"undo", draw.id, 2, 0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
        {"redo", draw.id, 3, 0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
        {"end stroke", draw.id, 4, 0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
    };
    // The board has no strokes, so clear, undo, redo and end stroke must all succeed with nothing
    // to work on.
    for (const Case& item : cases)
    {
        const Outcome outcome = command(item.sourceId, item.command, item.reserved);
        EXPECT_EQ(outcome.code, item.code) << item.name;
        if (!item.key.empty())
        {
            EXPECT_EQ(outcome.message, UiMessage(item.key)) << item.name;
        }
    }
}

// The render state built from the workspace leaves display pointer input off, so the
// render thread refuses every command here; what it admits is the graphics tests' part.
TEST_F(DisplayAttach, SceneZoomCommandsNeedASceneZoomSourceOfTheActiveCollection)
{
    Orvex::Native::Core::CoreSession& core = *session_->CoreSession();
    const std::shared_ptr<const Orvex::Native::Core::DomainSnapshot> domain = core.AcquireDomainState();
    // The zoom sources go into the preview scene of the active collection, and an item is added
    // for a scene and a layout together, so both active rows are needed. The snapshot stays
    // referenced because these iterators point into it.
    const auto collection = std::find_if(domain->collections.begin(), domain->collections.end(),
                                         [](const auto& row) { return row.is_active; });
    ASSERT_NE(collection, domain->collections.end());
    const auto layout =
        std::find_if(domain->layouts.begin(), domain->layouts.end(), [](const auto& row) { return row.is_active; });
    ASSERT_NE(layout, domain->layouts.end());
    // Without a preview scene there would be nowhere to place the sources, and the refusals below
    // would come from the wrong cause.
    ASSERT_FALSE(collection->preview_scene_id.empty());
    // This setting is the only difference in how the enabled and the disabled zoom sources are
    // created.
    const std::vector<Orvex::Native::Core::SourceSettingRecord> enabled{
        {L"zoomEnabled", Orvex::Native::Core::SettingValue::Boolean(true)}};
    Orvex::Native::Core::SourceDefinitionRecord shown;
    ASSERT_TRUE(core.CreateSourceDefinition(L"SceneZoom", L"Zoom", enabled, shown).Succeeded());
    Orvex::Native::Core::SourceDefinitionRecord disabled;
    ASSERT_TRUE(core.CreateSourceDefinition(L"SceneZoom", L"Off", disabled).Succeeded());
    Orvex::Native::Core::SceneItemRecord disabledItem;
    // The disabled source is placed on the preview as well, so its refusal can only be due to the
    // missing setting.
    ASSERT_TRUE(core.AddSourceToScene(collection->preview_scene_id, layout->id, disabled.id, disabledItem).Succeeded());
    Orvex::Native::Core::SceneItemRecord item;
    ASSERT_TRUE(core.AddSourceToScene(collection->preview_scene_id, layout->id, shown.id, item).Succeeded());
    Orvex::Native::Core::SourceDefinitionRecord unplaced;
    // The opposite case: zoom is enabled, but the source is never added to a scene, so only the
    // placement is missing.
    ASSERT_TRUE(core.CreateSourceDefinition(L"SceneZoom", L"Elsewhere", enabled, unplaced).Succeeded());
    Orvex::Native::Core::SourceDefinitionRecord draw;
    ASSERT_TRUE(core.CreateSourceDefinition(L"Draw", L"Board", draw).Succeeded());
    // The sources and items were created after the refresh in SetUp, so the render state has to be
    // built again to include them.
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    // A frame already under way may still use the earlier state. Waiting for two frames past the
    // current count gives the render thread time to take in the new one.
    ASSERT_TRUE(
        session_->GraphicsSession()->WaitForPublishedFrame(session_->GraphicsSession()->RenderedFrames() + 2, 30'000));

    auto command = [&](const std::wstring& sourceId, std::uint32_t kind, double value, double x, double y)
    {
        OrvexRuntimeSceneZoomCommandArgs args{};
        args.size = sizeof(args);
        args.sourceId = texts_.View(std::u16string(sourceId.begin(), sourceId.end()));
        args.kind = kind;
        args.value = value;
        args.x = x;
        args.y = y;
        return Take(orvex_runtime_graphics_execute_scene_zoom_command(runtime_, &args));
    };
    const Outcome contract = Take(orvex_runtime_graphics_execute_scene_zoom_command(runtime_, nullptr));
    EXPECT_EQ(contract.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(contract.message, Received(L"Scene Zoom command arguments did not match the native contract."));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::wstring sourceId;
        std::uint32_t kind;
        // Only x varies between the cases. The loop passes 1.0 as the value and -2.0 as y each
        // time.
        double x;
        std::uint32_t code;
        std::wstring key;
    };
    // Each row expects its own cause although y is -2.0 throughout, so that finite value is not
    // what gets reported, unlike the NaN in x. The Draw source exists but counts as not found. A
    // source with zoom off and one missing from the preview share one message, as neither can be
    // controlled there.
    const std::vector<Case> cases{
        {"x NaN", shown.id, 3, nan, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.750657895e224453"},
        {"empty id", L"", 3, 0.5, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.3dbb57205f8858d0"},
        {"a Draw source", draw.id, 3, 0.5, ORVEX_RUNTIME_STATUS_NOT_FOUND, L"native.22c866a7e7d7140d"},
        {"kind 5", shown.id, 5, 0.5, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.ApplicationSession.4021e40715e8"},
        {"zoom turned off", disabled.id, 2, 0.5, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
         L"native.sceneZoom.previewControlUnavailable"},
        {"not on the preview", unplaced.id, 3, 0.5, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
         L"native.sceneZoom.previewControlUnavailable"},
    };
    for (const Case& item : cases)
    {
        const Outcome outcome = command(item.sourceId, item.kind, 1.0, item.x, -2.0);
        EXPECT_EQ(outcome.code, item.code) << item.name;
        if (!item.key.empty())
        {
            EXPECT_EQ(outcome.message, UiMessage(item.key)) << item.name;
        }
    }
}

} // namespace
