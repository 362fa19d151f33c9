#pragma once

// Admission of the transition editor's preview commands, shared by the preview
// handler and the queue of invocations.

#include "orvex/automation/automation.h"

#include <cstdint>

namespace Orvex::Native::Automation
{

// "transition.preview.play" and "transition.preview.browser.refresh".
bool IsTransitionEditorPreviewCommand(std::uint32_t commandId) noexcept;

// Origin 4, payload kind 10 with a 496-byte record; a play request has refresh flag
// (record offset 488) 0, a browser refresh has transition kind (offset 4) 10 and
// refresh flag 1.
bool ValidateTransitionEditorPreviewInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept;

} // namespace Orvex::Native::Automation
