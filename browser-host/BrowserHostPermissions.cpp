// Permission requests of pages. The engine asks no one over DevTools: a script in each
// page's main world wraps the requesting calls and reports every request through a
// binding before it goes on. A page source never grants anything; the dedicated
// browser asks the runtime, one request at a time, and sets the origin's permission
// as answered before the page's call continues.

#include "browser-common/OBrowserAddress.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

// The page reports {"id", "kind" ("media" or "prompt"), "flags", "names", "origin"}
// and waits for `__orvexPermissionAnswer(id, allowed)`. Allowed, the call it wrapped
// runs as the page made it, with the origin's permission granted; refused, it fails as
// a refusal does (the engine may otherwise report a missing device first).
constexpr const char* kPermissionScript = R"script((() => {
  const report = window.__orvexPermission;
  if (typeof report !== 'function' || window.__orvexPermissionAnswer) { return; }
  delete window.__orvexPermission;
  const waiting = new Map();
  let next = 0;
  Object.defineProperty(window, '__orvexPermissionAnswer', { value: (id, allowed) => {
    const resume = waiting.get(id);
    waiting.delete(id);
    if (resume) { resume(!!allowed); }
  } });
  const ask = (kind, flags, names) => new Promise((resolve) => {
    const id = ++next;
    waiting.set(id, resolve);
    report(JSON.stringify({ id, kind, flags, names, origin: location.origin }));
  });
  const refusal = () => new DOMException('Permission denied', 'NotAllowedError');
  const wrap = (owner, name, describe, refused = () => Promise.reject(refusal())) => {
    const original = owner && owner[name];
    if (typeof original !== 'function') { return; }
    owner[name] = function (...args) {
      const [kind, flags, names] = describe(...args);
      return ask(kind, flags, names).then((allowed) => allowed ? original.apply(this, args) : refused());
    };
  };
  const media = navigator.mediaDevices;
  wrap(media, 'getUserMedia', (constraints) => {
    const audio = !!(constraints && constraints.audio);
    const video = !!(constraints && constraints.video);
    return ['media', (audio ? 1 : 0) | (video ? 2 : 0),
            [].concat(audio ? ['microphone'] : [], video ? ['camera'] : [])];
  });
  wrap(media, 'getDisplayMedia', (constraints) => {
    const audio = !!(constraints && constraints.audio);
    return ['media', 8 | (audio ? 4 : 0), ['displayCapture']];
  });
  if (window.Notification) {
    wrap(Notification, 'requestPermission', () => ['prompt', 32768, ['notifications']],
         () => Promise.resolve('denied'));
  }
  const geolocation = navigator.geolocation;
  if (geolocation) {
    for (const name of ['getCurrentPosition', 'watchPosition']) {
      const original = geolocation[name];
      geolocation[name] = function (...args) {
        // These answer through callbacks: the request goes on once answered.
        ask('prompt', 256, ['geolocation']).then((allowed) => {
          if (allowed) { original.apply(geolocation, args); }
          else if (typeof args[1] === 'function') { args[1]({ code: 1, message: 'User denied Geolocation' }); }
        });
        return 0;
      };
    }
  }
  if (navigator.permissions && typeof navigator.permissions.request === 'function') {
    wrap(navigator.permissions, 'request', (descriptor) => {
      const name = descriptor && descriptor.name;
      const bits = { notifications: 32768, geolocation: 256, camera: 4, microphone: 2048, midi: 4096 };
      return ['prompt', bits[name] || 0, name ? [String(name)] : []];
    });
  }
})())script";

constexpr std::uint32_t kNotificationsPermission = 32768;

} // namespace

void OrvexBrowserHostClient::InstallPermissionScript(const std::string& engineSession)
{
    BrowserEngine& engine = app_.Engine();
    // Bindings reach the host only from a page whose runtime events are on. Sent without
    // waiting: the engine runs a session's commands in order.
    engine.Send("Runtime.enable", {}, engineSession, {});
    engine.Send("Runtime.addBinding",
                ObjectJson([](Json::JsonWriter& w) { w.Key("name").String(kPermissionBindingName); }), engineSession,
                {});
    engine.Send("Page.addScriptToEvaluateOnNewDocument",
                ObjectJson([](Json::JsonWriter& w) { w.Key("source").String(kPermissionScript); }), engineSession, {});
}

void OrvexBrowserHostClient::AwaitPageScripts(const std::string& engineSession)
{
    // The renderer runs its commands in order, so its answer to an expression comes after
    // it has taken every script and binding sent before it.
    app_.Engine().Call("Runtime.evaluate", R"({"expression":"0"})", engineSession, kEngineCallMilliseconds);
}

