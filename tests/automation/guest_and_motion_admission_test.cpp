// Admission of the guest room password read and the Motion input warning read-out,
// and their queued copies.

#include "automation/src/handlers/GuestCommandHandlers.h"
#include "automation/src/handlers/MotionCommandSets.h"

#include "automation/src/CommandCatalog.h"
#include "automation/src/OwnedQueuedInvocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;

template <typename Value> void Put(void* record, std::size_t offset, Value value)
{
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof(Value));
}

std::uint32_t IdOf(const wchar_t* name)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    EXPECT_NE(descriptor, nullptr);
    return descriptor == nullptr ? 0 : descriptor->id;
}

OrvexAutomationCommandInvocation Invocation(const wchar_t* command, std::uint32_t kind, std::uint32_t size)
{
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = IdOf(command);
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = kind;
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = ORVEX_AUTOMATION_ORIGIN_DESKTOP;
    Put(invocation.payload.record.bytes, 0, size);
    return invocation;
}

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

const std::u16string Collection = u"collection-1";
const std::u16string Room = u"room-1";
const std::u16string Longest(128, u'r');
const std::u16string TooLong(129, u'r');
const std::u16string Empty;

OrvexAutomationCommandInvocation PasswordRead(const std::u16string& collection, const std::u16string& room)
{
    OrvexAutomationCommandInvocation invocation = Invocation(L"guest.room.password.read", 32, 72);
    Put(invocation.payload.record.bytes, 8, collection.c_str());
    Put(invocation.payload.record.bytes, 16, room.c_str());
    return invocation;
}

TEST(GuestRoomPasswordRead, OnlyTheDesktopHostsBareReadIsAdmitted)
{
    struct Case
    {
        const char* name;
        void (*shape)(OrvexAutomationCommandInvocation&);
        bool valid;
    };
    const Case cases[] = {
        {"a bare read", [](auto&) {}, true},
        {"option word 1", [](auto& i) { i.option = 1; }, true},
        {"option word 2", [](auto& i) { i.option = 2; }, false},
        {"origin 3", [](auto& i) { i.context.origin = 3; }, false},
        {"context flags", [](auto& i) { i.context.contextFlags = 1; }, false},
        {"a payload of 64 bytes", [](auto& i) { Put(i.payload.record.bytes, 0, std::uint32_t{64}); }, false},
        {"a room id of 128 characters", [](auto& i) { Put(i.payload.record.bytes, 16, Longest.c_str()); }, true},
        {"a room id of 129 characters", [](auto& i) { Put(i.payload.record.bytes, 16, TooLong.c_str()); }, false},
        {"an empty collection id", [](auto& i) { Put(i.payload.record.bytes, 8, Empty.c_str()); }, false},
        {"no room id", [](auto& i) { Put(i.payload.record.bytes, 16, static_cast<const char16_t*>(nullptr)); }, false},
        {"a target", [](auto& i) { Put(i.payload.record.bytes, 24, Room.c_str()); }, false},
        {"a switch", [](auto& i) { Put(i.payload.record.bytes, 36, std::uint32_t{1}); }, false},
        {"a screen share generation", [](auto& i) { Put(i.payload.record.bytes, 56, std::uint64_t{2}); }, false},
        {"a message", [](auto& i) { Put(i.payload.record.bytes, 64, Room.c_str()); }, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        OrvexAutomationCommandInvocation invocation = PasswordRead(Collection, Room);
        entry.shape(invocation);
        EXPECT_EQ(ValidateGuestRoomPasswordInvocation(invocation), entry.valid);
        EXPECT_EQ(Reason(invocation), entry.valid ? "" : "Invalid Guest room password request");
    }
    OrvexAutomationCommandInvocation otherCommand = PasswordRead(Collection, Room);
    otherCommand.commandId = IdOf(L"guest.roster.list");
    EXPECT_FALSE(ValidateGuestRoomPasswordInvocation(otherCommand));
}

TEST(GuestRoomPasswordRead, TheQueuedCopyOwnsItsTwoTexts)
{
    std::u16string collection = Collection;
    std::u16string room = Room;
    const auto copy = std::make_unique<OwnedQueuedInvocation>(PasswordRead(collection, room));
    collection.assign(collection.size(), u'#');
    room.assign(room.size(), u'#');
    const std::uint8_t* record = copy->Invocation().payload.record.bytes;
    const char16_t* copiedRoom = nullptr;
    std::memcpy(&copiedRoom, record + 16, sizeof(copiedRoom));
    EXPECT_EQ(std::u16string(copiedRoom), u"room-1");
    EXPECT_EQ(copy->ByteCount(), 1320u + 26 + 14);
}

OrvexAutomationCommandInvocation InputWarning(const std::u16string& source, const std::u16string& event)
{
    OrvexAutomationCommandInvocation invocation =
        Invocation(L"motion.source.customEvent.inputWarning.get", 6, sizeof(OrvexAutomationCoreDomainMutationPayload));
    Put(invocation.payload.record.bytes, 8, source.c_str());
    Put(invocation.payload.record.bytes, 32, event.c_str());
    return invocation;
}

TEST(MotionInputWarning, OnlyTwoSingleLineIdsMayBeSet)
{
    static const std::u16string longest(192, u's');
    static const std::u16string tooLong(193, u's');
    static const std::u16string lineFeed = u"event\nname";
    static const std::u16string carriageReturn = u"event\rname";
    struct Case
    {
        const char* name;
        void (*shape)(OrvexAutomationCommandInvocation&);
        bool valid;
    };
    const Case cases[] = {
        {"two ids", [](auto&) {}, true},
        {"a source id of 192", [](auto& i) { Put(i.payload.record.bytes, 8, longest.c_str()); }, true},
        {"a source id of 193", [](auto& i) { Put(i.payload.record.bytes, 8, tooLong.c_str()); }, false},
        {"a line feed in the event id", [](auto& i) { Put(i.payload.record.bytes, 32, lineFeed.c_str()); }, false},
        {"a carriage return in the event id", [](auto& i) { Put(i.payload.record.bytes, 32, carriageReturn.c_str()); },
         false},
        {"negative zero at 1152", [](auto& i) { Put(i.payload.record.bytes, 1152, -0.0); }, true},
        {"NaN at 1192", [](auto& i) { Put(i.payload.record.bytes, 1192, std::numeric_limits<double>::quiet_NaN()); },
         false},
        {"an operation", [](auto& i) { Put(i.payload.record.bytes, 4, std::uint32_t{1}); }, false},
        {"a text at 72", [](auto& i) { Put(i.payload.record.bytes, 72, longest.c_str()); }, false},
        {"a setting count", [](auto& i) { Put(i.payload.record.bytes, 104, std::uint64_t{1}); }, false},
        {"a word at 1208", [](auto& i) { Put(i.payload.record.bytes, 1208, std::uint32_t{1}); }, false},
        {"origin 2", [](auto& i) { i.context.origin = 2; }, false},
    };
    const std::u16string source = u"source-1";
    const std::u16string event = u"event-1";
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        OrvexAutomationCommandInvocation invocation = InputWarning(source, event);
        entry.shape(invocation);
        EXPECT_EQ(ValidateMotionCustomEventInputWarningInvocation(invocation), entry.valid);
        EXPECT_EQ(Reason(invocation), entry.valid ? "" : "Invalid Motion input warning command");
    }
}

} // namespace
