// The deep copy of a queued invocation: what it admits, what it copies and the
// bounds it holds the host's memory to.

#include "automation/src/OwnedQueuedInvocation.h"

#include "automation/src/CommandCatalog.h"

#include "tests/automation/automation_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;

std::uint32_t IdOf(const wchar_t* name)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    EXPECT_NE(descriptor, nullptr);
    return descriptor == nullptr ? 0 : descriptor->id;
}

OrvexAutomationCommandInvocation Invocation(const wchar_t* command, std::uint32_t kind, std::uint32_t recordSize,
                                            std::uint32_t origin = ORVEX_AUTOMATION_ORIGIN_DESKTOP)
{
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = IdOf(command);
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = kind;
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = origin;
    std::memcpy(invocation.payload.record.bytes, &recordSize, sizeof(recordSize));
    return invocation;
}

template <typename Value> void Put(void* record, std::size_t offset, Value value)
{
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof(Value));
}

template <typename Value> Value Get(const void* record, std::size_t offset)
{
    Value value{};
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof(Value));
    return value;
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

TEST(OwnedQueuedInvocation, TextsCopyUpToTheirCharacterLimit)
{
    struct Case
    {
        std::size_t characters;
        const char* reason;
    };
    for (const Case entry : {Case{0, ""}, Case{524'287, ""}, Case{524'288, "Command text too large"}})
    {
        SCOPED_TRACE(entry.characters);
        const std::u16string text(entry.characters, u'x');
        OrvexAutomationCommandInvocation invocation = Invocation(L"source.show", 20, 80);
        Put(invocation.payload.record.bytes, 8, text.c_str());
        EXPECT_EQ(Reason(invocation), entry.reason);
    }
}

