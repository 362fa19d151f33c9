// Page icons of the dedicated browser's tabs. An observer script in a world of the
// host's own reports the icon links of each main frame through a binding; each icon is
// loaded by the engine in the tab's own context (its cookies and cache), drawn from a
// data address onto a 32 × 32 canvas in the host's world of the page and kept as PNG,
// the earliest-listed acceptable icon winning.

#include "browser-common/OBrowserAddress.h"
#include "browser-host/BrowserHostAddress.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"
#include "foundation/security/EncodingHelpers.h"

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

// Both the binding and the observer script are installed under this one world name. The script
// looks for the binding in its own world, so with two different names it would find no function
// and return at once.
constexpr const char* kMetadataWorldName = "orvex-metadata";
// Reads at most this much of an icon: a larger one is no favicon.
constexpr std::size_t kMaxIconSourceBytes = 1024 * 1024;
// A source at the full limit of 1048576 bytes arrives in sixteen pieces of this size. The limit is
// tested after each piece, so the buffer can pass it by one piece before the load is dropped.
constexpr std::size_t kIconReadPieceBytes = 65536;

// The queued flag folds a burst of changes into one scan, and last and lastTitle keep an unchanged
// list or title from being sent twice. Since last starts as an empty string and an empty list is
// written as [], a page with a head but no icons still reports once, which lets the host record
// its address. When the head element is replaced, the observer is moved to the new one. A title
// cut at 1024 units loses a trailing half of a surrogate pair.
constexpr const char* kObserverScript = R"script((() => {
  const report = window.__orvexMetadata;
  if (typeof report !== 'function' || window !== window.top) { return; }
  let head = null;
  let last = '';
  let lastTitle = null;
  let queued = false;
  const observer = new MutationObserver(() => {
    if (!queued) { queued = true; queueMicrotask(scan); }
  });
  // The title as the document has it (the host keeps 512 characters of it), sent on
  // every change once the document is parsed: until then the tab's title is the
  // engine's, as it was before this script could report.
  function reportTitle() {
    if (document.readyState === 'loading') { return; }
    let title = document.title;
    if (title.length > 1024) { title = title.slice(0, 1024).replace(/[\ud800-\udbff]$/, ''); }
    if (title !== lastTitle) {
      lastTitle = title;
      report(JSON.stringify({ page: location.href, title }));
    }
  }
  function scan() {
    queued = false;
    if (document.head !== head) {
      head = document.head;
      observer.disconnect();
      observer.observe(head || document, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ['href', 'rel'] });
    }
    reportTitle();
    if (!head) { return; }
    const icons = [];
    for (const link of head.querySelectorAll('link[rel]')) {
      if (!link.getAttribute('rel').toLowerCase().split(/\s+/).includes('icon')) { continue; }
      const href = link.href;
      if (href && href.length <= 65536) { icons.push(href); }
      if (icons.length === 3) { break; }
    }
    const text = JSON.stringify(icons);
    if (text !== last) {
      last = text;
      report(JSON.stringify({ page: location.href, icons }));
    }
  }
  observer.observe(document, { childList: true, subtree: true, characterData: true });
  document.addEventListener('DOMContentLoaded', scan, { once: true });
  scan();
})())script";

// Draws the icon at a data address into a 32 × 32 PNG; an icon whose own size is outside
// 1 to 128 pixels is refused, as is anything that is no picture.
constexpr const char* kDrawScript = R"script((async (source) => {
  const image = new Image();
  image.src = source;
  await image.decode();
  const width = image.naturalWidth, height = image.naturalHeight;
  if (width < 1 || height < 1 || width > 128 || height > 128) { return ''; }
  const canvas = document.createElement('canvas');
  canvas.width = 32;
  canvas.height = 32;
  const scale = Math.min(32 / width, 32 / height);
  const w = width * scale, h = height * scale;
  canvas.getContext('2d').drawImage(image, (32 - w) / 2, (32 - h) / 2, w, h);
  return canvas.toDataURL('image/png').replace(/^data:image\/png;base64,/, '');
}))script";

