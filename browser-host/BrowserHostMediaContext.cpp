// Media of the dedicated browser's pages. A script in a world of its own in each tab's
// main frame reports where the page's video players are on screen (each with the
// address its video can be downloaded from) and, at each right click, the media element
// under the pointer with its downloadable sources. The host keeps the players per tab
// for the workspace state and the pointer report for the next context menu.

#include "browser-common/MediaDownloadTargets.h"
#include "browser-common/OBrowserText.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"
#include "browser-host/BrowserHostPageBridge.h"

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

// The binding and the script are both registered under this name. If the two differed, the script
// would find no binding function in its world and return at its first check, so nothing would be
// reported.
constexpr const char* kMediaWorldName = "orvex-media";
// The script spells this name out as window.__orvexMedia, so a change here needs the same change
// there. It keeps the function in a local constant and deletes the global.
constexpr const char* kMediaBindingName = "__orvexMedia";
// Counted in UTF-16 units of the inner report text, the unit of a script string's length, not in
// bytes of the UTF-8 payload.
constexpr std::size_t kMaxMediaReport = 65536;
// Equals the script's own stop at 16 results. A longer list refuses the whole report instead of
// being cut, so raising the script's number alone would lose all anchors of a page with many
// players.
constexpr std::size_t kMaxAnchors = 16;
// Equals the limit in the script's collect function, which counts the element's current source and
// its source children together, duplicates left out. A list of 13 drops the whole right-click
// report.
constexpr std::size_t kMaxVariants = 12;
// The script holds variant addresses and the selection to the same 16384 and sends an empty
// selection rather than a cut one. The element's source is sent at its full length and measured by
// the host.
constexpr std::size_t kMaxMediaText = 16384;
// The script cuts labels to 80 as well; the host cuts again instead of refusing the report.
constexpr std::size_t kMaxVariantLabel = 80;
// Anchor edges are ten-thousandths of the viewport, so they can be read without knowing the window
// size: a left edge at 320 of 1280 pixels is round(320 * 10000 / 1280) = 2500. Both 0 and 10000
// are allowed, which is a player filling the view.
constexpr std::int64_t kAnchorScale = 10000;

