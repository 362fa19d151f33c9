#pragma once

// The paging instructions handed to every registry handler. Plain execution passes
// the default (everything false or 0); the structured and external execution paths
// fill it, and the handlers that page their list responses honour it.

#include <cstdint>

namespace Orvex::Native::Automation
{

struct CommandResponseProjection
{
    bool paged = false;
    std::uint32_t offset = 0;
    std::uint32_t limit = 0;
    std::uint32_t triggerOffset = 0;
    std::uint32_t triggerLimit = 0;
    bool triggerAction = false;
};

} // namespace Orvex::Native::Automation
