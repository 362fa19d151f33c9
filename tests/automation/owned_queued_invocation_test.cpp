// The deep copy of a queued invocation: what it admits, what it copies and the
// bounds it holds the host's memory to.

#include "automation/src/OwnedQueuedInvocation.h"

#include "automation/src/CommandCatalog.h"
#include "automation/src/InvocationRecords.h"

#include "tests/automation/automation_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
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

// A core domain mutation invocation of the command, with the payload the shape sets.
OrvexAutomationCommandInvocation CoreInvocation(const wchar_t* command, std::uint32_t origin,
                                                void (*shape)(OrvexAutomationCoreDomainMutationPayload&))
{
    OrvexAutomationCommandInvocation invocation = Invocation(command, 6, 1264, origin);
    OrvexAutomationCoreDomainMutationPayload payload{};
    payload.size = sizeof(payload);
    shape(payload);
    std::memcpy(invocation.payload.record.bytes, &payload, sizeof(payload));
    return invocation;
}

const char16_t Link[] = u"ws://127.0.0.1:4455";
const char16_t Broadcast[] = u"broadcast-1";
const char16_t Empty[] = u"";

TEST(OwnedQueuedInvocation, ProtectedLinksOpenOnlyInTheDesktopHostsShape)
{
    struct Case
    {
        const char* name;
        const wchar_t* command;
        std::uint32_t origin;
        void (*shape)(OrvexAutomationCoreDomainMutationPayload&);
        bool valid;
    };
    const Case cases[] = {
        {"address with every text null", L"websocket.url.open", 4, [](auto&) {}, true},
        {"address with a first text", L"websocket.url.open", 4, [](auto& p) { p.text1 = Link; }, false},
        {"address from origin 3", L"websocket.url.open", 3, [](auto&) {}, false},
        {"address with a mode", L"webcontroller.url.open", 4, [](auto& p) { p.value2 = 1; }, false},
        {"address with an operation", L"output.ndi.website.open", 4, [](auto& p) { p.operation = 3; }, false},
        {"address with a text at 24", L"websocket.url.open", 4, [](auto& p) { p.text3 = Link; }, false},
        {"address with a NaN at 1160", L"websocket.url.open", 4,
         [](auto& p) { Put(&p, 1160, std::numeric_limits<double>::quiet_NaN()); }, false},
        {"address with a value at 888", L"websocket.url.open", 4, [](auto& p) { Put(&p, 888, std::uint64_t{1}); },
         false},
        {"broadcast link of mode 2, two texts and an empty third", L"output.broadcast.link.open", 4,
         [](auto& p)
         {
             p.text1 = Broadcast;
             p.text2 = Link;
             p.text4 = Empty;
             p.value2 = 2;
         },
         true},
        {"broadcast link of mode 4", L"output.broadcast.link.open", 4,
         [](auto& p)
         {
             p.text1 = Broadcast;
             p.text2 = Link;
             p.text4 = Empty;
             p.value2 = 4;
         },
         false},
        {"broadcast link without its third text", L"output.broadcast.link.open", 4,
         [](auto& p)
         {
             p.text1 = Broadcast;
             p.text2 = Link;
             p.value2 = 1;
         },
         false},
        {"broadcast link with an empty first text", L"output.broadcast.link.open", 4,
         [](auto& p)
         {
             p.text1 = Empty;
             p.text2 = Link;
             p.text4 = Empty;
             p.value2 = 3;
         },
         false},
        {"broadcast link with a fourth text", L"output.broadcast.link.open", 4,
         [](auto& p)
         {
             p.text1 = Broadcast;
             p.text2 = Link;
             p.text4 = Empty;
             p.text5 = Empty;
             p.value2 = 3;
         },
         false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const OrvexAutomationCommandInvocation invocation = CoreInvocation(entry.command, entry.origin, entry.shape);
        EXPECT_TRUE(IsProtectedLinkOpenCommand(invocation.commandId));
        EXPECT_EQ(ValidateProtectedLinkOpenInvocation(invocation), entry.valid);
        EXPECT_EQ(Reason(invocation), entry.valid ? "" : "Invalid protected link command");
    }
    EXPECT_FALSE(IsProtectedLinkOpenCommand(IdOf(L"source.show")));
}

TEST(OwnedQueuedInvocation, CoreMutationsAreAdmittedByCommandAndCopiedWhole)
{
    static const std::u16string qrLongest(4096, u'q');
    static const std::u16string qrTooLong(4097, u'q');
    static std::vector<std::uint8_t> settings(56 * 4106);
    for (std::size_t index = 0; index < 4106; ++index)
    {
        Put(settings.data() + 56 * index, 0, std::uint32_t{56});
    }
    struct Case
    {
        const char* name;
        const wchar_t* command;
        std::uint32_t origin;
        void (*shape)(OrvexAutomationCoreDomainMutationPayload&);
        const char* reason;
    };
    const Case cases[] = {
        {"a core catalog command", L"output.profile.delete", 2, [](auto&) {}, ""},
        {"a command outside the core catalog", L"replay.loop.toggle", 4, [](auto&) {},
         "Unsupported queued workspace command"},
        {"a QR link of 4096 characters", L"internal.link.qr.encode", 4, [](auto& p) { p.text4 = qrLongest.c_str(); },
         ""},
        {"a QR link of 4097 characters", L"internal.link.qr.encode", 4, [](auto& p) { p.text4 = qrTooLong.c_str(); },
         "Invalid QR request"},
        {"a QR link from origin 2", L"internal.link.qr.encode", 2, [](auto& p) { p.text4 = Link; },
         "Invalid QR request"},
        {"a QR request without its link", L"internal.link.qr.encode", 4, [](auto&) {}, "Invalid QR request"},
        {"a release update check", L"ops.releaseUpdate.check", 4, [](auto& p) { p.operation = 187; }, ""},
        {"a release update check with a mode", L"ops.releaseUpdate.check", 4,
         [](auto& p)
         {
             p.operation = 187;
             p.value2 = 1;
         },
         "Invalid release update command"},
        {"4105 settings", L"output.profile.delete", 2,
         [](auto& p)
         {
             p.settings = settings.data();
             p.settingCount = 4105;
         },
         ""},
        {"4106 settings", L"output.profile.delete", 2,
         [](auto& p)
         {
             p.settings = settings.data();
             p.settingCount = 4106;
         },
         "Invalid command array"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(Reason(CoreInvocation(entry.command, entry.origin, entry.shape)), entry.reason);
    }
    OrvexAutomationCommandInvocation shortRecord = CoreInvocation(L"output.profile.delete", 2, [](auto&) {});
    Put(shortRecord.payload.record.bytes, 0, std::uint32_t{1200});
    EXPECT_EQ(Reason(shortRecord), "Invalid Command payload");

    std::u16string scene = u"scene-2";
    std::u16string element = u"entry";
    std::vector<const char16_t*> texts{element.c_str()};
    OrvexAutomationCommandInvocation invocation = CoreInvocation(L"output.profile.delete", 2, [](auto&) {});
    Put(invocation.payload.record.bytes, 8, scene.c_str());
    Put(invocation.payload.record.bytes, 80, texts.data());
    Put(invocation.payload.record.bytes, 88, std::uint64_t{1});
    const auto copy = std::make_unique<OwnedQueuedInvocation>(invocation);
    scene.assign(scene.size(), u'#');
    element.assign(element.size(), u'#');
    texts[0] = nullptr;
    const std::uint8_t* record = copy->Invocation().payload.record.bytes;
    EXPECT_EQ(Get<std::uint32_t>(record, 0), 1264u);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(record, 8)), u"scene-2");
    EXPECT_EQ(std::u16string(Get<const char16_t* const*>(record, 80)[0]), u"entry");
}

