/*
 * Checks the permission query, request and settings calls for a platform where nothing has to be
 * granted. A query yields four descriptors in a fixed order, each with the state NotApplicable,
 * and their text keys are then looked up in the English localization catalog. Requests and
 * settings calls take the same kinds as the numbers 1 to 4 and succeed, while a number outside
 * that range is refused with EINVAL. The tests share no state, so they can run in any order.
 */
#include "foundation/platform/Permissions.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Platform::Permissions;

TEST(Permissions, QueryReturnsTheFourKindsInOrder)
{
    struct Expected
    {
        PermissionKind kind;
        bool requiredBeforeStartup;
        const wchar_t* nameKey;
        const wchar_t* instructionKey;
    };
    // The order of this table is part of the check, since entry n is compared with descriptor n.
    const Expected expected[] = {
        {PermissionKind::ScreenRecording, true, L"permission.mac.screen.name", L"permission.mac.screen.instruction"},
        {PermissionKind::Camera, true, L"permission.mac.camera.name", L"permission.mac.camera.instruction"},
        {PermissionKind::Microphone, true, L"permission.mac.microphone.name", L"permission.mac.microphone.instruction"},
        {PermissionKind::Accessibility, false, L"permission.mac.accessibility.name",
         L"permission.mac.accessibility.instruction"},
    };
    // Both flag values must give the same descriptors, so the whole table is compared twice.
    for (bool flag : {false, true})
    {
        const std::vector<PermissionDescriptor> descriptors = QueryPermissions(flag);
        // A fatal check, because the loop below indexes four elements and would read past a
        // shorter vector.
        ASSERT_EQ(descriptors.size(), 4u);
        for (std::size_t index = 0; index < 4; ++index)
        {
            SCOPED_TRACE(index);
            const PermissionDescriptor& descriptor = descriptors[index];
            EXPECT_EQ(descriptor.kind, expected[index].kind);
            EXPECT_EQ(descriptor.state, PermissionState::NotApplicable);
            EXPECT_EQ(descriptor.requiredBeforeStartup, expected[index].requiredBeforeStartup);
            EXPECT_FALSE(descriptor.canRequest);
            EXPECT_FALSE(descriptor.canOpenSettings);
            EXPECT_EQ(descriptor.displayNameKey, expected[index].nameKey);
            EXPECT_EQ(descriptor.instructionKey, expected[index].instructionKey);
        }
    }
}

TEST(Permissions, KeysHaveTheirEnglishTexts)
{
    const std::vector<std::pair<std::wstring, std::wstring>> texts{
        {L"Screen Recording", L"Allow OrvexStudio to capture displays and application windows, then return here."},
        {L"Camera", L"Allow OrvexStudio to use cameras added to a production."},
        {L"Microphone", L"Allow OrvexStudio to use microphones and other audio inputs."},
        {L"Accessibility", L"OrvexStudio uses system-registered shortcuts and does not require Accessibility access."},
    };
    // The texts above are paired with the descriptors by position, so a new kind needs its name
    // and instruction at the same index.
    const std::vector<PermissionDescriptor> descriptors = QueryPermissions(false);
    ASSERT_EQ(descriptors.size(), texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index)
    {
        namespace Localization = Orvex::Native::Core::Localization;
        EXPECT_EQ(Localization::Text(L"en-US", descriptors[index].displayNameKey), texts[index].first);
        EXPECT_EQ(Localization::Text(L"en-US", descriptors[index].instructionKey), texts[index].second);
    }
}

TEST(Permissions, StartupRequirementsAreMet)
{
    for (const PermissionDescriptor& descriptor : QueryPermissions(false))
    {
        // Accessibility is the one kind not required before startup, so its state is not looked at
        // here.
        if (descriptor.requiredBeforeStartup)
        {
            EXPECT_TRUE(descriptor.state == PermissionState::NotApplicable ||
                        descriptor.state == PermissionState::Granted);
        }
    }
}

TEST(Permissions, RequestsAnswerOnceBeforeReturningAndChangeNothing)
{
    for (std::uint32_t kind = 1; kind <= 4; ++kind)
    {
        SCOPED_TRACE(kind);
        // Collecting the answers in a vector lets one comparison check both their number and their
        // value: no answer, or two, would fail as well as a wrong one.
        std::vector<PermissionState> answers;
        // The callback writes to a local of this loop pass, and the vector is compared right after
        // the call, so an answer delivered later would count as missing.
        const auto result = RequestPermission(static_cast<PermissionKind>(kind),
                                              [&](PermissionState state) { answers.push_back(state); });
        EXPECT_TRUE(result.succeeded);
        EXPECT_EQ(result.nativeError, 0u);
        EXPECT_EQ(answers, std::vector<PermissionState>{PermissionState::NotApplicable});

        // Without a callback too: a request without an answer to deliver is no refusal.
        EXPECT_TRUE(RequestPermission(static_cast<PermissionKind>(kind), {}).succeeded);
        // Kinds start at 1 and the vector at 0, so kind 4 reads index 3, the last descriptor.
        EXPECT_EQ(QueryPermissions(false)[kind - 1].state, PermissionState::NotApplicable);
    }
}

TEST(Permissions, SettingsPagesOpenAsNoOps)
{
    for (std::uint32_t kind = 1; kind <= 4; ++kind)
    {
        const auto result = OpenPermissionSettings(static_cast<PermissionKind>(kind));
        EXPECT_TRUE(result.succeeded) << kind;
    }
}

TEST(Permissions, UnknownKindsFailWithInvalidArgument)
{
    // The values are the neighbours of the valid range 1 to 4 and the largest 32-bit number.
    for (std::uint32_t kind : {0u, 5u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(kind);
        // Stays false only if a refused request never reaches its callback; the error is reported
        // through the result alone.
        bool called = false;
        const auto request =
            RequestPermission(static_cast<PermissionKind>(kind), [&](PermissionState) { called = true; });
        EXPECT_FALSE(request.succeeded);
        EXPECT_FALSE(request.timedOut);
        EXPECT_EQ(request.nativeError, static_cast<std::uint32_t>(EINVAL));
        EXPECT_FALSE(called);
        const auto settings = OpenPermissionSettings(static_cast<PermissionKind>(kind));
        EXPECT_FALSE(settings.succeeded);
        EXPECT_EQ(settings.nativeError, static_cast<std::uint32_t>(EINVAL));
    }
}

} // namespace
