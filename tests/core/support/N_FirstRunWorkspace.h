#pragma once

#include "runtime/core/workspace/WorkspaceSession.h"

namespace Orvex::Native::Core::Testing
{

// Runs the first-run setup on an empty session: the active collection "Main" with its
// active 1920 by 1080 layout at 30 fps and the seed state.
inline CoreResult InitializeMainCollection(WorkspaceSession& session)
{
    CollectionRecord first;
    first.name = L"Main";
    LayoutRecord layout;
    layout.width = 1920;
    layout.height = 1080;
    layout.video_preset_id = L"video-layout-hd30";
    return session.InitializeCollection(first, layout, 0);
}

} // namespace Orvex::Native::Core::Testing