// One icon on its way from the engine: its stream is read piece by piece on the
// engine's reader thread, and the whole picture goes to the UI thread to be drawn.
struct IconLoad
{
    // Weak, so a load still under way does not keep the client alive; it is locked on the UI
    // thread just before drawing.
    std::weak_ptr<OrvexBrowserHostClient> client;
    // The engine and the loop are plain pointers and not owned: both have to outlast every
    // callback that holds this load.
    BrowserEngine* engine = nullptr;
    BrowserHostUiLoop* loop = nullptr;
    std::string session;
    std::string stream;
    std::string mimeType;
    // Filled by one reply at a time, because the next read is requested from within the handler of
    // the last one.
    std::vector<std::byte> bytes;
    std::int32_t tabId = 0;
    // The page the icon was found on, carried along so that SetFavicon can tell whether the tab
    // still shows it.
    std::wstring page;
    // The icon's place in the tab's request list; the lower number wins.
    std::int32_t rank = 0;
};

// Asks for one piece and calls itself from the reply until the end of the stream, a failure or the
// size limit. The shared pointer captured by each reply is what keeps the load alive between
// pieces.
void ReadIconPiece(const std::shared_ptr<IconLoad>& load)
{
    load->engine->Send(
        "IO.read",
        ObjectJson([&](Json::JsonWriter& w)
                   { w.Key("handle").String(load->stream).Key("size").Integer(kIconReadPieceBytes); }),
        load->session,
        [load](const Json::JsonValue* result)
        {
            // A failed command comes as a null result; it leaves data null and so ends the load
            // below.
            const std::string* data = result != nullptr ? StringMember(result, "data") : nullptr;
            const bool* base64 = result != nullptr ? Json::JsonBoolean(Json::JsonFind(result, "base64Encoded")) : nullptr;
            const bool* eof = result != nullptr ? Json::JsonBoolean(Json::JsonFind(result, "eof")) : nullptr;
            bool ok = data != nullptr;
            if (ok && data->empty())
            {
                // The last read at the end of the stream brings nothing.
            }
            else if (ok && base64 != nullptr && *base64)
            {
                std::vector<std::byte> piece;
                ok = Json::Base64UrlDecode(*data, piece);
                load->bytes.insert(load->bytes.end(), piece.begin(), piece.end());
            }
            else if (ok)
            {
                // Without the base64 flag the text itself is the content, so its bytes are taken
                // as they stand.
                const auto* begin = reinterpret_cast<const std::byte*>(data->data());
                load->bytes.insert(load->bytes.end(), begin, begin + data->size());
            }
            // Tested before the next piece is requested, so a stream that goes on without end is
            // given up soon after the limit.
            ok = ok && load->bytes.size() <= kMaxIconSourceBytes;
            if (ok && (eof == nullptr || !*eof))
            {
                return ReadIconPiece(load);
            }
            // Reached on success, on failure and on an oversized icon alike: the engine holds the
            // stream until its handle is closed.
            load->engine->Send("IO.close", ObjectJson([&](Json::JsonWriter& w) { w.Key("handle").String(load->stream); }),
                               load->session, {});
            if (!ok || load->bytes.empty())
            {
                return;
            }
            // The picture is handed over as a data address, so the page's world needs no request
            // of its own to draw it. A missing type is given as image/png.
            const std::string source = "data:" + (load->mimeType.empty() ? std::string("image/png") : load->mimeType) +
                                       ";base64," + Json::Base64Encode(load->bytes);
            // Tabs belong to the UI thread and this reply runs on the reader thread, so the
            // drawing is posted.
            load->loop->Post(
                [load, source]
                {
                    if (auto self = load->client.lock())
                    {
                        self->DrawFavicon(load->tabId, load->page, source, load->rank);
                    }
                });
        });
}

// Without a # the search gives npos and substr returns the whole address; "/news#top" becomes
// "/news".
std::wstring BeforeFragment(const std::wstring& address)
{
    return address.substr(0, address.find(L'#'));
}

} // namespace