void OrvexBrowserHostClient::OnPermissionBinding(const std::string& engineSession, const Json::JsonValue& params)
{
    const std::string* payloadText = StringMember(&params, "payload");
    Json::JsonValue request;
    std::wstring error;
    if (payloadText == nullptr || !Json::ParseJson(*payloadText, request, error, 4096))
    {
        return;
    }
    const std::int64_t pageRequest = IntegerMember(&request, "id", 0);
    const std::string* kind = StringMember(&request, "kind");
    if (pageRequest <= 0 || kind == nullptr || (*kind != "media" && *kind != "prompt"))
    {
        return;
    }
    const bool mediaRequest = *kind == "media";
    PermissionRequest pending;
    pending.engineSession = engineSession;
    pending.executionContext = IntegerMember(&params, "executionContextId", 0);
    pending.pageRequest = pageRequest;
    pending.flags = static_cast<std::uint32_t>(IntegerMember(&request, "flags", 0));
    if (const auto* names = Json::JsonArrayValue(Json::JsonFind(&request, "names")))
    {
        for (const auto& name : *names)
        {
            if (const std::string* text = Json::JsonString(&name))
            {
                pending.names.push_back(*text);
            }
        }
    }
    // The page names its own origin; only its main frame's is believed (a frame of
    // another origin is refused rather than granted the page's rights).
    const Tab* tab = Dedicated() ? FindTabBySession(engineSession) : nullptr;
    const std::wstring mainOrigin =
        tab != nullptr ? OBrowser::WebOrigin(tab->currentUrl) : OBrowser::WebOrigin(ipc_->Config().url);
    std::wstring claimed;
    if (const std::string* origin = StringMember(&request, "origin"))
    {
        ::Orvex::Native::Core::Text::TryUtf8ToWide(*origin, claimed);
    }
    pending.origin = mainOrigin;
    const bool sameOrigin = !mainOrigin.empty() && claimed == mainOrigin;
    if (Dedicated() && !mediaRequest && (pending.flags & kNotificationsPermission) != 0 && autoDenyNotifications_)
    {
        return ContinuePermission(pending, false);
    }
    const bool open = tab != nullptr && !closingTabs_.contains(tab->id);
    if (!Dedicated() || !open || !sameOrigin || permissionPending_.has_value())
    {
        ContinuePermission(pending, false);
        ipc_->SendStatus(0, mediaRequest ? L"Browser media permission was denied." : L"Browser permission prompt was denied.",
                         {}, 0);
        return;
    }
    pending.tabId = tab->id;
    pending.media = mediaRequest;
    ++permissionId_;
    permissionOrigin_ = pending.origin;
    permissionFlags_ = pending.flags;
    permissionPending_ = std::move(pending);
    PublishWorkspace();
}

void OrvexBrowserHostClient::AnswerPermission(std::uint64_t permissionId, bool allow)
{
    if (!permissionPending_ || permissionId != permissionId_)
    {
        return;
    }
    PermissionRequest request = std::move(*permissionPending_);
    permissionPending_.reset();
    permissionOrigin_.clear();
    ContinuePermission(request, allow);
}

void OrvexBrowserHostClient::AbandonPermission(std::int32_t tabId)
{
    if (permissionPending_ && (tabId == 0 || permissionPending_->tabId == tabId))
    {
        PermissionRequest request = std::move(*permissionPending_);
        permissionPending_.reset();
        permissionOrigin_.clear();
        ContinuePermission(request, false);
    }
}

void OrvexBrowserHostClient::DenyPendingNotifications()
{
    if (permissionPending_ && !permissionPending_->media && (permissionPending_->flags & kNotificationsPermission) != 0)
    {
        AbandonPermission(0);
    }
}

void OrvexBrowserHostClient::ContinuePermission(const PermissionRequest& request, bool allow)
{
    BrowserEngine& engine = app_.Engine();
    const std::string origin = Utf8(request.origin);
    if (!origin.empty())
    {
        for (const std::string& name : request.names)
        {
            engine.Send("Browser.setPermission",
                        ObjectJson(
                            [&](Json::JsonWriter& w)
                            {
                                w.Key("permission").BeginObject().Key("name").String(name).EndObject();
                                w.Key("setting").String(allow ? "granted" : "denied").Key("origin").String(origin);
                                if (!browserContextId_.empty())
                                {
                                    w.Key("browserContextId").String(browserContextId_);
                                }
                            }),
                        {}, {});
        }
    }
    // The engine takes commands in order: the page's call goes on after the setting.
    engine.Send("Runtime.evaluate",
                ObjectJson(
                    [&](Json::JsonWriter& w)
                    {
                        w.Key("expression")
                            .String("window.__orvexPermissionAnswer && window.__orvexPermissionAnswer(" +
                                    std::to_string(request.pageRequest) + (allow ? ", true)" : ", false)"));
                        // The frame that asked, which may be one inside the page.
                        if (request.executionContext != 0)
                        {
                            w.Key("contextId").Integer(request.executionContext);
                        }
                    }),
                request.engineSession, {});
}

} // namespace Orvex::BrowserHost