TEST(OwnedQueuedInvocation, TriggerScopesOutputProfilesAndReplayMutationsOwnTheirNestedRecords)
{
    std::u16string text = u"name";
    std::vector<std::uint8_t> actions(96);
    Put(actions.data(), 0, std::uint32_t{96});
    Put(actions.data(), 8, text.c_str());
    std::vector<std::uint8_t> triggers(88);
    Put(triggers.data(), 0, std::uint32_t{88});
    Put(triggers.data(), 48, static_cast<const void*>(actions.data()));
    Put(triggers.data(), 56, std::uint64_t{1});
    OrvexAutomationCommandInvocation scope = Invocation(L"trigger.scope.replace", 46, 56);
    Put(scope.payload.record.bytes, 8, text.c_str());
    Put(scope.payload.record.bytes, 32, static_cast<const void*>(triggers.data()));
    Put(scope.payload.record.bytes, 40, std::uint64_t{1});
    OrvexAutomationCommandInvocation scopeFromRemote = scope;
    scopeFromRemote.context.origin = ORVEX_AUTOMATION_ORIGIN_OPERATOR;
    EXPECT_EQ(Reason(scopeFromRemote), "Unsupported trigger scope command");

    std::vector<std::uint8_t> profile(808);
    Put(profile.data(), 0, std::uint32_t{808});
    Put(profile.data(), 8, text.c_str());
    OrvexAutomationCommandInvocation save = Invocation(L"output.profile.save", 50, 0);
    Put(save.payload.record.bytes, 0, static_cast<const void*>(profile.data()));
    OrvexAutomationCommandInvocation noProfile = Invocation(L"output.profile.save", 50, 0);
    EXPECT_EQ(Reason(noProfile), "Invalid output profile command");
    std::vector<std::uint8_t> tooManyTracks = profile;
    Put(tooManyTracks.data(), 400, static_cast<const void*>(tooManyTracks.data()));
    Put(tooManyTracks.data(), 408, std::uint64_t{65});
    OrvexAutomationCommandInvocation overfull = Invocation(L"output.profile.save", 50, 0);
    Put(overfull.payload.record.bytes, 0, static_cast<const void*>(tooManyTracks.data()));
    EXPECT_EQ(Reason(overfull), "Invalid output profile payload");

    std::vector<std::uint32_t> inputs{3, 1, 2};
    std::vector<const char16_t*> names{text.c_str()};
    OrvexAutomationCommandInvocation replay = Invocation(L"internal.replay.catalogMutation", 17, 240);
    Put(replay.payload.record.bytes, 224, text.c_str());
    Put(replay.payload.record.bytes, 168, names.data());
    Put(replay.payload.record.bytes, 176, std::uint64_t{1});
    Put(replay.payload.record.bytes, 184, inputs.data());
    Put(replay.payload.record.bytes, 192, std::uint64_t{3});
    for (const std::uint64_t count : {std::uint64_t{4097}, std::uint64_t{0}})
    {
        OrvexAutomationCommandInvocation refused = replay;
        Put(refused.payload.record.bytes, 192, std::uint64_t{count == 0 ? 1 : count});
        if (count == 0)
        {
            Put(refused.payload.record.bytes, 184, static_cast<const std::uint32_t*>(nullptr));
        }
        EXPECT_EQ(Reason(refused), "Invalid Replay inputs");
    }

    const auto scopeCopy = std::make_unique<OwnedQueuedInvocation>(scope);
    const auto saveCopy = std::make_unique<OwnedQueuedInvocation>(save);
    const auto replayCopy = std::make_unique<OwnedQueuedInvocation>(replay);
    text.assign(text.size(), u'#');
    std::fill(actions.begin(), actions.end(), 0xEE);
    std::fill(triggers.begin(), triggers.end(), 0xEE);
    std::fill(profile.begin(), profile.end(), 0xEE);
    std::fill(inputs.begin(), inputs.end(), 0u);
    names[0] = nullptr;

    const std::uint8_t* scopeRecord = scopeCopy->Invocation().payload.record.bytes;
    EXPECT_EQ(std::u16string(Get<const char16_t*>(scopeRecord, 8)), u"name");
    const auto* ownedTrigger = Get<const std::uint8_t*>(scopeRecord, 32);
    const auto* ownedAction = Get<const std::uint8_t*>(ownedTrigger, 48);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(ownedAction, 8)), u"name");

    const auto* ownedProfile = Get<const std::uint8_t*>(saveCopy->Invocation().payload.record.bytes, 0);
    EXPECT_NE(static_cast<const void*>(ownedProfile), static_cast<const void*>(profile.data()));
    EXPECT_EQ(Get<std::uint32_t>(ownedProfile, 0), 808u);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(ownedProfile, 8)), u"name");
    // The output profile counts its own bytes: the base and one text of four characters.
    EXPECT_EQ(saveCopy->OutputProfileByteCount(), 1648u + 20);
    EXPECT_EQ(scopeCopy->OutputProfileByteCount(), 0u);

    const std::uint8_t* replayRecord = replayCopy->Invocation().payload.record.bytes;
    EXPECT_EQ(std::u16string(Get<const char16_t*>(replayRecord, 224)), u"name");
    EXPECT_EQ(std::u16string(Get<const char16_t* const*>(replayRecord, 168)[0]), u"name");
    const auto* ownedInputs = Get<const std::uint32_t*>(replayRecord, 184);
    EXPECT_EQ(std::vector<std::uint32_t>(ownedInputs, ownedInputs + 3), (std::vector<std::uint32_t>{3, 1, 2}));
    // The record, one text in the record and one in the array, one slot, three inputs.
    EXPECT_EQ(replayCopy->ByteCount(), 1320u + 10 + 10 + 8 + 12);
}