// The binding goes first because the script gives up when it does not find it. The script is run
// for documents created after this call, so a page already loaded in the session is not observed.
void OrvexBrowserHostClient::InstallMetadataObserver(const std::string& engineSession)
{
    BrowserEngine& engine = app_.Engine();
    engine.Call("Runtime.addBinding",
                ObjectJson([](Json::JsonWriter& w)
                           { w.Key("name").String(kMetadataBindingName).Key("executionContextName").String(kMetadataWorldName); }),
                engineSession, kEngineCallMilliseconds);
    engine.Call("Page.addScriptToEvaluateOnNewDocument",
                ObjectJson([](Json::JsonWriter& w)
                           { w.Key("source").String(kObserverScript).Key("worldName").String(kMetadataWorldName); }),
                engineSession, kEngineCallMilliseconds);
}

// Takes two kinds of report, told apart by the title member: a title goes straight to the tab, a
// list of icons goes on to DiscoverPageMetadata. Malformed input is dropped without an answer.
void OrvexBrowserHostClient::OnMetadataBinding(std::int32_t tabId, const Json::JsonValue& params)
{
    const std::string* text = StringMember(&params, "payload");
    Json::JsonValue report;
    std::wstring error;
    if (text == nullptr || !Json::ParseJson(*text, report, error, 4 * 65536 * 4))
    {
        return;
    }
    const auto* icons = Json::JsonArrayValue(Json::JsonFind(&report, "icons"));
    const std::string* page = StringMember(&report, "page");
    if (const std::string* title = StringMember(&report, "title"); title != nullptr && page != nullptr)
    {
        // Taken only for the document the tab shows (a report of the one it left is late).
        Tab* tab = OpenTab(tabId);
        // Addresses are compared without their fragments, since a jump within a page changes the
        // fragment but not the document. A title or page address that cannot be converted leaves
        // the tab's title as it was.
        std::wstring pageAddress;
        std::wstring text;
        if (tab != nullptr && ::Orvex::Native::Core::Text::TryUtf8ToWide(*page, pageAddress) &&
            ::Orvex::Native::Core::Text::TryUtf8ToWide(*title, text) &&
            BeforeFragment(pageAddress) == BeforeFragment(tab->currentUrl))
        {
            tab->titleFromPage = true;
            SetTabTitle(*tab, std::move(text));
        }
        return;
    }
    // The script stops at three icons, so a longer list is not one it made and is refused whole.
    if (icons == nullptr || page == nullptr || icons->size() > 3)
    {
        return;
    }
    std::vector<std::wstring> addresses;
    // One address that is no string, cannot be converted or is too long drops the whole report,
    // including the good ones before it.
    for (const auto& icon : *icons)
    {
        const std::string* address = Json::JsonString(&icon);
        std::wstring wide;
        if (address == nullptr || !::Orvex::Native::Core::Text::TryUtf8ToWide(*address, wide) ||
            wide.size() > kMaxIconAddressCharacters)
        {
            return;
        }
        addresses.push_back(std::move(wide));
    }
    std::wstring pageAddress;
    ::Orvex::Native::Core::Text::TryUtf8ToWide(*page, pageAddress);
    DiscoverPageMetadata(tabId, pageAddress, addresses);
}

