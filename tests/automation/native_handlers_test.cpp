// Commands the host carries out itself: which requests reach the host, and how the
// host's result is copied.

#include "automation/src/CommandCatalog.h"
#include "automation/src/CommandRegistry.h"
#include "automation/src/NativeHandlers.h"

#include "tests/automation/automation_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;
using OrvexAutomationTest::Invocation;
using OrvexAutomationTest::ResultText;
using OrvexAutomationTest::Take;
using OrvexAutomationTest::WriteAt;

// One of two rejection texts. Which one a refused request gets depends on its command: the full
// screen and settings page cases expect this one, while the shortcut, tally and guest invite cases
// expect the guest room text.
constexpr const char* WindowInvalid = "The workspace window request is invalid.";
constexpr const char* GuestRoomInvalid = "Choose an available guest room.";
// Must stay equal to the message HostAnswers writes, because the tests compare the two to tell
// that a request got through.
constexpr const char* Reached = "Reached the host.";

// Throws for an unknown name, so a misspelled command ends the test at once instead of sending a
// request with a made-up id. The name is widened character by character, which is enough for ASCII
// command names.
std::uint32_t Id(const std::string& name)
{
    const OrvexAutomationCommandDescriptor* row = FindCommandDescriptorByName(std::wstring(name.begin(), name.end()));
    if (row == nullptr)
    {
        throw std::runtime_error("no such command " + name);
    }
    return row->id;
}

// The texts a desktop request may carry; each is absent (null), empty or set.
const char16_t EmptyText[] = u"";
// A nonempty text for cases where only its presence matters, not its content.
const char16_t SetText[] = u"id-1";
const char16_t DefaultKeyboard[] = u"default-keyboard";
// Differs from the accepted template in the case of one letter, to show that the comparison is
// case sensitive.
const char16_t CapitalDefaultKeyboard[] = u"Default-keyboard";
// One letter short of the accepted template, so a comparison that stops at the shorter length
// would wrongly match.
const char16_t ShortDefaultKeyboard[] = u"default-keyboar";

// The varying part of a desktop request. The defaults describe a request with no texts, zero modes
// and state, and origin 4, so a case names just what differs. The texts are borrowed pointers and
// must outlive the request; the cases use static arrays.
struct Desktop
{
    std::string command;
    const char16_t* t1 = nullptr;
    const char16_t* t2 = nullptr;
    const char16_t* t3 = nullptr;
    const char16_t* t4 = nullptr;
    std::uint32_t mode = 0;
    std::uint32_t secondMode = 0;
    std::uint32_t state = 0;
    std::uint32_t origin = 4;
};

// Writes the fields at their byte offsets in the payload record. Offsets not written here, such as
// 24 between the second and third text, must be zero for an admitted command, and the shape test
// below disturbs several of them.
OrvexAutomationCommandInvocation DesktopRequest(const Desktop& request)
{
    OrvexAutomationCommandInvocation invocation = Invocation(Id(request.command), request.origin, 6);
    // The record's size word. The shape test sends 1263 in its place and is refused.
    WriteAt<std::uint32_t>(invocation, 0, 1264);
    // The operation word. Sending 0 instead is refused as well.
    WriteAt<std::uint32_t>(invocation, 4, 185);
    // Stores the pointer itself, so a null here is an absent text and a pointer to an empty string
    // is a present but empty one. Admission treats the two differently.
    WriteAt(invocation, 8, request.t1);
    WriteAt(invocation, 16, request.t2);
    WriteAt(invocation, 32, request.t3);
    WriteAt(invocation, 40, request.t4);
    // State lies before the two modes in the record, which is not the order of the members in
    // Desktop.
    WriteAt(invocation, 1112, request.state);
    WriteAt(invocation, 1116, request.mode);
    WriteAt(invocation, 1120, request.secondMode);
    return invocation;
}

// Handed to the host callback as its user pointer, so a test can tell whether the host was called
// at all and not just what the result says.
struct HostCalls
{
    int count = 0;
};

// Plays the host: counts the call and answers with success and a known text. A rejected request
// must leave the count at 0, which shows that the refusal came before the host.
void HostAnswers(void* user, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult* result)
{
    ++static_cast<HostCalls*>(user)->count;
    // Static because the result receives a bare pointer, which must still be readable when the
    // wrapper copies the text after this function has returned.
    static const char16_t message[] = u"Reached the host.";
    result->code = 0;
    result->message.data = message;
    result->message.length = std::char_traits<char16_t>::length(message);
}