// Reports [frame address, report JSON]: {"videoAnchors": [{target, position}]} when the
// main frame's players change, {"source", "encrypted", "variants", "selection",
// "selectedLines", "kind"} at a right click in any frame (the kind is the media
// element's name).
constexpr const char* kMediaScript = R"script((() => {
  const report = window.__orvexMedia;
  delete window.__orvexMedia;
  if (typeof report !== 'function') { return; }
  const send = (value) => report(JSON.stringify([location.href, JSON.stringify(value)]));
  const youtube = ['youtube.com', 'www.youtube.com', 'm.youtube.com', 'youtube-nocookie.com', 'www.youtube-nocookie.com'];
  const encrypted = new WeakSet();
  let timer = 0, last = '', observed = new Set();
  const schedule = () => { if (!timer && window === window.top) { timer = setTimeout(scan, 80); } };
  const resize = new ResizeObserver(schedule);
  const social = ['x.com', 'www.x.com', 'twitter.com', 'www.twitter.com', 'mobile.twitter.com'];
  const onSocial = social.includes(location.hostname);
  const postOf = (node) => node.closest('article, [data-testid="tweet"]');
  // A post's own media: its pictures and players, and its videos outside them, not a
  // quoted post's.
  const postMedia = (post) => Array.from(post.querySelectorAll('[data-testid="tweetPhoto"], [data-testid="videoPlayer"], video'))
    .filter((node) => postOf(node) === post &&
      !(node.parentElement && node.parentElement.closest('[data-testid="tweetPhoto"], [data-testid="videoPlayer"]')));
  const socialTarget = (player) => {
    const post = postOf(player);
    for (const link of [player.closest('a[href]'), ...player.querySelectorAll('a[href]')]) {
      if (link && link.href.includes('/video/') && (!post || postOf(link) === post)) { return link.href; }
    }
    let address = '';
    if (post) {
      for (const time of post.querySelectorAll('time')) {
        const link = postOf(time) === post ? time.closest('a[href]') : null;
        if (link && link.href.includes('/status/')) { address = link.href; break; }
      }
    }
    if (!address && /^\/\w+\/status\/\d+(\/video\/\d+)?\/?$/.test(location.pathname)) { address = location.href; }
    if (!post || !address) { return address; }
    const media = postMedia(post);
    const index = media.findIndex((node) => node === player || node.contains(player));
    if (media.length < 2 || index < 0) { return address; }
    const url = new URL(address);
    url.search = '';
    url.hash = '';
    return url.href.replace(/\/+$/, '').replace(/\/video\/\d+$/, '').replace(/\/+$/, '') + '/video/' + (index + 1);
  };
  const playerTarget = (player, count) => {
    if (onSocial) { return socialTarget(player); }
    if (youtube.includes(location.hostname)) {
      if (player.closest('ytd-video-preview, ytd-moving-thumbnail-renderer, ytd-rich-grid-media, ytm-video-with-context-renderer')) { return ''; }
      const reel = player.closest('ytd-reel-video-renderer');
      if (reel && !reel.hasAttribute('is-active')) { return ''; }
      return player.closest('#movie_player, #shorts-player, ytd-player, ytm-player') || count === 1 ? location.href : '';
    }
    return count === 1 ? location.href : '';
  };
  const scan = () => {
    timer = 0;
    const results = new Map();
    const present = new Set();
    const width = window.innerWidth, height = window.innerHeight;
    if (width > 0 && height > 0 && !document.hidden) {
      // A post's player counts for the video inside it.
      const players = onSocial
        ? Array.from(document.querySelectorAll('video, [data-testid="videoPlayer"]')).filter((node) =>
            !(node.localName === 'video' && node.parentElement && node.parentElement.closest('[data-testid="videoPlayer"]')))
        : Array.from(document.querySelectorAll('video'));
      const full = document.fullscreenElement;
      for (const player of players) {
        if (results.size >= 16) { break; }
        if (full && !player.contains(full) && !full.contains(player)) { continue; }
        present.add(player);
        if (!observed.has(player)) { resize.observe(player); }
        const video = player instanceof HTMLVideoElement ? player : player.querySelector('video');
        if (video && (video.mediaKeys || encrypted.has(video))) { continue; }
        if (player instanceof HTMLVideoElement && !player.currentSrc && !player.poster && !player.getAttribute('src') &&
            !player.querySelector('source[src]')) { continue; }
        const surface = full && player.contains(full) ? full : player;
        const box = surface.getBoundingClientRect();
        let left = Math.max(box.left, 0), top = Math.max(box.top, 0);
        let right = Math.min(box.right, width), bottom = Math.min(box.bottom, height);
        if (right - left < 20 || bottom - top < 14) { continue; }
        // The player's own visibility counts, also while a video inside it is in full screen.
        if (player.checkVisibility && !player.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) { continue; }
        const target = playerTarget(player, players.length);
        if (!target || target.length > 2048) { continue; }
        for (let parent = surface === full ? null : surface.parentElement; parent && parent !== document.body;
             parent = parent.parentElement) {
          const style = getComputedStyle(parent);
          const clip = parent.getBoundingClientRect();
          if (style.overflowX !== 'visible') { left = Math.max(left, clip.left); right = Math.min(right, clip.right); }
          if (style.overflowY !== 'visible') { top = Math.max(top, clip.top); bottom = Math.min(bottom, clip.bottom); }
          if (parent === full) { break; }
        }
        if (right - left < 20 || bottom - top < 14) { continue; }
        const area = (right - left) * (bottom - top);
        const known = results.get(target);
        if (known && known.area >= area) { continue; }
        results.set(target, { area, position: [Math.round(left * 10000 / width), Math.round(top * 10000 / height),
                                               Math.round(right * 10000 / width), Math.round(bottom * 10000 / height)] });
      }
    }
    for (const player of observed) { if (!present.has(player)) { resize.unobserve(player); } }
    observed = present;
    const anchors = { videoAnchors: Array.from(results, ([target, entry]) => ({ target, position: entry.position })) };
    const text = JSON.stringify(anchors);
    if (text !== last) { last = text; send(anchors); }
  };
  for (const name of ['loadedmetadata', 'loadeddata', 'play', 'pause', 'visibilitychange', 'fullscreenchange']) {
    document.addEventListener(name, schedule, true);
  }
  document.addEventListener('encrypted', (event) => {
    if (event.target instanceof HTMLVideoElement) { encrypted.add(event.target); }
    schedule();
  }, true);
  document.addEventListener('emptied', (event) => {
    if (event.target instanceof HTMLVideoElement) { encrypted.delete(event.target); }
    schedule();
  }, true);
  window.addEventListener('resize', schedule, { passive: true });
  window.addEventListener('scroll', schedule, { capture: true, passive: true });
  const start = () => {
    new MutationObserver(schedule).observe(document.documentElement, { childList: true, subtree: true });
    schedule();
  };
  // Players anchor only in the page's own frame.
  if (window === window.top) {
    if (document.documentElement) { start(); } else { document.addEventListener('DOMContentLoaded', start, { once: true }); }
  }
  let played = false;
  document.addEventListener('play', () => { if (!played) { played = true; send({ playing: true }); } }, true);
  // The selection's text with a line break wherever its glyphs move to a new visual
  // row (the plain text keeps paragraph breaks only). Reads layout, changes nothing.
  const selectedLines = (selection, plain) => {
    if (!plain || plain.length > 16384 || !selection || selection.rangeCount !== 1) { return plain; }
    try {
      const range = selection.getRangeAt(0);
      const root = range.commonAncestorContainer;
      const probe = document.createRange();
      let queries = 0, nodes = 0, compact = '', previous = null;
      const breaks = [];
      const rects = (node, from, to) => {
        if (++queries > 4096) { throw new Error('too many'); }
        probe.setStart(node, from);
        probe.setEnd(node, to);
        return probe.getClientRects();
      };
      const sameRow = (a, b) => Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > Math.min(a.height, b.height) / 2;
      const high = (code) => code >= 0xd800 && code <= 0xdbff;
      const walker = root.nodeType === Node.TEXT_NODE ? null : document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker ? walker.nextNode() : root; node; node = walker ? walker.nextNode() : null) {
        if (!range.intersectsNode(node)) {
          if (range.comparePoint(node, 0) > 0) { break; }
          continue;
        }
        if (++nodes > 2048) { return plain; }
        const text = node.data;
        let at = node === range.startContainer ? range.startOffset : 0;
        const end = node === range.endContainer ? range.endOffset : text.length;
        if (at >= end || rects(node, at, end).length === 0) { continue; }
        for (;;) {
          while (at < end && /\s/.test(text[at])) { ++at; }
          if (at >= end) { break; }
          const first = high(text.charCodeAt(at)) && at + 1 < end ? at + 2 : at + 1;
          const row = rects(node, at, first)[0];
          if (!row) { return plain; }
          const onRow = (to) => Array.from(rects(node, at, to)).every((box) => sameRow(row, box));
          let low = first, top = end;
          while (low < top) {
            let middle = Math.ceil((low + top) / 2);
            if (middle < end && high(text.charCodeAt(middle - 1))) { middle += 1; }
            if (middle > top) { middle = top; }
            if (onRow(middle)) { low = middle; } else { top = middle - 1; }
          }
          if (low > first && low < end && high(text.charCodeAt(low - 1))) { low -= 1; }
          const run = text.slice(at, low).replace(/\s+/g, '');
          if (!run) { return plain; }
          if (previous && !sameRow(previous, row)) {
            if (breaks.length >= 512) { return plain; }
            breaks.push(compact.length);
          }
          compact += run;
          previous = row;
          at = low;
        }
      }
      if (compact !== plain.replace(/\s+/g, '')) { return plain; }
      // Where each non-whitespace character of the compact text lies in the plain text.
      const places = [];
      for (let i = 0; i < plain.length; ++i) { if (!/\s/.test(plain[i])) { places.push(i); } }
      let result = '', from = 0;
      for (const position of breaks) {
        if (position === 0 || position >= places.length) { continue; }
        const before = places[position - 1] + 1, after = places[position];
        const between = plain.slice(before, after);
        result += plain.slice(from, before) + (/[\r\n\u2028\u2029]/.test(between) ? between : '\n');
        from = after;
      }
      result += plain.slice(from);
      return result.length <= 16384 ? result : plain;
    } catch (error) {
      return plain;
    }
  };
  // A standalone audio or video element can be dragged out of the page as its address.
  let candidate = null;
  const forget = () => {
    if (candidate && candidate.getAttribute('draggable') === 'true') { candidate.removeAttribute('draggable'); }
    candidate = null;
  };
  const webSource = (media) => /^https?:\/\//i.test(media.currentSrc || '');
  document.addEventListener('pointerdown', (event) => {
    if (!event.isTrusted || event.pointerType !== 'mouse' || event.button !== 0) { return; }
    forget();
    const path = event.composedPath();
    if (path.some((node) => (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.href)) { return; }
    const media = path.find((node) => node instanceof HTMLMediaElement);
    if (media && !media.mediaKeys && !media.hasAttribute('draggable') && webSource(media)) {
      candidate = media;
      media.setAttribute('draggable', 'true');
    }
  }, true);
  document.addEventListener('dragstart', (event) => {
    if (!event.isTrusted || !candidate || event.target !== candidate || !event.dataTransfer) { return; }
    if (!candidate.mediaKeys && webSource(candidate)) {
      event.dataTransfer.setData('text/uri-list', candidate.currentSrc);
      event.dataTransfer.effectAllowed = 'copyLink';
    }
    forget();
  }, true);
  for (const name of ['pointerup', 'pointercancel', 'dragend', 'blur']) { window.addEventListener(name, forget, true); }
  document.addEventListener('contextmenu', (event) => {
    if (!event.isTrusted) { return; }
    const selection = String(window.getSelection() || '');
    const media = event.composedPath().find((node) => node instanceof HTMLMediaElement) || null;
    const variants = [];
    const collect = (address, label) => {
      if (!address || variants.length >= 12) { return; }
      let url = '';
      try { url = new URL(address, document.baseURI).href; } catch (error) { return; }
      if (!/^https?:/i.test(url) || url.length > 16384 || variants.some((v) => v.url === url)) { return; }
      variants.push({ url, label: String(label || '').slice(0, 80) });
    };
    if (media) {
      collect(media.currentSrc || media.getAttribute('src'), media.getAttribute('data-quality') || media.getAttribute('label'));
      for (const source of media.querySelectorAll('source[src]')) {
        collect(source.getAttribute('src'), source.getAttribute('label') || source.getAttribute('data-quality') || source.getAttribute('res'));
      }
    }
    const fits = selection.length <= 16384;
    send({ source: media ? (media.currentSrc || media.getAttribute('src') || '') : '', kind: media ? media.localName : '',
           encrypted: !!(media && media.mediaKeys),
           variants, selection: fits ? selection : '', selectedLines: fits ? selectedLines(window.getSelection(), selection) : '' });
  }, true);
})())script";

} // namespace