// Records the reported page as the tab's committed address, then starts the icons not yet
// requested. List order decides the ranks, so the addresses must come in the order the page has
// them.
void OrvexBrowserHostClient::DiscoverPageMetadata(std::int32_t tabId, const std::wstring& pageAddress,
                                                  const std::vector<std::wstring>& iconAddresses)
{
    Tab* tab = FindTab(tabId);
    if (!Dedicated() || tab == nullptr || shuttingDown_)
    {
        return;
    }
    const std::wstring page = CleanUrl(pageAddress);
    if (page.empty())
    {
        return;
    }
    // A report of a page the tab has left belongs to no one.
    const std::wstring& expected = !tab->pendingAddress.empty() ? tab->pendingAddress : tab->committedAddress;
    // Origins are compared, not full addresses, so a redirect within the same site still passes.
    // With neither a pending nor a committed address there is nothing to compare and the report is
    // accepted.
    if (!expected.empty() && OBrowser::WebOrigin(expected) != OBrowser::WebOrigin(page))
    {
        return;
    }
    // A report for the same address, such as one sent after the page changed its icon links, does
    // not count as another visit.
    if (page != tab->committedAddress)
    {
        ++tab->visit;
        tab->committedAddress = page;
    }
    int started = 0;
    for (const std::wstring& icon : iconAddresses)
    {
        if (started == 3)
        {
            break;
        }
        const bool dataImage = icon.starts_with(L"data:image/");
        // A data image skips the address check, which is for icons to be fetched. An icon already
        // in the request list is passed over, so repeated reports do not load it again.
        if (icon.size() > kMaxIconAddressCharacters || (!dataImage && CleanUrl(icon).empty()) ||
            std::find(tab->faviconRequests.begin(), tab->faviconRequests.end(), icon) != tab->faviconRequests.end())
        {
            continue;
        }
        // This cap covers the tab's whole list, not just this report; the loop ends because no
        // later icon could fit either.
        if (tab->faviconRequests.size() >= kMaxFaviconRequests)
        {
            break;
        }
        // Taken before the push, so it is the icon's index: with two requests already listed, the
        // next icon gets rank 2 and cannot displace an icon of rank 0 or 1.
        const auto rank = static_cast<std::int32_t>(tab->faviconRequests.size());
        tab->faviconRequests.push_back(icon);
        ++started;
        if (dataImage)
        {
            DrawFavicon(tabId, page, Utf8(icon), rank);
        }
        else
        {
            LoadFavicon(tabId, page, icon, rank);
        }
    }
    // Published even when no icon was started, because the committed address may have changed
    // above.
    PublishWorkspace();
}

// Sends the request and returns; the rest happens in the reply, which fills the load with stream
// and type and starts the first read.
void OrvexBrowserHostClient::LoadFavicon(std::int32_t tabId, const std::wstring& page, const std::wstring& icon,
                                         std::int32_t rank)
{
    const Tab* tab = FindTab(tabId);
    if (tab == nullptr)
    {
        return;
    }
    auto load = std::make_shared<IconLoad>();
    load->client = weak_from_this();
    load->engine = &app_.Engine();
    load->loop = &app_.Loop();
    load->session = tab->engineSession;
    load->tabId = tabId;
    load->page = page;
    load->rank = rank;
    app_.Engine().Send(
        "Network.loadNetworkResource",
        ObjectJson(
            [&](Json::JsonWriter& w)
            {
                // The tab's target id serves as the id of its main frame, which makes the engine
                // load the icon on behalf of that page.
                w.Key("frameId").String(tab->targetId).Key("url").String(Utf8(icon));
                w.Key("options").BeginObject().Key("disableCache").Boolean(false).Key("includeCredentials").Boolean(true);
                w.EndObject();
            }),
        tab->engineSession,
        [load](const Json::JsonValue* result)
        {
            const Json::JsonValue* resource = result != nullptr ? Json::JsonFind(result, "resource") : nullptr;
            const bool* success = Json::JsonBoolean(Json::JsonFind(resource, "success"));
            const std::int64_t status = IntegerMember(resource, "httpStatusCode", 0);
            const std::string* stream = StringMember(resource, "stream");
            // A status of 0 means none was given, and success alone then decides. Otherwise 200 to
            // 299 pass, so a 404 page is not read as a picture.
            if (success == nullptr || !*success || stream == nullptr || (status != 0 && (status < 200 || status > 299)))
            {
                return;
            }
            load->stream = *stream;
            // The icon's own type, so the drawing decodes what it is.
            if (const Json::JsonValue* headers = Json::JsonFind(resource, "headers"))
            {
                // Header names can come in either spelling; if both are there, the lower-case one
                // is read last and wins.
                for (const char* name : {"Content-Type", "content-type"})
                {
                    if (const std::string* type = StringMember(headers, name))
                    {
                        // Parameters are cut off: "image/png; charset=utf-8" becomes "image/png".
                        // Without a semicolon the whole value is kept.
                        load->mimeType = type->substr(0, type->find(';'));
                    }
                }
            }
            // These characters would end or break the type part of the data address. The type is
            // cleared instead, and ReadIconPiece then falls back to image/png.
            if (load->mimeType.find_first_of("\"\\,; ") != std::string::npos)
            {
                load->mimeType.clear();
            }
            ReadIconPiece(load);
        });
}

