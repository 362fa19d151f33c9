#pragma once

// Reads the graphics session's render states where they live: on its render thread.

#include "runtime/graphics/GraphicsSession.h"

namespace Orvex::Native::Graphics
{

struct GraphicsSessionRenderStateProbe
{
    static SceneRenderState Committed(GraphicsSession& session)
    {
        SceneRenderState copy;
        session.renderThread_.ExecuteAndWait([&] { copy = session.committedState_; }, false);
        return copy;
    }
    // The last scene edit delta the session took in.
    static SceneEditRenderDelta SceneEditState(GraphicsSession& session)
    {
        SceneEditRenderDelta copy;
        session.renderThread_.ExecuteAndWait([&] { copy = session.sceneEditState_; }, false);
        return copy;
    }
};

} // namespace Orvex::Native::Graphics
