#pragma once

#include "runtime/audio/filters/AudioFilterRecords.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Runtime
{

// The audio filter chain of one owner (owner kind 4: an audio input by its source id;
// 5: an audio bus): the owner's nodes whose kind the built-in catalog knows as an audio
// filter, by display order and then node id, with their parameter values as the graph
// takes them.
Audio::AudioFilterChain BuildAudioFilterChain(const Core::DomainSnapshot& domain, Core::FilterNodeOwnerKind ownerKind,
                                              std::wstring_view ownerId);

} // namespace Orvex::Native::Runtime
