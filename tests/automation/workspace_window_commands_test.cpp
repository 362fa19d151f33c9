// Admission of the window state and dock layout commands, and their queued copies.

#include "automation/src/handlers/WorkspaceWindowCommands.h"

#include "automation/src/CommandCatalog.h"
#include "automation/src/OwnedQueuedInvocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;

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

std::uint32_t IdOf(const wchar_t* name)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    EXPECT_NE(descriptor, nullptr);
    return descriptor == nullptr ? 0 : descriptor->id;
}

// Texts long enough for every view of these tests.
const std::u16string& Units()
{
    static const std::u16string units(4'194'305, u'k');
    return units;
}

void View(void* record, std::size_t offset, std::uint64_t length)
{
    Put(record, offset, std::uint32_t{24});
    Put(record, offset + 8, Units().c_str());
    Put(record, offset + 16, length);
}

OrvexAutomationCommandInvocation Invocation(const wchar_t* command, std::uint32_t kind, std::uint32_t size,
                                            std::uint32_t origin = ORVEX_AUTOMATION_ORIGIN_DESKTOP)
{
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = IdOf(command);
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = kind;
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = origin;
    Put(invocation.payload.record.bytes, 0, size);
    return invocation;
}

OrvexAutomationCommandInvocation FollowMe(const wchar_t* command, std::uint64_t length, std::uint32_t flag,
                                          std::uint32_t change)
{
    OrvexAutomationCommandInvocation invocation = Invocation(command, 53, 40);
    View(invocation.payload.record.bytes, 8, length);
    Put(invocation.payload.record.bytes, 32, flag);
    Put(invocation.payload.record.bytes, 36, change);
    return invocation;
}

OrvexAutomationCommandInvocation ExternalWindow(const wchar_t* command, std::uint64_t second)
{
    OrvexAutomationCommandInvocation invocation = Invocation(command, 54, 104);
    View(invocation.payload.record.bytes, 8, 12);
    View(invocation.payload.record.bytes, 32, second);
    return invocation;
}

OrvexAutomationCommandInvocation DockLayout(const wchar_t* command, std::uint64_t second, std::uint64_t document)
{
    OrvexAutomationCommandInvocation invocation = Invocation(command, 52, 88);
    View(invocation.payload.record.bytes, 8, 4);
    View(invocation.payload.record.bytes, 32, second);
    View(invocation.payload.record.bytes, 56, document);
    return invocation;
}

// Projector states of eight views of the given length each.
struct ProjectorStates
{
    std::vector<std::uint8_t> states;
    OrvexAutomationCommandInvocation invocation;

    ProjectorStates(std::uint64_t count, std::uint64_t viewLength)
        : states(240 * std::max<std::uint64_t>(count, 1)),
          invocation(Invocation(L"workspace.projector.state.save", 55, 32))
    {
        for (std::uint64_t index = 0; index < count; ++index)
        {
            std::uint8_t* state = states.data() + 240 * index;
            Put(state, 0, std::uint32_t{240});
            for (std::size_t view = 8; view <= 176; view += 24)
            {
                View(state, view, viewLength);
            }
        }
        Put(invocation.payload.record.bytes, 8, static_cast<const void*>(count == 0 ? nullptr : states.data()));
        Put(invocation.payload.record.bytes, 16, count);
    }
};

TEST(WorkspaceWindowCommands, WindowRequestsMustHaveTheirCommandsExactShape)
{
    struct Case
    {
        const char* name;
        OrvexAutomationCommandInvocation invocation;
        bool valid;
    };
    ProjectorStates none(0, 0);
    ProjectorStates full(64, 4096);
    ProjectorStates tooMany(65, 1);
    ProjectorStates longView(2, 1);
    View(longView.states.data() + 240, 104, 4097);
    ProjectorStates badBoolean(1, 1);
    Put(badBoolean.states.data(), 232, std::uint32_t{2});
    OrvexAutomationCommandInvocation policyWithPayload = Invocation(L"workspace.projector.policy.get", 53, 40);
    OrvexAutomationCommandInvocation followMeFromRemote = FollowMe(L"workspace.followMe.get", 3, 0, 0);
    followMeFromRemote.context.origin = ORVEX_AUTOMATION_ORIGIN_OPERATOR;
    OrvexAutomationCommandInvocation viewWithoutSize = FollowMe(L"workspace.followMe.get", 3, 0, 0);
    Put(viewWithoutSize.payload.record.bytes, 8, std::uint32_t{0});
    const Case cases[] = {
        {"policy get without a payload", Invocation(L"workspace.projector.policy.get", 0, 0), true},
        {"policy get with a payload", policyWithPayload, false},
        {"projector save of no states", none.invocation, true},
        {"projector save of 64 states", full.invocation, true},
        {"projector save of 65 states", tooMany.invocation, false},
        {"projector state with a view of 4097", longView.invocation, false},
        {"projector state with a Boolean of 2", badBoolean.invocation, false},
        {"Follow Me get", FollowMe(L"workspace.followMe.get", 512, 0, 0), true},
        {"Follow Me get with flag 1", FollowMe(L"workspace.followMe.get", 3, 1, 0), false},
        {"Follow Me get from origin 2", followMeFromRemote, false},
        {"Follow Me layout id of 513", FollowMe(L"workspace.followMe.set", 513, 1, 0), false},
        {"Follow Me empty layout id", FollowMe(L"workspace.followMe.set", 0, 1, 0), false},
        {"Follow Me set", FollowMe(L"workspace.followMe.set", 3, 2, 2), true},
        {"Follow Me set with flag 3", FollowMe(L"workspace.followMe.set", 3, 3, 0), false},
        {"Follow Me set with change 3", FollowMe(L"workspace.followMe.set", 3, 1, 3), false},
        {"Follow Me view without its size", viewWithoutSize, false},
        {"window get", ExternalWindow(L"workspace.externalWindow.state.get", 0), true},
        {"window get with a second text", ExternalWindow(L"workspace.externalWindow.state.get", 2), false},
        {"window set", ExternalWindow(L"workspace.externalWindow.state.set", 4096), true},
        {"window set without a second text", ExternalWindow(L"workspace.externalWindow.state.set", 0), false},
        {"a dock layout command", DockLayout(L"workspace.dockLayout.load", 0, 0), false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ValidateWorkspaceWindowInvocation(entry.invocation), entry.valid);
    }
    EXPECT_TRUE(IsWorkspaceWindowCommand(IdOf(L"workspace.projector.state.get")));
    EXPECT_FALSE(IsWorkspaceWindowCommand(IdOf(L"workspace.dockLayout.save")));
}