// Both paths meet here, data images directly and fetched icons after their last piece. A tab
// without a world context has nowhere to run the script, so the icon is dropped.
void OrvexBrowserHostClient::DrawFavicon(std::int32_t tabId, const std::wstring& page, const std::string& source,
                                         std::int32_t rank)
{
    const Tab* tab = FindTab(tabId);
    if (tab == nullptr || tab->worldContext == 0)
    {
        return;
    }
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    // The script is a function expression, called here with the escaped address as its string
    // argument. It scales to fit and centres: a 16 × 16 icon is doubled to fill the canvas, and a
    // 64 × 32 one is halved to 32 × 16 and drawn 8 pixels from the top.
    const std::string expression = std::string(kDrawScript) + "(\"" + Json::EscapeJsonString(source) + "\")";
    app_.Engine().Send("Runtime.evaluate",
                       ObjectJson(
                           [&](Json::JsonWriter& w)
                           {
                               w.Key("expression").String(expression).Key("contextId").Integer(tab->worldContext);
                               // The script is asynchronous: without awaitPromise the reply would
                               // describe a promise and hold no text.
                               w.Key("awaitPromise").Boolean(true).Key("returnByValue").Boolean(true);
                           }),
                       tab->engineSession,
                       [weak, &loop, tabId, page, rank](const Json::JsonValue* result)
                       {
                           const std::string* png =
                               result != nullptr ? StringMember(Json::JsonFind(result, "result"), "value") : nullptr;
                           // An icon of a refused size gives an empty string, and one that fails
                           // to decode gives no string at all; both end here.
                           if (png == nullptr || png->empty())
                           {
                               return;
                           }
                           std::vector<std::byte> bytes;
                           // The decoded bytes serve just to check the data and its size; what is
                           // kept is the base64 text.
                           if (!Json::Base64UrlDecode(*png, bytes) || bytes.empty() || bytes.size() > kMaxFaviconBytes)
                           {
                               return;
                           }
                           std::wstring text;
                           ::Orvex::Native::Core::Text::TryUtf8ToWide(*png, text);
                           loop.Post(
                               [weak, tabId, page, text, rank]
                               {
                                   if (auto self = weak.lock())
                                   {
                                       self->SetFavicon(tabId, page, text, rank);
                                   }
                               });
                       });
}

// Runs on the UI thread some time after the request, so the tab may be gone or on another page by
// now; both are checked again.
void OrvexBrowserHostClient::SetFavicon(std::int32_t tabId, const std::wstring& page, const std::wstring& pngBase64,
                                        std::int32_t rank)
{
    Tab* tab = FindTab(tabId);
    if (tab == nullptr || shuttingDown_)
    {
        return;
    }
    const std::wstring current = !tab->committedAddress.empty() ? tab->committedAddress : CleanUrl(tab->currentUrl);
    // Icons finish in any order. If rank 2 arrives first and rank 0 next, 0 replaces it, and a
    // late rank 1 is then dropped because 1 is greater than 0. An equal rank is let through.
    if (BeforeFragment(current) != BeforeFragment(page) || rank > tab->faviconRank)
    {
        return;
    }
    tab->faviconRank = rank;
    tab->favicon = pngBase64;
    tab->faviconPageAddress = page;
    PublishWorkspace();
}

} // namespace Orvex::BrowserHost
