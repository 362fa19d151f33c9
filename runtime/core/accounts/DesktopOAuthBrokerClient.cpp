#include "runtime/core/accounts/DesktopOAuthBrokerClient.h"

#include "foundation/json/JsonWriter.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/network/HttpClient.h"
#include "foundation/platform/DesktopIntegration.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

namespace Orvex::Native::Core::Security
{
namespace
{

namespace Network = Platform::Network;

constexpr std::wstring_view kNotConfigured = L"Account sign-in is not configured.";
constexpr std::wstring_view kCanceled = L"Account sign-in was canceled.";
constexpr std::wstring_view kNotCompleted = L"Account sign-in could not be completed. Try again.";
constexpr std::wstring_view kAccountNotAvailable = L"The broadcast account is not available.";

constexpr std::uint32_t kRequestTimeoutMilliseconds = 60000;
constexpr std::uint64_t kMaxAnswerBytes = 524288;
constexpr std::size_t kMaxFailureAnswerBytes = 2097152;

std::mutex openerMutex;
SignInBrowserOpener openerOverride;

bool OpenSignInBrowser(std::wstring_view url)
{
    SignInBrowserOpener opener;
    {
        std::lock_guard lock(openerMutex);
        opener = openerOverride;
    }
    if (!opener)
    {
        return Platform::DesktopIntegration::OpenExternalUrl(url).succeeded;
    }
    try
    {
        return opener(url);
    }
    catch (...)
    {
        return false;
    }
}

std::wstring ApiUrl(const DesktopOAuthBrokerRuntimeConfig& config, std::wstring_view operation)
{
    return config.apiBaseUrl + L"/" + std::wstring(operation);
}

// One POST of a JSON body to the broker. True with the status and the answer whatever
// the status; false with a user message when nothing usable came back.
bool SendJson(const std::wstring& url, const std::string& body, std::string& answer, std::uint32_t& status,
              std::wstring& error, const DesktopOAuthCancelCheck& isCanceled)
{
    answer.clear();
    status = 0;
    Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Network::HttpMethod::Post);
    request.url = url;
    request.body = body;
    request.contentType = L"application/json; charset=utf-8";
    request.timeoutMilliseconds = kRequestTimeoutMilliseconds;
    request.maxResponseBytes = kMaxAnswerBytes;
    if (isCanceled)
    {
        request.isCancelled = [&isCanceled] { return IsCanceled(isCanceled); };
    }
    Network::HttpResponse response;
    const Network::HttpResult result = Network::SendHttpRequest(request, response);
    if (result.code != Network::HttpResultCode::Success)
    {
        SecureClear(response.body);
        error = result.code == Network::HttpResultCode::ConnectionFailed
                    ? L"Account sign-in is unavailable. Check your connection and try again."
                    : std::wstring(kNotCompleted);
        return false;
    }
    status = response.statusCode;
    answer = std::move(response.body);
    return true;
}

bool IsSuccessStatus(std::uint32_t status) noexcept
{
    return status >= 200 && status <= 299;
}

struct FailureAnswer
{
    std::string error;
    std::wstring message;
    bool providerMessage = false;
};

FailureAnswer ReadFailureAnswer(std::string_view answer)
{
    FailureAnswer failure;
    JsonValue document;
    std::wstring parseError;
    if (ParseJson(answer, document, parseError, kMaxFailureAnswerBytes))
    {
        if (const std::string* code = JsonString(document.FindInsensitive("error")))
        {
            failure.error = *code;
        }
        failure.message = ReadString(document, "message");
        const bool* provider = JsonBoolean(document.FindInsensitive("providerMessage"));
        failure.providerMessage = provider != nullptr && *provider;
    }
    return failure;
}

void ClassifyBroadcastFailure(std::string_view answer, std::uint32_t status, BroadcastAccountFailureKind& kind,
                              std::wstring& message)
{
    const FailureAnswer failure = ReadFailureAnswer(answer);
    const std::string& code = failure.error;
    std::wstring_view key;
    if (status == 401 || code == "invalid_grant" || code == "invalid_token" || code == "insufficient_scope" ||
        code == "broadcast-account-unauthorized")
    {
        kind = BroadcastAccountFailureKind::ReconnectRequired;
        key = L"native.broadcastBroker.reconnect.DesktopOAuthBrokerClient1";
    }
    else if (status == 429 || status >= 500)
    {
        kind = BroadcastAccountFailureKind::Unavailable;
        key = L"native.broadcastBroker.unavailable.DesktopOAuthBrokerClient1";
    }
    else
    {
        kind = BroadcastAccountFailureKind::Rejected;
        key = code == "broadcast-details-invalid" || code == "broadcast-details-required" ||
                      code == "broadcast-details-update-failed"
                  ? L"native.broadcastBroker.invalidDetails"
                  : L"native.broadcastBroker.requestRejected.DesktopOAuthBrokerClient1";
    }
    message = Localization::Text(L"en-US", key);
    const bool platformWords =
        (code == "broadcast-provider-error" && failure.providerMessage) || code.starts_with("x-");
    if (platformWords && !failure.message.empty())
    {
        message = failure.message;
    }
}

// Sends a refresh or resolve body and judges the answer: a 2xx answer is handed back,
// anything else classified and wiped. Without a broker nothing is sent.
bool SendAndClassify(const DesktopOAuthBrokerRuntimeConfig& config, std::wstring_view operation,
                     const std::string& body, std::string& response, std::wstring& error,
                     BroadcastAccountFailureKind& kind)
{
    if (config.apiBaseUrl.empty())
    {
        kind = BroadcastAccountFailureKind::Unavailable;
        error = kNotConfigured;
        return false;
    }
    const std::wstring url = ApiUrl(config, operation);
    std::string answer;
    std::uint32_t status = 0;
    if (!SendJson(url, body, answer, status, error, {}))
    {
        kind = BroadcastAccountFailureKind::Unavailable;
        return false;
    }
    if (IsSuccessStatus(status))
    {
        response = std::move(answer);
        return true;
    }
    try
    {
        ClassifyBroadcastFailure(answer, status, kind, error);
    }
    catch (...)
    {
        kind = BroadcastAccountFailureKind::Rejected;
        error = kNotCompleted;
    }
    SecureClear(answer);
    return false;
}

// The steps of a sign-in that hold secrets; Connect clears them on every exit.
struct SignInSecrets
{
    std::wstring state;
    std::wstring verifier;
    std::wstring challenge;
    BrowserCallback callback;
    std::string code;
    std::string verifierUtf8;
    std::string body;

