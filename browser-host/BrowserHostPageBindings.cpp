// The studio functions of browser source pages and their visual regions. The engine's
// pages reach the host only through bindings: a script run before the page's own in
// every frame installs `orvex.browserSource` over two bindings it takes off the global
// object, the host answers each call at the page's control level and hands the reply
// back to the calling frame's callback.

#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"
#include "browser-host/BrowserHostPageBridge.h"

namespace Orvex::BrowserHost
{
using namespace Detail;

namespace
{

// The runtime counts these statuses and keeps the last reply as its evaluation.
constexpr std::wstring_view kTrustedEvaluationText =
    L"Browser trusted page command evaluated by native Browser policy.";
constexpr std::size_t kMaxBindingPayloadBytes = 2097152;

} // namespace

void OrvexBrowserHostClient::InstallPageBridge(const std::string& engineSession)
{
    // Sent without waiting: the engine runs a session's commands in order, so they are
    // in force before the page's next command (its navigation) runs.
    BrowserEngine& engine = app_.Engine();
    for (const char* binding : {kTrustedCommandBindingName, kVisualRegionsBindingName})
    {
        engine.Send("Runtime.addBinding", ObjectJson([&](Json::JsonWriter& w) { w.Key("name").String(binding); }),
                    engineSession, {});
    }
    const std::string script = BuildPageBridgeScript(ipc_->Config().visualRegions);
    engine.Send("Page.addScriptToEvaluateOnNewDocument",
                ObjectJson([&](Json::JsonWriter& w) { w.Key("source").String(script); }), engineSession, {});
}

void OrvexBrowserHostClient::TrackExecutionContext(const std::string& method, const Json::JsonValue& params)
{
    if (method == "Runtime.executionContextCreated")
    {
        const Json::JsonValue* context = Json::JsonFind(&params, "context");
        const Json::JsonValue* aux = Json::JsonFind(context, "auxData");
        const bool* isDefault = Json::JsonBoolean(Json::JsonFind(aux, "isDefault"));
        const std::string* frame = StringMember(aux, "frameId");
        if (isDefault != nullptr && *isDefault && frame != nullptr && *frame == targetId_)
        {
            mainFrameContexts_.insert(IntegerMember(context, "id", 0));
        }
    }
    else if (method == "Runtime.executionContextDestroyed")
    {
        mainFrameContexts_.erase(IntegerMember(&params, "executionContextId", 0));
    }
    else if (method == "Runtime.executionContextsCleared")
    {
        mainFrameContexts_.clear();
    }
}

void OrvexBrowserHostClient::OnTrustedPageCommand(const std::string& engineSession, const Json::JsonValue& params)
{
    const std::string* payload = StringMember(&params, "payload");
    Json::JsonValue call;
    std::wstring error;
    if (payload == nullptr || shuttingDown_ || !Json::ParseJson(*payload, call, error, kMaxBindingPayloadBytes))
    {
        return;
    }
    const std::int64_t id = IntegerMember(&call, "id", -1);
    const std::string* name = StringMember(&call, "name");
    std::wstring wideName;
    if (id < 0 || id > std::int64_t{UINT32_MAX} || name == nullptr ||
        !::Orvex::Native::Core::Text::TryUtf8ToWide(*name, wideName))
    {
        return;
    }
    const TrustedPageBridgeResult result = EvaluateBrowserTrustedPageBridgeCall(wideName, ipc_->Config().permission);
    ipc_->SendStatus(0, kTrustedEvaluationText, result.reply, 0);
    const std::int64_t context = IntegerMember(&params, "executionContextId", 0);
    if (id == 0 || context == 0)
    {
        return;
    }
    const std::string expression =
        "window.__orvexTrustedReply(" + std::to_string(id) + ", \"" + Json::EscapeJsonString(Utf8(result.reply)) + "\")";
    app_.Engine().Send(
        "Runtime.evaluate",
        ObjectJson([&](Json::JsonWriter& w) { w.Key("expression").String(expression).Key("contextId").Integer(context); }),
        engineSession, {});
}

void OrvexBrowserHostClient::OnVisualRegions(const Json::JsonValue& params)
{
    const BrowserHostConfig& config = ipc_->Config();
    const std::string* payload = StringMember(&params, "payload");
    // Only the main frame of the configured page speaks for the picture.
    if (payload == nullptr || !config.visualRegions || shuttingDown_ ||
        mainFrameContexts_.count(IntegerMember(&params, "executionContextId", 0)) == 0 ||
        mainFrameUrl_ != Utf8(config.url))
    {
        return;
    }
    auto regions = ParseVisualRegionsText(*payload, config.width, config.height);
    if (!regions)
    {
        return;
    }
    ipc_->SetVisualRegions(std::move(*regions));
    // A picture that does not change is not painted again: a restarted screencast sends
    // the current one, which now carries the regions.
    if (pageOpen_)
    {
        app_.Engine().Send("Page.stopScreencast", {}, engineSession_, {});
        StartScreencast();
    }
}

} // namespace Orvex::BrowserHost
