// Frames of another site. The engine runs such a frame in a process of its own, and the
// scripts a page's session installs do not reach it: each such frame is attached as an
// engine session of its own, paused by the engine until the frame's scripts are in
// place. A browser source's frames get the studio functions (answered at the page's
// control level, to the frame that called) and the permission guard; a dedicated tab's
// frames get the permission guard and the media script. The main frame's own reports
// (visual regions, page icons, logins, audio) never come from them.

#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"
#include "browser-host/BrowserHostPageBridge.h"

#include <algorithm>

namespace Orvex::BrowserHost
{
using namespace Detail;

namespace
{

// Frames in frames in frames...: a page cannot make the host follow it without end.
constexpr std::size_t kMaxFrameSessionsPerPage = 256;

} // namespace

void OrvexBrowserHostClient::WatchFrames(const std::string& engineSession)
{
    // Every kind of target is taken, not only frames: with a filter the engine still
    // holds some others for a debugger (a page's audio then stops). Whatever is not a
    // frame is let go at once and left.
    app_.Engine().Send("Target.setAutoAttach", R"({"autoAttach":true,"waitForDebuggerOnStart":true,"flatten":true})",
                       engineSession, {});
}

bool OrvexBrowserHostClient::OwnsFrameSession(const std::string& sessionId) const
{
    return frameSessions_.contains(sessionId);
}

void OrvexBrowserHostClient::OnFrameAttached(const std::string& parentSession, const Json::JsonValue& params)
{
    const std::string* session = StringMember(&params, "sessionId");
    const Json::JsonValue* info = Json::JsonFind(&params, "targetInfo");
    const std::string* type = StringMember(info, "type");
    const std::string* targetId = StringMember(info, "targetId");
    if (session == nullptr || targetId == nullptr)
    {
        return;
    }
    BrowserEngine& engine = app_.Engine();
    const auto parent = frameSessions_.find(parentSession);
    const std::string pageSession = parent != frameSessions_.end() ? parent->second.pageSession : parentSession;
    const bool page = Dedicated() ? FindTabBySession(pageSession) != nullptr : pageSession == engineSession_;
    const auto framesOfPage = std::count_if(frameSessions_.begin(), frameSessions_.end(),
                                            [&](const auto& entry) { return entry.second.pageSession == pageSession; });
    if (static_cast<std::size_t>(framesOfPage) >= kMaxFrameSessionsPerPage)
    {
        // Left paused: without its scripts the frame could reach what the page's guard
        // refuses.
        return;
    }
    if (type == nullptr || *type != "iframe" || !page || shuttingDown_)
    {
        // Not a frame, it runs already (the engine's reader let it go).
        if (type != nullptr && *type == "iframe")
        {
            engine.Send("Runtime.runIfWaitingForDebugger", {}, *session, {});
        }
        engine.Send("Target.detachFromTarget", ObjectJson([&](Json::JsonWriter& w) { w.Key("sessionId").String(*session); }),
                    {}, {});
        return;
    }
    const std::string* url = StringMember(info, "url");
    frameSessions_[*session] = {pageSession, *targetId, url != nullptr ? *url : std::string()};
    // Sent without waiting: the engine runs the frame's commands in order, the last one
    // letting the frame go on.
    engine.Send("Page.enable", {}, *session, {});
    InstallPermissionScript(*session);
    if (Dedicated())
    {
        InstallMediaContext(*session);
    }
    else
    {
        InstallPageBridge(*session);
    }
    WatchFrames(*session);
    engine.Send("Runtime.runIfWaitingForDebugger", {}, *session, {});
}

bool OrvexBrowserHostClient::OnFrameDetached(const std::string& frameSession)
{
    return frameSessions_.erase(frameSession) != 0;
}

void OrvexBrowserHostClient::ForgetFramesOf(const std::string& pageSession)
{
    std::erase_if(frameSessions_, [&](const auto& entry) { return entry.second.pageSession == pageSession; });
}

const OrvexBrowserHostClient::FrameSession* OrvexBrowserHostClient::ReportingFrame() const noexcept
{
    return reportingFrame_;
}

void OrvexBrowserHostClient::OnFrameEvent(const std::string& frameSession, const std::string& method,
                                          const Json::JsonValue& params)
{
    const auto frame = frameSessions_.find(frameSession);
    if (frame == frameSessions_.end() || shuttingDown_)
    {
        return;
    }
    if (method == "Page.frameNavigated")
    {
        // The frame's own address as its page sees it (its frame id is its target's).
        const Json::JsonValue* navigated = Json::JsonFind(&params, "frame");
        const std::string* id = StringMember(navigated, "id");
        const std::string* url = StringMember(navigated, "url");
        const std::string* fragment = StringMember(navigated, "urlFragment");
        if (id != nullptr && url != nullptr && *id == frame->second.targetId)
        {
            frame->second.url = *url + (fragment != nullptr ? *fragment : std::string());
        }
        return;
    }
    if (method == "Page.navigatedWithinDocument")
    {
        const std::string* id = StringMember(&params, "frameId");
        const std::string* url = StringMember(&params, "url");
        if (id != nullptr && url != nullptr && *id == frame->second.targetId)
        {
            frame->second.url = *url;
        }
        return;
    }
    if (method == "Page.windowOpen")
    {
        // A popup the frame opens is its page's.
        if (Tab* tab = Dedicated() ? FindTabBySession(frame->second.pageSession) : nullptr)
        {
            RecordWindowOpen(*tab, params);
        }
        return;
    }
    if (method != "Runtime.bindingCalled")
    {
        return;
    }
    const std::string* name = StringMember(&params, "name");
    if (name == nullptr)
    {
        return;
    }
    if (*name == kPermissionBindingName)
    {
        // Answered into the frame that asked; a frame is never its page's origin.
        OnPermissionBinding(frameSession, params);
    }
    else if (*name == kTrustedCommandBindingName && !Dedicated())
    {
        OnTrustedPageCommand(frameSession, params);
    }
    else if (*name == "__orvexMedia" && Dedicated())
    {
        if (const Tab* tab = FindTabBySession(frame->second.pageSession))
        {
            // The report speaks for this frame, not for the tab's main frame.
            reportingFrame_ = &frame->second;
            ReceiveMediaContext(tab->id, params);
            reportingFrame_ = nullptr;
        }
    }
}

} // namespace Orvex::BrowserHost
