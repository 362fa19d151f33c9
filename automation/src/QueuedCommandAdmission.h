#pragma once

// Which commands may run as queued operations on the library's workers; every other
// command runs inline on the caller's thread. The sets name commands by their
// catalog names and compare ids.

#include <cstdint>

namespace Orvex::Native::Automation
{

// The four collection and layout package import and export commands.
bool IsWorkspacePackageCommand(std::uint32_t commandId);

// The core catalog commands a queued operation may run: the mixer visibility, help,
// protected link, release update, dock layout and workspace window groups and 275
// scene, source, channel, output, collection and layout commands.
bool IsQueuedCoreCatalogCommand(std::uint32_t commandId);

// Every command a queued operation may carry: the core catalog commands, 68 replay,
// script, switcher, transition and trigger commands, the stream backup commands (whose
// live backup conditions the queued copy checks) and the guest room password read.
bool IsQueueableCommand(std::uint32_t commandId);

} // namespace Orvex::Native::Automation