TEST(WorkspaceWindowCommands, DockLayoutsBoundTheirKeysAndDocument)
{
    struct Case
    {
        const char* name;
        OrvexAutomationCommandInvocation invocation;
        bool valid;
    };
    OrvexAutomationCommandInvocation reserved = DockLayout(L"workspace.dockLayout.load", 2, 0);
    Put(reserved.payload.record.bytes, 80, std::uint32_t{1});
    OrvexAutomationCommandInvocation fromRemote = DockLayout(L"workspace.dockLayout.load", 2, 0);
    fromRemote.context.origin = ORVEX_AUTOMATION_ORIGIN_OPERATOR;
    const Case cases[] = {
        {"save", DockLayout(L"workspace.dockLayout.save", 512, 4'194'304), true},
        {"save of an empty document", DockLayout(L"workspace.dockLayout.save", 2, 0), false},
        {"save of 4194305 code units", DockLayout(L"workspace.dockLayout.save", 2, 4'194'305), false},
        {"load", DockLayout(L"workspace.dockLayout.load", 2, 0), true},
        {"load with a document", DockLayout(L"workspace.dockLayout.load", 2, 1), false},
        {"load with a second key of 513", DockLayout(L"workspace.dockLayout.load", 513, 0), false},
        {"reset", DockLayout(L"workspace.dockLayout.reset", 0, 0), true},
        {"reset with a second key", DockLayout(L"workspace.dockLayout.reset", 1, 0), false},
        {"a non-zero reserved word", reserved, false},
        {"origin 2", fromRemote, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ValidateWorkspaceDockLayoutInvocation(entry.invocation), entry.valid);
    }
    EXPECT_FALSE(ValidateWorkspaceDockLayoutInvocation(FollowMe(L"workspace.followMe.get", 3, 0, 0)));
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

TEST(WorkspaceWindowCommands, QueuedCopiesOwnTheirViewsAndCountTheirBytes)
{
    EXPECT_EQ(Reason(FollowMe(L"workspace.followMe.get", 3, 1, 0)), "Invalid Follow Me command");
    EXPECT_EQ(Reason(ExternalWindow(L"workspace.externalWindow.state.set", 0)),
              "Invalid external panel window command");
    EXPECT_EQ(Reason(ProjectorStates(65, 1).invocation), "Invalid projector state command");
    EXPECT_EQ(Reason(DockLayout(L"workspace.dockLayout.reset", 1, 0)), "Invalid workspace dock layout command");

    // The largest projector request fits its own limit exactly.
    ProjectorStates full(64, 4096);
    EXPECT_EQ(OwnedQueuedInvocation(full.invocation).ByteCount(), 4'212'008u);

    ProjectorStates two(2, 3);
    const auto projectors = std::make_unique<OwnedQueuedInvocation>(two.invocation);
    std::fill(two.states.begin(), two.states.end(), 0xEE);
    const auto* states = Get<const std::uint8_t*>(projectors->Invocation().payload.record.bytes, 8);
    EXPECT_EQ(Get<std::uint32_t>(states + 240, 0), 240u);
    const auto* view = Get<const char16_t*>(states + 240, 176 + 8);
    EXPECT_NE(view, Units().c_str());
    EXPECT_EQ(std::u16string(view, 3), u"kkk");
    EXPECT_EQ(projectors->ByteCount(), 1320u + 2 * 240 + 16 * 8);

    ProjectorStates empty(0, 0);
    EXPECT_EQ(Get<const void*>(OwnedQueuedInvocation(empty.invocation).Invocation().payload.record.bytes, 8), nullptr);

    // The document of a save may pass the 2 MiB of texts: it counts without a cap.
    const OwnedQueuedInvocation save(DockLayout(L"workspace.dockLayout.save", 2, 4'194'304));
    EXPECT_EQ(save.ByteCount(), 1320u + 10 + 6 + 2 * 4'194'304u + 2);
    const auto* document = Get<const char16_t*>(save.Invocation().payload.record.bytes, 56 + 8);
    EXPECT_NE(document, Units().c_str());
    EXPECT_EQ(document[4'194'303], u'k');
    const OwnedQueuedInvocation load(DockLayout(L"workspace.dockLayout.load", 0, 0));
    EXPECT_EQ(Get<const void*>(load.Invocation().payload.record.bytes, 56 + 8), nullptr);
}

} // namespace
