#pragma once

// The payload kinds an invocation may carry, and the checks on the exact shape of the
// requests the desktop host sends with a core domain mutation payload.

#include "orvex/automation/automation.h"

#include <cstdint>

namespace Orvex::Native::Automation
{

namespace PayloadKind
{
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t StartupCancel = 2;
inline constexpr std::uint32_t SceneItemSwitch = 4;
inline constexpr std::uint32_t SourceToggle = 5;
inline constexpr std::uint32_t CoreDomainMutation = 6;
inline constexpr std::uint32_t SceneEdit = 9;
inline constexpr std::uint32_t TransitionEditorPreview = 10;
inline constexpr std::uint32_t TriggerAction = 11;
inline constexpr std::uint32_t OutputSession = 13;
inline constexpr std::uint32_t ReplayWithViews = 14;
inline constexpr std::uint32_t Replay72 = 15;
inline constexpr std::uint32_t Replay80 = 16;
inline constexpr std::uint32_t ReplayCatalogMutation = 17;
inline constexpr std::uint32_t Replay64 = 18;
inline constexpr std::uint32_t TenTexts = 19;
inline constexpr std::uint32_t ScriptUpsert = 20;
inline constexpr std::uint32_t ScriptReference = 21;
inline constexpr std::uint32_t TallyMappingUpsert = 22;
inline constexpr std::uint32_t TallyMappingReference = 23;
inline constexpr std::uint32_t TallyTest = 24;
inline constexpr std::uint32_t GuestStage = 26;
inline constexpr std::uint32_t AudioControl = 27;
inline constexpr std::uint32_t GuestCommand = 32;
inline constexpr std::uint32_t GuestProfileCommand = 33;
inline constexpr std::uint32_t ScriptTrigger = 36;
inline constexpr std::uint32_t TallyMappingRequest = 37;
inline constexpr std::uint32_t ScriptCodeFile = 38;
inline constexpr std::uint32_t TwoWords = 39;
inline constexpr std::uint32_t RemoteWebSocketSettings = 40;
inline constexpr std::uint32_t RemoteWebControllerSettings = 41;
inline constexpr std::uint32_t LocalControlBindingUpsert = 42;
inline constexpr std::uint32_t ShortcutTemplate = 43;
inline constexpr std::uint32_t CommandEditor = 44;
inline constexpr std::uint32_t LocalControlSnapshot = 45;
inline constexpr std::uint32_t TriggerScope = 46;
inline constexpr std::uint32_t TriggerEditorOptions = 47;
inline constexpr std::uint32_t OutputProfileReference = 50;
inline constexpr std::uint32_t WorkspacePackage = 51;
inline constexpr std::uint32_t WorkspaceDockLayout = 52;
inline constexpr std::uint32_t FollowMe = 53;
inline constexpr std::uint32_t ExternalPanelWindow = 54;
inline constexpr std::uint32_t ProjectorWindowStates = 55;
inline constexpr std::uint32_t PreviewGuideSettings = 56;
inline constexpr std::uint32_t WorkspaceJob = 57;
inline constexpr std::uint32_t ToolsCommand = 59;
} // namespace PayloadKind

// True when the payload sets a field outside those of the desktop requests: the
// texts at 8, 16, 32 and 40, the size and the operation are never looked at; the
// state, mode and second mode words count only when not allowed.
bool HasUnrelatedDesktopCommandFields(const OrvexAutomationCoreDomainMutationPayload& payload, bool allowMode,
                                      bool allowSecondMode, bool allowState) noexcept;

// The four requests that open a protected link: the WebSocket and web controller
// addresses, a broadcast's link and the NDI website.
bool IsProtectedLinkOpenCommand(std::uint32_t commandId) noexcept;

// True only for the exact shape the desktop host sends for such a request.
bool ValidateProtectedLinkOpenInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept;

} // namespace Orvex::Native::Automation
