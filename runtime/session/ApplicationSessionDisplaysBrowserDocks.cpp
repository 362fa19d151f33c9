// The host's custom browser docks, per collection, kept as one JSON document in a text
// setting, and the live chat docks derived from a collection's stream outputs.

#include "foundation/core/RandomIdentifier.h"
#include "foundation/core/SettingValue.h"
#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysState.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace Orvex::Native::Core
{

namespace
{

// The origins carry no trailing slash, because each path appended to them begins with one.
constexpr wchar_t kYouTubeOrigin[] = L"https://www.youtube.com";
constexpr wchar_t kTwitchOrigin[] = L"https://www.twitch.tv";
constexpr wchar_t kKickOrigin[] = L"https://kick.com";

// Guards text that is pasted into a URL without escaping. Only 1 to 256 ASCII letters, digits,
// underscores and hyphens pass, so "abc_1" is usable while "a b", "x&y" and an empty text are not.
bool IsLinkToken(std::wstring_view text) noexcept
{
    return !text.empty() && text.size() <= 256 &&
           std::all_of(text.begin(), text.end(),
                       [](wchar_t c) {
                           return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                                  c == L'_' || c == L'-';
                       });
}

} // namespace

// A link that cannot be built stays empty; there is no error result, so callers have to expect
// empty texts. Subtypes other than the four handled here get no links at all.
BroadcastBrowserLinks ResolveBroadcastBrowserLinks(const BroadcastAccountRecord& account, std::wstring_view broadcastId)
{
    BroadcastBrowserLinks links;
    std::wstring_view handle = account.provider_account_handle;
    // One leading "@" is dropped, as the token check would refuse it: "@studio" becomes "studio",
    // but "@@studio" still fails because of the second one.
    if (handle.starts_with(L'@'))
    {
        handle.remove_prefix(1);
    }
    if (account.subtype == L"YouTubeAccount" || account.subtype == L"YouTubeHlsAccount")
    {
        // The channel and broadcast links are checked separately, so an account without a usable
        // id can still yield video and chat links, and the other way round.
        if (IsLinkToken(account.provider_account_id))
        {
            links.channelUrl = std::wstring(kYouTubeOrigin) + L"/channel/" + account.provider_account_id;
        }
        if (IsLinkToken(broadcastId))
        {
            links.videoUrl = std::wstring(kYouTubeOrigin) + L"/watch?v=" + std::wstring(broadcastId);
            links.chatUrl = std::wstring(kYouTubeOrigin) + L"/live_chat?is_popout=1&v=" + std::wstring(broadcastId);
        }
    }
    else if ((account.subtype == L"TwitchAccount" || account.subtype == L"KickAccount") && IsLinkToken(handle))
    {
        // Both services are addressed by handle alone and broadcastId is not used, so the video
        // link is simply the channel page. Their chat paths differ only in the ending.
        const bool twitch = account.subtype == L"TwitchAccount";
        const std::wstring origin = twitch ? kTwitchOrigin : kKickOrigin;
        links.channelUrl = origin + L"/" + std::wstring(handle);
        links.videoUrl = links.channelUrl;
        links.chatUrl = origin + L"/popout/" + std::wstring(handle) + (twitch ? L"/chat?popout=" : L"/chat");
    }
    return links;
}

} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

namespace
{

namespace Json = Core::Security;

// One setting holds the docks of all collections, so changing one collection means reading,
// editing and writing back the whole document.
constexpr wchar_t kSavedDocksKey[] = L"workspace.browserDocks.savedState";

// Takes a message key and looks up its text here, so callers pass only the key.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

bool HasControl(std::wstring_view text) noexcept
{
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return Core::Text::IsWideControl(c); });
}

// A browser source URL: "about:blank" in any case, or an http, https or file scheme.
bool IsBrowserDockUrl(std::wstring_view url)
{
    // Compared as a whole before the scheme is looked at, since "about" is not among the accepted
    // schemes; "About:Blank" passes, "about:config" does not.
    if (FoldAsciiCase(url) == L"about:blank")
    {
        return true;
    }
    const std::size_t colon = url.find(L':');
    if (colon == std::wstring_view::npos || colon == 0)
    {
        return false;
    }
    const std::wstring scheme = FoldAsciiCase(url.substr(0, colon));
    return scheme == L"http" || scheme == L"https" || scheme == L"file";
}