// Runs a request through the wrapper alone, as the registry calls it.
ResultText RunWrapped(const OrvexAutomationCommandInvocation& invocation, HostCalls& calls)
{
    return Take(MakeNativeHandler(HostAnswers, &calls)(invocation, CommandResponseProjection{}));
}

// The expected text does two jobs: it is the message to compare, and being equal to Reached or not
// decides the expected call count and result code.
struct AdmissionCase
{
    const char* what;
    Desktop request;
    const char* expected; // Reached, or the rejection text
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's description
// where it would otherwise dump the struct's bytes.
void PrintTo(const AdmissionCase& entry, std::ostream* out)
{
    *out << entry.what;
}

class NativeAdmissionCases : public ::testing::TestWithParam<AdmissionCase>
{
};

// Checks three things from one expected text. An admitted request gives one call, code 0 and the
// host's message; a refused one gives no call, code 1 and the rejection text.
TEST_P(NativeAdmissionCases, CallTheHostOnlyForRequestsItsRowsAdmit)
{
    HostCalls calls;
    const ResultText result = RunWrapped(DesktopRequest(GetParam().request), calls);
    // The std::string makes this a comparison of characters. Two const char pointers would be
    // compared by address.
    const bool reached = std::string(GetParam().expected) == Reached;
    EXPECT_EQ(calls.count, reached ? 1 : 0);
    EXPECT_EQ(result.code, reached ? 0u : 1u);
    EXPECT_EQ(result.message, GetParam().expected);
}

// Accepts any state, not just 0 and 1, so that the refused value 2 can be built as well.
Desktop Fullscreen(std::uint32_t state)
{
    Desktop request{"workspace.window.fullscreen.set"};
    request.state = state;
    return request;
}

// Takes and returns the request by value, so the helpers can be nested without one case affecting
// another.
Desktop WithOrigin(Desktop request, std::uint32_t origin)
{
    request.origin = origin;
    return request;
}

// Sets both modes at once. Leaving out the second resets it to 0, even if the request passed in
// had another value.
Desktop WithMode(Desktop request, std::uint32_t mode, std::uint32_t secondMode = 0)
{
    request.mode = mode;
    request.secondMode = secondMode;
    return request;
}

// Null marks a text as absent, while EmptyText marks it as present but empty. An optional text may
// be absent but not empty: scene.channel.exclusions.editor.open reaches the host with a null first
// text and is refused with an empty one.
Desktop Texts(std::string command, const char16_t* t1, const char16_t* t2, const char16_t* t3 = nullptr,
              const char16_t* t4 = nullptr)
{
    Desktop request{std::move(command)};
    request.t1 = t1;
    request.t2 = t2;
    request.t3 = t3;
    request.t4 = t4;
    return request;
}

// Ranges are tested at both edges: settings pages 3 and 11 are admitted, 2 and 12 refused. Texts
// and mode are judged together: scene.channel.editor.open in mode 3 is admitted with three texts
// but refused with two, although both may be valid parts of different rows. Some texts exclude
// each other: a tally request is admitted with the third text alone and refused when the first is
// set too. A second mode also depends on the first: the shortcut editor takes 1 with 1, but not 0
// with 1.
INSTANTIATE_TEST_SUITE_P(
    Requests, NativeAdmissionCases,
    ::testing::Values(
        AdmissionCase{"full screen on", Fullscreen(1), Reached},
        AdmissionCase{"full screen off", Fullscreen(0), Reached},
        AdmissionCase{"full screen state 2", Fullscreen(2), WindowInvalid},
        AdmissionCase{"full screen from a script", WithOrigin(Fullscreen(1), 2), WindowInvalid},
        AdmissionCase{"full screen with a text", Texts("workspace.window.fullscreen.set", SetText, nullptr),
                      WindowInvalid},
        AdmissionCase{"full screen with a mode", WithMode(Fullscreen(1), 1), WindowInvalid},
        AdmissionCase{"a settings page 3", WithMode(Desktop{"settings.page.open"}, 3), Reached},
        AdmissionCase{"a settings page 11", WithMode(Desktop{"settings.page.open"}, 11), Reached},
        AdmissionCase{"a settings page 2", WithMode(Desktop{"settings.page.open"}, 2), WindowInvalid},
        AdmissionCase{"a settings page 12", WithMode(Desktop{"settings.page.open"}, 12), WindowInvalid},
        AdmissionCase{"a settings page far out", WithMode(Desktop{"settings.page.open"}, 40), WindowInvalid},
        AdmissionCase{"a state on another command",
                      []
                      {
                          // Built in a lambda called on the spot, because the helpers can set a
                          // state only for the full screen command. Page 3 is admitted without a
                          // state, so the state is what gets this request refused.
                          auto r = WithMode(Desktop{"settings.page.open"}, 3);
                          r.state = 1;
                          return r;
                      }(),
                      WindowInvalid},
        AdmissionCase{"the keyboard templates", Desktop{"shortcut.templates.open"}, Reached},
        AdmissionCase{"the default keyboard template", Texts("shortcut.templates.open", DefaultKeyboard, nullptr),
                      Reached},
        AdmissionCase{"a capitalised template", Texts("shortcut.templates.open", CapitalDefaultKeyboard, nullptr),
                      GuestRoomInvalid},
        AdmissionCase{"a cut template", Texts("shortcut.templates.open", ShortDefaultKeyboard, nullptr),
                      GuestRoomInvalid},
        AdmissionCase{"an empty template", Texts("shortcut.templates.open", EmptyText, nullptr), GuestRoomInvalid},
        AdmissionCase{"a required text set", Texts("scene.channel.item.transition.editor.open", SetText, SetText),
                      Reached},
        AdmissionCase{"a required text empty", Texts("scene.channel.item.transition.editor.open", EmptyText, SetText),
                      WindowInvalid},
        AdmissionCase{"a required text absent", Texts("scene.channel.item.transition.editor.open", nullptr, SetText),
                      WindowInvalid},
        AdmissionCase{"an optional text empty", Texts("scene.channel.exclusions.editor.open", EmptyText, SetText),
                      WindowInvalid},
        AdmissionCase{"an optional text absent", Texts("scene.channel.exclusions.editor.open", nullptr, SetText),
                      Reached},
        AdmissionCase{"a text that must be absent",
                      Texts("scene.channel.exclusions.editor.open", nullptr, SetText, SetText), WindowInvalid},
        AdmissionCase{"the union of a command's rows",
                      WithMode(Texts("scene.channel.editor.open", SetText, SetText, SetText), 3), Reached},
        AdmissionCase{"a row's texts with another row's mode",
                      WithMode(Texts("scene.channel.editor.open", SetText, SetText, nullptr), 3), WindowInvalid},
        AdmissionCase{"one of two tally targets", Texts("tally.mapping.editor.open", nullptr, nullptr, SetText),
                      Reached},
        AdmissionCase{"both tally targets", Texts("tally.mapping.editor.open", SetText, nullptr, SetText),
                      GuestRoomInvalid},
        AdmissionCase{"a tally second text", Texts("tally.mapping.editor.open", SetText, SetText), GuestRoomInvalid},
        AdmissionCase{"a shortcut editor second mode", WithMode(Texts("shortcut.editor.open", SetText, SetText), 1, 1),
                      Reached},
        AdmissionCase{"a shortcut editor second text alone",
                      WithMode(Texts("shortcut.editor.open", nullptr, SetText), 1, 1), GuestRoomInvalid},
        AdmissionCase{"a shortcut editor mode without its second mode",
                      WithMode(Texts("shortcut.editor.open", SetText, nullptr), 2, 0), GuestRoomInvalid},
        AdmissionCase{"a shortcut editor second mode in mode 0", WithMode(Desktop{"shortcut.editor.open"}, 0, 1),
                      GuestRoomInvalid},
        AdmissionCase{"a second mode elsewhere", WithMode(Desktop{"settings.page.open"}, 3, 1), WindowInvalid},
        AdmissionCase{"a replay export with its fourth text",
                      WithMode(Texts("replay.export.editor.open", SetText, SetText, nullptr, SetText), 1), Reached},
        AdmissionCase{"a replay export fourth text without the first",
                      WithMode(Texts("replay.export.editor.open", nullptr, SetText, nullptr, SetText), 1),
                      WindowInvalid},
        AdmissionCase{"a guest invite", Texts("guest.participant.invite.share", SetText, SetText, SetText, SetText),
                      Reached},
        AdmissionCase{"a guest invite without its fourth text",
                      Texts("guest.participant.invite.share", SetText, SetText, SetText), GuestRoomInvalid}));

// Starts from an admitted full screen request and spoils one thing outside the command, texts,
// modes and state. The refusal must carry the text of that command and come before the host is
// called.
TEST(NativeAdmission, RefusesRequestsOfAnotherShapeWithTheRowsKey)
{
    struct Shape
    {
        const char* what;
        void (*apply)(OrvexAutomationCommandInvocation&);
    };
    // The first four rows alter the flags, payload kind, record size and operation. The others put
    // a nonzero value at an offset that DesktopRequest leaves unwritten. The NaN row matters
    // because NaN is neither less nor greater than zero, so a check made of those two comparisons
    // would let it through.
    const Shape shapes[] = {
        {"context flags", [](OrvexAutomationCommandInvocation& i) { i.context.contextFlags = 1; }},
        {"another payload kind", [](OrvexAutomationCommandInvocation& i) { i.payload.kind = 5; }},
        {"another record size", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 0, 1263); }},
        {"another operation", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 4, 0); }},
        {"a 64-bit field at 24", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint64_t>(i, 24, 1); }},
        {"a 64-bit field at 1256", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint64_t>(i, 1256, 1); }},
        {"a 32-bit field at 1208", [](OrvexAutomationCommandInvocation& i) { WriteAt<std::uint32_t>(i, 1208, 1); }},
        {"a double at 1152", [](OrvexAutomationCommandInvocation& i) { WriteAt<double>(i, 1152, 0.5); }},
        {"a NaN at 1192", [](OrvexAutomationCommandInvocation& i)
         { WriteAt<double>(i, 1192, std::numeric_limits<double>::quiet_NaN()); }},
    };
    for (const Shape& shape : shapes)
    {
        // A fresh request for each round, so that changes do not pile up and hide which one was
        // refused.
        OrvexAutomationCommandInvocation invocation = DesktopRequest(Fullscreen(1));
        shape.apply(invocation);
        HostCalls calls;
        const ResultText result = RunWrapped(invocation, calls);
        EXPECT_EQ(calls.count, 0) << shape.what;
        EXPECT_EQ(result.code, 1u) << shape.what;
        EXPECT_EQ(result.message, WindowInvalid) << shape.what;
    }
    // A negative zero is zero.
    OrvexAutomationCommandInvocation negativeZero = DesktopRequest(Fullscreen(1));
    // Negative zero has its sign bit set, so a check of the raw bytes would refuse it. Comparing
    // it as a double finds it equal to zero.
    WriteAt<double>(negativeZero, 1160, -0.0);
    HostCalls calls;
    EXPECT_EQ(RunWrapped(negativeZero, calls).message, Reached);
}

