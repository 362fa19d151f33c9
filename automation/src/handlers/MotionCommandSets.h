#pragma once

// Admission of the Motion source input warning read-out, shared by its handler and
// the queue of invocations.

#include "orvex/automation/automation.h"

namespace Orvex::Native::Automation
{

// "motion.source.customEvent.inputWarning.get" from origin 4 with a core domain
// mutation of operation 0 whose only texts are the source id (8) and the custom
// event id (32), each 1 to 192 code units without a line break.
bool ValidateMotionCustomEventInputWarningInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept;

} // namespace Orvex::Native::Automation