bool CollectionExists(const Core::DomainSnapshot& domain, std::wstring_view id)
{
    return std::any_of(domain.collections.begin(), domain.collections.end(),
                       [&](const Core::CollectionRecord& collection) { return collection.id == id; });
}

// The single write path for the docks document. An empty text is the stored form of having no
// docks.
RuntimeResult CommitDocks(Core::CoreSession& core, const std::wstring& text)
{
    return CommitCoreSettingsAtomically(core, {{kSavedDocksKey, Core::SettingValue::Text(text)}});
}

} // namespace

// Folds A to Z only and leaves other letters as they are, so the result does not depend on a
// locale: "CHAT" becomes "chat", but "Ä" and "ä" stay different.
std::wstring FoldAsciiCase(std::wstring_view text)
{
    std::wstring folded(text);
    for (wchar_t& c : folded)
    {
        if (c >= L'A' && c <= L'Z')
        {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return folded;
}

bool IsYouTubeBroadcastAccountSubtype(std::wstring_view subtype)
{
    return TextEqualsInvariant(subtype, L"YouTubeAccount") || TextEqualsInvariant(subtype, L"YouTubeHlsAccount");
}

// Trims and checks the list in place and stops at the first bad dock, so after a false result the
// list may be partly rewritten and should be discarded. Ids are generated only for a list from the
// host; a stored dock without an id makes the stored list invalid.
bool NormalizeCustomBrowserDockList(std::vector<CustomBrowserDockState>& docks, std::wstring& reason,
                                    bool generateMissingIds)
{
    reason.clear();
    if (docks.size() > kMaxCustomBrowserDocks)
    {
        reason = L"too many docks";
        return false;
    }
    std::set<std::wstring> ids;
    std::set<std::wstring> titles;
    for (CustomBrowserDockState& dock : docks)
    {
        // Worked on as a separate copy, because dock.id is the output of the normalization below.
        std::wstring id(Core::Text::TrimWideSpace(dock.id));
        if (id.empty())
        {
            // With generation off, the first operand settles it and no identifier is drawn. A
            // generated id still goes through the same normalization and duplicate check as a
            // given one.
            if (!generateMissingIds || !Core::Platform::TryCreateRandomIdentifier(L"dock", id))
            {
                reason = L"missing dock id";
                return false;
            }
        }
        if (!NormalizeDockLayoutIdSegment(id, dock.id))
        {
            reason = L"dock id";
            return false;
        }
        dock.title = std::wstring(Core::Text::TrimWideSpace(dock.title));
        dock.url = std::wstring(Core::Text::TrimWideSpace(dock.url));
        std::string ignored;
        // Lengths are counted in wide characters after trimming, so 128 characters with blanks
        // around them still fit. The UTF-8 results are thrown away: the conversion is tried only
        // because the document is built as UTF-8, and text without such a form could not be
        // stored.
        if (dock.title.empty() || dock.title.size() > 128 || HasControl(dock.title) || dock.url.empty() ||
            dock.url.size() > 4096 || HasControl(dock.url) || !Core::Text::TryWideToUtf8(dock.title, ignored) ||
            !Core::Text::TryWideToUtf8(dock.url, ignored) || !IsBrowserDockUrl(dock.url))
        {
            reason = L"dock title or URL";
            return false;
        }
        // Ids are compared as normalized, titles without regard to ASCII case, so "Chat" and
        // "CHAT" clash. The sets cover one list only; two collections may each have a dock called
        // "Chat".
        if (!ids.insert(dock.id).second || !titles.insert(FoldAsciiCase(dock.title)).second)
        {
            reason = L"duplicate dock";
            return false;
        }
    }
    return true;
}

// All or nothing: one bad collection or dock clears the result and fails the whole document. Blank
// text is valid and means no collections. `reason` is a short diagnostic text, not a message for
// the user.
bool ParseCustomBrowserDockStateJson(std::wstring_view text, std::vector<CustomBrowserDockCollectionState>& collections,
                                     std::wstring& reason)
{
    collections.clear();
    reason.clear();
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(text);
    if (trimmed.empty())
    {
        return true;
    }
    // The size limit goes to the parser, and a root that is not an object is refused together with
    // malformed text.
    Json::JsonValue root;
    if (!Json::ParseJson(RuntimeWideToUtf8(trimmed), root, reason, kMaxWindowStateJsonBytes) ||
        Json::JsonObjectValue(&root) == nullptr)
    {
        return false;
    }
    const std::int64_t* version = Json::JsonInteger(Json::JsonFind(&root, "version"));
    const Json::JsonValue::Array* entries = Json::JsonArrayValue(Json::JsonFind(&root, "collections"));
    // Any version other than 1 is refused, so a change of the document format needs its own branch
    // here. The null checks come first because the later operands dereference the pointers.
    if (version == nullptr || *version != 1 || entries == nullptr || entries->size() > kMaxCustomBrowserDockCollections)
    {
        reason = L"document";
        return false;
    }
    std::set<std::wstring> seen;
    for (const Json::JsonValue& entry : *entries)
    {
        CustomBrowserDockCollectionState collection;
        const Json::JsonValue::Array* docks = Json::JsonArrayValue(Json::JsonFind(&entry, "docks"));
        // The id is normalized before it enters `seen`, so two spellings that normalize to the
        // same id count as duplicates and fail the document.
        if (Json::JsonObjectValue(&entry) == nullptr ||
            !NormalizeDockLayoutIdSegment(ReadProjectorJsonText(entry, "collectionId"), collection.collectionId) ||
            !seen.insert(collection.collectionId).second || docks == nullptr || docks->size() > kMaxCustomBrowserDocks)
        {
            collections.clear();
            reason = L"collection";
            return false;
        }
        for (const Json::JsonValue& element : *docks)
        {
            if (Json::JsonObjectValue(&element) == nullptr)
            {
                collections.clear();
                reason = L"dock";
                return false;
            }
            // The final false marks a dock the host saved, in contrast to the derived live chat
            // docks, which carry true. The flag is not part of the stored document.
            collection.docks.push_back({ReadProjectorJsonText(element, "id"), ReadProjectorJsonText(element, "title"),
                                        ReadProjectorJsonText(element, "url"), false});
        }
        // Stored docks meet the same rules as new ones, except that a missing id is an error:
        // generating one here would give the dock a different id on every read.
        if (!NormalizeCustomBrowserDockList(collection.docks, reason, false))
        {
            collections.clear();
            return false;
        }
        collections.push_back(std::move(collection));
    }
    return true;
}

// Yields the same text for the same docks whatever the order of the collections, which lets a
// caller compare it with the stored text to find out whether a write is needed. The order of docks
// inside a collection is kept.
std::wstring SerializeCustomBrowserDockStateJson(const std::vector<CustomBrowserDockCollectionState>& collections)
{
    // Pointers into the caller's vector, so collections can be filtered and sorted without copying
    // their docks or changing the input.
    std::vector<const CustomBrowserDockCollectionState*> kept;
    for (const CustomBrowserDockCollectionState& collection : collections)
    {
        if (!collection.docks.empty())
        {
            kept.push_back(&collection);
        }
    }
    // With nothing to keep, the result is an empty text and not a document with an empty array;
    // readers treat the two alike.
    if (kept.empty())
    {
        return {};
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto* left, const auto* right) { return left->collectionId < right->collectionId; });
    std::string json = R"({"version":1,"collections":[)";
    for (std::size_t index = 0; index < kept.size(); ++index)
    {
        // The comma is written ahead of every element but the first, so no trailing one needs
        // removing. One collection "c1" gives
        // {"version":1,"collections":[{"collectionId":"c1","docks":[...]}]}.
        json.append(index == 0 ? R"({"collectionId":)" : R"(,{"collectionId":)");
        AppendProjectorJsonString(json, kept[index]->collectionId);
        json.append(R"(,"docks":[)");
        for (std::size_t dock = 0; dock < kept[index]->docks.size(); ++dock)
        {
            const CustomBrowserDockState& state = kept[index]->docks[dock];
            json.append(dock == 0 ? R"({"id":)" : R"(,{"id":)");
            AppendProjectorJsonString(json, state.id);
            json.append(R"(,"title":)");
            AppendProjectorJsonString(json, state.title);
            json.append(R"(,"url":)");
            AppendProjectorJsonString(json, state.url);
            json.push_back('}');
        }
        json.append("]}");
    }
    json.append("]}");
    std::wstring wide;
    Core::Text::TryUtf8ToWide(json, wide);
    return wide;
}

// Nothing else drops the docks of a deleted collection; both the read and the replace path call
// this, so leftovers disappear the next time either one gets this far.
void RemoveDeletedCustomBrowserDockCollections(const Core::DomainSnapshot& domain,
                                               std::vector<CustomBrowserDockCollectionState>& collections)
{
    std::erase_if(collections, [&](const CustomBrowserDockCollectionState& collection)
                  { return !CollectionExists(domain, collection.collectionId); });
}

// Reading may also write: a stored text that is unreadable, lists deleted collections or is not in
// the form the serializer produces is replaced on the way. A valid collection without saved docks
// gives an empty list and success.
RuntimeResult ApplicationSession::CopyCustomBrowserDocks(const std::wstring& collectionId,
                                                         std::vector<CustomBrowserDockState>& docks)
{
    docks.clear();
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.8951c62ffc520fd8");
    }
    std::wstring id;
    if (!NormalizeDockLayoutIdSegment(collectionId, id) || !CollectionExists(coreSession->DomainState(), id))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.ea3b3ed89da30f5b");
    }
    // Held from the read to the commit. Otherwise a concurrent replace could commit in between and
    // then be overwritten by the older text read here.
    std::lock_guard lock(Displays().customBrowserDocks);
    std::wstring stored;
    if (RuntimeResult read = ReadCoreTextSetting(*coreSession, kSavedDocksKey, stored); read.Failed())
    {
        return read;
    }
    if (Core::Text::TrimWideSpace(stored).empty())
    {
        return RuntimeOk();
    }
    std::vector<CustomBrowserDockCollectionState> collections;
    std::wstring reason;
    // Unreadable text is replaced by the empty setting, and the caller gets an empty list with the
    // result of that commit.
    if (!ParseCustomBrowserDockStateJson(stored, collections, reason))
    {
        return CommitDocks(*coreSession, std::wstring());
    }
    RemoveDeletedCustomBrowserDockCollections(coreSession->DomainState(), collections);
    for (const CustomBrowserDockCollectionState& collection : collections)
    {
        if (collection.collectionId == id)
        {
            // Copied rather than moved, because the collections are serialized again right after
            // this loop.
            docks = collection.docks;
        }
    }
    // Usually the texts match and nothing is written. They differ after a collection was removed,
    // or when the stored text had other spacing or order.
    if (const std::wstring text = SerializeCustomBrowserDockStateJson(collections); text != stored)
    {
        if (RuntimeResult committed = CommitDocks(*coreSession, text); committed.Failed())
        {
            // A failed result comes with no docks, even though they were read successfully.
            docks.clear();
            return committed;
        }
    }
    return RuntimeOk();
}

