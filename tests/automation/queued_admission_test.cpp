// The commands a queued operation may carry.

#include "automation/src/CommandCatalog.h"
#include "automation/src/QueuedCommandAdmission.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;

std::uint32_t Id(const std::string& name)
{
    const OrvexAutomationCommandDescriptor* row = FindCommandDescriptorByName(std::wstring(name.begin(), name.end()));
    return row == nullptr ? 0 : row->id;
}

std::string Name(const OrvexAutomationCommandDescriptor& row)
{
    std::string name;
    for (const char16_t* unit = row.name; *unit != 0; ++unit)
    {
        name.push_back(static_cast<char>(*unit));
    }
    return name;
}

TEST(QueuedCommandAdmission, WorkspacePackageCommandsAreExactlyTheFourPackageCommands)
{
    std::set<std::string> found;
    std::uint32_t count = 0;
    const OrvexAutomationCommandDescriptor* manifest = ManifestCommandCatalog(count);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        if (IsWorkspacePackageCommand(manifest[index].id))
        {
            found.insert(Name(manifest[index]));
        }
    }
    EXPECT_EQ(found,
              (std::set<std::string>{"workspace.collection.package.import", "workspace.collection.package.export",
                                     "workspace.layout.package.import", "workspace.layout.package.export"}));
    EXPECT_FALSE(IsWorkspacePackageCommand(0));
}

TEST(QueuedCommandAdmission, CoreCatalogCommandsAreTheGroupsAndTheFixedCommands)
{
    for (const char* name : {"workspace.collection.package.import", "scene.activate", "help.search",
                             "ops.releaseUpdate.check", "workspace.projector.state.save", "output.broadcast.link.open"})
    {
        EXPECT_TRUE(IsQueuedCoreCatalogCommand(Id(name))) << name;
        EXPECT_TRUE(IsQueueableCommand(Id(name))) << name;
    }
    for (const char* name : {"recording.start", "replay.record.start", "guest.room.password.read", "scene.preview"})
    {
        EXPECT_FALSE(IsQueuedCoreCatalogCommand(Id(name))) << name;
    }
    std::uint32_t count = 0;
    const OrvexAutomationCommandDescriptor* manifest = ManifestCommandCatalog(count);
    std::size_t core = 0;
    std::size_t queueable = 0;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        core += IsQueuedCoreCatalogCommand(manifest[index].id) ? 1 : 0;
        queueable += IsQueueableCommand(manifest[index].id) ? 1 : 0;
    }
    // 275 fixed commands and 25 group members.
    EXPECT_EQ(core, 300u);
    // With the 68 named commands (three of them lifecycle or internal rows) and the
    // three live backup and password commands.
    EXPECT_EQ(queueable, 300u + 65u + 3u);
}

TEST(QueuedCommandAdmission, NamedCommandsOutsideTheManifestAreQueueableToo)
{
    for (const char* name :
         {"runtime.startup.cancel", "internal.link.qr.encode", "internal.replay.catalogMutation", "replay.record.start",
          "script.run", "trigger.scope.replace", "stream.backup.start", "guest.room.password.read"})
    {
        EXPECT_TRUE(IsQueueableCommand(Id(name))) << name;
    }
    for (const char* name : {"runtime.shutdown.request", "internal.audio.control", "recording.start", "scene.preview"})
    {
        EXPECT_FALSE(IsQueueableCommand(Id(name))) << name;
    }
    EXPECT_FALSE(IsQueueableCommand(0xDEADBEEFu));
    EXPECT_FALSE(IsQueuedCoreCatalogCommand(0xDEADBEEFu));
}

} // namespace
