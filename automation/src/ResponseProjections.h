#pragma once

// JSON bodies of the status commands: the library's one JSON string encoder, the
// step that puts a body into a command result, and the projections of runtime
// snapshots into bodies. Numbers never depend on the process locale.

#include "orvex/automation/automation.h"
#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/output.h"
#include "orvex/runtime/source_views.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

// A complete JSON string literal, quotes included. Control characters are escaped,
// every other byte (the solidus included) is kept; a text that cannot be encoded as
// UTF-8 becomes "".
std::string JsonString(const std::wstring& text);

// A double in the %g form: 6 significant digits, the shorter of fixed and scientific
// notation, trailing zeros dropped.
std::string JsonGeneralNumber(double value);

// Puts a UTF-8 body into the result as its JSON data (kind 4). An empty or invalid
// body, or one that cannot be stored, leaves the result as it was.
void SetCommandResponseData(OrvexAutomationCommandResult& result, std::string_view json) noexcept;

// The sessions of one destination kind (1 recording, 2 streaming, 3 SRT, 4 external
// monitor, 5 NDI, 6 DeckLink), in the snapshot's order, with their counts.
std::string ProjectOutputStatusData(const OrvexRuntimeOutputSessionSnapshot& snapshot, std::uint32_t kind);

// A running transition goes from the program scene it kept to its preview scene.
std::string ProjectStudioModeStatusData(const OrvexRuntimeStudioTransitionSnapshot& snapshot);

// The transport state of one source as the runtime's playback view reports it.
std::string ProjectMediaPlaybackStatusData(const OrvexRuntimeSourceProviderPlaybackSnapshot& snapshot);

} // namespace Orvex::Native::Automation
