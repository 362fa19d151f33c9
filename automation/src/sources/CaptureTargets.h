#pragma once

// Capture targets of configured sources: whether a saved source holds a device,
// display, window, stream address or URL another source may take over (never one that
// carries a protected secret or credentials), and the copy of that target into the
// prepared write of a create or settings command.

#include "automation/src/sources/ConfiguredSourceModel.h"

#include "orvex/automation/automation.h"
#include "orvex/runtime/core_edits.h"

#include <optional>
#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

// "AnyFullscreenApplication" (also when "mode" is absent), "SpecificWindow" or
// "Hotkey"; none for another text.
std::optional<std::wstring_view> ReadGameCaptureMode(SourceSettings settings);
// "endpointId" when set, else "default".
std::wstring ReadCaptureEndpointId(SourceSettings settings);
// A user name or a password is configured for the PTZ camera.
bool PtzTargetHasCredentials(SourceSettings settings) noexcept;

bool HasConfiguredCaptureTarget(SourceType type, SourceSettings settings);
bool InputTargetCanBeReused(SourceType type, SourceSettings settings);

// Copies the target of the saved source of the id and type into the write; false when
// there is no such source or its target may not be taken over.
bool ResolveCaptureTarget(const OrvexRuntimeCoreDomainSnapshot& snapshot, SourceType type,
                          std::wstring_view targetSourceId, ConfiguredSourceWrite& write);

// The camera's audio device and frame rate requests of the payload, checked against
// each other and the existing camera (null on create); false when inconsistent.
bool ResolveCameraSettingsRequest(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                  const OrvexRuntimeCoreSourceView* existing,
                                  const OrvexAutomationCoreDomainMutationPayload& payload,
                                  std::wstring_view audioInputSourceId, ConfiguredSourceWrite& write);

} // namespace Orvex::Native::Automation
