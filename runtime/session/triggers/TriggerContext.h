#pragma once

// The trigger chain of the calling thread: the ids of the rules whose actions led to the
// code now running, first rule first. The scheduler reads it to stop rules that activate
// each other without end; work deferred to another thread or a later time captures it and
// puts it back around that work so such loops are caught there too.

#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Triggers
{

using TriggerChain = std::vector<std::wstring>;

// A copy of the calling thread's chain (empty outside trigger work).
TriggerChain CaptureTriggerChain();

// Makes `chain` the calling thread's chain for its lifetime and puts the previous one
// back when it ends; scopes may nest.
class TriggerChainScope
{
public:
    explicit TriggerChainScope(TriggerChain chain);
    ~TriggerChainScope();
    TriggerChainScope(const TriggerChainScope&) = delete;
    TriggerChainScope& operator=(const TriggerChainScope&) = delete;

private:
    TriggerChain previous_;
};

// The chain as compact JSON: an array of the ids as strings, "[]" for an empty chain. An
// id that is not Unicode is written as an empty string.
std::wstring TriggerChainText(const TriggerChain& chain);

} // namespace Orvex::Native::Runtime::Triggers
