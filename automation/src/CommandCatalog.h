#pragma once

// The command catalog: every command the automation library knows, as three
// constant arrays of descriptors (manifest, lifecycle, internal) generated from
// automation/catalog/commands.tsv, and their lookups. Nothing here allocates, throws
// or locks; the returned pointers stay valid while the library is loaded.

#include "orvex/automation/automation.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orvex::Native::Automation
{

// The manifest rows in catalog order (1483).
const OrvexAutomationCommandDescriptor* ManifestCommandCatalog(std::uint32_t& count) noexcept;
// "runtime.shutdown.request" and "runtime.startup.cancel".
const OrvexAutomationCommandDescriptor* LifecycleCommandCatalog(std::uint32_t& count) noexcept;
// The rows only the library dispatches; never enumerated.
const OrvexAutomationCommandDescriptor* InternalCommandCatalog(std::uint32_t& count) noexcept;

// Lifecycle, internal, then manifest rows; null when no row has the id.
const OrvexAutomationCommandDescriptor* FindCommandDescriptor(std::uint32_t id) noexcept;
// The row whose name equals the text exactly (each UTF-16 unit against one
// character; no folding, no trimming); null when none does.
const OrvexAutomationCommandDescriptor* FindCommandDescriptorByName(std::wstring_view name) noexcept;

bool IsLifecycleCommand(std::uint32_t id) noexcept;

// Whether the remote control endpoint can run the command as a trigger action: never
// for "trigger.execute", queries (".get", ".list", ".getState"), tally commands and
// the script editing commands; otherwise the names its payload builder accepts with
// an empty JSON object. Reads the name in place.
bool SupportsTriggerCommand(std::u16string_view name) noexcept;

// The stable name of a descriptor as a view (empty for a null name).
std::u16string_view DescriptorName(const OrvexAutomationCommandDescriptor& descriptor) noexcept;

namespace Detail
{

// Generated data (CommandCatalog.generated.cpp).
extern OrvexAutomationCommandDescriptor g_manifestCommands[1483];
extern const OrvexAutomationCommandDescriptor kLifecycleCommands[2];
extern const OrvexAutomationCommandDescriptor kInternalCommands[7];
// Indices of the manifest rows whose trigger bit is decided at load.
extern const std::uint16_t kComputedTriggerRows[];
extern const std::size_t kComputedTriggerRowCount;

// Adds the trigger bit to the computed rows the rule accepts; run once at load by
// the generated unit, idempotent, allocates nothing.
void ApplyComputedTriggerBits() noexcept;

} // namespace Detail

} // namespace Orvex::Native::Automation