    ~SignInSecrets()
    {
        SecureClear(state);
        SecureClear(verifier);
        SecureClear(challenge);
        SecureClear(callback.code);
        SecureClear(callback.error);
        SecureClear(code);
        SecureClear(verifierUtf8);
        SecureClear(body);
    }
};

// Closes the listener on every exit of a sign-in.
struct ListenerGuard
{
    Network::SocketHandle socket = Network::InvalidSocket;
    ~ListenerGuard() { Network::CloseTcpSocket(socket); }
};

} // namespace

DesktopOAuthBrokerRuntimeConfig ResolveDesktopOAuthBrokerRuntimeConfig()
{
    const BroadcastServicesConfig services = CurrentBroadcastServicesConfig();
    if (services.brokerOrigin.empty())
    {
        return {};
    }
    return DesktopOAuthBrokerRuntimeConfig{services.brokerOrigin + L"/api"};
}

DesktopOAuthBrokerClient::DesktopOAuthBrokerClient(DesktopOAuthBrokerRuntimeConfig config)
    : config_(std::move(config))
{
}

bool DesktopOAuthBrokerClient::Connect(DesktopOAuthFlow flow, std::string& response, std::wstring& error,
                                       const DesktopOAuthCancelCheck& isCanceled) const
{
    response.clear();
    error.clear();
    const std::wstring_view flowName = DesktopOAuthFlowName(flow);
    if (config_.apiBaseUrl.empty() || flowName.empty())
    {
        error = kNotConfigured;
        return false;
    }
    if (IsCanceled(isCanceled))
    {
        error = kCanceled;
        return false;
    }
    if (!Network::InitializeTcpSocketRuntime())
    {
        error = L"Account sign-in could not start securely.";
        return false;
    }
    ListenerGuard listener;
    std::uint16_t port = 0;
    if (!ReserveBrowserCallbackListener(listener.socket, port, error))
    {
        return false;
    }
    SignInSecrets secrets;
    if (!CreateBrowserCallbackState(port, secrets.state, error) ||
        !CreateRandomBase64(kDesktopOAuthVerifierBytes, secrets.verifier, error) ||
        !CreatePkceChallenge(secrets.verifier, secrets.challenge, error))
    {
        error = L"Account sign-in could not be started.";
        return false;
    }
    const std::wstring url = BuildDesktopOAuthAuthorizationUrl(flow, secrets.state, secrets.challenge, error);
    SecureClear(secrets.challenge);
    if (url.empty())
    {
        return false;
    }
    if (!OpenSignInBrowser(url))
    {
        error = L"The browser could not be opened for account sign-in.";
        return false;
    }
    if (!WaitForBrowserCallback(listener.socket, flow, secrets.state, port, secrets.callback, error, isCanceled))
    {
        return false;
    }
    if (IsCanceled(isCanceled))
    {
        error = kCanceled;
        return false;
    }
    secrets.code = WideToUtf8(secrets.callback.code);
    secrets.verifierUtf8 = WideToUtf8(secrets.verifier);
    SecureClear(secrets.callback.code);
    SecureClear(secrets.verifier);

    // The writer escapes straight into the body, so the secrets leave no other copy.
    JsonWriter body(secrets.body);
    body.BeginObject()
        .Key("flow")
        .String(WideToUtf8(flowName))
        .Key("code")
        .String(secrets.code)
        .Key("codeVerifier")
        .String(secrets.verifierUtf8);
    if (flow == DesktopOAuthFlow::BroadcastInstagram)
    {
        body.Key("state").String(WideToUtf8(secrets.state));
    }
    body.EndObject();

    std::string answer;
    std::uint32_t status = 0;
    if (!SendJson(ApiUrl(config_, L"desktopOAuthComplete"), secrets.body, answer, status, error, isCanceled))
    {
        return false;
    }
    if (IsCanceled(isCanceled))
    {
        SecureClear(answer);
        error = kCanceled;
        return false;
    }
    if (!IsSuccessStatus(status))
    {
        error = DesktopAccountFailureMessage(answer);
        SecureClear(answer);
        return false;
    }
    response = std::move(answer);
    return true;
}

