#pragma once

// One running copy of the application per user. The primary copy holds a record lock
// on byte 0 of "application-instance.lock" in the application data root; a second
// launch that finds it taken leaves an activation request in byte 2 (guarded by a lock
// on byte 1), which the primary picks up with ConsumeApplicationActivation. The system
// drops a dead process's locks, so a crash never leaves the instance taken.
namespace Orvex::Platform::Foundation
{

struct ApplicationInstanceResult
{
    // This process holds the instance lock.
    bool primary = false;
    // Primary: a stale activation request was cleared. Second launch: the activation
    // request was delivered to the primary.
    bool activationHandled = false;
};

// Takes the instance, or asks the running primary to come forward. Throws
// std::runtime_error("OrvexStudio could not check whether it is already running.
// Please try again.") when the lock file cannot be opened or locked; a failure to
// create the data folder propagates as std::filesystem::filesystem_error.
ApplicationInstanceResult AcquireApplicationInstance();

// True once per activation request a second launch has left since the last call;
// false when there was none, when this process is not the primary, or when the mailbox
// is busy at this moment. Throws the runtime error above when the file fails.
bool ConsumeApplicationActivation();

// Gives the instance up (the lock file stays).
void ReleaseApplicationInstance() noexcept;

} // namespace Orvex::Platform::Foundation
