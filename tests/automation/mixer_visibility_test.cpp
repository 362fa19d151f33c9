// The mixer visibility arguments built from the desktop host's request, and the
// queued copy that refuses any other shape.

#include "automation/src/handlers/MixerVisibility.h"

#include "automation/src/CommandCatalog.h"
#include "automation/src/OwnedQueuedInvocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;

// Reads a value at a byte offset through memcpy, so the record needs no particular alignment. The
// caller must keep offset + sizeof(Value) within the record, because nothing here checks it.
template <typename Value> Value Get(const MixerVisibilityArgsRecord& record, std::size_t offset)
{
    Value value{};
    std::memcpy(&value, record.data() + offset, sizeof(Value));
    return value;
}

// EXPECT_NE records a failure but lets the function run on, so the null test in the return is
// still needed. An unknown name gives id 0.
std::uint32_t IdOf(const wchar_t* name)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    EXPECT_NE(descriptor, nullptr);
    return descriptor == nullptr ? 0 : descriptor->id;
}

// Builds a request that should be accepted for the given command, then lets shape alter it. The
// shape has to run after the defaults, which would overwrite its change, and before the memcpy,
// which fixes the bytes that are sent.
OrvexAutomationCommandInvocation Request(const wchar_t* command,
                                         void (*shape)(OrvexAutomationCoreDomainMutationPayload&))
{
    // The view compares the characters. Comparing the two pointers would depend on whether equal
    // literals share storage.
    const bool hideOrShow = std::wstring_view(command) == L"audio.mixer.source.hidden.set";
    OrvexAutomationCoreDomainMutationPayload payload{};
    payload.size = sizeof(payload);
    payload.operation = hideOrShow ? 104 : 105;
    payload.text2 = u"collection-1";
    payload.text1 = hideOrShow ? u"source-1" : nullptr;
    payload.value1 = hideOrShow ? 1 : 0;
    shape(payload);
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = IdOf(command);
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = 6;
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = ORVEX_AUTOMATION_ORIGIN_DESKTOP;
    // The text members are copied as pointers. The literals they point to have static storage, so
    // they stay readable after payload goes out of scope.
    std::memcpy(invocation.payload.record.bytes, &payload, sizeof(payload));
    return invocation;
}

// Turns the outcome of making the queued copy into a text: empty when the constructor accepts the
// request, otherwise the exception's message. An exception of another type is not caught and fails
// the test.
std::string Reason(const OrvexAutomationCommandInvocation& invocation)
{
    try
    {
        OwnedQueuedInvocation copy(invocation);
        return "";
    }
    catch (const std::invalid_argument& failure)
    {
        return failure.what();
    }
}

TEST(MixerVisibility, OnlyTheDesktopHostsRequestShapeBuildsArguments)
{
    struct Case
    {
        const char* name;
        const wchar_t* command;
        void (*shape)(OrvexAutomationCoreDomainMutationPayload&);
        bool valid;
    };
    const wchar_t* hide = L"audio.mixer.source.hidden.set";
    const wchar_t* unhideAll = L"audio.mixer.sources.unhideAll";
    // Rows with an empty shape check the unaltered request; the others change one field, so a
    // refusal can be put down to that field.
    const Case cases[] = {
        {"hide one source", hide, [](auto&) {}, true},
        {"show one source", hide, [](auto& p) { p.value1 = 0; }, true},
        {"hidden 2", hide, [](auto& p) { p.value1 = 2; }, false},
        {"no source id", hide, [](auto& p) { p.text1 = u""; }, false},
        {"unhide all", unhideAll, [](auto&) {}, true},
        {"unhide all with a source id", unhideAll, [](auto& p) { p.text1 = u"source-1"; }, false},
        {"unhide all with hidden 1", unhideAll, [](auto& p) { p.value1 = 1; }, false},
        {"the other command's operation", unhideAll, [](auto& p) { p.operation = 104; }, false},
        {"no collection id", hide, [](auto& p) { p.text2 = nullptr; }, false},
        {"flags", hide, [](auto& p) { p.flags = 1; }, false},
        {"number3 NaN", hide, [](auto& p) { p.number3 = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"number3 negative zero", hide, [](auto& p) { p.number3 = -0.0; }, true},
        {"a third text", hide, [](auto& p) { p.text3 = u"x"; }, false},
        {"value9", hide, [](auto& p) { p.value9 = 1; }, false},
        {"a transition override", hide, [](auto& p) { p.transitionOverride[0] = 1; }, false},
        {"a word at 1208", hide, [](auto& p) { std::memset(reinterpret_cast<std::uint8_t*>(&p) + 1208, 1, 1); }, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const OrvexAutomationCommandInvocation invocation = Request(entry.command, entry.shape);
        MixerVisibilityArgsRecord args;
        // The fill makes a write visible: after a refusal the first byte must still be 0x5A.
        args.fill(0x5A);
        EXPECT_EQ(TryBuildMixerVisibilityArgs(invocation, args), entry.valid);
        if (!entry.valid)
        {
            EXPECT_EQ(args[0], 0x5A);
        }
        // The same request goes through the queued copy, which must agree with the builder on what
        // is valid.
        EXPECT_EQ(Reason(invocation), entry.valid ? "" : "Invalid mixer visibility command");
    }
    OrvexAutomationCommandInvocation fromRemote = Request(hide, [](auto&) {});
    // The payload is still the accepted hide request, so the origin alone causes this refusal.
    fromRemote.context.origin = 3;
    MixerVisibilityArgsRecord args{};
    EXPECT_FALSE(TryBuildMixerVisibilityArgs(fromRemote, args));
    EXPECT_FALSE(IsMixerVisibilityCommand(IdOf(L"source.show")));
}

TEST(MixerVisibility, TheArgumentsBorrowTheRequestsTexts)
{
    const OrvexAutomationCommandInvocation invocation = Request(L"audio.mixer.source.hidden.set", [](auto&) {});
    OrvexAutomationCoreDomainMutationPayload payload;
    // Takes the payload back out of the request to get the very pointers that the builder saw.
    std::memcpy(&payload, invocation.payload.record.bytes, sizeof(payload));
    MixerVisibilityArgsRecord args;
    // With a nonzero fill, the zeros expected at offsets 4 and 28 prove that those words were
    // written.
    args.fill(0x5A);
    ASSERT_TRUE(TryBuildMixerVisibilityArgs(invocation, args));
    EXPECT_EQ(Get<std::uint32_t>(args, 0), 32u);
    EXPECT_EQ(Get<std::uint32_t>(args, 4), 0u);
    // These compare addresses, not characters. The arguments hold the request's own pointers,
    // collection id first and source id second, so they are usable only while those texts live.
    EXPECT_EQ(Get<const char16_t*>(args, 8), payload.text2);
    EXPECT_EQ(Get<const char16_t*>(args, 16), payload.text1);
    EXPECT_EQ(Get<std::uint32_t>(args, 24), 1u);
    EXPECT_EQ(Get<std::uint32_t>(args, 28), 0u);
}

} // namespace