bool DesktopOAuthBrokerClient::Refresh(DesktopOAuthFlow flow, std::wstring refreshToken, std::string& response,
                                       std::wstring& error, BroadcastAccountFailureKind& kind) const
{
    kind = BroadcastAccountFailureKind::None;
    response.clear();
    if (refreshToken.empty())
    {
        kind = BroadcastAccountFailureKind::ReconnectRequired;
        error = L"Reconnect the broadcast account and try again.";
        return false;
    }
    std::string token = WideToUtf8(refreshToken);
    SecureClear(refreshToken);
    std::string body;
    JsonWriter(body)
        .BeginObject()
        .Key("flow")
        .String(WideToUtf8(DesktopOAuthFlowName(flow)))
        .Key("refreshToken")
        .String(token)
        .EndObject();
    SecureClear(token);
    const bool succeeded = SendAndClassify(config_, L"desktopOAuthRefresh", body, response, error, kind);
    SecureClear(body);
    return succeeded;
}

bool DesktopOAuthBrokerClient::ExecuteBroadcastAccountOperation(DesktopOAuthFlow flow, std::wstring_view operation,
                                                                std::wstring accessToken, std::string request,
                                                                std::string& response, std::wstring& error,
                                                                BroadcastAccountFailureKind& kind) const
{
    kind = BroadcastAccountFailureKind::None;
    response.clear();
    const bool brokerFlow = flow >= DesktopOAuthFlow::BroadcastTwitch && flow <= DesktopOAuthFlow::BroadcastInstagram;
    if (!brokerFlow || operation.empty() || accessToken.empty() || request.empty())
    {
        kind = accessToken.empty() ? BroadcastAccountFailureKind::ReconnectRequired
                                   : BroadcastAccountFailureKind::Rejected;
        SecureClear(accessToken);
        SecureClear(request);
        error = kAccountNotAvailable;
        return false;
    }
    std::string token = WideToUtf8(accessToken);
    SecureClear(accessToken);
    std::string body;
    JsonWriter(body)
        .BeginObject()
        .Key("provider")
        .String(WideToUtf8(DesktopOAuthPlatformWord(flow)))
        .Key("operation")
        .String(WideToUtf8(operation))
        .Key("accessToken")
        .String(token)
        .Key("request")
        .Raw(request)
        .EndObject();
    SecureClear(token);
    SecureClear(request);
    const bool succeeded =
        SendAndClassify(config_, L"desktopBroadcastAccountResolve", body, response, error, kind);
    SecureClear(body);
    return succeeded;
}

