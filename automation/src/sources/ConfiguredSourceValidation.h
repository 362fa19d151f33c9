#pragma once

// The checks of a finished configured source payload against a fresh workspace view,
// per origin: the desktop host (origin 4) may send full editor settings, every other
// origin only listed options inside the declared bounds and saved sources for capture
// targets and files. A check that passes may prepare settings for the handler to add.

#include "automation/src/sources/ConfiguredSourceModel.h"

#include "orvex/automation/automation.h"
#include "orvex/runtime/core_edits.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

class CommandRegistry;

// Whether the payload of the command may run; with a write, what the handler adds to
// it. Without a write, kinds that prepare settings refuse. Throws "Workspace
// unavailable" when the workspace cannot be read.
bool ValidateConfiguredSourceCommand(CommandRegistry& registry, std::uint32_t commandId,
                                     const OrvexAutomationCoreDomainMutationPayload& payload, bool fromDesktop,
                                     ConfiguredSourceWrite* write);

// The payload's members by the names the checks use: the options word handed to the
// runtime's settings update, the create flag, the kind's own integer, the placement.
std::uint32_t SettingsOptionsWord(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept;
std::uint32_t CreateFlag(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept;
std::uint32_t KindInteger(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept;
struct Placement
{
    std::uint32_t size;
    double x, y, width, height, rotation;
};
Placement PlacementOf(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept;

using SettingArgs = std::span<const OrvexRuntimeCoreSourceSettingArg>;
// The payload's setting arguments; empty when the list is null.
SettingArgs ArgumentsOf(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept;
// A text of the payload or of an argument (null reads as empty).
std::wstring PayloadText(const char16_t* text);
std::size_t CodePoints(const char16_t* text) noexcept;

// The rules single setting arguments are checked by: a Boolean of 0 or 1, an integer
// or a finite real within bounds (both included), a text of a length in code points,
// a vocabulary member's kind and bounds.
struct SettingMember;
bool ValidBoolean(const OrvexRuntimeCoreSourceSettingArg& argument) noexcept;
bool IntegerIn(const OrvexRuntimeCoreSourceSettingArg& argument, std::int64_t minimum, std::int64_t maximum) noexcept;
bool RealIn(const OrvexRuntimeCoreSourceSettingArg& argument, double minimum, double maximum) noexcept;
bool TextUpTo(const OrvexRuntimeCoreSourceSettingArg& argument, std::size_t minimum, std::size_t maximum) noexcept;
bool MemberValid(const SettingMember& member, const OrvexRuntimeCoreSourceSettingArg& argument) noexcept;
// The arguments by key: false when one is not of its record size or a key repeats.
using SettingArgumentMap = std::map<std::wstring, const OrvexRuntimeCoreSourceSettingArg*>;
bool UniqueArguments(const OrvexAutomationCoreDomainMutationPayload& payload, SettingArgumentMap& arguments);

// The kind steps.
bool ValidateCaptureSettings(SourceType type, const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                             bool fromDesktop, bool targetGiven, bool audioSourceGiven);
bool ValidSimpleSourceSettingsMutation(SourceType type, const OrvexAutomationCoreDomainMutationPayload& payload,
                                       bool isCreate, bool fromDesktop, bool assetGiven);
bool ValidGradientSettingsMutation(const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                                   bool fromDesktop);
bool PrepareRemoteSourceSettings(SourceType type, const OrvexAutomationCoreDomainMutationPayload& payload,
                                 bool isCreate, bool fromDesktop, const OrvexRuntimeCoreSourceView* existing,
                                 ConfiguredSourceWrite& write);

// The template-drawn kinds: a template the runtime describes for the kind, whose natural
// size the new item takes; a widget's element visibility over the template's elements;
// a camera grid's guest info template and the data fields its bindings name.
bool PrepareMotionTemplateSourceSettings(CommandRegistry& registry, SourceType kind,
                                         const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                                         bool fromDesktop, ConfiguredSourceWrite& write);
bool PrepareWidgetSourceSettings(CommandRegistry& registry, const OrvexAutomationCoreDomainMutationPayload& payload,
                                 bool isCreate, bool fromDesktop, ConfiguredSourceWrite& write);
bool PrepareCameraGridSettings(CommandRegistry& registry, const OrvexAutomationCoreDomainMutationPayload& payload,
                               bool isCreate, bool fromDesktop, const OrvexRuntimeCoreSourceView* existing,
                               ConfiguredSourceWrite& write);
// Subtitles and instant replays: the desktop's full settings by their shape, every
// other command key by key, subtitle templates and audio buses as the runtime lists them.
bool PrepareSubtitleReplaySourceSettings(CommandRegistry& registry, SourceType kind,
                                         const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                                         bool fromDesktop, const OrvexRuntimeCoreSourceView* existing,
                                         ConfiguredSourceWrite& write);
bool ValidateDesktopSubtitleReplaySourceSettings(const OrvexAutomationCoreDomainMutationPayload& payload);

} // namespace Orvex::Native::Automation