TEST(OwnedQueuedInvocation, TransitionEditorPreviewsNeedTheirOwnRecord)
{
    struct Case
    {
        const char* name;
        const wchar_t* command;
        std::uint32_t kind;
        std::uint32_t size;
        std::uint32_t transitionKind;
        std::uint32_t refresh;
        std::uint32_t origin;
        const char* reason;
    };
    const Case cases[] = {
        {"play", L"transition.preview.play", 10, 496, 3, 0, 4, ""},
        {"play without a record", L"transition.preview.play", 0, 0, 0, 0, 4,
         "Invalid transition editor preview command"},
        {"play with the refresh flag", L"transition.preview.play", 10, 496, 3, 1, 4,
         "Invalid transition editor preview command"},
        {"play from origin 2", L"transition.preview.play", 10, 496, 3, 0, 2,
         "Invalid transition editor preview command"},
        {"play with a record of 488 bytes", L"transition.preview.play", 10, 488, 3, 0, 4,
         "Invalid transition editor preview command"},
        {"browser refresh", L"transition.preview.browser.refresh", 10, 496, 10, 1, 4, ""},
        {"browser refresh of another transition kind", L"transition.preview.browser.refresh", 10, 496, 9, 1, 4,
         "Invalid transition editor preview command"},
    };
    std::u16string text = u"stinger.webm";
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        OrvexAutomationCommandInvocation invocation = Invocation(entry.command, entry.kind, entry.size, entry.origin);
        Put(invocation.payload.record.bytes, 4, entry.transitionKind);
        Put(invocation.payload.record.bytes, 488, entry.refresh);
        Put(invocation.payload.record.bytes, 272, text.c_str());
        EXPECT_EQ(Reason(invocation), entry.reason);
    }
    OrvexAutomationCommandInvocation play = Invocation(L"transition.preview.play", 10, 496);
    Put(play.payload.record.bytes, 272, text.c_str());
    const auto copy = std::make_unique<OwnedQueuedInvocation>(play);
    text.assign(text.size(), u'#');
    EXPECT_EQ(std::u16string(Get<const char16_t*>(copy->Invocation().payload.record.bytes, 272)), u"stinger.webm");
}

