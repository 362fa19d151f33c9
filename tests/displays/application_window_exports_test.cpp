// The platform's services for the host's own windows and the screen through the
// exports, on windows of the program's private Xvfb.

#include "orvex/runtime/window_state.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "tests/displays/display_x11_server.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Displays = Orvex::Tests::Displays;

// Lives at namespace scope because View hands out a pointer into it, and the argument structs
// carry that pointer into the exports.
const std::u16string kX11Window = u"X11Window";

// Builds the expected text for a message known by its key. It goes through the same sanitizer as
// the literal texts in Plain, because messages are compared in sanitized form.
std::wstring Keyed(std::wstring_view key)
{
    return SanitizeUserVisibleRuntimeText(UiMessage(key));
}

std::wstring Plain(std::wstring text)
{
    return SanitizeUserVisibleRuntimeText(std::move(text));
}

// Borrows the text, so the string has to outlive the view. size is that of the struct, while
// length counts UTF-16 units: X11Window gives 9. An empty string gives a null pointer and length
// 0.
OrvexRuntimeTextView View(const std::u16string& text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text.empty() ? nullptr : text.data();
    view.length = text.size();
    return view;
}

struct Platform
{
    Outcome outcome;
    std::uint32_t category = 0;
    std::uint32_t severity = 0;
    std::uint32_t recoverability = 0;
};

// The class fields are read before the status is handed to Take, so they do not depend on what
// Take does with it.
Platform TakeWithClass(OrvexRuntimeStatus status)
{
    Platform platform;
    platform.category = status.category;
    platform.severity = status.severity;
    platform.recoverability = status.recoverability;
    platform.outcome = Take(status);
    return platform;
}

// Gives each test a 64 by 48 window on the private X server and a registered runtime handle. The
// clip and window exports need only the window; the colour sample also takes the handle.
class ApplicationWindowExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Displays::XvfbDisplay().empty()) << "Xvfb did not start";
        ASSERT_TRUE(x11_.Connected());
        window_ = x11_.MakeWindow(64, 48);
        ASSERT_NE(window_, 0u);
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{}, ApplicationSessionTables{});
        std::uint64_t token = 0;
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        // Set last, so runtime_ stays zero if an earlier step fails, which is what TearDown tests
        // for.
        runtime_ = ToAbiHandle(handle);
    }

    void TearDown() override
    {
        x11_.Destroy(window_);
        RuntimeHandle handle = FromAbiHandle(runtime_);
        // GoogleTest runs TearDown even when SetUp stopped early, hence the id check below. The
        // fixture's own reference is dropped first, so it cannot keep the session alive past the
        // drain.
        session_.reset();
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
    }

    // Returns well-formed arguments for an ordinary x and width; y and inputTransparent stay 0.
    // The tests then spoil one value at a time, so each refusal has one cause.
    OrvexRuntimeUiSurfaceClipArgs Clip(std::int32_t x, std::int32_t width)
    {
        OrvexRuntimeUiSurfaceClipArgs args{};
        args.size = sizeof(args);
        args.nativeView = window_;
        args.handleKind = View(kX11Window);
        args.x = x;
        args.width = width;
        args.height = 10;
        args.clipEnabled = 1;
        return args;
    }

    // Fills the window with one colour and waits until the server has drawn it.
    void Fill(std::uint32_t rgb)
    {
        xcb_connection_t* connection = x11_.Get();
        const xcb_gcontext_t gc = xcb_generate_id(connection);
        const std::uint32_t values[] = {rgb};
        xcb_create_gc(connection, gc, window_, XCB_GC_FOREGROUND, values);
        const xcb_rectangle_t all{0, 0, 64, 48};
        xcb_poly_fill_rectangle(connection, window_, gc, 1, &all);
        xcb_free_gc(connection, gc);
        // The server handles one connection's requests in order, so this reply can arrive only
        // after the fill has been carried out. Without the round trip a sample taken over another
        // connection could still read the old pixel. The reply is heap memory that the caller
        // frees.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    Displays::X11Connection x11_;
    xcb_window_t window_ = 0;
    std::shared_ptr<ApplicationSession> session_;
    OrvexRuntimeHandle runtime_{};
};

