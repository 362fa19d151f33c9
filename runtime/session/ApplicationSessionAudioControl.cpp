// The application session's audio control operations for the host.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/vst3/Vst3BridgeRuntime.h"

#include <cstdint>

namespace Orvex::Native::Runtime
{

void ApplicationSession::OpenAudioPluginEditor(const std::wstring& pluginPath, const std::wstring& instanceKey,
                                               void* ownerWindow) const
{
    // The editor belongs to the bridge, which keeps it for the rest of the process.
    Audio::ShowVst3Editor(pluginPath, instanceKey, reinterpret_cast<std::uintptr_t>(ownerWindow));
}

} // namespace Orvex::Native::Runtime
