// The lifecycle commands against a real runtime.

#include "tests/automation_abi/automation_abi_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace OrvexAutomationAbiTest;

using LifecycleCommandTest = AutomationRegistry;

OrvexAutomationCommandInvocation Shutdown(std::uint32_t reason, std::uint32_t size = 12)
{
    OrvexAutomationCommandInvocation invocation = Invocation(0xB382C24Du, 4, ORVEX_AUTOMATION_PAYLOAD_RUNTIME_SHUTDOWN);
    WriteAt<std::uint32_t>(invocation, 0, size);
    WriteAt<std::uint32_t>(invocation, 4, reason);
    return invocation;
}

TEST_F(LifecycleCommandTest, AShutdownRequestWithAValidReasonIsApprovedAndAnyOtherRefused)
{
    for (const std::uint32_t reason : {1u, 4u})
    {
        const Result approved = Execute(Shutdown(reason));
        EXPECT_EQ(approved.code, 0u) << reason;
        EXPECT_EQ(approved.lifecycle, 2u) << reason;
        EXPECT_EQ(approved.message, "Runtime approved shell shutdown.") << reason;
    }
    for (const std::uint32_t reason : {0u, 5u})
    {
        const Result refused = Execute(Shutdown(reason));
        EXPECT_EQ(refused.code, 1u) << reason;
        EXPECT_EQ(refused.lifecycle, 3u) << reason;
        EXPECT_EQ(refused.message, "Runtime shutdown reason is invalid.") << reason;
    }
    const Result wrongSize = Execute(Shutdown(1, 16));
    EXPECT_EQ(wrongSize.code, 1u);
    EXPECT_EQ(wrongSize.lifecycle, 3u);
    EXPECT_EQ(wrongSize.message, "Request could not be completed.");
    const Result untyped = Execute(Invocation(0xB382C24Du));
    EXPECT_EQ(untyped.code, 1u);
    EXPECT_EQ(untyped.lifecycle, 3u);
    // Operators may ask for a shutdown too; viewers may not.
    EXPECT_EQ(Execute(
                  []
                  {
                      auto i = Shutdown(2);
                      i.context.origin = 2;
                      return i;
                  }())
                  .lifecycle,
              2u);
    EXPECT_EQ(Execute(
                  []
                  {
                      auto i = Shutdown(2);
                      i.context.origin = 1;
                      return i;
                  }())
                  .message,
              "This action is not allowed.");
}

TEST_F(LifecycleCommandTest, AStartupCancelNeedsItsTypedPayload)
{
    OrvexAutomationCommandInvocation invocation = Invocation(0x068A7AEAu, 4, ORVEX_AUTOMATION_PAYLOAD_STARTUP_CANCEL);
    WriteAt<std::uint32_t>(invocation, 0, 16);
    const Result wrongSize = Execute(invocation);
    EXPECT_EQ(wrongSize.code, 1u);
    EXPECT_EQ(wrongSize.lifecycle, 3u);
    WriteAt<std::uint32_t>(invocation, 0, 12);
    const Result answered = Execute(invocation);
    // The runtime has finished starting up or cancels it; either way the shell hears a
    // lifecycle instruction.
    EXPECT_TRUE(
        (answered.code == 0 && answered.lifecycle == 2 &&
         answered.message == "Runtime startup cancellation approved close.") ||
        (answered.code == 4 && answered.lifecycle == 3 && answered.message == "Runtime rejected startup cancellation."))
        << answered.code << " " << answered.message;
}

OrvexAutomationCommandInvocation ReleaseUpdate(std::uint32_t id, const OrvexAutomationChar16* text)
{
    OrvexAutomationCommandInvocation invocation = Invocation(id, 4, ORVEX_AUTOMATION_PAYLOAD_CORE_DOMAIN_MUTATION);
    WriteAt<std::uint32_t>(invocation, 0, 1264);
    WriteAt<std::uint32_t>(invocation, 4, 187);
    WriteAt(invocation, 32, text);
    return invocation;
}

constexpr const char* WorkspaceCommandInvalid = "Choose a valid target and options for this workspace command.";

TEST_F(LifecycleCommandTest, ReleaseUpdateInitializeTakesAVersionTextOfUpTo128Units)
{
    const std::uint32_t initialize = Id(u"ops.releaseUpdate.initialize");
    const std::u16string longest(128, u'1');
    const std::u16string tooLong(129, u'1');
    const Result accepted = Execute(ReleaseUpdate(initialize, longest.c_str()));
    EXPECT_NE(accepted.message, WorkspaceCommandInvalid);
    for (const OrvexAutomationChar16* text : {tooLong.c_str(), u"", static_cast<const OrvexAutomationChar16*>(nullptr)})
    {
        const Result refused = Execute(ReleaseUpdate(initialize, text));
        EXPECT_EQ(refused.code, 1u);
        EXPECT_EQ(refused.message, WorkspaceCommandInvalid);
    }
    // A live runtime has a release update service, so a plain version is taken.
    const Result plain = Execute(ReleaseUpdate(initialize, u"1.2.3"));
    EXPECT_EQ(plain.code, 0u) << plain.message;
}

TEST_F(LifecycleCommandTest, ReleaseUpdateCommandsRefuseAnythingButTheirOwnFields)
{
    const std::uint32_t check = Id(u"ops.releaseUpdate.check");
    EXPECT_EQ(Execute(ReleaseUpdate(check, u"1.0")).message, WorkspaceCommandInvalid);
    OrvexAutomationCommandInvocation extraField = ReleaseUpdate(check, nullptr);
    WriteAt<std::uint32_t>(extraField, 1116, 1);
    EXPECT_EQ(Execute(extraField).message, WorkspaceCommandInvalid);
    OrvexAutomationCommandInvocation flagged = ReleaseUpdate(check, nullptr);
    flagged.context.contextFlags = 1;
    EXPECT_EQ(Execute(flagged).message, WorkspaceCommandInvalid);
    OrvexAutomationCommandInvocation otherOperation = ReleaseUpdate(check, nullptr);
    WriteAt<std::uint32_t>(otherOperation, 4, 186);
    EXPECT_EQ(Execute(otherOperation).message, WorkspaceCommandInvalid);
}

