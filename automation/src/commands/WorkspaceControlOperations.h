#pragma once

// Which catalog commands are workspace controls, and the core domain operation each
// one's payload carries. The tables are keyed by the catalog's command ids, resolved
// once from the command names; no id is computed from a name here.

#include <cstdint>
#include <string>

namespace Orvex::Native::Automation
{

// 0 for a command that is no workspace control. Pure and allocation-free.
std::uint32_t Operation(std::uint32_t commandId) noexcept;
bool IsWorkspaceControl(std::uint32_t commandId) noexcept;
// 1 to 10 for workspace.scene.position.1 to .10, else 0.
std::uint32_t WorkspaceScenePosition(std::uint32_t commandId) noexcept;
// The scene and source context-menu edits: 92, 93, 103 and 108 to 112.
bool IsSceneSourceMenuMutation(std::uint32_t operation) noexcept;
// 1 MPEG-TS, 2 SRT, 3 RIST, 4 RTMP transport edits, else 0.
std::uint32_t OutputTransportCommandFamily(std::uint32_t commandId) noexcept;

struct TransitionSoundCommand
{
    std::uint32_t commandId;
    // 0 program transitions, 1 guest, 2 replay.
    std::uint32_t family;
    // 18 reads the assigned sound, 19 writes or clears it.
    std::uint32_t runtimeOperation;
    bool needsSound;
};
const TransitionSoundCommand* FindTransitionSoundCommand(std::uint32_t commandId) noexcept;

// The catalog id of a command name, 0 when the catalog has none.
std::uint32_t CommandIdOf(const wchar_t* name) noexcept;

// The text every refused workspace control reports.
std::wstring WorkspaceControlError();

} // namespace Orvex::Native::Automation