std::wstring DesktopAccountFailureMessage(std::string_view answer)
{
    const FailureAnswer failure = ReadFailureAnswer(answer);
    if (failure.error == "broadcast-provider-error" && failure.providerMessage && !failure.message.empty())
    {
        return failure.message;
    }
    return std::wstring(kNotCompleted);
}

std::wstring ReadString(const JsonValue& object, std::string_view name)
{
    const std::string* text = JsonString(object.FindInsensitive(name));
    return text != nullptr ? Utf8ToWide(*text) : std::wstring{};
}

// Parsed answers hold copies of the tokens and keys they carry; wipe them before the
// tree is released.
void WipeStringMember(const JsonValue& object, std::string_view name)
{
    if (const std::string* text = JsonString(object.FindInsensitive(name)))
    {
        SecureClear(*const_cast<std::string*>(text));
    }
}

// "expires_in" as an integer, a real number (truncated) or a text starting with a
// decimal integer; 3600 otherwise; never below 0.
std::int64_t ReadExpiresInSeconds(const JsonValue* value)
{
    constexpr std::int64_t kDefault = 3600;
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t seconds = kDefault;
    if (const std::int64_t* integer = JsonInteger(value))
    {
        seconds = *integer;
    }
    else if (const double* number = JsonNumber(value))
    {
        seconds = *number >= 9.2e18 ? kMax : *number < 1 ? 0 : static_cast<std::int64_t>(std::trunc(*number));
    }
    else if (const std::string* text = JsonString(value))
    {
        std::size_t i = text->starts_with('-') ? 1 : 0;
        const bool negative = i == 1;
        std::int64_t parsed = 0;
        bool digits = false;
        for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i)
        {
            digits = true;
            const int digit = (*text)[i] - '0';
            parsed = parsed > (kMax - digit) / 10 ? kMax : parsed * 10 + digit;
        }
        seconds = !digits ? kDefault : negative ? -parsed : parsed;
    }
    return seconds < 1 ? 0 : seconds;
}

void SetSignInBrowserOpenerOverride(SignInBrowserOpener opener)
{
    std::lock_guard lock(openerMutex);
    openerOverride = std::move(opener);
}

} // namespace Orvex::Native::Core::Security
