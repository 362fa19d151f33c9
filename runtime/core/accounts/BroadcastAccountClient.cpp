/*
 * Connects broadcast accounts through an OAuth broker and turns its JSON answers into tokens,
 * identities, events and stream targets. Each operation makes at most one call on a
 * DesktopOAuthBrokerClient built from `config_`, then parses the answer with the local helpers and
 * returns false on failure. The operations are const and store no tokens, so the caller keeps them
 * and passes one in each time. Raw answers live in an AnswerGuard, and tokens and stream keys are
 * wiped from the parsed document once copied out. Event text is fitted to the platform before
 * sending, and the result carries a warning when certain fields changed.
 */
#include "runtime/core/accounts/BroadcastAccountClient.h"

#include "foundation/json/JsonWriter.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/CodePointCase.h"
#include "runtime/core/accounts/BroadcastPublishing.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace Orvex::Native::Core::Security
{
namespace
{

// 2 MiB, that is 2 * 1024 * 1024 bytes, handed to ParseJson as its limit.
constexpr std::size_t kMaxAnswerBytes = 2097152;
constexpr std::wstring_view kUnsupported = L"This broadcast account is not supported.";
constexpr std::wstring_view kUnreadable = L"The broadcast account returned an unreadable response.";
constexpr std::wstring_view kNoAccessToken = L"Reconnect the broadcast account and try again.";
constexpr std::wstring_view kEventNotLoaded = L"The broadcast event could not be loaded. Try again.";

// ExecuteEvent uses the numeric value of the operation as index, so this order must match
// BroadcastEventOperation: value 2 sends "create-event". A new operation needs its name at the
// same position.
constexpr std::array<std::string_view, 8> kOperationNames{
    "list-events", "get-event", "create-event", "update-event",
    "stream-target", "activate-event", "complete-event", "delete-event",
};

bool IsBrokerFlow(DesktopOAuthFlow flow) noexcept
{
    // The range test relies on the enum order, with Twitch first and Instagram last. A broker flow
    // added outside that range would be refused, and anything placed between them is accepted.
    return flow >= DesktopOAuthFlow::BroadcastTwitch && flow <= DesktopOAuthFlow::BroadcastInstagram;
}

std::wstring_view DisplayName(DesktopOAuthFlow flow) noexcept
{
    switch (flow)
    {
    case DesktopOAuthFlow::BroadcastTwitch: return L"Twitch";
    case DesktopOAuthFlow::BroadcastRestream: return L"Restream";
    case DesktopOAuthFlow::BroadcastX: return L"X";
    case DesktopOAuthFlow::BroadcastKick: return L"Kick";
    case DesktopOAuthFlow::BroadcastVimeo: return L"Vimeo";
    case DesktopOAuthFlow::BroadcastFacebook: return L"Facebook";
    case DesktopOAuthFlow::BroadcastLinkedIn: return L"LinkedIn";
    case DesktopOAuthFlow::BroadcastInstagram: return L"Instagram";
    // Connect checks IsBrokerFlow before a sign-in failure is reworded, so flows outside that
    // range do not reach this empty name from there.
    default: return {};
    }
}

std::wstring EnglishText(std::wstring_view key)
{
    // The language is fixed to US English, in line with the literal English messages in the rest
    // of the code here.
    return Localization::Text(L"en-US", key);
}

// Wipes the answer on every exit of an operation.
struct AnswerGuard
{
    // Parsed results hold their own copies of the text, so wiping this buffer on return does not
    // affect them.
    std::string text;
    ~AnswerGuard() { SecureClear(text); }
};

void ClearToken(BroadcastAccountTokenResponse& token)
{
    // Wiping comes before the reset because assigning an empty struct does not guarantee that the
    // old characters are overwritten in memory.
    SecureClear(token.accessToken);
    SecureClear(token.refreshToken);
    token = BroadcastAccountTokenResponse{};
}

void ClearStreamTarget(BroadcastAccountStreamTarget& target)
{
    // Only the stream key is treated as a secret; the address and the warning are simply reset.
    SecureClear(target.streamKey);
    target = BroadcastAccountStreamTarget{};
}

void WipeTokens(const JsonValue& object)
{
    // Must run after the tokens have been read from the object, since their text is gone
    // afterwards.
    WipeStringMember(object, "access_token");
    WipeStringMember(object, "refresh_token");
}

bool ParseDocument(std::string_view answer, JsonValue& document, std::wstring& error)
{
    std::wstring parseError;
    // An answer that is valid JSON but not an object, such as `[]`, is refused as well. The
    // parser's own message is dropped in favour of the general one.
    if (!ParseJson(answer, document, parseError, kMaxAnswerBytes) || document.ObjectValue() == nullptr)
    {
        document = JsonValue{};
        error = kUnreadable;
        return false;
    }
    return true;
}

bool ParseToken(std::string_view answer, BroadcastAccountTokenResponse& token, std::wstring& error)
{
    JsonValue document;
    if (!ParseDocument(answer, document, error))
    {
        return false;
    }
    // The old token is cleared only once the answer has parsed, so an unreadable answer leaves
    // `token` untouched here; the callers clear it themselves.
    ClearToken(token);
    token.accessToken = ReadString(document, "access_token");
    token.refreshToken = ReadString(document, "refresh_token");
    const JsonValue* scope = document.FindInsensitive("scope");
    // The scope may arrive as one string or as an array. An array is joined with spaces into the
    // string form, so ["a", "b"] becomes "a b"; elements that are not strings or are empty are
    // skipped without leaving a double space.
    if (JsonString(scope) != nullptr)
    {
        token.scope = ReadString(document, "scope");
    }
    else if (const JsonValue::Array* scopes = JsonArrayValue(scope))
    {
        for (const JsonValue& element : *scopes)
        {
            const std::string* text = element.String();
            const std::wstring wide = text != nullptr ? Utf8ToWide(*text) : std::wstring{};
            if (!wide.empty())
            {
                token.scope += token.scope.empty() ? wide : L" " + wide;
            }
        }
    }
    token.expiresInSeconds = ReadExpiresInSeconds(document.FindInsensitive("expires_in"));
    // Wiping comes before the check below, so the document's tokens are cleared on the failure
    // path too.
    WipeTokens(document);
    // Only the access token is mandatory. An answer without a refresh token is accepted, so
    // callers must be ready for an empty `refreshToken`.
    if (token.accessToken.empty())
    {
        error = kNoAccessToken;
        return false;
    }
    return true;
}

bool ValidateGrantedScopes(DesktopOAuthFlow flow, std::wstring_view scope, bool allowEmpty, std::wstring& error)
{
    // OAuth lets a refresh answer omit the scope when it has not changed, so RefreshAccessToken
    // passes true and an empty scope is let through. Connect passes false, and there the scope has
    // to satisfy the permission check.
    if ((allowEmpty && scope.empty()) || HasRequiredBroadcastAccountPermissions(flow, scope))
    {
        return true;
    }
    error = BroadcastAccountPermissionsMessage(flow);
    return false;
}

void ReadIdentityMembers(const JsonValue& object, BroadcastAccountIdentity& identity)
{
    identity.accountId = ReadString(object, "accountId");
    identity.accountHandle = ReadString(object, "accountHandle");
    identity.displayName = ReadString(object, "displayName");
}

bool ParseIdentity(std::string_view answer, BroadcastAccountIdentity& identity, std::wstring& error)
{
    JsonValue document;
    if (!ParseDocument(answer, document, error))
    {
        return false;
    }
    identity = BroadcastAccountIdentity{};
    ReadIdentityMembers(document, identity);
    // Connect hands the same answer to ParseToken and to this function. Each parses a document of
    // its own, so the tokens have to be wiped from this one again.
    WipeTokens(document);
    if (identity.accountId.empty())
    {
        error = L"The broadcast account could not be identified.";
        return false;
    }
    // Only the id is mandatory; the name falls back to the handle and then to the id. With id "42"
    // and neither name nor handle, the display name becomes "42".
    if (identity.displayName.empty())
    {
        identity.displayName = identity.accountHandle.empty() ? identity.accountId : identity.accountHandle;
    }
    return true;
}

// Facebook pages the sign-in also gives access to; elements without an id or a token
// are dropped.
std::vector<BroadcastLinkedAccount> ReadLinkedAccounts(std::string_view answer, const std::wstring& scope)
{
    std::vector<BroadcastLinkedAccount> linked;
    JsonValue document;
    std::wstring error;
    // An unreadable answer yields an empty list, not an error, so the sign-in that already
    // succeeded is not undone by the extra accounts.
    if (!ParseDocument(answer, document, error))
    {
        return linked;
    }
    if (const JsonValue::Array* accounts = JsonArrayValue(document.FindInsensitive("accounts")))
    {
        for (const JsonValue& element : *accounts)
        {
            BroadcastLinkedAccount account;
            ReadIdentityMembers(element, account.identity);
            account.token.accessToken = ReadString(element, "access_token");
            // The linked accounts take over the scope of the main sign-in; none is read from their
            // own elements.
            account.token.scope = scope;
            account.token.expiresInSeconds = 0;
            // Each element carries a token of its own, apart from the members of the outer object
            // that are wiped after the loop.
            WipeTokens(element);
            if (account.identity.accountId.empty() || account.token.accessToken.empty())
            {
                // An entry without an id can still hold a token. It is dropped here and reaches no
                // caller that could clear it later.
                SecureClear(account.token.accessToken);
                continue;
            }
            linked.push_back(std::move(account));
        }
    }
    WipeTokens(document);
    return linked;
}

// Picks one of three messages by searching the broker's text for key words; that text itself is
// not passed on. It is lowercased first, so the key words must be written in lower case.
std::wstring RewriteSignInFailure(DesktopOAuthFlow flow, std::wstring_view brokerMessage)
{
    const std::wstring lower = Text::LowerCodePoints(brokerMessage);
    const auto mentions = [&lower](std::initializer_list<std::wstring_view> parts) {
        for (const std::wstring_view part : parts)
        {
            if (lower.find(part) != std::wstring::npos)
            {
                return true;
            }
        }
        return false;
    };
    // This group is tested first and wins over the next: "Token request timed out" contains both
    // "token" and "timed out" and gives the permissions message, not the connection one.
    if (mentions({L"reconnect", L"unauthorized", L"forbidden", L"permission", L"scope", L"token", L"oauth",
                  L"expired", L"revoked"}))
    {
        return BroadcastAccountPermissionsMessage(flow);
    }
    if (mentions({L"timed out", L"connection", L"unavailable"}))
    {
        return std::wstring(DisplayName(flow)) + L" could not be reached. Check your connection and try again.";
    }
    return std::wstring(DisplayName(flow)) + L" account sign-in could not be completed. Try again.";
}

// Writes `"name":"value"` with the text as UTF-8.
void WriteText(JsonWriter& body, std::string_view name, std::wstring_view value)
{
    body.Key(name).String(WideToUtf8(value));
}

// Every event operation sends the same seven members, empty ones included. The category and the
// tags are not among them and travel only in StreamTargetBody.
std::string EventBody(const BroadcastEventRequest& fitted)
{
    std::string body;
    JsonWriter writer(body);
    writer.BeginObject();
    WriteText(writer, "existingEventId", fitted.existingEventId);
    WriteText(writer, "title", fitted.title);
    WriteText(writer, "description", fitted.description);
    WriteText(writer, "privacyStatus", fitted.privacyStatus);
    WriteText(writer, "scheduledStartUtc", fitted.scheduledStartUtc);
    WriteText(writer, "providerStreamId", fitted.providerStreamId);
    WriteText(writer, "sourceReference", fitted.sourceReference);
    writer.EndObject();
    return body;
}

// Used by PrepareStreamTarget alone. The StreamTarget operation of ExecuteEvent sends EventBody
// instead, which includes the provider's stream id.
std::string StreamTargetBody(const BroadcastEventRequest& fitted)
{
    std::string body;
    JsonWriter writer(body);
    writer.BeginObject();
    WriteText(writer, "title", fitted.title);
    WriteText(writer, "description", fitted.description);
    WriteText(writer, "categoryId", fitted.categoryId);
    WriteText(writer, "tagsOrKeywords", fitted.tagsOrKeywords);
    writer.EndObject();
    return body;
}

BroadcastEventRequest FitRequest(DesktopOAuthFlow flow, const BroadcastEventRequest& request)
{
    // The formatters change their arguments in place, so they work on a copy. The caller's request
    // stays as it was and can be compared with the fitted one to find out whether text was
    // altered.
    BroadcastEventRequest fitted = request;
    FormatBroadcastPublishingText(flow, fitted.title, fitted.description, fitted.tagsOrKeywords);
    FormatBroadcastPublishingPrivacy(flow, fitted.privacyStatus);
    return fitted;
}

void AppendNotice(std::wstring& warning, std::wstring_view notice)
{
    // The separating space is added only after existing text, so a warning from the broker stays
    // in front and the notice follows it.
    if (!warning.empty())
    {
        warning.push_back(L' ');
    }
    warning.append(notice);
}

bool ReadEvent(const JsonValue& object, BroadcastEventSummary& event, std::wstring& error)
{
    event.eventId = ReadString(object, "eventId");
    event.title = ReadString(object, "title");
    event.description = ReadString(object, "description");
    event.scheduledStartUtc = ReadString(object, "scheduledStartUtc");
    event.status = ReadString(object, "status");
    event.privacyStatus = ReadString(object, "privacyStatus");
    event.warning = ReadString(object, "warning");
    // Only the id is mandatory; the other members may be empty. They have already been filled when
    // this fails, so callers should use the event only after true.
    if (event.eventId.empty())
    {
        error = kEventNotLoaded;
        return false;
    }
    return true;
}

} // namespace

BroadcastAccountClient::BroadcastAccountClient(DesktopOAuthBrokerRuntimeConfig config) : config_(std::move(config))
{
}

bool BroadcastAccountClient::Connect(DesktopOAuthFlow flow, BroadcastAccountConnectResult& result, std::wstring& error,
                                     const DesktopOAuthCancelCheck& isCanceled) const
{
    // The caller may pass in a result from an earlier sign-in. Its tokens, including those of the
    // linked accounts, are wiped before the reset releases them.
    ClearToken(result.token);
    for (BroadcastLinkedAccount& account : result.linkedAccounts)
    {
        ClearToken(account.token);
    }
    result = BroadcastAccountConnectResult{};
    if (!IsBrokerFlow(flow))
    {
        error = kUnsupported;
        return false;
    }
    AnswerGuard answer;
    if (!DesktopOAuthBrokerClient(config_).Connect(flow, answer.text, error, isCanceled))
    {
        // `error` is input and output here: it holds the broker's message, and the new text is
        // complete before the assignment replaces it.
        error = RewriteSignInFailure(flow, error);
        return false;
    }
    // The order matters, as the scope check needs the parsed token. If any of the three steps
    // fails, the token is wiped, so a caller never receives a token without the required
    // permissions or without an identity.
    if (!ParseToken(answer.text, result.token, error) ||
        !ValidateGrantedScopes(flow, result.token.scope, false, error) ||
        !ParseIdentity(answer.text, result.identity, error))
    {
        ClearToken(result.token);
        result = BroadcastAccountConnectResult{};
        return false;
    }
    if (flow == DesktopOAuthFlow::BroadcastFacebook)
    {
        result.linkedAccounts = ReadLinkedAccounts(answer.text, result.token.scope);
    }
    return true;
}

bool BroadcastAccountClient::RefreshAccessToken(DesktopOAuthFlow flow, std::wstring refreshToken,
                                                BroadcastAccountTokenResponse& token, std::wstring& error,
                                                BroadcastAccountFailureKind& kind) const
{
    // Rejected is the starting value, so the exit for an unsupported flow needs no assignment of
    // its own.
    kind = BroadcastAccountFailureKind::Rejected;
    ClearToken(token);
    if (!IsBrokerFlow(flow))
    {
        // The token was passed by value and is not moved on this path, so it has to be wiped here.
        SecureClear(refreshToken);
        error = kUnsupported;
        return false;
    }
    AnswerGuard answer;
    if (!DesktopOAuthBrokerClient(config_).Refresh(flow, std::move(refreshToken), answer.text, error, kind))
    {
        return false;
    }
    if (!ParseToken(answer.text, token, error))
    {
        // The broker call succeeded and may have changed `kind`, so the failure found while
        // parsing sets it again.
        kind = BroadcastAccountFailureKind::Rejected;
        ClearToken(token);
        return false;
    }
    if (!ValidateGrantedScopes(flow, token.scope, true, error))
    {
        // The answer was readable, but the account lacks a permission. This kind sets the case
        // apart from a plain rejection, and the new token is wiped rather than handed out.
        kind = BroadcastAccountFailureKind::ReconnectRequired;
        ClearToken(token);
        return false;
    }
    return true;
}

bool BroadcastAccountClient::GetIdentity(DesktopOAuthFlow flow, std::wstring accessToken,
                                         BroadcastAccountIdentity& identity, std::wstring& error,
                                         BroadcastAccountFailureKind& kind) const
{
    identity = BroadcastAccountIdentity{};
    AnswerGuard answer;
    // The identity lookup takes no parameters, hence the empty JSON object as body.
    if (!DesktopOAuthBrokerClient(config_).ExecuteBroadcastAccountOperation(flow, L"identity", std::move(accessToken),
                                                                            "{}", answer.text, error, kind))
    {
        return false;
    }
    if (!ParseIdentity(answer.text, identity, error))
    {
        // On a failed call the broker client's own kind is kept; only an answer that yields no
        // identity is marked as rejected here.
        kind = BroadcastAccountFailureKind::Rejected;
        return false;
    }
    return true;
}

bool BroadcastAccountClient::ExecuteEvent(DesktopOAuthFlow flow, std::wstring accessToken,
                                          BroadcastEventOperation operation, const BroadcastEventRequest& request,
                                          BroadcastEventResult& result, std::wstring& error,
                                          BroadcastAccountFailureKind& kind) const
{
    // A reused result may still hold a stream key, which must be wiped before the reset below
    // drops it.
    ClearStreamTarget(result.streamTarget);
    result = BroadcastEventResult{};
    const BroadcastEventRequest fitted = FitRequest(flow, request);
    // The unsigned cast lets one comparison catch both ends: an operation value of -1 becomes
    // 4294967295 and fails the size test like any value of 8 or more.
    const auto index = static_cast<std::uint32_t>(operation);
    if (index >= kOperationNames.size())
    {
        SecureClear(accessToken);
        kind = BroadcastAccountFailureKind::Rejected;
        return false;
    }
    AnswerGuard answer;
    const std::wstring operationName = Utf8ToWide(kOperationNames[index]);
    if (!DesktopOAuthBrokerClient(config_).ExecuteBroadcastAccountOperation(
            flow, operationName, std::move(accessToken), EventBody(fitted), answer.text, error, kind))
    {
        return false;
    }
    // From here each early return reports Rejected, whatever the broker call left in `kind`; only
    // the end of the function sets None.
    kind = BroadcastAccountFailureKind::Rejected;
    JsonValue document;
    if (!ParseDocument(answer.text, document, error))
    {
        return false;
    }
    switch (operation)
    {
    case BroadcastEventOperation::StreamTarget: {
        BroadcastAccountStreamTarget& target = result.streamTarget;
        target.ingestUrl = ReadString(document, "ingestUrl");
        target.streamKey = ReadString(document, "streamKey");
        target.providerStreamId = ReadString(document, "providerStreamId");
        WipeStringMember(document, "streamKey");
        // An address without a key, or a key without an address, cannot be used for streaming, so
        // the half that did arrive is cleared as well.
        if (target.ingestUrl.empty() || target.streamKey.empty())
        {
            ClearStreamTarget(target);
            error = EnglishText(L"native.broadcastAccount.incompleteStreamTarget");
            return false;
        }
        break;
    }
    case BroadcastEventOperation::ListEvents: {
        const JsonValue::Array* events = JsonArrayValue(document.Find("events"));
        // A missing list is a failure, while an empty array is a success with no events.
        if (events == nullptr)
        {
            error = L"Broadcast events could not be loaded. Try again.";
            return false;
        }
        for (const JsonValue& element : *events)
        {
            BroadcastEventSummary event;
            // One event without an id fails the whole listing, and the events read so far are
            // dropped so that the caller never sees a partial list.
            if (!ReadEvent(element, event, error))
            {
                result = BroadcastEventResult{};
                return false;
            }
            result.events.push_back(std::move(event));
        }
        break;
    }
    case BroadcastEventOperation::GetEvent:
    case BroadcastEventOperation::CreateEvent:
    case BroadcastEventOperation::UpdateEvent:
    case BroadcastEventOperation::ActivateEvent: {
        // X makes a broadcast ready to go live before it has an event of its own.
        const bool xReady = flow == DesktopOAuthFlow::BroadcastX && operation == BroadcastEventOperation::ActivateEvent &&
                            ReadString(document, "status") == L"ready" && ReadString(document, "eventId").empty();
        // ReadEvent would fail on the empty id, so this case goes round it. The event then carries
        // only the status "ready", and callers must cope with its empty `eventId`.
        if (xReady)
        {
            result.event.status = L"ready";
        }
        else if (!ReadEvent(document, result.event, error))
        {
            return false;
        }
        // The notice covers the title and the description; a fitted privacy value or changed tags
        // do not trigger it. It comes after ReadEvent because that call overwrites the warning.
        if (fitted.title != request.title || fitted.description != request.description)
        {
            AppendNotice(result.event.warning, EnglishText(L"broadcast.details.adapted"));
        }
        break;
    }
    // These two need nothing from the answer beyond its being a JSON object, which was checked
    // above.
    case BroadcastEventOperation::CompleteEvent:
    case BroadcastEventOperation::DeleteEvent:
        break;
    }
    kind = BroadcastAccountFailureKind::None;
    return true;
}

bool BroadcastAccountClient::PrepareStreamTarget(DesktopOAuthFlow flow, std::wstring accessToken,
                                                 const BroadcastEventRequest& request,
                                                 BroadcastAccountStreamTarget& target, std::wstring& error,
                                                 BroadcastAccountFailureKind& kind) const
{
    const BroadcastEventRequest fitted = FitRequest(flow, request);
    ClearStreamTarget(target);
    kind = BroadcastAccountFailureKind::Rejected;
    // Only these three flows fetch their target through the broker here. For the others the call
    // ends before any request, and the access token, not yet moved, is wiped.
    if (flow != DesktopOAuthFlow::BroadcastTwitch && flow != DesktopOAuthFlow::BroadcastRestream &&
        flow != DesktopOAuthFlow::BroadcastKick)
    {
        SecureClear(accessToken);
        error = L"This account uses the stream address and key saved in its output profile.";
        return false;
    }
    AnswerGuard answer;
    if (!DesktopOAuthBrokerClient(config_).ExecuteBroadcastAccountOperation(
            flow, L"stream-target", std::move(accessToken), StreamTargetBody(fitted), answer.text, error, kind))
    {
        return false;
    }
    // Set again after the broker call, so that an unreadable or incomplete answer counts as a
    // rejection.
    kind = BroadcastAccountFailureKind::Rejected;
    JsonValue document;
    if (!ParseDocument(answer.text, document, error))
    {
        return false;
    }
    target.ingestUrl = ReadString(document, "ingestUrl");
    target.streamKey = ReadString(document, "streamKey");
    // The key is wiped before the completeness check, so the document holds no copy on either
    // path.
    WipeStringMember(document, "streamKey");
    if (target.ingestUrl.empty() || target.streamKey.empty())
    {
        // A half target must not reach the output with a key it cannot use.
        ClearStreamTarget(target);
        error = EnglishText(L"native.broadcastAccount.incompleteStreamTarget.BroadcastAccountClient.context1");
        return false;
    }
    if (flow == DesktopOAuthFlow::BroadcastTwitch)
    {
        const std::string* metadataWarning = JsonString(document.FindInsensitive("metadataWarning"));
        // A non-empty "metadataWarning" serves only as a signal; the text comes from
        // "metadataWarningMessage", or from the catalog when that is empty. The target remains
        // usable, so this is a warning and not a failure.
        if (metadataWarning != nullptr && !metadataWarning->empty())
        {
            target.warning = ReadString(document, "metadataWarningMessage");
            if (target.warning.empty())
            {
                target.warning = EnglishText(L"native.broadcastTwitch.metadataNotUpdated");
            }
        }
    }
    // Here the title and the tags are compared, whereas ExecuteEvent compares the title and the
    // description. The notice is added behind a Twitch warning if there is one.
    if (fitted.title != request.title || fitted.tagsOrKeywords != request.tagsOrKeywords)
    {
        AppendNotice(target.warning, EnglishText(L"broadcast.details.adapted.BroadcastAccountClient.context1"));
    }
    kind = BroadcastAccountFailureKind::None;
    return true;
}

} // namespace Orvex::Native::Core::Security
