#pragma once

// The feedback callbacks through which outputs, replay sessions and running sources
// report their state changes to the committed-state observer; outputs and replay
// sessions report under their own locks, so their reports go through the state fact
// pump and reach the observer off those locks, in the trigger chain of the report. Each
// factory is handed
// to its publisher once; every call of it returns a fresh callback that holds shared
// ownership of what it reports to, so the callback stays valid while a publisher still
// holds it after the session let go. The trigger chain of the thread that asked for
// the callback travels with it: a state change reported from a worker thread still
// counts as part of the trigger chain that started the output, recording or source.

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/replay/ReplayBufferSession.h"

#include <functional>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{

class CommittedStateObserver;
class SourceDemandRefresh;
class StateFactPump;

using ReplayPlaybackStateCallback = std::function<void(Replay::ReplayPlaybackControlState, bool)>;

// A change that is not a republication also asks for a source-demand refresh: a session
// that changed by itself may change which sources must run.
std::function<Output::OutputStateCallback()>
MakeOutputStateFeedbackFactory(std::shared_ptr<StateFactPump> facts, std::shared_ptr<SourceDemandRefresh> demand);
std::function<Replay::ReplayRecorderStateCallback()>
MakeReplayRecorderFeedbackFactory(std::shared_ptr<StateFactPump> facts, std::shared_ptr<SourceDemandRefresh> demand);
std::function<ReplayPlaybackStateCallback()>
MakeReplayPlaybackFeedbackFactory(std::shared_ptr<StateFactPump> facts);

// What the source provider catalog hands each new session of `sourceId`.
Providers::SourceProviderPlaybackObserverConfig
MakeSourcePlaybackObserver(std::shared_ptr<CommittedStateObserver> observer, std::wstring sourceId);

} // namespace Orvex::Native::Runtime
