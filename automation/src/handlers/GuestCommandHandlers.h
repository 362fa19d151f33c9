#pragma once

// Admission of the guest room password read, shared by its handler and the queue of
// invocations.

#include "orvex/automation/automation.h"

namespace Orvex::Native::Automation
{

// "guest.room.password.read" from origin 4 with context flags 0 and an option word
// of at most 1, carrying a 72-byte guest management payload (kind 32) with a
// collection id and a room id of 1 to 128 characters and nothing else set.
bool ValidateGuestRoomPasswordInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept;

} // namespace Orvex::Native::Automation
