#pragma once

// The commands the desktop host carries out itself (windows, editors, pickers,
// clipboard copies): the wrapper that turns the host's callback into a registry
// handler, the admission rules it applies before calling the host, and the copy of
// the host's result.

#include "automation/src/CommandRegistry.h"

#include "orvex/automation/automation.h"

#include <cstdint>

namespace Orvex::Native::Automation
{

// The admission decision for a native command: true when the host may be called; for
// a refused request the localization key of its rejection text. Commands outside the
// admission table are always admitted.
bool AdmitNativeInvocation(const OrvexAutomationCommandInvocation& invocation, const wchar_t*& rejectionKey);

// The registry handler that calls the host's callback with its context.
CommandRegistry::ProjectedHandler MakeNativeHandler(OrvexAutomationNativeHandler callback, void* context);

} // namespace Orvex::Native::Automation

namespace Orvex::Native::Automation::Detail
{

// The commands of the admission table: every name of the table, and how many of them
// the catalog resolved to ids.
std::size_t NativeAdmissionNameCount() noexcept;
std::size_t NativeAdmissionResolvedCount();

} // namespace Orvex::Native::Automation::Detail