TEST(OwnedQueuedInvocation, TheFirstTextThatCrossesTwoMebibytesFails)
{
    // Each text costs 2 * 400,000 + 2 bytes: the record and two fit, the third does not.
    const std::u16string text(400'000, u'y');
    struct Case
    {
        int texts;
        const char* reason;
    };
    for (const Case entry : {Case{2, ""}, Case{3, "Queued command request too large"}})
    {
        SCOPED_TRACE(entry.texts);
        OrvexAutomationCommandInvocation invocation = Invocation(L"source.show", 20, 80);
        for (int index = 0; index < entry.texts; ++index)
        {
            Put(invocation.payload.record.bytes, 8 + 8 * index, text.c_str());
        }
        EXPECT_EQ(Reason(invocation), entry.reason);
    }
    OrvexAutomationCommandInvocation two = Invocation(L"source.show", 20, 80);
    Put(two.payload.record.bytes, 8, text.c_str());
    Put(two.payload.record.bytes, 16, text.c_str());
    EXPECT_EQ(OwnedQueuedInvocation(two).ByteCount(), 1320u + 2 * 800'002u);
}

TEST(OwnedQueuedInvocation, TextArraysStopAtFourThousandNinetySix)
{
    const std::u16string element = u"e";
    struct Case
    {
        std::uint64_t count;
        bool pointer;
        const char* reason;
    };
    for (const Case entry : {Case{4096, true, ""}, Case{4097, true, "Invalid Command array"},
                             Case{3, false, "Invalid Command array"}, Case{0, false, ""}})
    {
        SCOPED_TRACE(entry.count);
        std::vector<const char16_t*> array(entry.count, element.c_str());
        OrvexAutomationCommandInvocation invocation = Invocation(L"source.show", 19, 136);
        Put(invocation.payload.record.bytes, 112, entry.pointer ? array.data() : nullptr);
        Put(invocation.payload.record.bytes, 120, entry.count);
        EXPECT_EQ(Reason(invocation), entry.reason);
    }
}

TEST(OwnedQueuedInvocation, RecordAndCommandChecksComeBeforeThePayload)
{
    OrvexAutomationCommandInvocation oversized = Invocation(L"source.show", 20, 80);
    oversized.size = 1321;
    EXPECT_EQ(Reason(oversized), "Invalid Command invocation");
    OrvexAutomationCommandInvocation context = Invocation(L"source.show", 20, 80);
    context.context.size = 24;
    EXPECT_EQ(Reason(context), "Invalid Command invocation");

    const std::u16string session = u"main";
    for (const std::uint32_t origin : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(origin);
        OrvexAutomationCommandInvocation backup = Invocation(L"stream.backup.start", 13, 24, origin);
        Put(backup.payload.record.bytes, 8, session.c_str());
        EXPECT_EQ(Reason(backup), origin == 1 ? "Invalid live backup command" : "");
    }
    OrvexAutomationCommandInvocation emptySession = Invocation(L"stream.backup.stop", 13, 24);
    EXPECT_EQ(Reason(emptySession), "Invalid live backup command");

    OrvexAutomationCommandInvocation wrongSize = Invocation(L"source.show", 20, 72);
    EXPECT_EQ(Reason(wrongSize), "Invalid Command payload");
    OrvexAutomationCommandInvocation toggle = Invocation(L"source.show", 5, 40);
    EXPECT_EQ(Reason(toggle), "Unsupported queued source toggle command");
}

TEST(OwnedQueuedInvocation, PreviewGuideListsHoldOneToSixtyFourValidSettings)
{
    const std::u16string key = u"grid";
    const std::u16string value = u"thirds";
    struct Case
    {
        std::uint64_t count;
        std::uint32_t flag;
        const char* reason;
    };
    for (const Case entry :
         {Case{64, 1, ""}, Case{1, 0, ""}, Case{0, 0, "Invalid preview guide settings command"},
          Case{65, 0, "Invalid preview guide settings command"}, Case{1, 2, "Invalid preview guide setting"}})
    {
        SCOPED_TRACE(entry.count);
        std::vector<std::uint8_t> settings(40 * std::max<std::uint64_t>(entry.count, 1));
        for (std::uint64_t index = 0; index < std::max<std::uint64_t>(entry.count, 1); ++index)
        {
            std::uint8_t* setting = settings.data() + 40 * index;
            Put(setting, 0, std::uint32_t{40});
            Put(setting, 8, key.c_str());
            Put(setting, 16, entry.flag);
            Put(setting, 24, value.c_str());
        }
        OrvexAutomationCommandInvocation invocation = Invocation(L"settings.previewGuide.replace", 56, 32);
        Put(invocation.payload.record.bytes, 8, settings.data());
        Put(invocation.payload.record.bytes, 16, entry.count);
        EXPECT_EQ(Reason(invocation), entry.reason);
    }
}

TEST(OwnedQueuedInvocation, TheCopyNoLongerReadsTheCallersMemory)
{
    std::u16string first = u"scene-1";
    std::u16string element = u"item";
    std::vector<const char16_t*> array{element.c_str(), nullptr};
    std::vector<std::uint8_t> setting(40);
    std::u16string key = u"grid";
    std::u16string value = u"on";
    Put(setting.data(), 0, std::uint32_t{40});
    Put(setting.data(), 8, key.c_str());
    Put(setting.data(), 24, value.c_str());

    OrvexAutomationCommandInvocation kind19 = Invocation(L"source.show", 19, 136);
    Put(kind19.payload.record.bytes, 8, first.c_str());
    Put(kind19.payload.record.bytes, 112, array.data());
    Put(kind19.payload.record.bytes, 120, std::uint64_t{2});
    OrvexAutomationCommandInvocation guide = Invocation(L"settings.previewGuide.replace", 56, 32);
    Put(guide.payload.record.bytes, 8, setting.data());
    Put(guide.payload.record.bytes, 16, std::uint64_t{1});

    const auto texts = std::make_unique<OwnedQueuedInvocation>(kind19);
    const auto guides = std::make_unique<OwnedQueuedInvocation>(guide);
    first.assign(7, u'#');
    element.assign(4, u'#');
    array[0] = nullptr;
    key.assign(4, u'#');
    value.assign(2, u'#');
    std::fill(setting.begin(), setting.end(), 0xEE);

    const std::uint8_t* copied = texts->Invocation().payload.record.bytes;
    EXPECT_EQ(std::u16string(Get<const char16_t*>(copied, 8)), u"scene-1");
    const auto* copiedArray = Get<const char16_t* const*>(copied, 112);
    ASSERT_NE(copiedArray, nullptr);
    EXPECT_NE(static_cast<const void*>(copiedArray), static_cast<const void*>(array.data()));
    EXPECT_EQ(std::u16string(copiedArray[0]), u"item");
    EXPECT_EQ(copiedArray[1], nullptr);
    // "scene-1" and its terminator, two array slots, "item" and its terminator.
    EXPECT_EQ(texts->ByteCount(), 1320u + 16 + 16 + 10);

    const auto* copiedSetting = Get<const std::uint8_t*>(guides->Invocation().payload.record.bytes, 8);
    EXPECT_EQ(Get<std::uint32_t>(copiedSetting, 0), 40u);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(copiedSetting, 8)), u"grid");
    EXPECT_EQ(std::u16string(Get<const char16_t*>(copiedSetting, 24)), u"on");
}

} // namespace