TEST_F(LifecycleCommandTest, TheReleaseUpdateStatusAnswersJson)
{
    const Result status = Execute(ReleaseUpdate(Id(u"ops.releaseUpdate.status.get"), nullptr));
    ASSERT_EQ(status.code, 0u) << status.message;
    EXPECT_EQ(status.dataKind, 4u);
    EXPECT_EQ(status.data.rfind("{\"Checking\":", 0), 0u) << status.data;
    for (const char* key :
         {"\"NewerRelease\":", "\"CanCheck\":", "\"CurrentVersion\":\"", "\"LatestVersion\":\"", "\"Message\":\"",
          "\"Notes\":\"", "\"InstalledNotes\":\"", "\"Notice\":\"", "\"ActionLabel\":\"", "\"Delivery\":\""})
    {
        EXPECT_NE(status.data.find(key), std::string::npos) << key << " in " << status.data;
    }
    EXPECT_EQ(status.data.back(), '}');
}

TEST_F(LifecycleCommandTest, ThePermissionCommandsAnswerThroughTheRegistry)
{
    const Result list = Execute(Invocation(Id(u"platform.permissions.list")));
    EXPECT_EQ(list.code, 0u);
    EXPECT_EQ(list.dataKind, 4u);
    EXPECT_EQ(list.data.rfind("{\"permissions\":[", 0), 0u) << list.data;
    const Result startup = Execute(Invocation(Id(u"platform.permissions.startup.get")));
    EXPECT_TRUE(startup.data == "{\"satisfied\":true}" || startup.data == "{\"satisfied\":false}") << startup.data;
    const Result wrongPayload = Execute(Invocation(Id(u"platform.permissions.list"), 4, 62));
    EXPECT_EQ(wrongPayload.code, 1u);
    EXPECT_EQ(wrongPayload.message, "Platform permission request is invalid.");
}

// The platform permission export needs no registry at all.
TEST(PlatformPermissionExport, ListsThePermissionsBeforeAnyRegistryExists)
{
    OrvexAutomationCommandInvocation invocation = Invocation(0x32DADF6Eu);
    OrvexAutomationCommandResult result = EmptyResult();
    ASSERT_EQ(Take(orvex_automation_execute_platform_permission(&invocation, &result)).code, 0u);
    const Result list = Take(result);
    EXPECT_EQ(list.code, 0u);
    EXPECT_EQ(list.dataKind, 4u);
    ASSERT_EQ(list.data.rfind("{\"permissions\":[", 0), 0u) << list.data;
    EXPECT_EQ(list.data.substr(list.data.size() - 2), "]}");
    if (list.data != "{\"permissions\":[]}")
    {
        EXPECT_NE(list.data.find("{\"kind\":"), std::string::npos);
        EXPECT_NE(list.data.find(",\"displayName\":\""), std::string::npos);
    }
}

TEST(PlatformPermissionExport, RefusesOtherCommandsAndOtherRecords)
{
    struct Case
    {
        const char* what;
        OrvexAutomationCommandInvocation invocation;
    };
    const Case cases[] = {
        {"a command that is no permission command", Invocation(0xB382C24Du)},
        {"origin 0", Invocation(0x32DADF6Eu, 0)},
        {"an invocation of another size",
         []
         {
             auto i = Invocation(0x32DADF6Eu);
             i.size = 8;
             return i;
         }()},
    };
    for (const Case& entry : cases)
    {
        OrvexAutomationCommandResult result = EmptyResult();
        const Status status = Take(orvex_automation_execute_platform_permission(&entry.invocation, &result));
        EXPECT_EQ(status.code, 1u) << entry.what;
        EXPECT_EQ(status.message, "Platform permission request is invalid.") << entry.what;
        EXPECT_EQ(result.code, 0u) << entry.what;
        EXPECT_EQ(result.message.data, nullptr) << entry.what;
    }
    // A request from a script passes the record checks and is refused by the command.
    OrvexAutomationCommandInvocation script = Invocation(0x32DADF6Eu, 2);
    OrvexAutomationCommandResult result = EmptyResult();
    ASSERT_EQ(Take(orvex_automation_execute_platform_permission(&script, &result)).code, 0u);
    const Result refused = Take(result);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, "Platform permission request is invalid.");
    // A device request needs a callback and a camera or microphone.
    OrvexAutomationCommandInvocation device = Invocation(0xBD429296u, 4, 62);
    WriteAt<std::uint32_t>(device, 0, 24);
    WriteAt<std::uint32_t>(device, 4, 1);
    OrvexAutomationCommandResult deviceResult = EmptyResult();
    ASSERT_EQ(Take(orvex_automation_execute_platform_permission(&device, &deviceResult)).code, 0u);
    EXPECT_EQ(Take(deviceResult).code, 1u);
    // A canceled invocation is answered without asking the platform.
    OrvexAutomationCommandInvocation canceled = Invocation(0x32DADF6Eu);
    canceled.option = 1;
    OrvexAutomationCommandResult canceledResult = EmptyResult();
    ASSERT_EQ(Take(orvex_automation_execute_platform_permission(&canceled, &canceledResult)).code, 0u);
    const Result cancel = Take(canceledResult);
    EXPECT_EQ(cancel.code, 3u);
    EXPECT_EQ(cancel.message, "");
}

} // namespace
