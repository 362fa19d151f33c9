#pragma once

// The audio control surface's side of the exported boundary.

#include "orvex/runtime/audio.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioMeter.h"
#include "runtime/audio/vst3/Vst3BridgeRuntime.h"

#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

// Status 1 when the exception's code is 1 or 3 (arguments out of contract, a format
// the graph cannot take), otherwise 8; the given message and no detail; severity
// error, the operation abandoned.
OrvexRuntimeStatus AudioAbiExceptionToRuntimeStatus(const Audio::AudioException& exception,
                                                    const std::wstring& message);

// The owner of a filled plug-in catalog: the scanned entries, their view records and
// the texts those point into.
struct OwnedAudioVst3PluginCatalog
{
    RuntimeAbiTextOwner texts;
    std::vector<Audio::Vst3PluginDescriptor> entries;
    std::vector<OrvexRuntimeAudioVst3PluginView> views;
};

// Writes a meter frame read's outputs: without a frame the header says no frame with
// the defaults (decay 1, peak type 1, the sample-peak scales, zeroed clock and program);
// with one, its header, clock and program and as many entries of each array as the
// capacities allow, the totals and what was left out. The layout revision is left 0
// for the caller. Entries past those written are not touched.
void WriteAudioMeterFrame(const Audio::AudioMeterFrameSnapshot* frame,
                          OrvexRuntimeAudioMeterFrameReadArgs& args) noexcept;

// Scans the plug-in folders afresh and fills the record (zeroed first, size 40). A
// failure escapes to the caller; the record then holds no owner.
OrvexRuntimeStatus PrepareAudioPluginsView(OrvexRuntimeAudioVst3PluginCatalogSnapshot& snapshot);

} // namespace Orvex::Native::Runtime