// Turns the script's anchor list into a map from resolved download target to left, top, right and
// bottom edges. No value means a malformed report, on which the caller keeps what it had; an empty
// map means a well-formed report without a usable player, on which the caller forgets the tab's
// anchors. The two results must stay distinct.
std::optional<std::map<std::wstring, std::array<std::int32_t, 4>>>
ReadVideoAnchors(std::wstring_view pageAddress, const Json::JsonValue& anchors)
{
    const auto* entries = Json::JsonArrayValue(&anchors);
    if (entries == nullptr || entries->size() > kMaxAnchors)
    {
        return std::nullopt;
    }
    std::map<std::wstring, std::array<std::int32_t, 4>> kept;
    for (const Json::JsonValue& entry : *entries)
    {
        // A broken position refuses the whole list, while an unusable target or an empty rectangle
        // further down skips just that entry.
        const auto* position = Json::JsonArrayValue(Json::JsonFind(&entry, "position"));
        if (position == nullptr || position->size() != 4)
        {
            return std::nullopt;
        }
        std::array<std::int32_t, 4> edges{};
        for (std::size_t i = 0; i < 4; ++i)
        {
            const std::int64_t* value = Json::JsonInteger(&(*position)[i]);
            if (value == nullptr || *value < 0 || *value > kAnchorScale)
            {
                return std::nullopt;
            }
            // The range check above makes this narrowing from 64 bits lossless.
            edges[i] = static_cast<std::int32_t>(*value);
        }
        // The target is text supplied from the page, so it is resolved against the tab's address
        // and the result, not the reported text, becomes the key.
        const std::wstring target = OBrowser::ResolveVideoDownloadTarget(pageAddress, OBrowser::Text(&entry, "target"));
        // Index 0 is compared with 2 and 1 with 3, as the edges are left, top, right, bottom:
        // [2500, 1000, 2500, 4000] has no width and is skipped.
        if (target.empty() || edges[0] >= edges[2] || edges[1] >= edges[3])
        {
            continue;
        }
        // Two reported targets can resolve to one address; emplace keeps the first and ignores the
        // later one. The map sorts by target, so distinct players reported in another order still
        // compare equal to the stored ones.
        kept.emplace(target, edges);
    }
    return kept;
}