TEST(HasUnrelatedDesktopCommandFields, EveryFieldOutsideTheDesktopRequestCounts)
{
    struct Case
    {
        const char* name;
        void (*shape)(OrvexAutomationCoreDomainMutationPayload&);
        bool allowed; // with mode, second mode and state allowed
        bool strict;  // with none of them allowed
    };
    const Case cases[] = {
        {"the desktop texts and the operation",
         [](auto& p)
         {
             p.text1 = Link;
             p.text2 = Link;
             p.text4 = Link;
             p.text5 = Link;
             p.operation = 9;
         },
         false, false},
        {"a third text", [](auto& p) { p.text3 = Link; }, true, true},
        {"a last text", [](auto& p) { p.text14 = Link; }, true, true},
        {"a saved transition text", [](auto& p) { Put(p.savedTransition, 40, Link); }, true, true},
        {"a transform", [](auto& p) { Put(p.transform, 0, std::uint32_t{48}); }, true, true},
        {"value5", [](auto& p) { p.value5 = 1; }, true, true},
        {"negative zero", [](auto& p) { p.number6 = -0.0; }, false, false},
        {"a NaN", [](auto& p) { p.number1 = std::numeric_limits<double>::quiet_NaN(); }, true, true},
        {"flags", [](auto& p) { p.flags = 2; }, true, true},
        {"the state", [](auto& p) { p.value1 = 1; }, false, true},
        {"the mode", [](auto& p) { p.value2 = 1; }, false, true},
        {"the second mode", [](auto& p) { p.value3 = 1; }, false, true},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        OrvexAutomationCoreDomainMutationPayload payload{};
        payload.size = sizeof(payload);
        entry.shape(payload);
        EXPECT_EQ(HasUnrelatedDesktopCommandFields(payload, true, true, true), entry.allowed);
        EXPECT_EQ(HasUnrelatedDesktopCommandFields(payload, false, false, false), entry.strict);
    }
}

} // namespace