// Adds to the list and leaves its present entries alone, so it can follow the copy of the saved
// docks. These docks are derived on each call and are not written to the setting; without a core
// session or snapshot nothing is added.
void ApplicationSession::AppendLiveChatBrowserDocks(const std::wstring& collectionId,
                                                    std::vector<CustomBrowserDockState>& docks) const
{
    if (!coreSession)
    {
        return;
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        return;
    }
    // A running broadcast's chat is that of the event it was started with, which may
    // differ from the one the profile stores now.
    std::map<std::wstring, std::wstring> liveEventIds;
    {
        // The lock covers only the collection of event ids; they are copied as texts, so the docks
        // can be built after it is released.
        std::lock_guard outputs(outputMutex);
        if (outputCoordinator)
        {
            for (const Output::OutputSessionSnapshot& session : outputCoordinator->Snapshot())
            {
                // A reconnecting session still counts as live, so its chat does not jump to
                // another event during an interruption.
                if (session.state != Output::OutputSessionState::Running &&
                    session.state != Output::OutputSessionState::Reconnecting)
                {
                    continue;
                }
                if (const auto bound = outputProfileBindings.find(session.sessionId);
                    bound != outputProfileBindings.end())
                {
                    // Keyed by profile id. Should two live sessions share a profile, the one later
                    // in the snapshot decides.
                    liveEventIds[bound->second.profile.id] = bound->second.profile.broadcast_event_id;
                }
            }
        }
    }
    for (const Core::OutputProfileRecord& profile : domain->output_profiles)
    {
        // Only broadcast profiles of this collection that name an account can have a chat. The
        // collection id is compared exactly as given, without the normalization used for the saved
        // docks.
        if (profile.collection_id != collectionId ||
            profile.kind != static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast) ||
            profile.broadcast_account_id.empty())
        {
            continue;
        }
        const auto account = std::find_if(domain->broadcast_accounts.begin(), domain->broadcast_accounts.end(),
                                          [&](const Core::BroadcastAccountRecord& record)
                                          { return record.id == profile.broadcast_account_id; });
        // A profile may name an account that is not in the snapshot; it is skipped like one with
        // an unsupported subtype.
        if (account == domain->broadcast_accounts.end() ||
            (!IsYouTubeBroadcastAccountSubtype(account->subtype) && account->subtype != L"TwitchAccount" &&
             account->subtype != L"KickAccount" && account->subtype != L"XAccount"))
        {
            continue;
        }
        const auto live = liveEventIds.find(profile.id);
        // The event of a live session wins, even when its id is empty. If a broadcast was started
        // with event "a" and the profile now stores "b", the dock shows the chat of "a". The
        // reference points into the map or the snapshot, and both outlive its use.
        const std::wstring& eventId = live != liveEventIds.end() ? live->second : profile.broadcast_event_id;
        // The id comes from the profile, so it stays the same from call to call. The chat link may
        // be empty, for instance for an XAccount, and the dock is listed all the same.
        docks.push_back({L"live-chat-" + profile.id, profile.name,
                         Core::ResolveBroadcastBrowserLinks(*account, eventId).chatUrl, true});
    }
}

