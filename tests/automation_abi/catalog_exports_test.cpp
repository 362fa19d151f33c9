// The catalog as a host reads it through the exports.

#include "tests/automation_abi/automation_abi_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace OrvexAutomationAbiTest;

using AutomationCatalogTest = AutomationRegistry;

OrvexAutomationCommandDescriptor Descriptor()
{
    OrvexAutomationCommandDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    return descriptor;
}

TEST_F(AutomationCatalogTest, EnumeratesTheLifecycleCommandsAndTheManifest)
{
    std::uint32_t count = 0;
    ASSERT_EQ(Take(orvex_automation_get_command_count(automation, &count)).code, 0u);
    EXPECT_EQ(count, 1485u);
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0, "runtime.shutdown.request"},
        {1, "runtime.startup.cancel"},
        {2, "source.pdfDocument.editor.open"},
        {1484, "workspace.scene.position.10"},
    };
    for (const auto& [index, name] : rows)
    {
        OrvexAutomationCommandDescriptor descriptor = Descriptor();
        ASSERT_EQ(Take(orvex_automation_get_command_descriptor(automation, index, &descriptor)).code, 0u) << index;
        EXPECT_EQ(Ascii(descriptor.name), name);
        EXPECT_EQ(descriptor.size, 64u);
    }
    OrvexAutomationCommandDescriptor first = Descriptor();
    Take(orvex_automation_get_command_descriptor(automation, 0, &first));
    EXPECT_EQ(first.id, 0xB382C24Du);
    EXPECT_EQ(first.flags, 0x040u);
    EXPECT_EQ(first.minimumOrigin, 2u);
    EXPECT_EQ(Ascii(first.title), "Request Runtime Shutdown");
    EXPECT_EQ(Ascii(first.category), "Runtime");
    EXPECT_EQ(Ascii(first.group), "Lifecycle");
    EXPECT_EQ(Ascii(first.lane), "L-AUTOMATION");
    EXPECT_EQ(Ascii(first.domain), "AutomationLifecycle");

    OrvexAutomationCommandDescriptor beyond = Descriptor();
    beyond.id = 77;
    const Status outside = Take(orvex_automation_get_command_descriptor(automation, 1485, &beyond));
    EXPECT_EQ(outside.code, 4u);
    EXPECT_EQ(outside.message, "Automation command descriptor index is outside the authoritative catalog.");
    EXPECT_EQ(beyond.id, 77u);
    EXPECT_EQ(Take(orvex_automation_get_command_descriptor(automation, 0xFFFFFFFFu, &beyond)).code, 4u);
}

TEST_F(AutomationCatalogTest, ConvertsExactStableNamesToIdsInternalCommandsIncluded)
{
    EXPECT_EQ(Id(u"internal.audio.control"), 0xE1000007u);
    EXPECT_EQ(Id(u"internal.core.domainMutation"), 0xE1000001u);
    EXPECT_EQ(Id(u"runtime.startup.cancel"), 0x068A7AEAu);
    std::uint32_t id = 5;
    const Status unknown = Take(orvex_automation_command_id_from_name(automation, u"Scene.clone", &id));
    EXPECT_EQ(unknown.code, 4u);
    EXPECT_EQ(unknown.message, "Command stable name is not in the authoritative Orvex catalog.");
    EXPECT_EQ(Take(orvex_automation_command_id_from_name(automation, u"scene.clone ", &id)).code, 4u);
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(Take(orvex_automation_command_id_from_name(automation, nullptr, &id)).code, 1u);
    EXPECT_EQ(Take(orvex_automation_command_id_from_name(automation, u"scene.clone", nullptr)).code, 1u);
    // Internal rows are never enumerated.
    std::uint32_t count = 0;
    Take(orvex_automation_get_command_count(automation, &count));
    for (std::uint32_t index = 0; index < count; ++index)
    {
        OrvexAutomationCommandDescriptor descriptor = Descriptor();
        Take(orvex_automation_get_command_descriptor(automation, index, &descriptor));
        ASSERT_NE(Ascii(descriptor.name).rfind("internal.", 0), 0u) << index;
    }
}

} // namespace