TEST_F(ApplicationWindowExports, ClipRectanglesMustStayWithinThirtyTwoBits)
{
    // The right edge is what counts: 2147483647 + 1 does not fit a signed 32-bit value and is
    // refused, while 0 + 2147483647 just fits and is accepted below.
    OrvexRuntimeUiSurfaceClipArgs args = Clip(std::numeric_limits<std::int32_t>::max(), 1);
    const std::wstring contract = Plain(L"Application surface clip arguments did not match the Runtime ABI contract.");
    EXPECT_EQ(Take(orvex_runtime_ui_set_surface_clip(&args)).message, contract);
    args = Clip(0, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(Take(orvex_runtime_ui_set_surface_clip(&args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    args = Clip(0, 10);
    // 2 breaks the contract for this flag, while 1 is accepted at the end of the clip checks.
    args.inputTransparent = 2;
    EXPECT_EQ(Take(orvex_runtime_ui_set_surface_clip(&args)).message, contract);
    // A negative x is refused although its right edge, -1 + 10 = 9, would fit.
    args = Clip(-1, 10);
    EXPECT_EQ(Take(orvex_runtime_ui_set_surface_clip(&args)).message, contract);
    args = Clip(0, 10);
    args.inputTransparent = 1;
    EXPECT_EQ(Take(orvex_runtime_ui_set_surface_clip(&args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);

    // Another handle kind is the platform's refusal.
    const std::u16string appKit = u"NSView";
    args = Clip(0, 10);
    args.handleKind = View(appKit);
    // The arguments are well formed, so the refusal comes with code FAILED and its own message,
    // not with the contract text.
    const Platform refused = TakeWithClass(orvex_runtime_ui_set_surface_clip(&args));
    EXPECT_EQ(refused.outcome.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(refused.outcome.message, Keyed(L"native.7ebd28c092f1f6ad"));
    EXPECT_EQ(refused.category, 12u);
    EXPECT_EQ(refused.severity, ORVEX_RUNTIME_SEVERITY_WARNING);
    EXPECT_EQ(refused.recoverability, ORVEX_RUNTIME_RECOVERABILITY_RECOVERABLE);
}

TEST_F(ApplicationWindowExports, ToolWindowsAndCaptureExclusionAreNotSupportedHere)
{
    OrvexRuntimeUiToolWindowArgs tool{};
    tool.size = sizeof(tool);
    tool.nativeView = window_;
    tool.handleKind = View(kX11Window);
    // 0 and 11 are refused as arguments. Kind 1 below passes that check and fails only when it is
    // applied, with another code and message.
    for (const std::uint32_t kind : {0u, 11u})
    {
        tool.kind = kind;
        const Outcome outcome = Take(orvex_runtime_ui_configure_tool_window(&tool));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << kind;
        EXPECT_EQ(outcome.message, Keyed(L"toolWindow.taskbar.invalidWindow")) << kind;
    }
    tool.kind = 1;
    const Outcome applied = Take(orvex_runtime_ui_configure_tool_window(&tool));
    EXPECT_EQ(applied.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(applied.message, Keyed(L"toolWindow.taskbar.applyFailed"));

    OrvexRuntimeUiWindowCaptureExclusionArgs exclusion{};
    exclusion.size = sizeof(exclusion);
    exclusion.nativeView = window_;
    exclusion.handleKind = View(kX11Window);
    exclusion.exclude = 1;
    exclusion.reserved = 1;
    EXPECT_EQ(Take(orvex_runtime_ui_set_window_capture_exclusion(&exclusion)).message,
              Plain(L"Application window protection arguments did not match the Runtime ABI contract."));
    // Without the reserved value the same arguments get past the contract check and reach the
    // second refusal.
    exclusion.reserved = 0;
    const Outcome excluded = Take(orvex_runtime_ui_set_window_capture_exclusion(&exclusion));
    EXPECT_EQ(excluded.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(excluded.message, Keyed(L"native.4352132a48e0b58f"));
}

TEST_F(ApplicationWindowExports, AScreenSampleReadsTheDrawnPixel)
{
    Fill(0x00C08040);
    OrvexRuntimeScreenColorSampleArgs args{};
    args.size = sizeof(args);
    // The sample takes screen coordinates, so the test needs the window to cover the point (10,
    // 20) of the screen.
    args.x = 10;
    args.y = 20;
    OrvexRuntimeScreenColorSample sample{};
    const Outcome outcome = Take(orvex_runtime_ui_sample_screen_color(runtime_, &args, &sample));
    ASSERT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(outcome.message.begin(), outcome.message.end());
    EXPECT_EQ(sample.size, sizeof(sample));
    // The top byte is masked off, so the test says nothing about alpha.
    EXPECT_EQ(sample.argb & 0x00FFFFFFu, 0x00C08040u);
    EXPECT_EQ(sample.flags, 0x80000000u);
}

TEST_F(ApplicationWindowExports, ASampleOutsideTheScreenFailsWithAWellFormedRecord)
{
    // Both pointers are null and the message is about the output, so the output is checked before
    // the arguments.
    EXPECT_EQ(Take(orvex_runtime_ui_sample_screen_color(runtime_, nullptr, nullptr)).message,
              Plain(L"Screen color sample output did not match the Runtime ABI contract."));
    OrvexRuntimeScreenColorSampleArgs args{};
    args.size = sizeof(args);
    args.x = -5;
    args.y = 100000;
    // Starts with a wrong size and stale values to show that the call rewrites the whole record
    // even when it fails: size becomes 12 and argb 0.
    OrvexRuntimeScreenColorSample sample{0, 7, 7};
    const Platform failed = TakeWithClass(orvex_runtime_ui_sample_screen_color(runtime_, &args, &sample));
    EXPECT_EQ(failed.outcome.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(failed.outcome.message, Keyed(L"native.3e9b2a8e2fb5f1b7"));
    EXPECT_EQ(sample.size, 12u);
    EXPECT_EQ(sample.argb, 0u);
    EXPECT_EQ(sample.flags, 0x80000000u);
    args.reserved = 1;
    EXPECT_EQ(Take(orvex_runtime_ui_sample_screen_color(runtime_, &args, &sample)).message,
              Plain(L"Screen color sample arguments did not match the Runtime ABI contract."));
    // A contract refusal resets the record's flags too; they held 0x80000000 from the call before.
    EXPECT_EQ(sample.flags, 0u);
}

TEST_F(ApplicationWindowExports, AFollowMeWindowStaysAboveOnEveryDesktop)
{
    OrvexRuntimeUiWindowCaptureExclusionArgs args{};
    args.size = sizeof(args);
    args.nativeView = window_;
    args.handleKind = View(kX11Window);
    const std::wstring contract = Keyed(L"followMe.error.window");
    struct Case
    {
        const char* name;
        std::uint32_t size;
        std::uint32_t exclude;
        std::uint32_t reserved;
    };
    // Each row breaks one rule. 47 is one byte short of the 48 that the other rows keep, so those
    // are refused for exclude or reserved and not for their size.
    for (const Case& refused : {Case{"size 47", 47, 0, 0}, Case{"exclude 1", 48, 1, 0}, Case{"reserved 1", 48, 0, 1}})
    {
        OrvexRuntimeUiWindowCaptureExclusionArgs wrong = args;
        wrong.size = refused.size;
        wrong.exclude = refused.exclude;
        wrong.reserved = refused.reserved;
        const Outcome outcome = Take(orvex_runtime_follow_me_configure_window(&wrong));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << refused.name;
        EXPECT_EQ(outcome.message, contract) << refused.name;
    }
    EXPECT_EQ(Take(orvex_runtime_follow_me_configure_window(nullptr)).message, contract);

    ASSERT_EQ(Take(orvex_runtime_follow_me_configure_window(&args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    xcb_connection_t* connection = x11_.Get();
    const auto atom = [&](const char* name)
    {
        // The 0 lets the server create an unknown name, so a state that was not set shows up as an
        // atom missing from the list and not as XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return value;
    };
    // Reads without deleting, from offset 0, at most 16 units of 32 bits, which is 16 atoms.
    xcb_get_property_reply_t* state = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window_, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 16), nullptr);
    ASSERT_NE(state, nullptr);
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state));
    // The length is in bytes: two atoms give 8, and 8 / 4 is 2. The copy has to be made before the
    // reply is freed, since atoms points into it.
    const std::vector<xcb_atom_t> set(atoms, atoms + xcb_get_property_value_length(state) / sizeof(xcb_atom_t));
    free(state);
    EXPECT_NE(std::find(set.begin(), set.end(), atom("_NET_WM_STATE_ABOVE")), set.end());
    EXPECT_NE(std::find(set.begin(), set.end(), atom("_NET_WM_STATE_STICKY")), set.end());

    // A window of another kind is the platform's refusal.
    const std::u16string appKit = u"NSView";
    // Only the handle kind differs from the accepted call above, so it alone causes the refusal.
    args.handleKind = View(appKit);
    const Platform failed = TakeWithClass(orvex_runtime_follow_me_configure_window(&args));
    EXPECT_EQ(failed.outcome.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(failed.outcome.message, Keyed(L"followMe.error.window.RuntimeAbi.context1"));
    EXPECT_EQ(failed.category, 12u);
    EXPECT_EQ(failed.severity, ORVEX_RUNTIME_SEVERITY_WARNING);
    EXPECT_EQ(failed.recoverability, ORVEX_RUNTIME_RECOVERABILITY_RECOVERABLE);
}

} // namespace