// scene.clone is not in the admission table, so nothing is checked on its behalf. The context
// flags and the value at offset 24 would each get a full screen request refused, yet here the host
// is called.
TEST(NativeAdmission, CommandsOutsideTheTableReachTheHostWhateverTheyCarry)
{
    OrvexAutomationCommandInvocation invocation = Invocation(Id("scene.clone"), 1, 17);
    invocation.context.contextFlags = 9;
    WriteAt<std::uint64_t>(invocation, 24, 5);
    HostCalls calls;
    EXPECT_EQ(RunWrapped(invocation, calls).message, Reached);
    EXPECT_EQ(calls.count, 1);
}

// A table name that the catalog does not know would make the resolved count smaller than the name
// count. The lower bound keeps an empty table from passing as 0 equal to 0.
TEST(NativeAdmission, EveryCommandOfTheTableIsInTheCatalog)
{
    EXPECT_GT(Detail::NativeAdmissionNameCount(), 100u);
    EXPECT_EQ(Detail::NativeAdmissionResolvedCount(), Detail::NativeAdmissionNameCount());
}

// The size word is checked before the rest of the record is believed. Although the host reports
// code 0 and a message, the caller gets code 4 and the wrapper's own text.
TEST(NativeHandler, AHostThatChangesTheRecordSizeGetsAnInvalidResult)
{
    HostCalls calls;
    const auto wrapped = MakeNativeHandler(
        [](void*, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult* result)
        {
            static const char16_t message[] = u"Never read.";
            result->size = 0;
            result->code = 0;
            result->message.data = message;
            // The length of the message without its terminator.
            result->message.length = 11;
        },
        &calls);
    const ResultText result = Take(wrapped(Invocation(Id("scene.clone")), CommandResponseProjection{}));
    EXPECT_EQ(result.code, 4u);
    EXPECT_EQ(result.message, "Command returned an invalid result.");
}