// Sets up reporting for one engine session in two commands whose order counts: the binding has to
// be registered for the named world before the script starts there, as the script gives up when it
// finds no function. Naming the world keeps the binding out of the page's own global object.
void OrvexBrowserHostClient::InstallMediaContext(const std::string& engineSession)
{
    BrowserEngine& engine = app_.Engine();
    engine.Call("Runtime.addBinding",
                ObjectJson([](Json::JsonWriter& w)
                           { w.Key("name").String(kMediaBindingName).Key("executionContextName").String(kMediaWorldName); }),
                engineSession, kEngineCallMilliseconds);
    // The engine runs this script in documents created from now on, so one already loaded in the
    // session does not report through it. The script waits 80 ms after a page event before it
    // scans, which joins bursts such as scrolling into one scan, and sends anchors when their text
    // differs from the last sent.
    engine.Call("Page.addScriptToEvaluateOnNewDocument",
                ObjectJson([](Json::JsonWriter& w)
                           { w.Key("source").String(kMediaScript).Key("worldName").String(kMediaWorldName); }),
                engineSession, kEngineCallMilliseconds);
}

// Handles one binding call. The payload is JSON in two layers: an array of the frame's address and
// a report text, which is parsed again. The report then takes one of three paths, told apart by
// its members: playing starts the tab's audio, videoAnchors updates the stored players, and
// anything else has to be a right click with variants. A failed check returns before stored state
// changes.
void OrvexBrowserHostClient::ReceiveMediaContext(std::int32_t tabId, const Json::JsonValue& params)
{
    Tab* tab = OpenTab(tabId);
    const std::string* payload = StringMember(&params, "payload");
    Json::JsonValue message;
    std::wstring error;
    // The outer limit is 2 * 65536 + 65536 = 196608, three times the report limit, because the
    // report sits inside as a JSON string, where each quote or backslash grows to two characters.
    if (!Dedicated() || tab == nullptr || payload == nullptr ||
        !Json::ParseJson(*payload, message, error, 2 * kMaxMediaReport + 65536))
    {
        return;
    }
    // Anything but an array of exactly two strings leaves a pointer null, and the combined check
    // below drops it.
    const auto* items = Json::JsonArrayValue(&message);
    const std::string* frame = items != nullptr && items->size() == 2 ? (*items)[0].String() : nullptr;
    const std::string* text = items != nullptr && items->size() == 2 ? (*items)[1].String() : nullptr;
    Json::JsonValue report;
    // Only the page the tab shows now speaks for it, or a frame of another site it holds
    // for what was clicked in that frame.
    const FrameSession* subFrame = ReportingFrame();
    // Without a sub-frame the main page is the sender, and the tab's current address is what the
    // report must match.
    const std::wstring frameAddress = subFrame != nullptr ? OBrowser::Wide(subFrame->url) : tab->currentUrl;
    // The script puts location.href in front of each report, so one sent just before a navigation
    // carries the old address and is dropped here. An empty current address accepts nothing. The
    // null tests come first because the later terms read through the pointers.
    if (frame == nullptr || text == nullptr || Utf16LengthOfUtf8(*text) > kMaxMediaReport || frameAddress.empty() ||
        OBrowser::Wide(*frame) != frameAddress || !Json::ParseJson(*text, report, error, 2097152) ||
        Json::JsonObjectValue(&report) == nullptr)
    {
        return;
    }
    // A document sends this once, at its first play event, and with no other member, so the report
    // is finished here.
    if (OBrowser::Boolean(&report, "playing"))
    {
        StartTabAudio(tabId);
        return;
    }
    // The member's presence picks this path. An empty list is a real message: it says that no
    // player is left to anchor.
    if (const Json::JsonValue* anchors = Json::JsonFind(&report, "videoAnchors"))
    {
        // The script scans in top windows alone, and positions are relative to the viewport of the
        // reporting window, so anchors from a sub-frame would not fit the tab's picture.
        if (subFrame != nullptr)
        {
            return;
        }
        auto kept = ReadVideoAnchors(tab->currentUrl, *anchors);
        if (!kept)
        {
            return;
        }
        // VideoAnchorsJson yields anchors for the current tab only, so a change in a background
        // tab is stored without publishing.
        const bool active = tabId == currentTabId_;
        const auto stored = videoAnchors_.find(tabId);
        if (kept->empty())
        {
            // Publishing depends on an entry having existed. A page without players still sends an
            // empty list at its first scan, and that changes nothing worth publishing.
            if (stored != videoAnchors_.end())
            {
                videoAnchors_.erase(stored);
                if (active)
                {
                    PublishWorkspace();
                }
            }
            return;
        }
        // The page is compared as well as the targets. After a move to another address with
        // identical anchors the entry must be rewritten, since VideoAnchorsJson withholds anchors
        // whose page is not the tab's current address.
        if (stored != videoAnchors_.end() && stored->second.page == tab->currentUrl && stored->second.targets == *kept)
        {
            return;
        }
        // Stored together with its page, so a navigation makes the entry stale by itself, even
        // before the new page has reported.
        videoAnchors_[tabId] = {tab->currentUrl, std::move(*kept)};
        if (active)
        {
            PublishWorkspace();
        }
        return;
    }
    // What remains is a right click. The script sends the variants array even when no media
    // element was hit, so a missing one marks a malformed report, while an empty one is normal and
    // still delivers the selection.
    const auto* variants = Json::JsonArrayValue(Json::JsonFind(&report, "variants"));
    if (variants == nullptr || variants->size() > kMaxVariants)
    {
        return;
    }
    // Filled as a local, so that a refusal below leaves mediaContext_ as it was.
    MediaContext context;
    context.tabId = tabId;
    context.frameAddress = frameAddress;
    context.source = OBrowser::Text(&report, "source");
    context.kind = OBrowser::Text(&report, "kind");
    context.selection = OBrowser::Text(&report, "selection");
    context.selectedLines = OBrowser::Text(&report, "selectedLines");
    context.encrypted = OBrowser::Boolean(&report, "encrypted");
    // An over-long field refuses the report instead of being cut, as a cut address would point
    // elsewhere and a cut selection would no longer be what the user marked.
    if (context.source.size() > kMaxMediaText || context.selection.size() > kMaxMediaText ||
        context.selectedLines.size() > kMaxMediaText)
    {
        return;
    }
    // Encrypted media is offered for nothing.
    for (const Json::JsonValue& variant : *variants)
    {
        // The address is checked against the frame that holds the element, not against the tab's
        // page. For encrypted media the test stops at its first term and variants stays empty,
        // while the selection and the flag are still kept.
        const std::wstring url = OBrowser::Text(&variant, "url");
        if (!context.encrypted && OBrowser::CanDownloadBrowserMedia(context.frameAddress, url))
        {
            // A label shorter than 80, even an empty one, passes through substr unchanged.
            context.variants.emplace_back(url, OBrowser::Text(&variant, "label").substr(0, kMaxVariantLabel));
        }
    }
    // Replaced as a whole, so no field of an earlier right click survives, and before the waiting
    // menu runs, so that the menu can read this report.
    mediaContext_ = std::move(context);
    // A context menu can be held back until this report arrives. A report from a tab that is not
    // the current one leaves it waiting.
    if (menuAwaitingPointerReport_ && tabId == currentTabId_)
    {
        // The callback is moved out and the member cleared before the call, because moving alone
        // does not promise an empty member. In this order a menu that show() itself puts on hold
        // is not wiped afterwards, and a second report cannot run the same callback again.
        const auto show = std::move(menuAwaitingPointerReport_);
        menuAwaitingPointerReport_ = nullptr;
        show();
    }
}

