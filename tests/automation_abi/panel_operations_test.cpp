// Requests of the automation panels begun through the interface: what they admit,
// the command each kind runs and the record the host reads back.

#include "tests/automation_abi/automation_abi_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace OrvexAutomationAbiTest;

constexpr auto Generous = std::chrono::seconds(60);

// What the host's handlers saw; the answer they give is set by the test.
struct PanelHost
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint32_t> commands;
    std::vector<std::uint32_t> payloadKinds;
    std::vector<std::vector<std::uint8_t>> records;
    // The texts at these record offsets, read while the command runs: the request's
    // texts are gone once its operation is released.
    std::vector<std::size_t> textOffsets;
    std::vector<std::vector<std::string>> texts;
    std::uint32_t answerCode = 0;
    std::u16string answerMessage = u"answered";
    std::u16string answerKey = u"panel.answer";
    std::u16string answerData = u"{\"rows\":[]}";
    OrvexAutomationHandle* destroyFromInside = nullptr;
    std::uint32_t destroyCode = 99;
    bool destroyed = false;
};

void Answers(void* user, const OrvexAutomationCommandInvocation* invocation, OrvexAutomationCommandResult* result)
{
    PanelHost& host = *static_cast<PanelHost*>(user);
    std::lock_guard lock(host.mutex);
    host.commands.push_back(invocation->commandId);
    host.payloadKinds.push_back(invocation->payload.kind);
    host.records.emplace_back(invocation->payload.record.bytes, invocation->payload.record.bytes + 128);
    std::vector<std::string>& texts = host.texts.emplace_back();
    for (const std::size_t offset : host.textOffsets)
    {
        const char16_t* text = nullptr;
        std::memcpy(&text, invocation->payload.record.bytes + offset, sizeof(text));
        texts.push_back(text == nullptr ? std::string("(null)") : Ascii(text));
    }
    result->code = host.answerCode;
    result->message = {sizeof(OrvexAutomationOwnedString), 0, host.answerMessage.c_str(), host.answerMessage.size(),
                       nullptr};
    result->key = {sizeof(OrvexAutomationOwnedString), 0, host.answerKey.c_str(), host.answerKey.size(), nullptr};
    result->dataKind = 4;
    result->data = {sizeof(OrvexAutomationOwnedString), 0, host.answerData.c_str(), host.answerData.size(), nullptr};
    host.changed.notify_all();
}

void DestroysTheRegistry(void* user, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult* result)
{
    PanelHost& host = *static_cast<PanelHost*>(user);
    OrvexAutomationHandle copy = *host.destroyFromInside;
    const std::uint32_t code = Take(orvex_automation_destroy(&copy)).code;
    std::lock_guard lock(host.mutex);
    host.destroyCode = code;
    host.destroyed = true;
    result->code = 0;
    host.changed.notify_all();
}

std::string Ascii16(const char16_t* text)
{
    return text == nullptr ? std::string("(null)") : Ascii(text);
}

template <typename Value> Value Get(const void* record, std::size_t offset)
{
    Value value{};
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof(Value));
    return value;
}

OrvexAutomationPanelOperationArgs Args(std::uint32_t kind)
{
    OrvexAutomationPanelOperationArgs args{};
    args.size = sizeof(args);
    args.requestKind = kind;
    return args;
}

class PanelOperations : public AutomationRegistry
{
protected:
    void Register(const char16_t* name, OrvexAutomationNativeHandler handler = Answers)
    {
        const Status status = Take(orvex_automation_register_native_handler(automation, Id(name), handler, &host, 0));
        ASSERT_EQ(status.code, 0u) << Ascii(name) << ": " << status.message;
    }

    Status TryBegin(const OrvexAutomationPanelOperationArgs& args, std::uint64_t& id)
    {
        id = 77;
        return Take(orvex_automation_begin_panel_operation(automation, &args, &id));
    }