// The record is handed over with code 4 and no message, so a host that returns without writing
// anything counts as failed and not as successful.
TEST(NativeHandler, AHostThatLeavesTheRecordAsPreparedFails)
{
    const auto wrapped = MakeNativeHandler(
        [](void*, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult*) {}, nullptr);
    const ResultText result = Take(wrapped(Invocation(Id("scene.clone")), CommandResponseProjection{}));
    EXPECT_EQ(result.code, 4u);
    EXPECT_EQ(result.message, "");
}

// The host keeps owning its texts: the owners it writes are never read or freed.
TEST(NativeHandler, TheHostsTextsAndWordsAreCopiedAndItsOwnersNeverReleased)
{
    // Keeps the two pointers the host received, so the test can compare their addresses after the
    // call.
    struct Seen
    {
        const OrvexAutomationCommandInvocation* invocation = nullptr;
        void* context = nullptr;
    } seen;
    const auto wrapped = MakeNativeHandler(
        [](void* user, const OrvexAutomationCommandInvocation* invocation, OrvexAutomationCommandResult* result)
        {
            auto* record = static_cast<Seen*>(user);
            record->invocation = invocation;
            record->context = user;
            // The state in which the host finds the record: the size is filled in and the code
            // already stands for failure.
            EXPECT_EQ(result->size, 144u);
            EXPECT_EQ(result->code, 4u);
            static const char16_t message[] = u"Window opened.";
            static const char16_t data[] = u"{\"open\":true}";
            // Not a usable address. Reading or freeing through it would most likely crash, so
            // reaching the end of the test is itself part of the check.
            void* const foreignOwner = reinterpret_cast<void*>(0x1);
            // The words get values that differ from one another and from the prepared code 4, so a
            // word that is dropped, or swapped with its neighbour, shows up in the comparisons
            // below.
            result->code = 5;
            result->lifecycle = 2;
            result->reserved0 = 7;
            result->reserved1 = 8;
            result->reserved2 = 9;
            // The last three values are the text, its length without the terminator and the owner.
            // "Window opened." has 14 characters and the data text 13.
            result->message = {32, 0, message, 14, foreignOwner};
            result->data = {32, 0, data, 13, foreignOwner};
            result->dataKind = 4;
        },
        &seen);
    // A named variable, because the test checks that the host receives the caller's own invocation
    // and not a copy of it.
    const OrvexAutomationCommandInvocation invocation = Invocation(Id("scene.clone"));
    OrvexAutomationCommandResult result = wrapped(invocation, CommandResponseProjection{});
    EXPECT_EQ(seen.invocation, &invocation);
    EXPECT_EQ(seen.context, &seen);
    EXPECT_EQ(result.code, 5u);
    EXPECT_EQ(result.lifecycle, 2u);
    EXPECT_EQ(result.reserved0, 7u);
    EXPECT_EQ(result.reserved1, 8u);
    EXPECT_EQ(result.reserved2, 9u);
    EXPECT_EQ(result.dataKind, 4u);
    EXPECT_EQ(OrvexAutomationTest::Ascii(result.message), "Window opened.");
    EXPECT_EQ(OrvexAutomationTest::Ascii(result.data), "{\"open\":true}");
    // The copies must not carry the host's owner, since disposing of the result would then act on
    // memory that the host still owns.
    EXPECT_NE(result.message.owner, reinterpret_cast<void*>(0x1));
    EXPECT_NE(result.data.owner, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(result.key.data, nullptr);
    // Has to come last, after the texts have been compared, because it releases what the result
    // owns.
    DisposeCommandResult(result);
}

// Goes through the registry instead of calling the wrapper directly, to show that a registered
// native command gets the same admission checks.
TEST(NativeHandler, TheRegistryMarksNativeCommandsAndRunsTheirAdmission)
{
    CommandRegistry registry{OrvexRuntimeHandle{}};
    HostCalls calls;
    const std::uint32_t id = Id("workspace.window.fullscreen.set");
    ASSERT_EQ(Take(registry.RegisterNativeHandler(id, HostAnswers, &calls)).first, 0u);
    // Registering the handler as native also marks the command as one that cannot run without
    // presentation.
    EXPECT_FALSE(registry.CanExecuteWithoutPresentation(id));
    EXPECT_EQ(Take(registry.Execute(DesktopRequest(Fullscreen(1)))).message, Reached);
    // The dispatcher accepts this request, and the refusal comes from the admission check inside
    // the handler, hence its text.
    EXPECT_EQ(Take(registry.Execute(DesktopRequest(Fullscreen(2)))).message, WindowInvalid);
    // The dispatcher's own checks come first: the command needs the desktop origin.
    EXPECT_EQ(Take(registry.Execute(DesktopRequest(WithOrigin(Fullscreen(1), 2)))).message,
              "This action is not allowed.");
    // Three requests were executed, but just the first got as far as the host.
    EXPECT_EQ(calls.count, 1);
    // A second registration for an id that already has a handler is refused with code 3, even with
    // the same callback.
    EXPECT_EQ(Take(registry.RegisterNativeHandler(id, HostAnswers, &calls)).first, 3u);
}

} // namespace