// Replaces the docks of one collection and carries the others over. An empty list removes the
// collection's entry. The list is taken by value because it is normalized here and then moved into
// the document.
RuntimeResult ApplicationSession::ReplaceCustomBrowserDocks(const std::wstring& collectionId,
                                                            std::vector<CustomBrowserDockState> docks)
{
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.ac7530ab4513");
    }
    std::wstring id;
    if (!NormalizeDockLayoutIdSegment(collectionId, id) || !CollectionExists(coreSession->DomainState(), id))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.ApplicationSession.55554a3cb934");
    }
    std::wstring reason;
    // Checked before the lock and before any read, so an invalid list leaves the setting
    // untouched. Docks without an id get one here, which the host can learn by copying the list
    // again.
    if (!NormalizeCustomBrowserDockList(docks, reason, true))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.1eed8068585fe234");
    }
    // The same mutex as in CopyCustomBrowserDocks, so the read, the edit and the commit form one
    // step with regard to it.
    std::lock_guard lock(Displays().customBrowserDocks);
    std::wstring stored;
    if (RuntimeResult read = ReadCoreTextSetting(*coreSession, kSavedDocksKey, stored); read.Failed())
    {
        return read;
    }
    std::vector<CustomBrowserDockCollectionState> collections;
    // Unreadable stored text does not block a new list; the document is started afresh with only
    // this collection.
    if (!ParseCustomBrowserDockStateJson(stored, collections, reason))
    {
        collections.clear();
    }
    RemoveDeletedCustomBrowserDockCollections(coreSession->DomainState(), collections);
    // The old entry goes first, since two entries with the same id would make the next parse fail.
    std::erase_if(collections, [&](const CustomBrowserDockCollectionState& entry) { return entry.collectionId == id; });
    if (!docks.empty())
    {
        collections.push_back({id, std::move(docks)});
    }
    return CommitDocks(*coreSession, SerializeCustomBrowserDockStateJson(collections));
}

} // namespace Orvex::Native::Runtime