    // Begins the request, waits for it, releases it and keeps the snapshot, which the
    // test disposes.
    OrvexAutomationTallyOperationSnapshot Run(const OrvexAutomationPanelOperationArgs& args)
    {
        std::uint64_t id = 0;
        const Status status = TryBegin(args, id);
        EXPECT_EQ(status.code, 0u) << status.message;
        const auto deadline = std::chrono::steady_clock::now() + Generous;
        OrvexAutomationTallyOperationSnapshot snapshot{};
        for (;;)
        {
            snapshot = {};
            snapshot.size = sizeof(snapshot);
            const Status read = Take(orvex_automation_read_tally_operation(automation, id, &snapshot));
            EXPECT_EQ(read.code, 0u) << read.message;
            if (read.code != 0 || snapshot.completed == 1 || std::chrono::steady_clock::now() > deadline)
            {
                break;
            }
            orvex_automation_tally_operation_snapshot_dispose(&snapshot);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(snapshot.completed, 1u);
        EXPECT_EQ(snapshot.operationWord, args.requestKind);
        EXPECT_EQ(Take(orvex_automation_release_tally_operation(automation, id)).code, 0u);
        return snapshot;
    }

    PanelHost host;
};

TEST_F(PanelOperations, MalformedRequestsAreRefusedBeforeAnythingRuns)
{
    std::vector<std::uint8_t> binding(112);
    const std::uint32_t wrongSize = 104;
    std::memcpy(binding.data(), &wrongSize, sizeof(wrongSize));
    const std::u16string tooLong(524'288, u'x');
    std::vector<std::uint8_t> unrelated(8);
    struct Case
    {
        const char* name;
        OrvexAutomationPanelOperationArgs args;
    };
    std::vector<Case> cases;
    for (const std::uint32_t kind : {0u, 24u, 25u, 34u})
    {
        cases.push_back({"an unknown kind", Args(kind)});
    }
    OrvexAutomationPanelOperationArgs withPayload = Args(1);
    withPayload.payloadData = unrelated.data();
    cases.push_back({"kind 1 with a payload", withPayload});
    OrvexAutomationPanelOperationArgs withPayloadSize = Args(1);
    withPayloadSize.payloadSize = 8;
    cases.push_back({"kind 1 with a payload size", withPayloadSize});
    OrvexAutomationPanelOperationArgs bindingOf104 = Args(7);
    bindingOf104.payloadData = binding.data();
    bindingOf104.payloadSize = 112;
    cases.push_back({"kind 7 whose record says 104", bindingOf104});
    OrvexAutomationPanelOperationArgs bindingMissing = Args(7);
    cases.push_back({"kind 7 without its record", bindingMissing});
    OrvexAutomationPanelOperationArgs longText = Args(13);
    longText.primaryText = tooLong.c_str();
    cases.push_back({"a text of 524288 characters", longText});
    OrvexAutomationPanelOperationArgs wrongArgs = Args(13);
    wrongArgs.size = 40;
    cases.push_back({"arguments of 40 bytes", wrongArgs});

    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        std::uint64_t id = 0;
        const Status status = TryBegin(entry.args, id);
        EXPECT_EQ(status.code, 1u);
        EXPECT_EQ(status.message, "The panel request is too large or incomplete.");
        EXPECT_EQ(id, 0u);
    }
    std::uint64_t id = 5;
    const Status none = Take(orvex_automation_begin_panel_operation(automation, nullptr, &id));
    EXPECT_EQ(none.code, 1u);
    EXPECT_EQ(none.message, "The panel request is not valid.");
    const OrvexAutomationPanelOperationArgs args = Args(23);
    EXPECT_EQ(Take(orvex_automation_begin_panel_operation(automation, &args, nullptr)).message,
              "The panel request is not valid.");
}

TEST_F(PanelOperations, TemplateConfigurationsStopAtFourThousandNinetySix)
{
    Register(u"shortcut.template.apply");
    const std::u16string text = u"preset";
    for (const std::uint64_t count : {std::uint64_t{4096}, std::uint64_t{4097}})
    {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> configurations(16 * count);
        for (std::uint64_t index = 0; index < count; ++index)
        {
            const std::uint32_t size = 16;
            std::memcpy(configurations.data() + 16 * index, &size, sizeof(size));
            const char16_t* pointer = text.c_str();
            std::memcpy(configurations.data() + 16 * index + 8, &pointer, sizeof(pointer));
        }
        std::vector<std::uint8_t> payload(48);
        const std::uint32_t size = 48;
        std::memcpy(payload.data(), &size, sizeof(size));
        const void* array = configurations.data();
        std::memcpy(payload.data() + 32, &array, sizeof(array));
        std::memcpy(payload.data() + 40, &count, sizeof(count));
        OrvexAutomationPanelOperationArgs args = Args(11);
        args.payloadData = payload.data();
        args.payloadSize = payload.size();
        if (count == 4096)
        {
            OrvexAutomationTallyOperationSnapshot snapshot = Run(args);
            EXPECT_EQ(snapshot.status, 0u);
            orvex_automation_tally_operation_snapshot_dispose(&snapshot);
        }
        else
        {
            std::uint64_t id = 0;
            EXPECT_EQ(TryBegin(args, id).code, 1u);
        }
    }
}

TEST_F(PanelOperations, AnEmptyRequestCompletesWithoutARecord)
{
    OrvexAutomationTallyOperationSnapshot snapshot = Run(Args(23));
    EXPECT_EQ(snapshot.status, 0u);
    EXPECT_EQ(snapshot.operationData, 0u);
    EXPECT_EQ(snapshot.message.length, 0u);
    EXPECT_EQ(snapshot.detail.length, 0u);
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
}

TEST_F(PanelOperations, TheCatalogQueryPublishesEveryDescriptorWithTextsOfItsOwn)
{
    std::uint32_t count = 0;
    ASSERT_EQ(Take(orvex_automation_get_command_count(automation, &count)).code, 0u);
    EXPECT_EQ(count, 1485u);
    OrvexAutomationTallyOperationSnapshot snapshot = Run(Args(5));
    EXPECT_EQ(snapshot.status, 0u);
    ASSERT_NE(snapshot.operationData, 0u);
    const auto* record = reinterpret_cast<const OrvexAutomationPanelResult*>(snapshot.operationData);
    EXPECT_EQ(record->size, 32u);
    ASSERT_EQ(record->count, count);
    const auto* descriptors = static_cast<const OrvexAutomationCommandDescriptor*>(record->items);
    for (const std::uint32_t index : {0u, 700u, count - 1})
    {
        OrvexAutomationCommandDescriptor expected{};
        expected.size = sizeof(expected);
        ASSERT_EQ(Take(orvex_automation_get_command_descriptor(automation, index, &expected)).code, 0u);
        EXPECT_EQ(descriptors[index].id, expected.id);
        EXPECT_EQ(Ascii16(descriptors[index].name), Ascii16(expected.name));
        EXPECT_EQ(Ascii16(descriptors[index].domain), Ascii16(expected.domain));
        // The list holds copies, not the library's constants.
        EXPECT_NE(descriptors[index].name, expected.name);
    }
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
}

TEST_F(PanelOperations, ACommandResultLivesInTheRecordUntilTheLastSnapshotIsDisposed)
{
    Register(u"tally.list.get");
    OrvexAutomationTallyOperationSnapshot snapshot = Run(Args(13));
    EXPECT_EQ(snapshot.status, 0u);
    ASSERT_NE(snapshot.operationData, 0u);
    // Released already: the record stays with the snapshot.
    const auto* record = reinterpret_cast<const OrvexAutomationPanelResult*>(snapshot.operationData);
    ASSERT_EQ(record->count, 1u);
    const auto* result = static_cast<const OrvexAutomationCommandResult*>(record->items);
    EXPECT_EQ(result->code, 0u);
    EXPECT_EQ(Ascii(result->message), "answered");
    EXPECT_EQ(result->dataKind, 4u);
    EXPECT_EQ(Ascii(result->data), "{\"rows\":[]}");
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
    std::lock_guard lock(host.mutex);
    EXPECT_EQ(host.commands, std::vector<std::uint32_t>{Id(u"tally.list.get")});
    EXPECT_EQ(host.payloadKinds, std::vector<std::uint32_t>{0});
}

TEST_F(PanelOperations, BindingsAreCreatedOrUpdatedByTheirIdFromTheCopiedRecord)
{
    Register(u"shortcut.binding.create");
    Register(u"shortcut.binding.update");
    host.textOffsets = {104};
    for (const std::u16string& bindingId : {std::u16string(), std::u16string(u"binding-3")})
    {
        SCOPED_TRACE(Ascii(bindingId.c_str()));
        std::u16string name = u"Go live";
        auto record = std::make_unique<std::array<std::uint8_t, 112>>();
        record->fill(0);
        const std::uint32_t size = 112;
        std::memcpy(record->data(), &size, sizeof(size));
        const char16_t* idText = bindingId.c_str();
        const char16_t* nameText = name.c_str();
        std::memcpy(record->data() + 8, &idText, sizeof(idText));
        std::memcpy(record->data() + 104, &nameText, sizeof(nameText));
        OrvexAutomationPanelOperationArgs args = Args(7);
        args.payloadData = record->data();
        args.payloadSize = 112;
        std::uint64_t id = 0;
        ASSERT_EQ(TryBegin(args, id).code, 0u);
        name.assign(name.size(), u'#');
        record->fill(0xEE);
        record.reset();
        const auto deadline = std::chrono::steady_clock::now() + Generous;
        OrvexAutomationTallyOperationSnapshot snapshot{};
        do
        {
            orvex_automation_tally_operation_snapshot_dispose(&snapshot);
            snapshot.size = sizeof(snapshot);
            ASSERT_EQ(Take(orvex_automation_read_tally_operation(automation, id, &snapshot)).code, 0u);
        } while (snapshot.completed == 0 && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(snapshot.status, 0u);
        // Status only: nothing is published.
        EXPECT_EQ(snapshot.operationData, 0u);
        orvex_automation_tally_operation_snapshot_dispose(&snapshot);
        orvex_automation_release_tally_operation(automation, id);
        std::lock_guard lock(host.mutex);
        EXPECT_EQ(host.commands.back(),
                  Id(bindingId.empty() ? u"shortcut.binding.create" : u"shortcut.binding.update"));
        EXPECT_EQ(host.payloadKinds.back(), 42u);
        EXPECT_EQ(host.texts.back(), std::vector<std::string>{"Go live"});
    }
}

TEST_F(PanelOperations, RefusalsBecomeTheOperationsStatusWhereTheKindSaysSo)
{
    Register(u"shortcut.binding.delete");
    Register(u"shortcut.archive.import");
    Register(u"script.trigger.list.get");
    Register(u"script.editor.list.get");
    // Where the primary text lands: the delete's binding id at 8, the archive path at
    // 72 and the trigger record's second text at 8 + 16.
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        std::uint32_t resultCode;
        std::uint32_t status;
        bool published;
        std::uint32_t payloadKind;
        std::size_t textOffset;
    };
    const Case cases[] = {
        {"a delete refused", 8, 1, 1, false, 42, 8},
        {"a delete that fails", 8, 3, 7, false, 42, 8},
        {"an archive import refused", 9, 1, 1, false, 6, 72},
        {"a trigger list that fails", 16, 2, 7, false, 36, 24},
        {"a trigger list answered", 16, 0, 0, true, 36, 24},
        {"a script list refused is still its result", 14, 1, 0, true, 0, 0},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        {
            std::lock_guard lock(host.mutex);
            host.answerCode = entry.resultCode;
            host.textOffsets.clear();
            if (entry.textOffset != 0)
            {
                host.textOffsets.push_back(entry.textOffset);
            }
        }
        OrvexAutomationPanelOperationArgs args = Args(entry.kind);
        args.primaryText = u"target";
        OrvexAutomationTallyOperationSnapshot snapshot = Run(args);
        EXPECT_EQ(snapshot.status, entry.status);
        EXPECT_EQ(Ascii(snapshot.message), entry.status == 0 ? "" : "answered");
        EXPECT_EQ(snapshot.operationData != 0, entry.published);
        orvex_automation_tally_operation_snapshot_dispose(&snapshot);
        std::lock_guard lock(host.mutex);
        EXPECT_EQ(host.payloadKinds.back(), entry.payloadKind);
        if (entry.textOffset != 0)
        {
            EXPECT_EQ(host.texts.back(), std::vector<std::string>{"target"});
        }
    }
    std::lock_guard lock(host.mutex);
    EXPECT_EQ(Get<std::uint32_t>(host.records[0].data(), 0), 112u);
    EXPECT_EQ(Get<std::uint32_t>(host.records[2].data(), 4), 173u);
    EXPECT_EQ(Get<std::uint32_t>(host.records[3].data(), 8), 64u);
}

TEST_F(PanelOperations, TheConfigurationCopyCarriesItsWordsOnlyWhenASecondValueIsGiven)
{
    Register(u"mcp.server.configuration.copy");
    for (const std::uint32_t second : {0u, 2u})
    {
        SCOPED_TRACE(second);
        OrvexAutomationPanelOperationArgs args = Args(31);
        args.primaryValue = 5;
        args.secondaryValue = second;
        OrvexAutomationTallyOperationSnapshot snapshot = Run(args);
        EXPECT_EQ(snapshot.status, 0u);
        orvex_automation_tally_operation_snapshot_dispose(&snapshot);
        std::lock_guard lock(host.mutex);
        EXPECT_EQ(host.commands.back(), Id(u"mcp.server.configuration.copy"));
        EXPECT_EQ(host.payloadKinds.back(), second == 0 ? 0u : 39u);
        if (second != 0)
        {
            EXPECT_EQ(Get<std::uint32_t>(host.records.back().data(), 4), 5u);
            EXPECT_EQ(Get<std::uint32_t>(host.records.back().data(), 8), 2u);
        }
    }
}

TEST_F(PanelOperations, DestroyingTheHandleFromInsideAPanelCommandLetsTheProcessGoOn)
{
    Register(u"shortcut.binding.revision.get", DestroysTheRegistry);
    OrvexAutomationHandle handle = automation;
    host.destroyFromInside = &handle;
    const OrvexAutomationPanelOperationArgs args = Args(1);
    std::uint64_t id = 0;
    ASSERT_EQ(TryBegin(args, id).code, 0u);
    {
        std::unique_lock lock(host.mutex);
        ASSERT_TRUE(host.changed.wait_for(lock, Generous, [&] { return host.destroyed; }));
        EXPECT_EQ(host.destroyCode, 0u);
    }
    automation = OrvexAutomationHandle{};
    // The registry is gone from the handles; a new one works.
    const OrvexAutomationCreateArgs create = CreateArgs(runtime);
    ASSERT_EQ(Take(orvex_automation_create(&create, &automation)).code, 0u);
    OrvexAutomationTallyOperationSnapshot snapshot = Run(Args(23));
    EXPECT_EQ(snapshot.status, 0u);
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
}

} // namespace
