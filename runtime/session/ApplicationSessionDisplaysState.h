#pragma once

// The display registrations' state, shared by the session's display files only.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Orvex::Native::Runtime
{

struct ApplicationSession::DisplayRegistrations
{
    mutable std::mutex mutex;
    std::map<std::wstring, GraphicsDisplayRegistration> bySurface;
    std::uint32_t designerWidth = 0;
    std::uint32_t designerHeight = 0;
    std::shared_ptr<SourceDemandRefresh> demand = std::make_shared<SourceDemandRefresh>();
    // Drag updates (moves and transform drags alike) and hit tests; never reset.
    SceneEditTimingCounter sceneEditUpdates;
    SceneEditTimingCounter sceneEditHitTests;
    // Held from the read of a panel window setting to its commit, so that concurrent
    // changes of one setting do not lose each other.
    std::mutex externalPanelWindows;
    // The same for the browser dock setting.
    std::mutex customBrowserDocks;
    // Guards the Follow Me policy, its loading and the clock; held across a command's
    // settings commit.
    std::mutex followMeMutex;
    FollowMePolicy followMe;
    bool followMePreferencesLoaded = false;
    FollowMeClock followMeClock = [] { return std::chrono::steady_clock::now(); };
};

} // namespace Orvex::Native::Runtime
