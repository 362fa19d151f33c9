#pragma once

#include "runtime/integrations/IntegrationTypes.h"

#include <cstdint>
#include <functional>
#include <string>

// Application data: the tables a Provider data source derives from what platform chat
// has received (the chat messages, the live statistics and the platform events of the
// connected broadcasts), built from the chat state under the session mutex.
namespace Orvex::Native::Integrations
{

struct PlatformChatState;

enum class ApplicationDataDataset : std::uint32_t
{
    Chat = 1,
    Statistics = 2,
    Events = 3,
};

// "YouTube", "Twitch", "Restream", "Kick", "Facebook", "Vimeo", "LinkedIn", "X",
// "Instagram" for 1 to 9; empty otherwise.
std::wstring ApplicationPlatformName(std::uint32_t platform);

// The table of `definition` (a Provider source) over the chat state; never fails. The
// configuration's collection is the definition's own. `platformIcon` maps a platform
// name to its icon reference and may be empty; `now` is Unix seconds.
DataSourceSnapshot BuildApplicationData(const PlatformChatState& chat, const DataSourceDefinition& definition,
                                        const std::function<std::wstring(const std::wstring&)>& platformIcon,
                                        std::uint64_t now);

} // namespace Orvex::Native::Integrations