// Builds an optional member for a JSON object that already has others: the text starts with a
// comma, so it must follow another member, and it is empty when there is nothing to show, so the
// caller can append it without a test.
std::string OrvexBrowserHostClient::VideoAnchorsJson(const Tab& tab) const
{
    const auto stored = videoAnchors_.find(tab.id);
    // Anchors are withheld when the tab shows or awaits something other than the reporting page:
    // another tab is in front, the address is not https, a navigation is pending, an error is
    // shown, or the entry belongs to an earlier address. The end() test has to stand before the
    // read of stored->second.
    if (tab.id != currentTabId_ || !DisplayedAddress(tab).starts_with(L"https://") || !tab.pendingAddress.empty() ||
        !tab.errorKind.empty() || stored == videoAnchors_.end() || stored->second.page != tab.currentUrl)
    {
        return {};
    }
    std::string json = ",\"videoAnchors\":[";
    bool first = true;
    // Runs in the map's target order, not in page order. ReceiveMediaContext erases an entry
    // rather than store an empty map, so it leaves no empty array to be written here.
    for (const auto& [target, edges] : stored->second.targets)
    {
        // Integers need no escaping, but the target does, hence Quote. Edges [2500, 1000, 7500,
        // 6000] become left 2500, top 1000, right 7500 and bottom 6000, still in ten-thousandths
        // of the viewport.
        json += std::string(first ? "" : ",") + "{\"left\":" + std::to_string(edges[0]) +
                ",\"top\":" + std::to_string(edges[1]) + ",\"right\":" + std::to_string(edges[2]) +
                ",\"bottom\":" + std::to_string(edges[3]) + ",\"target\":" + OBrowser::Quote(target) + "}";
        first = false;
    }
    return json + "]";
}

} // namespace Orvex::BrowserHost
