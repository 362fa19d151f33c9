/*
 * Runs browser pages in one shared headless engine for clients behind IPC channels: control
 * records come in; pictures, audio blocks, status and navigation state go out. The application
 * object receives engine events on the engine's reader thread and posts them to the UI loop, which
 * routes them to the session owning the target. Work for a session that starts on another thread
 * is posted there with a weak pointer. Pictures go through one-place slots under frameMutex_, from
 * the UI loop to the decoder threads and on to the sender thread. A page ends through
 * Target.closeTarget and PageGone.
 */
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"

#include "browser-common/BrowserKeyCodes.h"
#include "browser-host/BrowserHostLog.h"
#include "browser-host/BrowserHostPageBridge.h"
#include "browser-host/BrowserHostPng.h"
#include "foundation/json/JsonWriter.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/media_records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace Orvex::BrowserHost
{
namespace Json = ::Orvex::Native::Core::Security;
namespace Gpu = ::Orvex::Platform::Gpu;
using namespace ::Orvex::Native::Browser;

using namespace Detail;

// Strips the "net::ERR_" prefix and looks the rest up by exact name, so
// "net::ERR_NAME_NOT_RESOLVED" becomes -105. Text without the prefix, empty text and names the
// table leaves out give -2, the same code as "FAILED", so -2 does not prove that the engine named
// that error.
std::int32_t BrowserNetErrorCode(std::string_view errorText) noexcept
{
    struct NetError
    {
        std::string_view name;
        std::int32_t code;
    };
    static constexpr NetError kErrors[] = {
        {"FAILED", -2},
        {"ABORTED", -3},
        {"INVALID_ARGUMENT", -4},
        {"FILE_NOT_FOUND", -6},
        {"TIMED_OUT", -7},
        {"ACCESS_DENIED", -10},
        {"BLOCKED_BY_CLIENT", -20},
        {"BLOCKED_BY_RESPONSE", -27},
        {"CONNECTION_CLOSED", -100},
        {"CONNECTION_RESET", -101},
        {"CONNECTION_REFUSED", -102},
        {"CONNECTION_ABORTED", -103},
        {"CONNECTION_FAILED", -104},
        {"NAME_NOT_RESOLVED", -105},
        {"INTERNET_DISCONNECTED", -106},
        {"SSL_PROTOCOL_ERROR", -107},
        {"ADDRESS_UNREACHABLE", -109},
        {"CERT_COMMON_NAME_INVALID", -200},
        {"CERT_DATE_INVALID", -201},
        {"CERT_AUTHORITY_INVALID", -202},
        {"INVALID_URL", -300},
        {"DISALLOWED_URL_SCHEME", -301},
        {"UNKNOWN_URL_SCHEME", -302},
        {"EMPTY_RESPONSE", -324},
    };
    constexpr std::string_view kPrefix = "net::ERR_";
    if (!errorText.starts_with(kPrefix))
    {
        return -2;
    }
    const std::string_view name = errorText.substr(kPrefix.size());
    for (const NetError& error : kErrors)
    {
        if (error.name == name)
        {
            return error.code;
        }
    }
    return -2;
}

// Joins the arguments of one console call with single spaces, the way a console shows them. A
// string gives its raw value, other values give the engine's description, and a value with neither
// gives its type name: console.log("a", 5, undefined) becomes "a 5 undefined". A call without an
// argument list gives empty text.
std::string ConsoleMessageText(const Json::JsonValue& params)
{
    std::string text;
    const auto* arguments = Json::JsonArrayValue(Json::JsonFind(&params, "args"));
    if (arguments == nullptr)
    {
        return text;
    }
    for (std::size_t i = 0; i < arguments->size(); ++i)
    {
        const Json::JsonValue& argument = (*arguments)[i];
        if (i != 0)
        {
            text += ' ';
        }
        const std::string* type = StringMember(&argument, "type");
        const std::string* value = StringMember(&argument, "value");
        const std::string* description = StringMember(&argument, "description");
        if (type != nullptr && *type == "string" && value != nullptr)
        {
            text += *value;
        }
        else if (description != nullptr)
        {
            text += *description;
        }
        else if (type != nullptr)
        {
            text += *type;
        }
    }
    return text;
}

// The widest view there is: page screens this far apart never overlap. The engine
// narrows windows placed far out (at about 1.6e9 pixels), so the screens take the
// lowest free places of one process-wide list.
constexpr std::int64_t kWindowScreenSpacing = 8192;

// Sessions share one engine and therefore one plane of screens, so the taken places are kept for
// the whole process and not per session.
std::mutex gScreenSlotsMutex;
std::set<std::int64_t> gScreenSlotsInUse;

// Finds the lowest free number by counting up from 1. With 1 and 3 in use it returns 2, which
// FitWindow turns into a left edge of 2 * 8192 = 16384. Search and insertion happen under one
// lock, so two callers cannot get the same place. The caller must return the slot with
// GiveBackScreenSlot.
std::int64_t TakeScreenSlot()
{
    std::lock_guard lock(gScreenSlotsMutex);
    std::int64_t slot = 1;
    while (gScreenSlotsInUse.contains(slot))
    {
        ++slot;
    }
    gScreenSlotsInUse.insert(slot);
    return slot;
}

// Call this once the slot's screen has been told to go or could not be made. A slot returned while
// its screen stays would let a second screen be laid over the first.
void GiveBackScreenSlot(std::int64_t slot)
{
    std::lock_guard lock(gScreenSlotsMutex);
    gScreenSlotsInUse.erase(slot);
}

// Runtime.addBinding and Page.createIsolatedWorld must use the same world name. The binding is
// then installed in that world alone, and the page's own scripts, which run in another world, do
// not see the function.
constexpr std::string_view kAudioWorldName = "orvex-page-audio";
constexpr std::string_view kAudioBindingName = "orvexPageAudioBlock";

// The tab's audio track without the tab playing it itself, and without the processing
// meant for microphones (it would level and fade the page's sound); the video track is
// not needed. It is still asked for at the view's size: while a tab is captured, the
// engine lays out its full screen at the capture's size. The engine's bar telling that
// the tab is shared takes rows from the view, so the host is told ("resized") when the
// windowed page changes size, to give the view its size back. An audio worklet hands
// over 128-frame quanta that are gathered into blocks; its module is a data address,
// which a page of any origin (a file page's is opaque) may load. Run again in the same
// world (after a resize), it first ends the capture it replaces: while another capture
// of the tab runs, the engine keeps the full-screen size the first one gave. One
// capture sends at a time; the sound pauses while the tab is taken again.
std::string BuildAudioCaptureScript(std::string_view bindingName, std::uint32_t width, std::uint32_t height)
{
    // The script reports through the binding in three forms that OnAudioBinding tells apart:
    // "resized", "error:" with a reason, or the base64 text of one interleaved stereo block. A
    // mono input fills both channels. `filled` counts frames, not samples: frame 5 goes to indexes
    // 10 and 11. The bytes become text in steps of 0x8000, because a whole block passed as
    // arguments of a single call could exceed the script engine's argument limit.
    std::string script = R"script((async () => {
const send = globalThis[BINDING];
try {
  if (globalThis.orvexStopCapture) { globalThis.orvexStopCapture(); globalThis.orvexStopCapture = null; }
  const stream = await navigator.mediaDevices.getDisplayMedia({
    video: { width: WIDTH, height: HEIGHT }, preferCurrentTab: true,
    audio: { suppressLocalAudioPlayback: true, autoGainControl: false, echoCancellation: false, noiseSuppression: false } });
  stream.getVideoTracks().forEach(track => track.stop());
  if (stream.getAudioTracks().length === 0) { stream.getTracks().forEach(track => track.stop()); throw new Error('no audio track'); }
  const refit = () => { if (!document.fullscreenElement) { send('resized'); } };
  const context = new AudioContext({ sampleRate: RATE });
  globalThis.orvexStopCapture = () => {
    removeEventListener('resize', refit);
    stream.getTracks().forEach(track => track.stop());
    context.close();
  };
  addEventListener('resize', refit);
  refit();
  const module = 'class OrvexCapture extends AudioWorkletProcessor {' +
    ' process(inputs) { const input = inputs[0];' +
    ' if (input && input.length > 0) { this.port.postMessage([input[0].slice(), (input[1] || input[0]).slice()]); }' +
    ' return true; } }' +
    ' registerProcessor("orvex-capture", OrvexCapture);';
  await context.audioWorklet.addModule('data:text/javascript,' + encodeURIComponent(module));
  const node = new AudioWorkletNode(context, 'orvex-capture',
    { numberOfInputs: 1, numberOfOutputs: 0, channelCount: 2, channelCountMode: 'explicit' });
  context.createMediaStreamSource(stream).connect(node);
  if (context.state !== 'running') { await context.resume(); }
  const block = new Float32Array(FRAMES * 2);
  const bytes = new Uint8Array(block.buffer);
  let filled = 0;
  node.port.onmessage = event => {
    const [left, right] = event.data;
    for (let i = 0; i < left.length; ++i) {
      block[filled * 2] = left[i];
      block[filled * 2 + 1] = right[i];
      if (++filled === FRAMES) {
        let text = '';
        for (let j = 0; j < bytes.length; j += 0x8000) { text += String.fromCharCode.apply(null, bytes.subarray(j, j + 0x8000)); }
        send(btoa(text));
        filled = 0;
      }
    }
  };
} catch (error) {
  send('error:' + String(error && error.message));
}
})();)script";
    // Plain text replacement of each occurrence, so a placeholder word must not appear in the
    // script with another meaning. The search goes on behind the inserted value, so a value that
    // contains its own placeholder cannot make the loop run forever.
    const auto replace = [&](std::string_view name, const std::string& value)
    {
        for (std::size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + value.size()))
        {
            script.replace(at, name.size(), value);
        }
    };
    replace("BINDING", "\"" + std::string(bindingName) + "\"");
    replace("RATE", std::to_string(kPageAudioSampleRate));
    replace("FRAMES", std::to_string(kPageAudioBlockFrames));
    replace("WIDTH", std::to_string(width));
    replace("HEIGHT", std::to_string(height));
    return script;
}

// The page script that puts the style sheet in one style element of its own; running
// it again replaces that element's text.
std::string BuildCssInjectionScript(std::wstring_view css)
{
    // The style text travels percent-encoded and is decoded in the page; inserted as it is, a
    // quote or a line break in it would end the string literal. A document without a head gets the
    // element under its root. Empty style text leaves the element in place but blanks it, which is
    // how an earlier style is taken back.
    return "(() => {"
           "const id = 'orvex-browser-custom-css';"
           "let style = document.getElementById(id);"
           "if (!style) {"
           "style = document.createElement('style');"
           "style.id = id;"
           "(document.head || document.documentElement).appendChild(style);"
           "}"
           "style.textContent = decodeURIComponent(\"" +
           PercentEncode(Utf8(css)) +
           "\");"
           "})();";
}

OrvexBrowserHostClient::OrvexBrowserHostClient(OrvexBrowserHostApp& app,
                                               std::shared_ptr<BrowserHostIpcClient> ipcClient)
    : app_(app), ipc_(std::move(ipcClient))
{
    // The wanted size and rate are kept apart from the configuration because the decoder and
    // sender threads compare pictures with them and pace themselves by them. No thread is started
    // here: weak_from_this() gives an empty pointer until a shared_ptr owns the object, so
    // StartChannel does that later.
    wantedWidth_ = ipc_->Config().width;
    wantedHeight_ = ipc_->Config().height;
    frameRate_ = ipc_->Config().frameRate;
}

// The decoder and sender threads run on a raw `this`, so they must be joined before the members
// go. They post weak pointers and leave the locking of them to the UI loop, which keeps the last
// reference from being dropped on a thread that is being joined here. The joinable() checks cover
// a session whose channel did not start and which therefore has no threads.
OrvexBrowserHostClient::~OrvexBrowserHostClient()
{
    StopSuggestionWorkers();
    if (screenshotWriter_.joinable())
    {
        screenshotWriter_.join();
    }
    {
        // The flag is set under the lock although the notification follows outside it. Without the
        // lock, a thread that had just found its wait condition false could fall asleep after the
        // notification and the join would hang.
        std::lock_guard lock(frameMutex_);
        senderStopping_ = true;
    }
    frameSignal_.notify_all();
    for (std::thread& decoder : decoders_)
    {
        if (decoder.joinable())
        {
            decoder.join();
        }
    }
    if (sender_.joinable())
    {
        sender_.join();
    }
    ipc_->StopControlReader();
}

// The sequence ties the status to the control record it answers; statuses that nobody asked for
// are sent with sequence 0. Code 0 means accepted and -1 refused. Engine commands behind an
// accepted record are often only sent at that point, not finished.
void OrvexBrowserHostClient::Answer(std::uint64_t sequence, std::int32_t code, std::wstring_view message)
{
    ipc_->SendStatus(code, message, {}, sequence);
}

bool OrvexBrowserHostClient::SetContentsSize(std::uint32_t width, std::uint32_t height)
{
    return FitWindow(windowId_, engineSession_, width, height);
}

// Gives a window its contents size in up to four steps: let the page leave full screen, make or
// resize the window's own screen, size the window, and on refusal force the window to its normal
// state and size it once more. When the full-screen check is needed, the work goes on later from
// the UI loop and the method returns true at once, so true means accepted, not yet sized.
// `afterFullScreenExit` marks the call that comes back from that check.
bool OrvexBrowserHostClient::FitWindow(std::int64_t windowId, const std::string& engineSession, std::uint32_t width,
                                       std::uint32_t height, bool afterFullScreenExit)
{
    // The engine sizes no window in full screen, and its full-screen window keeps the
    // size it took. A new view size therefore takes the page out of full screen, by
    // its own document, and the window is sized once the page has left: the engine
    // gives the window back its bounds from before full screen only as the page
    // leaves, and a window sized before that keeps the new size while its page keeps
    // the old one. A captured page stays in full screen: the engine lays out its full
    // screen at the capture's size, which the tab taken again gives the new view size.
    const Tab* tab = Dedicated() ? FindTabBySession(engineSession) : nullptr;
    // In the dedicated browser a tab counts as captured while its audio capture belongs to the
    // document it shows now, that is, while both visit numbers agree. A page source is captured
    // for its whole life or not at all, as its configuration says.
    const bool captured = Dedicated() ? tab != nullptr && tab->audioVisit == tab->visit : ipc_->Config().rerouteAudio;
    // A window without its screen yet is new, and its page cannot be in full screen.
    const bool waitsForExit =
        !afterFullScreenExit && !engineSession.empty() && !captured && windowScreens_.contains(windowId);
    if (waitsForExit)
    {
        FitWindowAfterFullScreen(windowId, engineSession, kFullScreenExitChecks, false);
        return true;
    }
    // The headless engine puts a page in full screen by sizing its window to the screen
    // the window is on. Each page window therefore gets a screen of its own, of the
    // view's size, placed where no other page's screen lies (views are at most 8,192
    // pixels wide), and sits on it.
    BrowserEngine& engine = app_.Engine();
    const std::string params =
        ObjectJson([&](Json::JsonWriter& w)
                   { w.Key("windowId").Integer(windowId).Key("width").Integer(width).Key("height").Integer(height); });
    const auto screen = windowScreens_.find(windowId);
    // A window that already has a screen gets that screen resized before its contents are. In the
    // other order, a growing window would not fit its screen yet.
    if (screen != windowScreens_.end())
    {
        engine.Call("Emulation.updateScreen",
                    ObjectJson(
                        [&](Json::JsonWriter& w)
                        {
                            w.Key("screenId").String(screen->second.first);
                            w.Key("width").Integer(width).Key("height").Integer(height);
                        }),
                    {}, kEngineCallMilliseconds);
    }
    else if (windowId > 0)
    {
        // Slot 1 starts at 8192 and slot 2 at 16384. A view of the full 8,192 pixels in slot 1
        // therefore ends exactly where slot 2 begins, and no two page screens overlap.
        const std::int64_t slot = TakeScreenSlot();
        const std::int64_t left = slot * kWindowScreenSpacing;
        const auto added =
            engine.Call("Emulation.addScreen",
                        ObjectJson(
                            [&](Json::JsonWriter& w)
                            {
                                w.Key("left").Integer(left).Key("top").Integer(0);
                                w.Key("width").Integer(width).Key("height").Integer(height);
                            }),
                        {}, kEngineCallMilliseconds);
        // The id is what later updates and the removal of the screen need. Without one nothing is
        // recorded in windowScreens_, so the next fit of this window tries to add a screen again.
        const std::string* id = added ? StringMember(Json::JsonFind(&*added, "screenInfo"), "id") : nullptr;
        if (id != nullptr)
        {
            // Sized before it moves: a window that does not fit its new screen is
            // narrowed to fit.
            engine.Call("Browser.setContentsSize", params, {}, kEngineCallMilliseconds);
            windowScreens_.emplace(windowId, std::pair{*id, slot});
            engine.Call("Browser.setWindowBounds",
                        ObjectJson(
                            [&](Json::JsonWriter& w)
                            {
                                w.Key("windowId").Integer(windowId).Key("bounds").BeginObject();
                                w.Key("left").Integer(left).Key("top").Integer(0).EndObject();
                            }),
                        {}, kEngineCallMilliseconds);
        }
        else
        {
            GiveBackScreenSlot(slot);
        }
    }
    // The content of the answer is not used: an empty optional stands for an error answer, a
    // timeout or the engine's end. For a window that has just moved to its new screen this is the
    // second sizing, now made where it will stay.
    if (engine.Call("Browser.setContentsSize", params, {}, kEngineCallMilliseconds))
    {
        return true;
    }
    // The window is still in full screen: a captured page's, or one whose page did not
    // say so (it was entering full screen, or had no document to ask). It leaves it.
    engine.Call("Browser.setWindowBounds",
                ObjectJson(
                    [&](Json::JsonWriter& w)
                    {
                        w.Key("windowId").Integer(windowId).Key("bounds").BeginObject();
                        w.Key("windowState").String("normal").EndObject();
                    }),
                {}, kEngineCallMilliseconds);
    if (!waitsForExit)
    {
        return engine.Call("Browser.setContentsSize", params, {}, kEngineCallMilliseconds).has_value();
    }
    FitWindowAfterFullScreen(windowId, engineSession, kFullScreenExitChecks, true);
    return true;
}

// Asks the page whether it shows an element in full screen and hands the result to `answer` on the
// UI loop, once. The value is empty when the engine reports an error, the script gives no boolean
// or the time runs out. If the command cannot even be sent, the delayed task still answers, so a
// caller is not left waiting.
void OrvexBrowserHostClient::AskFullScreen(const std::string& engineSession,
                                           std::function<void(std::optional<bool>)> answer)
{
    // The page's answer and the time limit race on the UI loop; the first one answers.
    auto pending = std::make_shared<std::function<void(std::optional<bool>)>>(std::move(answer));
    const auto settle = [pending](std::optional<bool> full)
    {
        if (*pending)
        {
            // The function is moved out and the slot cleared before the call. Both racing tasks
            // share the slot, so the later one finds it empty and does nothing. The explicit null
            // is needed because a moved-from std::function is left in an unspecified state.
            const auto take = std::move(*pending);
            *pending = nullptr;
            take(full);
        }
    };
    BrowserHostUiLoop& loop = app_.Loop();
    app_.Engine().Send(
        "Runtime.evaluate", R"({"expression":"document.fullscreenElement !== null","returnByValue":true})",
        engineSession,
        [settle, &loop](const Json::JsonValue* result)
        {
            // The reply wraps the value twice: the command's result holds a "result" object, whose
            // "value" is the boolean.
            const bool* full =
                result != nullptr ? Json::JsonBoolean(Json::JsonFind(Json::JsonFind(result, "result"), "value"))
                                  : nullptr;
            const std::optional<bool> value = full != nullptr ? std::optional<bool>(*full) : std::nullopt;
            loop.Post([settle, value] { settle(value); });
        });
    loop.PostDelayed(kFullScreenAnswerWait, [settle] { settle(std::nullopt); });
}

// Delayed work uses this to learn whether its window still matters. A tab that is being closed is
// still in tabs_ until the engine confirms, but it counts as gone here.
bool OrvexBrowserHostClient::WindowIsOpen(std::int64_t windowId) const
{
    if (!Dedicated())
    {
        return pageOpen_ && windowId == windowId_;
    }
    return std::any_of(tabs_.begin(), tabs_.end(),
                       [&](const auto& entry)
                       { return entry.second.windowId == windowId && !closingTabs_.contains(entry.first); });
}

// Repeats the full-screen question until the page has left or the checks are used up, then sizes
// the window. With checksLeft at 3 and a page that stays in full screen, the first round sends
// exitFullscreen and waits, the second only waits, and the third fits the window regardless.
// `leaving` says that the exit was already requested, so one chain asks the page for it at most
// once. The chain holds the session weakly and ends when the window closes.
void OrvexBrowserHostClient::FitWindowAfterFullScreen(std::int64_t windowId, std::string engineSession,
                                                      int checksLeft, bool leaving)
{
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    AskFullScreen(engineSession,
                  [weak, windowId, engineSession, checksLeft, leaving](std::optional<bool> full)
                  {
                      const auto self = weak.lock();
                      if (!self || self->shuttingDown_ || !self->WindowIsOpen(windowId))
                      {
                          return;
                      }
                      // A page that cannot answer (it went, or has no document) is fitted now.
                      if (full.value_or(false) && checksLeft > 1)
                      {
                          if (!leaving)
                          {
                              self->app_.Engine().Send(
                                  "Runtime.evaluate",
                                  R"js({"expression":"document.exitFullscreen().catch(() => {})"})js", engineSession,
                                  {});
                          }
                          self->app_.Loop().PostDelayed(
                              kFullScreenExitCheckInterval,
                              [weak, windowId, engineSession, checksLeft]
                              {
                                  if (const auto again = weak.lock())
                                  {
                                      again->FitWindowAfterFullScreen(windowId, engineSession, checksLeft - 1, true);
                                  }
                              });
                          return;
                      }
                      // The view's size now, which a later resize may have changed.
                      self->FitWindow(windowId, engineSession, self->wantedWidth_.load(), self->wantedHeight_.load(),
                                      true);
                  });
}

// Answers the "resized" message of the capture script. It only sends the size, without touching
// the window's screen and without waiting for the engine, so a run of resize events does not hold
// up the UI thread. A page source has a single window and ignores tabId.
void OrvexBrowserHostClient::RefitCapturedWindow(std::int32_t tabId)
{
    std::int64_t windowId = windowId_;
    std::uint32_t width = ipc_->Config().width;
    std::uint32_t height = ipc_->Config().height;
    if (Dedicated())
    {
        const Tab* tab = OpenTab(tabId);
        if (tab == nullptr)
        {
            return;
        }
        windowId = tab->windowId;
        width = wantedWidth_;
        height = wantedHeight_;
    }
    // The same size again changes nothing (and tells the page nothing), so this ends
    // once the view has its size back.
    app_.Engine().Send("Browser.setContentsSize",
                       ObjectJson(
                           [&](Json::JsonWriter& w)
                           {
                               w.Key("windowId").Integer(windowId).Key("width").Integer(width);
                               w.Key("height").Integer(height);
                           }),
                       {}, {});
}

// The removal is sent before the slot is given back. The engine runs commands in order, so a
// screen later added at the same place comes after the old one has gone. The map entry is erased
// last because the request and the slot are read from it. A window without an entry is left alone,
// so a second call does nothing.
void OrvexBrowserHostClient::ReleaseWindowScreen(std::int64_t windowId)
{
    const auto screen = windowScreens_.find(windowId);
    if (screen == windowScreens_.end())
    {
        return;
    }
    app_.Engine().Send("Emulation.removeScreen",
                       ObjectJson([&](Json::JsonWriter& w) { w.Key("screenId").String(screen->second.first); }), {},
                       {});
    GiveBackScreenSlot(screen->second.second);
    windowScreens_.erase(screen);
}

// Runs a script in the page's main world without waiting. The result tells whether the command
// went out; an exception in the script or its return value is dropped.
bool OrvexBrowserHostClient::Evaluate(const std::string& script)
{
    const std::string params = ObjectJson([&](Json::JsonWriter& w) { w.Key("expression").String(script); });
    return app_.Engine().Send("Runtime.evaluate", params, engineSession_, {});
}

// Opens the session to its client in a fixed order: the ready message, the control reader, then
// the decoder and sender threads. On false the shutdown has already been requested, so the caller
// must not tear anything down itself. It has to run once per session: assigning to a std::thread
// that is still joinable ends the process.
bool OrvexBrowserHostClient::StartChannel()
{
    if (!ipc_->SendReady())
    {
        RequestShutdownOnUiThread();
        return false;
    }
    if (!readerStarted_)
    {
        readerStarted_ = true;
        std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
        BrowserHostUiLoop& loop = app_.Loop();
        // The reader only posts: it never holds the session, so the session is never
        // destroyed on the reader thread.
        OrvexBrowserHostApp& app = app_;
        const std::shared_ptr<BrowserHostIpcClient> ipc = ipc_;
        const bool started = ipc_->StartControlReader(
            [weak, &loop, &app, ipc](std::uint64_t sequence, const BrowserIpcControlPayload& record,
                                     const std::wstring& text)
            {
                // A further session connects here, on the reader thread, and is handed
                // to the UI thread once connected.
                if (static_cast<BrowserIpcControlKind>(record.kind) == BrowserIpcControlKind::AttachSession)
                {
                    // Connecting may take a while, so it is done here, where it delays only this
                    // channel's further records and not the UI loop. The status tells whether the
                    // new client was connected and queued. Whether its page can be created is
                    // decided later and is not part of this answer.
                    const bool opened = app.AttachSession(text);
                    ipc->SendStatus(opened ? 0 : -1, opened ? L"Browser opened." : L"Browser could not open.", {},
                                    sequence);
                    return;
                }
                // The record and the text are copied into the task, since the references are good
                // only for this callback. Posting also keeps the records in the order in which
                // they arrived.
                loop.Post(
                    [weak, sequence, record, text]
                    {
                        if (auto self = weak.lock())
                        {
                            self->RunControl(sequence, record, text);
                        }
                    });
            },
            [weak, &loop]
            {
                // Runs when the control reader reports its end. The session is closed as if a
                // shutdown had been asked for, so a page does not outlive the client it draws for.
                loop.Post(
                    [weak]
                    {
                        if (auto self = weak.lock())
                        {
                            self->RequestShutdownOnUiThread();
                        }
                    });
            });
        if (!started)
        {
            // Sequence 0, because no control record can have been received yet that this could
            // answer.
            ipc_->SendStatus(-1, L"Browser source could not start.", {}, 0);
            RequestShutdownOnUiThread();
            return false;
        }
    }
    for (std::thread& decoder : decoders_)
    {
        // These threads use `this` directly; the destructor joins them before the object goes.
        decoder = std::thread([this] { DecoderLoop(); });
    }
    sender_ = std::thread([this] { SenderLoop(); });
    return true;
}

// Makes the page in four blocking calls: an own browser context if cookies are not shared, the
// target, the attachment and the window lookup. Each failure undoes what was made before it, so
// false leaves no target or context behind. The session and window ids are stored only when both
// are known.
bool OrvexBrowserHostClient::OpenPageTarget()
{
    BrowserEngine& engine = app_.Engine();
    // A page that keeps its cookies to itself gets a browser context of its own (its
    // storage lives only as long as the page).
    if (!ipc_->Config().shareCookies)
    {
        const auto context = engine.Call("Target.createBrowserContext", {}, {}, kEngineCallMilliseconds);
        const std::string* contextId = context ? StringMember(&*context, "browserContextId") : nullptr;
        if (contextId == nullptr)
        {
            return false;
        }
        browserContextId_ = *contextId;
    }
    // Each page asks for a window of its own, because size, screen and full screen belong to the
    // window and FitWindow must be able to change them for this page alone.
    const auto target = engine.Call("Target.createTarget",
                                    ObjectJson(
                                        [&](Json::JsonWriter& w)
                                        {
                                            w.Key("url").String("about:blank").Key("newWindow").Boolean(true);
                                            if (!browserContextId_.empty())
                                            {
                                                w.Key("browserContextId").String(browserContextId_);
                                            }
                                        }),
                                    {}, kEngineCallMilliseconds);
    const std::string* targetId = target ? StringMember(&*target, "targetId") : nullptr;
    if (targetId == nullptr)
    {
        DisposeBrowserContext();
        return false;
    }
    targetId_ = *targetId;
    const std::string targetParams = ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(targetId_); });
    // With "flatten", commands to the page and events from it travel over the same pipe and are
    // told apart by the session id, which is why that id is passed with page commands and used for
    // routing.
    const auto attached = engine.Call(
        "Target.attachToTarget",
        ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(targetId_).Key("flatten").Boolean(true); }), {},
        kEngineCallMilliseconds);
    const auto window = engine.Call("Browser.getWindowForTarget", targetParams, {}, kEngineCallMilliseconds);
    const std::string* session = attached ? StringMember(&*attached, "sessionId") : nullptr;
    if (session == nullptr || !window)
    {
        // The target goes first, then the context it lives in. With shared cookies there is no
        // context, and DisposeBrowserContext does nothing.
        engine.Send("Target.closeTarget", targetParams, {}, {});
        DisposeBrowserContext();
        return false;
    }
    engineSession_ = *session;
    windowId_ = IntegerMember(&*window, "windowId", 0);
    return true;
}

// Takes a prepared spare page or opens a new one, sets it up, starts the channel and then loads
// the first address. False means that no page exists and the caller may drop the session. Once a
// page exists the result is true even if the channel failed: the requested shutdown then closes
// the page, and the session must stay in the list until PageGone removes it.
bool OrvexBrowserHostClient::CreatePage()
{
    BrowserEngine& engine = app_.Engine();
    std::optional<OrvexBrowserHostApp::SparePage> spare;
    // A spare page is made in the engine's default context, so it can serve a page that shares
    // cookies but not one that needs a context of its own.
    if (ipc_->Config().shareCookies)
    {
        spare = app_.TakeSparePage();
    }
    if (spare)
    {
        targetId_ = std::move(spare->targetId);
        engineSession_ = std::move(spare->engineSession);
        windowId_ = spare->windowId;
    }
    else if (!OpenPageTarget())
    {
        return false;
    }
    // The page is counted and marked open as soon as it exists. OnPageClosed returns early while
    // pageOpen_ is false, so a page that failed in a later step would otherwise not be uncounted,
    // and the loop would not learn that it ended.
    app_.BrowserPageStarted();
    pageOpen_ = true;

    // The page draws on nothing, so what it leaves unpainted stays transparent. The
    // page's set-up commands are sent without waiting (the engine runs them in order)
    // and are all in force before the navigation.
    SetContentsSize(ipc_->Config().width, ipc_->Config().height);
    engine.Send("Emulation.setDefaultBackgroundColorOverride", R"({"color":{"r":0,"g":0,"b":0,"a":0}})", engineSession_, {});
    engine.Send("Page.enable", {}, engineSession_, {});
    engine.Send("Inspector.enable", {}, engineSession_, {});
    engine.Send("Network.enable", {}, engineSession_, {});
    // Only a presentation listens to its page's console (for its readiness text), and
    // only a page whose audio is rerouted has its capture binding.
    if (ipc_->Config().presentation || ipc_->Config().rerouteAudio)
    {
        engine.Send("Runtime.enable", {}, engineSession_, {});
    }
    if (ipc_->Config().rerouteAudio)
    {
        engine.Send("Runtime.addBinding",
                    ObjectJson(
                        [&](Json::JsonWriter& w) {
                            w.Key("name").String(kAudioBindingName).Key("executionContextName").String(kAudioWorldName);
                        }),
                    engineSession_, {});
    }
    InstallPermissionScript(engineSession_);
    InstallPageBridge(engineSession_);
    WatchFrames(engineSession_);
    AwaitPageScripts(engineSession_);
    AppendBrowserHostEvent(kClientArea, L"Browser source instance created.");

    if (!StartChannel())
    {
        return true;
    }
    // The page was made blank to be set up before its first address: that blank entry
    // is no step back.
    if (const auto history = engine.Call("Page.getNavigationHistory", {}, engineSession_, kEngineCallMilliseconds))
    {
        const auto* entries = Json::JsonArrayValue(Json::JsonFind(&*history, "entries"));
        if (entries != nullptr && !entries->empty())
        {
            // FirstHistoryIndex takes this id when PublishNavigationState and Navigation work out
            // how far back the user may go. It is -1 if the entry carries no id.
            blankEntryId_ = IntegerMember(&entries->front(), "id", -1);
        }
    }
    // The answer is not looked at. A first load that fails is reported through
    // Network.loadingFailed, like the failures of later loads.
    engine.Call("Page.navigate",
                ObjectJson([&](Json::JsonWriter& w) { w.Key("url").String(Utf8(ipc_->Config().url)); }), engineSession_,
                kEngineCallMilliseconds);
    StartScreencast();
    return true;
}

// Each refusal schedules one more try after kScreencastRestartDelay, and the chain ends with the
// first accepted request or when the page closes. The reply arrives on the engine's reader thread,
// so the new try is posted to the UI loop instead of being made from there.
void OrvexBrowserHostClient::StartScreencast()
{
    // While a navigation swaps the page's renderer the engine refuses the screencast;
    // it is asked again a moment later.
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    app_.Engine().Send("Page.startScreencast", R"({"format":"png"})", engineSession_,
                       [weak, &loop](const Json::JsonValue* result)
                       {
                           if (result != nullptr)
                           {
                               return;
                           }
                           loop.PostDelayed(kScreencastRestartDelay,
                                            [weak]
                                            {
                                                auto self = weak.lock();
                                                if (self && self->pageOpen_ && !self->shuttingDown_)
                                                {
                                                    self->StartScreencast();
                                                }
                                            });
                       });
}

// Keeps stopping and starting the screencast until a picture of the wanted size has been decoded.
// Resize and DecodeFrame set sizePending_, DecodeFrame clears it, and this timer looks at it each
// time it fires. restartPending_ holds the number of running timers at one, however often the
// method is called.
void OrvexBrowserHostClient::RestartScreencastLater()
{
    if (restartPending_ || shuttingDown_)
    {
        return;
    }
    restartPending_ = true;
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    app_.Loop().PostDelayed(kScreencastRestartDelay,
                            [weak]
                            {
                                auto self = weak.lock();
                                if (!self || !self->pageOpen_)
                                {
                                    return;
                                }
                                // Cleared before the method calls itself below; left set, that
                                // call would return at its first check and the restarts would end
                                // after one round.
                                self->restartPending_ = false;
                                if (!self->sizePending_)
                                {
                                    return;
                                }
                                // A restart sends the current picture again.
                                self->app_.Engine().Send("Page.stopScreencast", {}, self->engineSession_, {});
                                self->StartScreencast();
                                self->RestartScreencastLater();
                            });
}

// Handles the events of a page source, on the UI loop; tabs of the dedicated browser go to
// OnTabEvent instead. Several branches compare a frame id with targetId_, because the engine gives
// a page's main frame the same id as its target. Events of inner frames are left out that way.
void OrvexBrowserHostClient::OnEngineEvent(const std::string& method, const Json::JsonValue& params)
{
    if (method == "Page.frameNavigated")
    {
        // A main-frame navigation may have moved the page to another renderer, which
        // ends the screencast there.
        const Json::JsonValue* frame = Json::JsonFind(&params, "frame");
        if (frame != nullptr && Json::JsonFind(frame, "parentId") == nullptr)
        {
            const std::string* url = StringMember(frame, "url");
            const std::string* fragment = StringMember(frame, "urlFragment");
            mainFrameUrl_ = (url != nullptr ? *url : std::string()) + (fragment != nullptr ? *fragment : std::string());
            StartScreencast();
            StartAudioCapture();
            PublishNavigationState(false);
        }
    }
    else if (method == "Page.navigatedWithinDocument")
    {
        // A change within the same document, such as a new fragment, keeps the renderer and the
        // script worlds. Only the address and the navigation state need an update; screencast and
        // audio go on.
        const std::string* frame = StringMember(&params, "frameId");
        if (frame != nullptr && *frame == targetId_)
        {
            if (const std::string* url = StringMember(&params, "url"))
            {
                mainFrameUrl_ = *url;
            }
            PublishNavigationState(false);
        }
    }
    else if (method.starts_with("Runtime.executionContext"))
    {
        TrackExecutionContext(method, params);
    }
    else if (method == "Page.frameStartedLoading" || method == "Page.frameStoppedLoading")
    {
        const std::string* frame = StringMember(&params, "frameId");
        if (frame != nullptr && *frame == targetId_)
        {
            loading_ = method == "Page.frameStartedLoading";
            PublishNavigationState(false);
        }
    }
    else if (method == "Page.loadEventFired")
    {
        OnLoadFinished();
    }
    else if (method == "Runtime.consoleAPICalled")
    {
        OnConsoleMessage(params);
    }
    else if (method == "Runtime.bindingCalled")
    {
        // The bindings share one event and are told apart by name. What is left goes to
        // OnAudioBinding, which checks the name again and ignores strangers. Tab id 0 is passed
        // because a page source has no tabs, and it is always the current page.
        const std::string* name = StringMember(&params, "name");
        if (name != nullptr && *name == kPermissionBindingName)
        {
            OnPermissionBinding(engineSession_, params);
        }
        else if (name != nullptr && *name == kTrustedCommandBindingName)
        {
            OnTrustedPageCommand(engineSession_, params);
        }
        else if (name != nullptr && *name == kVisualRegionsBindingName)
        {
            OnVisualRegions(params);
        }
        else
        {
            OnAudioBinding(params, 0, true);
        }
    }
    else if (method == "Network.requestWillBeSent")
    {
        // The page's own documents: the main frame's id is its target's.
        const std::string* type = StringMember(&params, "type");
        const std::string* frame = StringMember(&params, "frameId");
        const std::string* request = StringMember(&params, "requestId");
        if (type != nullptr && *type == "Document" && frame != nullptr && *frame == targetId_ && request != nullptr)
        {
            // The failure event names the request but not its frame, so the ids of main-frame
            // documents are remembered here and looked up when a load finishes or fails. A
            // redirect keeps its request id, and inserting it again changes nothing.
            mainDocumentRequests_.insert(*request);
        }
    }
    else if (method == "Network.loadingFinished")
    {
        if (const std::string* request = StringMember(&params, "requestId"))
        {
            mainDocumentRequests_.erase(*request);
        }
    }
    else if (method == "Network.loadingFailed")
    {
        const std::string* request = StringMember(&params, "requestId");
        // erase() both looks the request up and forgets it, so one failed load is reported once. A
        // failed image or inner frame is not in the set and is passed over. An address whose host
        // cannot be found, for example, is logged with -105.
        if (request != nullptr && mainDocumentRequests_.erase(*request) != 0 && !shuttingDown_)
        {
            // Every failed main-frame load of a page source, an aborted one included.
            const std::string* errorText = StringMember(&params, "errorText");
            const std::int32_t code = BrowserNetErrorCode(errorText != nullptr ? *errorText : std::string_view{});
            AppendBrowserHostEvent(kClientArea,
                                   L"Browser source page load failed with error " + std::to_wstring(code) + L".");
            ipc_->SendStatus(-1, L"Browser source page load failed.", {}, 0);
        }
    }
    else if (method == "Inspector.targetCrashed")
    {
        AppendBrowserHostEvent(kClientArea, L"Browser source renderer crashed.");
        // A crashed renderer ends the session: the confirmed close leads to PageGone, OnPageClosed
        // and the removal from the session list.
        ClosePage();
    }
}

// Ends one page load: it clears the loading state, reports the completed load and puts the custom
// style back. For a presentation nothing is reported here, because OnConsoleMessage does that when
// the page announces itself.
void OrvexBrowserHostClient::OnLoadFinished()
{
    AppendBrowserHostEvent(kClientArea, L"Browser source page load completed.");
    loading_ = false;
    // A presentation is ready when its page says so on its console.
    if (!ipc_->Config().presentation)
    {
        PublishNavigationState(true);
    }
    // A new document has lost the style sheet of the last one.
    const std::wstring& css = ipc_->Config().customCss;
    if (!css.empty() && !shuttingDown_)
    {
        Evaluate(BuildCssInjectionScript(css));
    }
}

// First half of the audio set-up for a page source, run for each main-frame navigation: it asks
// for an isolated world in the new document and passes the world's id on to EvaluateAudioCapture.
// Such a world shares the document but not the page's global names, so the page cannot trip over
// the script's helpers.
void OrvexBrowserHostClient::StartAudioCapture()
{
    if (!ipc_->Config().rerouteAudio || !pageOpen_ || shuttingDown_)
    {
        return;
    }
    // The new document's world replaces the old one, which went with its document.
    audioContextId_ = 0;
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    app_.Engine().Send("Page.createIsolatedWorld",
                       ObjectJson([&](Json::JsonWriter& w)
                                  { w.Key("frameId").String(targetId_).Key("worldName").String(kAudioWorldName); }),
                       engineSession_,
                       [weak, &loop](const Json::JsonValue* result)
                       {
                           const std::int64_t context =
                               result != nullptr ? IntegerMember(result, "executionContextId", 0) : 0;
                           // 0 stands for an error answer as well as for a reply without an id.
                           // The page keeps running without sound.
                           if (context == 0)
                           {
                               AppendBrowserHostEvent(kClientArea, L"Browser source audio failed.");
                               return;
                           }
                           loop.Post(
                               [weak, context]
                               {
                                   auto self = weak.lock();
                                   if (!self || !self->pageOpen_ || self->shuttingDown_)
                                   {
                                       return;
                                   }
                                   self->audioContextId_ = context;
                                   self->EvaluateAudioCapture();
                               });
                       });
}

// Called when a new world is ready and again from Resize. The size comes from the configuration,
// so Resize has to store the new viewport before it calls this. Running the script again in the
// same world replaces the earlier capture.
void OrvexBrowserHostClient::EvaluateAudioCapture()
{
    if (!ipc_->Config().rerouteAudio || audioContextId_ == 0 || !pageOpen_ || shuttingDown_)
    {
        return;
    }
    // The capture asks for the tab as a user gesture would.
    app_.Engine().Send("Runtime.evaluate",
                       ObjectJson(
                           [&](Json::JsonWriter& w)
                           {
                               w.Key("expression")
                                   .String(BuildAudioCaptureScript(kAudioBindingName, ipc_->Config().width,
                                                                   ipc_->Config().height));
                               w.Key("contextId").Integer(audioContextId_).Key("userGesture").Boolean(true);
                           }),
                       engineSession_, {});
}

// Starts the capture of one tab when it first plays sound. The visit number stands for the
// document: with visit 4 the first call sets audioVisit to 4 and later calls return at once, until
// another document raises the visit to 5. The mark is set before the engine answers, so calls in
// the meantime do not start a second capture.
void OrvexBrowserHostClient::StartTabAudio(std::int32_t tabId)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr || shuttingDown_ || tab->audioVisit == tab->visit)
    {
        return;
    }
    // Once per document: a tab is captured from the first time it plays.
    tab->audioVisit = tab->visit;
    tab->audioContext = 0;
    // A size of 0 by 0 matches no view, so EvaluateTabAudioCapture does not mistake the new
    // document for one already captured at the current size.
    tab->captureWidth = 0;
    tab->captureHeight = 0;
    BrowserEngine& engine = app_.Engine();
    engine.Send("Runtime.addBinding",
                ObjectJson([&](Json::JsonWriter& w)
                           { w.Key("name").String(kAudioBindingName).Key("executionContextName").String(kAudioWorldName); }),
                tab->engineSession, {});
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    const std::string session = tab->engineSession;
    engine.Send("Page.createIsolatedWorld",
                ObjectJson([&](Json::JsonWriter& w)
                           { w.Key("frameId").String(tab->targetId).Key("worldName").String(kAudioWorldName); }),
                session,
                [weak, &loop, tabId, visit = tab->visit](const Json::JsonValue* result)
                {
                    const std::int64_t context = result != nullptr ? IntegerMember(result, "executionContextId", 0) : 0;
                    if (context == 0)
                    {
                        AppendBrowserHostEvent(kClientArea, L"Browser tab audio failed.");
                        return;
                    }
                    loop.Post(
                        [weak, context, tabId, visit]
                        {
                            auto self = weak.lock();
                            Tab* tab = self ? self->OpenTab(tabId) : nullptr;
                            // The tab may have closed or moved on while the engine was working. An
                            // answer for visit 4 that arrives when the tab is at visit 5 belongs
                            // to a lost world and is dropped.
                            if (tab == nullptr || self->shuttingDown_ || tab->visit != visit)
                            {
                                return;
                            }
                            tab->audioContext = context;
                            self->EvaluateTabAudioCapture(*tab);
                        });
                });
}

// Runs the capture script for a tab if the view's size differs from the one last asked for. A tab
// captured at 1280x720 is taken again after a resize to 1920x1080, while a second call at
// 1920x1080 returns at once. The size is noted when the script is sent, not when the capture has
// started.
void OrvexBrowserHostClient::EvaluateTabAudioCapture(Tab& tab)
{
    const std::uint32_t width = wantedWidth_.load();
    const std::uint32_t height = wantedHeight_.load();
    // A world of an earlier document went with it.
    if (shuttingDown_ || tab.audioContext == 0 || tab.audioVisit != tab.visit ||
        (tab.captureWidth == width && tab.captureHeight == height))
    {
        return;
    }
    tab.captureWidth = width;
    tab.captureHeight = height;
    // The capture asks for the tab as a user gesture would.
    app_.Engine().Send("Runtime.evaluate",
                       ObjectJson(
                           [&](Json::JsonWriter& w)
                           {
                               w.Key("expression").String(BuildAudioCaptureScript(kAudioBindingName, width, height));
                               w.Key("contextId").Integer(tab.audioContext).Key("userGesture").Boolean(true);
                           }),
                       tab.engineSession, {});
}

// Turns one binding message into an audio block for the client. "resized" is dealt with before
// decoding, as it is no sound data. A real block is split from interleaved samples into one plane
// per channel, which is the layout SendAudioBlock takes. browserId and isCurrent are passed on
// unchanged, so the receiver can tell the tabs apart.
void OrvexBrowserHostClient::OnAudioBinding(const Json::JsonValue& params, std::int32_t browserId, bool isCurrent)
{
    const std::string* name = StringMember(&params, "name");
    const std::string* payload = StringMember(&params, "payload");
    // A page source sends its audio only when rerouted; the dedicated browser every
    // tab's that plays.
    if (name == nullptr || *name != kAudioBindingName || payload == nullptr ||
        (!Dedicated() && !ipc_->Config().rerouteAudio) || shuttingDown_)
    {
        return;
    }
    if (*payload == "resized")
    {
        return RefitCapturedWindow(browserId);
    }
    std::vector<std::byte> bytes;
    // The exact size is required because the copy loop below reads a full block without further
    // checks. A shorter or longer payload is refused as a whole.
    constexpr std::size_t kBlockBytes = std::size_t{kPageAudioBlockFrames} * kPageAudioChannels * sizeof(float);
    if (payload->starts_with("error:") || !Json::Base64UrlDecode(*payload, bytes) || bytes.size() != kBlockBytes)
    {
        // The picture goes on without sound: a failed capture is no failure of the page.
        AppendBrowserHostEvent(kClientArea, L"Browser source audio failed.");
        return;
    }
    std::array<std::vector<float>, kPageAudioChannels> planes;
    for (auto& plane : planes)
    {
        plane.resize(kPageAudioBlockFrames);
    }
    for (std::size_t frame = 0; frame < kPageAudioBlockFrames; ++frame)
    {
        // Frame 3 of channel 1 lies at byte (3 * 2 + 1) * 4 = 28 in a stereo block. memcpy moves
        // the float's bytes without asking the byte buffer for a float's alignment.
        for (std::size_t channel = 0; channel < kPageAudioChannels; ++channel)
        {
            std::memcpy(&planes[channel][frame], bytes.data() + (frame * kPageAudioChannels + channel) * sizeof(float),
                        sizeof(float));
        }
    }
    const std::array<const float*, kPageAudioChannels> views = {planes[0].data(), planes[1].data()};
    // The time is that of arrival in this process, not of capture in the page. The nominal block
    // length passed below is rounded up to whole frames: a rate of 48000 gives (48000 + 49) / 50 =
    // 960, and 11025 would give 221.
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Stamped on receipt (steady clock); the nominal block is 20 ms.
    const bool sent = ipc_->SendAudioBlock(views, kPageAudioBlockFrames, kPageAudioChannels, kPageAudioSampleRate,
                                           ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO, ++audioSequence_, now, 8,
                                           (kPageAudioSampleRate + 49) / 50, 2, browserId, isCurrent);
    // A block that cannot be written means that the client can no longer be reached, so the
    // session ends. A failed capture, by contrast, only costs the sound.
    if (!sent)
    {
        RequestShutdownOnUiThread();
    }
}

// Compares the whole joined text, so the page must log the word as the call's only argument;
// "OrvexPresentationReady now" would not count. Other console output is ignored.
void OrvexBrowserHostClient::OnConsoleMessage(const Json::JsonValue& params)
{
    if (!ipc_->Config().presentation || shuttingDown_)
    {
        return;
    }
    const std::string text = ConsoleMessageText(params);
    if (text == "OrvexPresentationReady")
    {
        ipc_->SendStatus(0, L"Presentation slide ready.", {}, 0);
    }
    else if (text == "OrvexPresentationFailed")
    {
        ipc_->SendStatus(-1, L"Presentation could not be displayed.", {}, 0);
    }
}

// Reports address, history, loading and zoom to the client. The dedicated browser has these at
// hand for its current tab and sends them directly. A page source has to ask the engine for its
// history, so its report follows later from the UI loop. `loadCompleted` marks the one report that
// belongs to a finished load.
void OrvexBrowserHostClient::PublishNavigationState(bool loadCompleted)
{
    if (Dedicated())
    {
        if (shuttingDown_)
        {
            return;
        }
        PublishWorkspace();
        PublishCursor();
        if (const Tab* tab = OpenTab(currentTabId_))
        {
            // A tab whose load is put off, or which shows an error, is not loading, whatever its
            // other fields say. Otherwise an address that still waits to be opened counts as
            // loading, even before the engine has reported the start.
            const bool loading = !tab->deferLoad && tab->errorKind.empty() && (tab->loading || !tab->pendingAddress.empty());
            ipc_->SendNavigationState(DisplayedAddress(*tab), tab->canGoBack, tab->canGoForward, loading,
                                      tab->zoomPercent, loadCompleted);
        }
        return;
    }
    if (!pageOpen_ || shuttingDown_)
    {
        return;
    }
    // The history answer arrives on the engine's reader thread, which must never wait
    // for the runtime: the report is written on the UI thread, in the order the engine
    // answers.
    const std::shared_ptr<BrowserHostIpcClient> ipc = ipc_;
    BrowserHostUiLoop& loop = app_.Loop();
    // Loading and zoom are taken now, not when the answer comes, so the report describes the
    // moment of the request. The callback keeps the channel alive but not the session, and the
    // report can be sent after the session object has gone.
    const bool loading = loading_;
    const std::int32_t zoom = zoomPercent_;
    app_.Engine().Send(
        "Page.getNavigationHistory", {}, engineSession_,
        [ipc, &loop, loading, zoom, loadCompleted, blank = blankEntryId_](const Json::JsonValue* result)
        {
            const std::int64_t current = result ? IntegerMember(result, "currentIndex", -1) : -1;
            const auto* entries = result ? Json::JsonArrayValue(Json::JsonFind(result, "entries")) : nullptr;
            // The index is checked before it is used as an unsigned subscript. A missing or
            // negative index, or one past the list, ends the report without sending anything.
            if (entries == nullptr || current < 0 || current >= static_cast<std::int64_t>(entries->size()))
            {
                return;
            }
            const std::int64_t first = FirstHistoryIndex(*entries, blank);
            const Json::JsonValue& entry = (*entries)[static_cast<std::size_t>(current)];
            const std::string* url = StringMember(&entry, "url");
            std::wstring address;
            if (url != nullptr && !Orvex::Native::Core::Text::TryUtf8ToWide(*url, address))
            {
                address.clear();
            }
            // With the entries blank, A and B, a current index of 1 and a first usable index of 1,
            // going back is refused (1 > 1 is false) and going forward is allowed (1 + 1 < 3).
            const bool canGoBack = current > first;
            const bool canGoForward = current + 1 < static_cast<std::int64_t>(entries->size());
            loop.Post([ipc, address = std::move(address), canGoBack, canGoForward, loading, zoom, loadCompleted]
                      { ipc->SendNavigationState(address, canGoBack, canGoForward, loading, zoom, loadCompleted); });
        });
}

// Puts a picture into the single waiting slot and wakes the decoders. A picture still waiting
// there is replaced, so a slow decoder skips to the newest one instead of falling behind. Runs on
// the UI loop, where the tab checks can be made without a lock.
void OrvexBrowserHostClient::OnScreencastFrame(const std::string& engineSession, std::string pngBase64,
                                               std::int64_t presentationNanoseconds)
{
    if (shuttingDown_)
    {
        return;
    }
    if (Dedicated())
    {
        // Only the current tab's pictures travel.
        const Tab* tab = FindTabBySession(engineSession);
        if (tab == nullptr || tab->id != currentTabId_ || closingTabs_.contains(tab->id))
        {
            return;
        }
    }
    else if (engineSession != engineSession_)
    {
        return;
    }
    PendingFrame frame;
    frame.pngBase64 = std::move(pngBase64);
    frame.presentationNanoseconds = presentationNanoseconds;
    frame.browserId = currentTabId_;
    {
        std::lock_guard lock(frameMutex_);
        // The arrival number grows under the same lock that guards the slot. It serves as the key
        // of the picture's entry in decodingSurfaces_ and, after decoding, shows which of two
        // pictures came first.
        frame.arrival = ++framesArrived_;
        pendingFrame_ = std::move(frame);
    }
    // Decoders and sender wait on the same signal with different conditions, so one wake-up could
    // go to a thread that has no use for it; hence all are woken.
    frameSignal_.notify_all();
}

// Finds or makes a surface to decode into and reserves it under the picture's arrival number.
// Choosing and reserving happen under one lock, otherwise two decoders could pick the same
// surface. It takes frameMutex_ itself, so the caller must not hold it. Null means that no surface
// is free or could be made, and the picture is dropped.
std::shared_ptr<Gpu::Surface> OrvexBrowserHostClient::FreeSurface(std::uint32_t width, std::uint32_t height,
                                                                  std::uint64_t arrival)
{
    std::lock_guard lock(frameMutex_);
    // Unused surfaces of another size are let go, which makes room under the limit after a resize.
    // Only the list's reference is dropped; a frame that still points to such a surface keeps it
    // alive.
    std::erase_if(surfaces_,
                  [&](const auto& surface)
                  {
                      const Gpu::SurfaceProperties properties = surface->Properties();
                      return surface->UseCount() == 0 && (properties.width != width || properties.height != height);
                  });
    // The picture waiting for the sender, the one in flight and those being decoded
    // keep their surfaces (the first two until the runtime has acknowledged them,
    // whatever the runtime's use count says).
    const auto held = [this](const std::shared_ptr<Gpu::Surface>& surface)
    {
        return (decodedFrame_ && decodedFrame_->surface == surface) ||
               (sendingFrame_ && sendingFrame_->surface == surface) ||
               std::any_of(decodingSurfaces_.begin(), decodingSurfaces_.end(),
                           [&](const auto& decoding) { return decoding.second == surface; });
    };
    for (const auto& surface : surfaces_)
    {
        // Both tests are needed. The use count covers the receiver, and held() covers surfaces
        // that are reserved here but not in use by the receiver yet.
        if (surface->UseCount() == 0 && !held(surface))
        {
            decodingSurfaces_[arrival] = surface;
            return surface;
        }
    }
    // Surfaces of an old size that are still in use count towards the limit as well, so new ones
    // may be refused for a moment after a resize.
    if (surfaces_.size() >= kScreencastSurfaceCount)
    {
        return nullptr;
    }
    Gpu::SurfaceProperties properties;
    properties.width = width;
    properties.height = height;
    properties.bytesPerElement = 4;
    // Four bytes per pixel: a width of 1920 needs 7680 bytes before the row is raised to the
    // surface's alignment. The product is made in 64 bits, so a large width cannot overflow it.
    properties.bytesPerRow = Gpu::AlignSurfaceBytesPerRow(std::uint64_t{width} * 4);
    // Room for the engine's picture to be inflated within the surface itself.
    properties.allocationSize = Gpu::AlignSurfaceAllocationSize(
        std::max<std::uint64_t>(properties.bytesPerRow * height, EnginePngInPlaceBytes(width, height)));
    properties.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    auto surface = Gpu::Surface::Create(properties);
    if (surface)
    {
        surfaces_.push_back(surface);
        decodingSurfaces_[arrival] = surface;
    }
    return surface;
}

// Decodes one picture on a decoder thread, without the frame lock. The size is compared before a
// surface is reserved, so pictures of an old size cost neither a surface nor the decoding of their
// pixels. The caller takes an empty result as a dropped picture, whatever the reason, and releases
// the reservation. `png` and `picture` are lent by the thread to be used again.
std::optional<OrvexBrowserHostClient::DecodedFrame>
OrvexBrowserHostClient::DecodeFrame(const PendingFrame& frame, EnginePngReader& picture, std::vector<std::byte>& png)
{
    if (!Json::Base64UrlDecode(frame.pngBase64, png) || !picture.Begin(png))
    {
        return std::nullopt;
    }
    // A picture of the size before a resize is not shown; the screencast is restarted
    // until one of the new size comes.
    if (picture.Width() != wantedWidth_ || picture.Height() != wantedHeight_)
    {
        sizePending_ = true;
        std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
        app_.Loop().Post(
            [weak]
            {
                if (auto self = weak.lock())
                {
                    self->RestartScreencastLater();
                }
            });
        return std::nullopt;
    }
    // A picture of the wanted size has come; RestartScreencastLater finds the flag cleared when
    // its timer next fires and stops restarting.
    sizePending_ = false;
    const auto surface = FreeSurface(picture.Width(), picture.Height(), frame.arrival);
    if (!surface)
    {
        return std::nullopt;
    }
    // The engine's pixels are premultiplied already; they are taken as they are.
    if (!picture.ReadBgra(surface->PlaneData(0), surface->Properties().bytesPerRow,
                          surface->Properties().allocationSize))
    {
        return std::nullopt;
    }
    return DecodedFrame{surface, frame.presentationNanoseconds, frame.browserId, frame.arrival};
}

// Publishes a decoded surface and sends its descriptor to the client. True also covers a picture
// that was skipped because the view has changed size since. False means that the channel failed,
// and SenderLoop ends the session on it.
bool OrvexBrowserHostClient::SendFrame(const DecodedFrame& frame)
{
    const auto& surface = frame.surface;
    // A resize that came after the decode: the picture is of the old size.
    const Gpu::SurfaceProperties properties = surface->Properties();
    if (properties.width != wantedWidth_ || properties.height != wantedHeight_)
    {
        return true;
    }
    // The number is raised only for pictures that are really offered, and the message below
    // carries the same number as the surface. SenderLoop also relies on it being above 0 once a
    // picture has gone out.
    surface->Publish(++frameSequence_);

    OrvexGpuTextureResource resource{};
    resource.size = sizeof(resource);
    resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR;
    resource.handle = static_cast<std::uint64_t>(surface->Descriptor());
    resource.deviceIdentity.size = sizeof(resource.deviceIdentity);
    resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.planeCount = 1;
    resource.planes[0].size = sizeof(OrvexGpuTexturePlane);
    resource.planes[0].handle = resource.handle;
    resource.planes[0].allocationSize = surface->Properties().allocationSize;
    resource.planes[0].bytesPerRow = static_cast<std::uint32_t>(surface->Properties().bytesPerRow);
    // The descriptor stays with the surface, which this session goes on owning and will decode
    // into again. The flag says so to the receiver, and surface use counts are named below as the
    // way to synchronize.
    resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    OrvexGpuSynchronizationPoint synchronization{};
    synchronization.size = sizeof(synchronization);
    synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    // At least 1, so the division for the frame's duration cannot divide by zero. A rate of 60
    // gives 1000000000 / 60 = 16666666 nanoseconds.
    const std::uint32_t rate = std::max<std::uint32_t>(frameRate_, 1);
    const ::Orvex::Platform::Foundation::LocalIpcNativeHandle port = surface->Descriptor();
    return ipc_->SendGpuTextureFrame(resource, synchronization, std::span(&port, 1), ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8,
                                     frameSequence_, frame.presentationNanoseconds, 1000000000ll / rate, frame.browserId,
                                     true);
}

// Run by each decoder thread: wait for a picture, keep to the frame rate, claim the picture,
// decode it unlocked, then offer the result to the sender. mayDecode counts the pictures being
// decoded plus the one waiting to be sent and stops at kScreencastDecoders. A slow sender thus
// holds the decoders back, while new pictures replace one another in the waiting slot. As decoders
// run side by side, a later picture can be done first, and the order is checked at the end.
void OrvexBrowserHostClient::DecoderLoop()
{
    // With the frame lock held: whether this decoder may take the waiting picture.
    const auto mayDecode = [this]
    { return pendingFrame_.has_value() && decodingSurfaces_.size() + (decodedFrame_ ? 1 : 0) < kScreencastDecoders; };
    // Kept from picture to picture: the decompressor and the picture's bytes.
    EnginePngReader reader;
    std::vector<std::byte> png;
    while (true)
    {
        PendingFrame frame;
        {
            std::unique_lock lock(frameMutex_);
            frameSignal_.wait(lock, [&] { return senderStopping_ || mayDecode(); });
            if (senderStopping_)
            {
                return;
            }
            // At most one decode starts per frame interval: an early picture waits, and
            // a newer one replaces it meanwhile.
            if (!WaitForFrameInterval(lock, lastDecoded_))
            {
                return;
            }
            // The other decoder may have taken it meanwhile.
            if (!mayDecode())
            {
                continue;
            }
            // Claimed in one step under the lock: the slot is emptied, the time noted and the
            // count raised before another decoder can look.
            frame = std::move(*pendingFrame_);
            pendingFrame_.reset();
            // Shared by the decoders, so the frame interval holds for all of them together and not
            // for each one alone.
            lastDecoded_ = std::chrono::steady_clock::now();
            // Counted as being decoded from here on, with its surface once it has one.
            decodingSurfaces_[frame.arrival] = nullptr;
        }
        std::optional<DecodedFrame> decoded = DecodeFrame(frame, reader, png);
        {
            std::lock_guard lock(frameMutex_);
            // The reservation ends and the result moves into decodedFrame_ under one lock. Between
            // the two, FreeSurface could otherwise see the finished surface as free and have the
            // next picture decoded over it.
            decodingSurfaces_.erase(frame.arrival);
            // A tab shown again starts with its current picture, whenever it was painted;
            // a time far behind the last is a new time base, not a late picture, and a
            // picture without a time is shown.
            const auto inOrder = [this](const DecodedFrame& picture)
            {
                const std::int64_t time = picture.presentationNanoseconds;
                // A picture that arrived before the last accepted one is refused in any case. For
                // the same tab the painting time decides as well. Suppose the limit were 1 s and
                // the last picture was painted at 100 s: one from 99.9 s is late and dropped,
                // while one from 2 s is taken as the start of a new time base.
                return picture.arrival > lastDecodedArrival_ &&
                       (picture.browserId != lastDecodedBrowser_ || time <= 0 || lastDecodedPresentation_ <= 0 ||
                        time > lastDecodedPresentation_ || time < lastDecodedPresentation_ - kLatePictureNanoseconds);
            };
            if (decoded && inOrder(*decoded))
            {
                lastDecodedArrival_ = decoded->arrival;
                lastDecodedBrowser_ = decoded->browserId;
                lastDecodedPresentation_ = decoded->presentationNanoseconds;
                // A decoded picture that the sender has not taken yet is replaced, so the newer
                // one is sent.
                decodedFrame_ = std::move(decoded);
            }
        }
        frameSignal_.notify_all();
    }
}

// Sends decoded pictures one at a time at no more than the frame rate. The picture in flight is
// kept in sendingFrame_ and not in a local variable, so FreeSurface can see that its surface is
// taken until the send has returned. After a failed send the thread asks for the shutdown and
// ends.
void OrvexBrowserHostClient::SenderLoop()
{
    while (true)
    {
        {
            std::unique_lock lock(frameMutex_);
            frameSignal_.wait(lock, [this] { return senderStopping_ || decodedFrame_.has_value(); });
            if (senderStopping_)
            {
                return;
            }
            // The wait lets go of the lock, so a newer picture may replace the decoded one
            // meanwhile; what is taken below is the latest.
            if (!WaitForFrameInterval(lock, lastSent_))
            {
                return;
            }
            sendingFrame_ = std::move(decodedFrame_);
            // A moved-from optional still counts as holding a value. Without the reset the next
            // round would take an emptied picture.
            decodedFrame_.reset();
        }
        // Emptying the slot lowers the count that mayDecode looks at, so a waiting decoder may now
        // go on.
        frameSignal_.notify_all();
        lastSent_ = std::chrono::steady_clock::now();
        const bool sent = SendFrame(*sendingFrame_);
        // SendFrame returns true for a skipped picture too, so the sequence number is what shows
        // that one has gone out. The request is made once per session, and not for the dedicated
        // browser.
        if (sent && frameSequence_ > 0 && !spareRequested_ && !Dedicated())
        {
            // Once this page shows, the next source page's window is made ready, so that
            // making it never slows a page that is starting.
            spareRequested_ = true;
            app_.PrepareSparePage();
        }
        {
            std::lock_guard lock(frameMutex_);
            sendingFrame_.reset();
        }
        if (!sent)
        {
            std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
            app_.Loop().Post(
                [weak]
                {
                    if (auto self = weak.lock())
                    {
                        self->RequestShutdownOnUiThread();
                    }
                });
            return;
        }
    }
}

// Waits until one frame interval after `last` and returns false if the session is stopping. At 60
// frames a second that is about 16.7 ms. The caller must hold the lock, which is released during
// the wait, so anything it had checked before must be checked again. Other notifications do not
// shorten the wait, since its condition looks at the stop flag alone.
bool OrvexBrowserHostClient::WaitForFrameInterval(std::unique_lock<std::mutex>& lock,
                                                  std::chrono::steady_clock::time_point last)
{
    const auto due = last + std::chrono::nanoseconds(1000000000ll / std::max<std::uint32_t>(frameRate_, 1));
    if (std::chrono::steady_clock::now() < due)
    {
        frameSignal_.wait_until(lock, due, [this] { return senderStopping_; });
    }
    return !senderStopping_;
}

// Carries out one control record on the UI loop. The record's fields change their meaning with its
// kind: Resize has width and height in firstValue and secondValue, and SetFrameRate has the rate
// in keyCode. Each path is meant to answer the sequence once; helpers called with it do so
// themselves. For commands to the engine the answer says that they were handed over, not that the
// page has finished them.
void OrvexBrowserHostClient::RunControl(std::uint64_t sequence, const BrowserIpcControlPayload& record,
                                        const std::wstring& text)
{
    BrowserEngine& engine = app_.Engine();
    const bool ready = pageOpen_ && !shuttingDown_;
    switch (static_cast<BrowserIpcControlKind>(record.kind))
    {
    case BrowserIpcControlKind::Reload:
        if (!ready)
        {
            return Answer(sequence, -1, L"Browser source is not ready for refresh.");
        }
        engine.Send("Page.reload",
                    ObjectJson([&](Json::JsonWriter& w) { w.Key("ignoreCache").Boolean((record.flags & 1u) != 0); }),
                    engineSession_, {});
        return Answer(sequence, 0, L"Browser source refresh applied.");
    case BrowserIpcControlKind::Navigate:
        if (!ready)
        {
            return Answer(sequence, -1, L"Browser source is not ready for navigation.");
        }
        engine.Send("Page.navigate",
                    ObjectJson([&](Json::JsonWriter& w) { w.Key("url").String(Utf8(NormalizeBrowserAddress(text))); }),
                    engineSession_, {});
        return Answer(sequence, 0, L"Browser source navigation applied.");
    case BrowserIpcControlKind::Shutdown:
        // Answered before the shutdown begins, because the channel may be closed in its course.
        Answer(sequence, 0, L"Browser source shutdown accepted.");
        return RequestShutdownOnUiThread();
    case BrowserIpcControlKind::Focus:
        if (!ready)
        {
            return Answer(sequence, -1, L"Browser source is not ready for focus.");
        }
        if ((record.flags & kBrowserFocusLost) != 0)
        {
            // Buttons and keys are released while the page still has focus. After the command
            // below it would be unfocused and could be left with a key it believes to be held.
            ReleaseInput();
        }
        engine.Send(
            "Emulation.setFocusEmulationEnabled",
            ObjectJson([&](Json::JsonWriter& w) { w.Key("enabled").Boolean((record.flags & kBrowserFocusLost) == 0); }),
            engineSession_, {});
        return Answer(sequence, 0, L"Browser source focus applied.");
    case BrowserIpcControlKind::Resize:
        return Resize(sequence, record.firstValue, record.secondValue);
    case BrowserIpcControlKind::SetFrameRate:
        if (record.keyCode == 0)
        {
            return Answer(sequence, -1, L"Browser source frame rate is invalid.");
        }
        if (!ready)
        {
            return Answer(sequence, -1, L"Browser source is not ready for frame-rate changes.");
        }
        // The rate is stored twice: in the configuration and in frameRate_, which the decoder and
        // sender threads read for their pacing.
        ipc_->SetFrameRate(record.keyCode);
        frameRate_ = record.keyCode;
        return Answer(sequence, 0, L"Browser source frame rate updated.");
    case BrowserIpcControlKind::ApplyCss:
        if (!ready)
        {
            return Answer(sequence, -1, L"Browser source is not ready for style changes.");
        }
        // Stored as well as applied, because OnLoadFinished takes the style from the configuration
        // when a later document has loaded.
        ipc_->SetCustomCss(text);
        Evaluate(BuildCssInjectionScript(text));
        return Answer(sequence, 0, L"Browser source style updated.");
    case BrowserIpcControlKind::GoBack:
    case BrowserIpcControlKind::GoForward:
    case BrowserIpcControlKind::StopLoading:
    case BrowserIpcControlKind::SetZoom:
        return Navigation(sequence, record);
    case BrowserIpcControlKind::PointerMove:
    case BrowserIpcControlKind::PointerDown:
    case BrowserIpcControlKind::PointerUp:
    case BrowserIpcControlKind::PointerWheel:
        return DispatchPointer(sequence, record);
    case BrowserIpcControlKind::KeyDown:
    case BrowserIpcControlKind::KeyUp:
        return DispatchKey(sequence, record);
    case BrowserIpcControlKind::Text:
        return DispatchText(sequence, record, text);
    case BrowserIpcControlKind::DispatchEvent:
        return DispatchEvent(sequence, text);
    case BrowserIpcControlKind::Workspace:
        return WorkspaceOnUiThread(sequence, static_cast<std::uint32_t>(record.firstValue), record.secondValue, text);
    default:
        // An unknown kind is answered and then ends the session, so a client that speaks another
        // set of commands does not go on half understood.
        Answer(sequence, -1, kCommandNotSupportedText);
        return RequestShutdownOnUiThread();
    }
}

namespace
{

// The engine's event flags (Shift 2, Control 4, Alt 8, Command 128) as DevTools'
// modifiers (Alt 1, Control 2, Meta 4, Shift 8).
std::int64_t DevToolsModifiers(std::uint32_t flags)
{
    // Command with Shift arrives as 128 + 2 = 130 and leaves as 4 + 8 = 12. Other bits are
    // dropped.
    return ((flags & 8u) != 0 ? 1 : 0) | ((flags & 4u) != 0 ? 2 : 0) | ((flags & 128u) != 0 ? 4 : 0) |
           ((flags & 2u) != 0 ? 8 : 0);
}

// The DOM code and key of a Windows key code on a US keyboard; empty for keys the table
// leaves out (the engine then goes by the key codes alone).
std::pair<std::string, std::string> DomKey(std::uint32_t keyCode, char16_t character)
{
    // Only printable ASCII is used as the key's name. For other characters the name stays empty,
    // and SendKeyEvent then leaves the "key" member out.
    const std::string typed = character >= 0x20 && character < 0x7F ? std::string(1, static_cast<char>(character)) : "";
    if (keyCode >= 'A' && keyCode <= 'Z')
    {
        return {std::string("Key") + static_cast<char>(keyCode), typed};
    }
    if (keyCode >= '0' && keyCode <= '9')
    {
        return {std::string("Digit") + static_cast<char>(keyCode), typed};
    }
    // Function keys are numbered from the code: 112 gives F1 and 135 gives F24. These keys have
    // the same text for code and key.
    if (keyCode >= 112 && keyCode <= 135)
    {
        return {"F" + std::to_string(keyCode - 111), "F" + std::to_string(keyCode - 111)};
    }
    static const std::pair<std::uint32_t, std::pair<const char*, const char*>> kNamed[] = {
        {8, {"Backspace", "Backspace"}},  {9, {"Tab", "Tab"}},          {13, {"Enter", "Enter"}},
        {27, {"Escape", "Escape"}},       {32, {"Space", " "}},         {33, {"PageUp", "PageUp"}},
        {34, {"PageDown", "PageDown"}},   {35, {"End", "End"}},         {36, {"Home", "Home"}},
        {37, {"ArrowLeft", "ArrowLeft"}}, {38, {"ArrowUp", "ArrowUp"}}, {39, {"ArrowRight", "ArrowRight"}},
        {40, {"ArrowDown", "ArrowDown"}}, {46, {"Delete", "Delete"}},   {16, {"ShiftLeft", "Shift"}},
        {17, {"ControlLeft", "Control"}}, {18, {"AltLeft", "Alt"}},
    };
    for (const auto& [code, names] : kNamed)
    {
        if (code == keyCode)
        {
            return {names.first, names.second};
        }
    }
    return {"", typed};
}

// Turns one UTF-16 unit into UTF-8. Zero and the units from 0xD800 to 0xDFFF give empty text,
// since half of a surrogate pair is no character by itself. SendKeyEvent then sends such a key as
// one that types nothing.
std::string Utf16Text(char16_t unit)
{
    const std::wstring wide(1, static_cast<wchar_t>(unit));
    return unit != 0 && (unit < 0xD800 || unit > 0xDFFF) ? Utf8(wide) : std::string();
}

} // namespace

// Sends one mouse event to the current page and counts it as unanswered. The "buttons" member
// describes the state after the event, so a caller that presses or releases a button has to update
// pressedButtons_ first. The session id is copied into the reply, because another tab may be
// current by the time the page answers.
void OrvexBrowserHostClient::SendMouse(std::string_view type, std::int32_t x, std::int32_t y, std::string_view button,
                                       std::int64_t clickCount, std::uint32_t modifiers, std::int32_t deltaX,
                                       std::int32_t deltaY)
{
    const bool sent = app_.Engine().Send("Input.dispatchMouseEvent",
                       ObjectJson(
                           [&](Json::JsonWriter& w)
                           {
                               w.Key("type").String(type).Key("x").Integer(x).Key("y").Integer(y);
                               w.Key("button").String(button).Key("clickCount").Integer(clickCount);
                               w.Key("modifiers").Integer(DevToolsModifiers(modifiers));
                               // The buttons still held after this event, as the page sees them.
                               w.Key("buttons").Integer(((pressedButtons_ & kBrowserPointerLeftButton) != 0 ? 1 : 0) |
                                                        ((pressedButtons_ & kBrowserPointerRightButton) != 0 ? 2 : 0) |
                                                        ((pressedButtons_ & kBrowserPointerMiddleButton) != 0 ? 4 : 0));
                               if (type == "mouseWheel")
                               {
                                   w.Key("deltaX").Integer(deltaX).Key("deltaY").Integer(deltaY);
                               }
                           }),
                       engineSession_,
                       // The engine answers once the page has handled the event (or with
                       // null when it goes away): either way the event no longer awaits.
                       [weak = weak_from_this(), &loop = app_.Loop(), session = engineSession_](const Json::JsonValue*)
                       {
                           loop.Post(
                               [weak, session]
                               {
                                   if (auto self = weak.lock())
                                   {
                                       self->PointerEventAnswered(session);
                                   }
                               });
                       });
    // Counting after the send is early enough: the reply is only posted to the UI loop, and that
    // loop is busy with this method. A command that was not sent gets no count, which nothing
    // would take back.
    if (sent)
    {
        ++pointerBacklog_[engineSession_].awaiting;
    }
}

// Runs `then` once the page has dealt with the pointer events sent so far, or at once if none is
// open. After a press and a release two answers are awaited, and `then` runs on the second. An
// event sent in the meantime puts it off further.
void OrvexBrowserHostClient::AfterPointerEvents(const std::string& engineSession, std::function<void()> then)
{
    const auto backlog = pointerBacklog_.find(engineSession);
    if (backlog == pointerBacklog_.end() || backlog->second.awaiting == 0)
    {
        return then();
    }
    backlog->second.waiting.push_back(std::move(then));
}

void OrvexBrowserHostClient::PointerEventAnswered(const std::string& engineSession)
{
    // An answer without an entry is ignored; otherwise it lowers the count, and the entry is used
    // up when it reaches zero.
    const auto backlog = pointerBacklog_.find(engineSession);
    if (backlog == pointerBacklog_.end() || --backlog->second.awaiting > 0)
    {
        return;
    }
    // The callbacks are moved out and the entry erased before they run. A callback may send
    // pointer events itself, which makes a new entry in this map.
    std::vector<std::function<void()>> waiting = std::move(backlog->second.waiting);
    pointerBacklog_.erase(backlog);
    for (const std::function<void()>& then : waiting)
    {
        then();
    }
}

// Names one button for a move event, which has room for a single one. With several held, left
// comes before right and right before middle; the "buttons" mask in SendMouse still tells the page
// about all three.
std::string_view OrvexBrowserHostClient::HeldButton() const noexcept
{
    return (pressedButtons_ & kBrowserPointerLeftButton) != 0    ? "left"
           : (pressedButtons_ & kBrowserPointerRightButton) != 0 ? "right"
           : (pressedButtons_ & kBrowserPointerMiddleButton) != 0 ? "middle"
                                                                  : "none";
}

// Recognizes the editing shortcuts by key code (65 A, 67 C, 86 V, 88 X, 90 Z) with Command held
// and neither Control nor Alt. Shift is allowed for Z alone, where it turns "undo" into "redo";
// Command with Shift and C gives empty text and is sent as an ordinary key.
std::string_view EditingShortcutCommand(std::uint32_t keyCode, std::uint32_t modifiers) noexcept
{
    if ((modifiers & kEngineCommandFlag) == 0 || (modifiers & (kEngineControlFlag | kEngineAltFlag)) != 0)
    {
        return {};
    }
    const bool shift = (modifiers & kEngineShiftFlag) != 0;
    switch (keyCode)
    {
    case 65: return shift ? std::string_view{} : "selectAll";
    case 67: return shift ? std::string_view{} : "copy";
    case 86: return shift ? std::string_view{} : "paste";
    case 88: return shift ? std::string_view{} : "cut";
    case 90: return shift ? "redo" : "undo";
    default: return {};
    }
}

// Sends a key in one of two forms. The press of an editing shortcut carries the editor command and
// no text. Any other press, and each release including that of a shortcut, carries codes, key name
// and, if the key types something, its text.
void OrvexBrowserHostClient::SendKeyEvent(bool down, const BrowserIpcControlPayload& record)
{
    // Command with a letter edits the focused field as the platform's shortcuts do, and
    // types nothing.
    if (const std::string_view command = down ? EditingShortcutCommand(record.keyCode, record.modifiers)
                                              : std::string_view{};
        !command.empty())
    {
        app_.Engine().Send("Input.dispatchKeyEvent",
                           ObjectJson(
                               [&](Json::JsonWriter& w)
                               {
                                   w.Key("type").String("rawKeyDown");
                                   w.Key("modifiers").Integer(DevToolsModifiers(record.modifiers));
                                   w.Key("windowsVirtualKeyCode").Integer(record.keyCode);
                                   w.Key("commands").BeginArray().String(command).EndArray();
                               }),
                           engineSession_, {});
        return;
    }
    namespace Keys = ::Orvex::Native::Browser::Platform;
    const Keys::BrowserKeyCharacters characters =
        Keys::ResolveBrowserKeyCharacters(record.keyCode, record.character, record.modifiers);
    const std::string text = Utf16Text(characters.character);
    const auto [code, key] = DomKey(record.keyCode, characters.character);
    // A native key code from the client is used as it is; 0 means that there is none, and one is
    // worked out from the key code and modifiers.
    const std::uint32_t native = record.nativeKeyCode != 0
                                     ? record.nativeKeyCode
                                     : Keys::ResolveBrowserNativeKeyCode(record.keyCode, record.modifiers);
    app_.Engine().Send("Input.dispatchKeyEvent",
                       ObjectJson(
                           [&](Json::JsonWriter& w)
                           {
                               // A key that types nothing goes as a raw key down.
                               w.Key("type").String(!down ? "keyUp" : text.empty() ? "rawKeyDown" : "keyDown");
                               w.Key("modifiers").Integer(DevToolsModifiers(record.modifiers));
                               w.Key("windowsVirtualKeyCode").Integer(record.keyCode);
                               w.Key("nativeVirtualKeyCode").Integer(native);
                               if (!code.empty())
                               {
                                   w.Key("code").String(code);
                               }
                               if (!key.empty())
                               {
                                   w.Key("key").String(key);
                               }
                               if (down && !text.empty())
                               {
                                   w.Key("text").String(text);
                                   w.Key("unmodifiedText").String(Utf16Text(characters.unmodifiedCharacter));
                               }
                           }),
                       engineSession_, {});
}

// Translates pointer records into engine mouse events and keeps pressedButtons_ in step with them.
// The position is remembered first, because ReleaseInput needs a place for its releases when the
// focus is lost. Four kinds reach this method from RunControl, so the default branch is the wheel.
void OrvexBrowserHostClient::DispatchPointer(std::uint64_t sequence, const BrowserIpcControlPayload& record)
{
    if (!pageOpen_ || shuttingDown_)
    {
        return Answer(sequence, -1, L"Browser source is not ready for pointer input.");
    }
    lastPointer_ = record;
    const std::uint32_t buttons = record.flags & 0x700u;
    const char* button = (record.flags & kBrowserPointerRightButton) != 0    ? "right"
                         : (record.flags & kBrowserPointerMiddleButton) != 0 ? "middle"
                                                                             : "left";
    const std::int64_t clicks = (record.flags & kBrowserPointerDoubleClick) != 0 ? 2 : 1;
    const std::int32_t x = record.firstValue;
    const std::int32_t y = record.secondValue;
    switch (static_cast<BrowserIpcControlKind>(record.kind))
    {
    case BrowserIpcControlKind::PointerMove:
        // A link dragged out of the page follows the pointer outside it.
        if (dragAddress_.empty())
        {
            SendMouse("mouseMoved", x, y, HeldButton(), 0, record.modifiers, 0, 0);
        }
        break;
    case BrowserIpcControlKind::PointerDown:
        // Updated before SendMouse, which reports the buttons held after the event.
        pressedButtons_ |= buttons;
        SendMouse("mousePressed", x, y, button, clicks, record.modifiers, 0, 0);
        // The dedicated browser shows its own menu for a right click.
        if (Dedicated() && (buttons & kBrowserPointerRightButton) != 0)
        {
            OpenContextMenu(currentTabId_, x, y);
        }
        break;
    case BrowserIpcControlKind::PointerUp:
        pressedButtons_ &= ~buttons;
        // FinishTabDrag returns true when the release ended a link drag. The page is then not sent
        // a release of its own. The test asks for the left button alone; a release that names
        // another button with it goes to the page.
        if (buttons == kBrowserPointerLeftButton && FinishTabDrag(x, y, (record.flags & kBrowserPointerTabDrag) != 0))
        {
            break;
        }
        SendMouse("mouseReleased", x, y, button, clicks, record.modifiers, 0, 0);
        break;
    default:
    {
        const bool horizontal = (record.flags & kBrowserWheelHorizontal) != 0;
        // The dedicated browser zooms with Control or Command held instead of scrolling.
        if (Dedicated() && !horizontal && record.thirdValue != 0 &&
            (record.modifiers & (kEngineControlFlag | kEngineCommandFlag)) != 0 &&
            (record.modifiers & kEngineAltFlag) == 0)
        {
            WheelPageZoom(currentTabId_, record.thirdValue);
            break;
        }
        // The record has one wheel distance, and the flag decides its axis: 120 becomes a deltaX
        // of 120 when horizontal and a deltaY of 120 otherwise, with the other axis at 0.
        SendMouse("mouseWheel", x, y, "none", 0, record.modifiers, horizontal ? record.thirdValue : 0,
                  horizontal ? 0 : record.thirdValue);
        break;
    }
    }
    if (Dedicated())
    {
        QueryCursor(currentTabId_, x, y);
    }
    Answer(sequence, 0, L"Browser source pointer input applied.");
}

// Keeps the record of each key that is down so that ReleaseInput can send a fitting release later.
// A repeated press overwrites its entry. The key is noted before the shortcut check, so a key used
// for a shortcut also counts as held until its release arrives.
void OrvexBrowserHostClient::DispatchKey(std::uint64_t sequence, const BrowserIpcControlPayload& record)
{
    if (!pageOpen_ || shuttingDown_)
    {
        return Answer(sequence, -1, L"Browser source is not ready for key input.");
    }
    const bool down = static_cast<BrowserIpcControlKind>(record.kind) == BrowserIpcControlKind::KeyDown;
    if (!down)
    {
        pressedKeys_.erase(record.keyCode);
    }
    else if (record.keyCode <= 255)
    {
        pressedKeys_[record.keyCode] = record;
    }
    if (down && ipc_->Config().panel && PanelShortcut(sequence, record))
    {
        return;
    }
    SendKeyEvent(down, record);
    Answer(sequence, 0, L"Browser source key input applied.");
}

// Handles the browser's own keys in a panel. True means that the key was used up and answered
// here; on false the caller passes it to the page and answers. Reload is F5 (116) or Command with
// R (82), zoom is Command with 0, plus or minus from the main keys or the number pad.
bool OrvexBrowserHostClient::PanelShortcut(std::uint64_t sequence, const BrowserIpcControlPayload& record)
{
    const bool command = (record.modifiers & kEngineCommandFlag) != 0;
    const bool alt = (record.modifiers & kEngineAltFlag) != 0;
    const std::uint32_t key = record.keyCode;
    if ((key == 116 && !alt) || (command && !alt && key == 82))
    {
        app_.Engine().Send("Page.reload", R"({"ignoreCache":true})", engineSession_, {});
        Answer(sequence, 0, L"Browser command applied.");
        return true;
    }
    const bool reset = key == 48 || key == 96;
    const bool up = key == 187 || key == 107;
    const bool downStep = key == 189 || key == 109;
    if (command && !alt && (reset || up || downStep))
    {
        if (Dedicated())
        {
            // The workspace zoom command answers for itself.
            WorkspaceOnUiThread(sequence, 10, 0, reset ? L"{\"reset\":true}" : up ? L"{\"step\":1}" : L"{\"step\":-1}");
            return true;
        }
        // Steps of half a level within -5 to 5. From 0, one step up gives 100 * 1.2^0.5, rounded
        // to 110 percent, and one down gives 91. The ends are 249 and 40 percent.
        panelZoomLevel_ = reset ? 0.0 : std::clamp(panelZoomLevel_ + (up ? 0.5 : -0.5), -5.0, 5.0);
        // A zoom level is a power of 1.2, as the engine counts it.
        ApplySourceZoom(static_cast<std::int32_t>(std::lround(100.0 * std::pow(1.2, panelZoomLevel_))));
        PublishNavigationState(false);
        Answer(sequence, 0, L"Browser command applied.");
        return true;
    }
    // Escape takes effect here and still returns false, so the page receives the key as well and
    // can close a dialog of its own.
    if (key == 27)
    {
        if (Dedicated())
        {
            StopWorkspacePage(currentTabId_, true);
            PublishWorkspace();
        }
        else
        {
            // Leaves the page's full screen, or stops its loading when it has none.
            app_.Engine().Send(
                "Runtime.evaluate",
                R"js({"expression":"document.fullscreenElement ? (document.exitFullscreen(), true) : (window.stop(), false)"})js",
                engineSession_, {});
        }
    }
    return false;
}

// Inserts text as an input method would, without key events. When the record has no text, the low
// 16 bits of its character are used. A character that Utf16Text refuses leaves nothing to insert,
// and the record is still answered as applied.
void OrvexBrowserHostClient::DispatchText(std::uint64_t sequence, const BrowserIpcControlPayload& record,
                                          const std::wstring& text)
{
    if (!pageOpen_ || shuttingDown_)
    {
        return Answer(sequence, -1, L"Browser source is not ready for text input.");
    }
    const std::string typed = text.empty() ? Utf16Text(static_cast<char16_t>(record.character & 0xFFFFu)) : Utf8(text);
    if (!typed.empty())
    {
        app_.Engine().Send("Input.insertText", ObjectJson([&](Json::JsonWriter& w) { w.Key("text").String(typed); }),
                           engineSession_, {});
    }
    Answer(sequence, 0, L"Browser source text input applied.");
}

// Fires a custom event in the page. The text holds the name, a line feed and the detail as JSON:
// "score", a line feed and {"home":1} gives an event "score" whose detail has home at 1. The first
// line feed divides them, so the detail may have more. Without one both parts are empty and the
// record is refused.
void OrvexBrowserHostClient::DispatchEvent(std::uint64_t sequence, const std::wstring& text)
{
    if (!pageOpen_ || shuttingDown_)
    {
        return Answer(sequence, -1, L"Browser source is not ready for events.");
    }
    const std::size_t feed = text.find(L'\n');
    const std::wstring name = feed == std::wstring::npos ? std::wstring() : text.substr(0, feed);
    const std::wstring detail = feed == std::wstring::npos ? std::wstring() : text.substr(feed + 1);
    const bool nameValid =
        !name.empty() && name.size() <= 128 &&
        std::all_of(name.begin(), name.end(),
                    [](wchar_t c)
                    { return ::Orvex::Native::Core::Text::IsAsciiAlphanumeric(c) || c == L'_' || c == L'-'; });
    if (!nameValid || detail.empty())
    {
        return Answer(sequence, -1, L"Browser event is invalid.");
    }
    // The JSON is parsed in the page, not here. Both parts are percent-encoded, because quotes or
    // backslashes in them would otherwise break the string literals of the script.
    Evaluate("(() => {const name=decodeURIComponent(\"" + PercentEncode(Utf8(name)) +
             "\");const detail=JSON.parse(decodeURIComponent(\"" + PercentEncode(Utf8(detail)) +
             "\"));window.dispatchEvent(new CustomEvent(name,{detail}));})();");
    Answer(sequence, 0, L"Browser event dispatched.");
}

// Lets go of everything the page believes to be held. The left button's bit is cleared when it was
// holding a link drag, so no release is sent for a press the page has already lost. The keys go up
// with their modifiers cleared, and a last move without buttons follows before the records are
// emptied.
void OrvexBrowserHostClient::ReleaseInput()
{
    // A link drag ends where the pointer was, opening nothing; the button it held is
    // then no longer down.
    if (FinishTabDrag(lastPointer_.firstValue, lastPointer_.secondValue, false))
    {
        pressedButtons_ &= ~kBrowserPointerLeftButton;
    }
    if (pageOpen_)
    {
        const std::int32_t x = lastPointer_.firstValue;
        const std::int32_t y = lastPointer_.secondValue;
        const std::pair<std::uint32_t, const char*> buttons[] = {{kBrowserPointerLeftButton, "left"},
                                                                 {kBrowserPointerRightButton, "right"},
                                                                 {kBrowserPointerMiddleButton, "middle"}};
        for (const auto& [bit, name] : buttons)
        {
            if ((pressedButtons_ & bit) != 0)
            {
                SendMouse("mouseReleased", x, y, name, 1, 0, 0, 0);
            }
        }
        for (const auto& [keyCode, record] : pressedKeys_)
        {
            // A copy, so the stored record stays as it is while the map is walked.
            BrowserIpcControlPayload up = record;
            up.modifiers = 0;
            SendKeyEvent(false, up);
        }
        SendMouse("mouseMoved", x, y, "none", 0, 0, 0, 0);
    }
    pressedButtons_ = 0;
    pressedKeys_.clear();
}

// Changes the view's size and everything that depends on it. Asking for the present size is
// answered as applied without further work. Width and height must be positive, which also makes
// the conversion to unsigned exact.
void OrvexBrowserHostClient::Resize(std::uint64_t sequence, std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
    {
        return Answer(sequence, -1, L"Browser source viewport size is invalid.");
    }
    if (!pageOpen_ || shuttingDown_)
    {
        return Answer(sequence, -1, L"Browser source is not ready for resize.");
    }
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    if (w != ipc_->Config().width || h != ipc_->Config().height)
    {
        CancelScreenshot();
        // The new size is stored before the window is fitted and the audio taken again. The fit
        // may finish later and then reads wantedWidth_ and wantedHeight_, and the capture of a
        // page source reads the configuration; either would otherwise use the old size.
        ipc_->SetViewport(w, h);
        wantedWidth_ = w;
        wantedHeight_ = h;
        SetContentsSize(w, h);
        // A captured tab lays out its full screen at the capture's size, so the tab is
        // taken again at the new one. The dedicated browser fits only its current tab
        // now; another is fitted (and taken again) when it is selected.
        EvaluateAudioCapture();
        if (Tab* current = Dedicated() ? OpenTab(currentTabId_) : nullptr)
        {
            EvaluateTabAudioCapture(*current);
        }
        // Until a picture of the new size comes, the screencast is restarted, which
        // sends the current picture again.
        sizePending_ = true;
        // With sizePending_ set above, the timer keeps asking until DecodeFrame has seen a picture
        // of the new size.
        RestartScreencastLater();
    }
    Answer(sequence, 0, L"Browser source resize applied.");
}

// Handles back, forward, stop and zoom. Back and forward wait for the engine's history and go to
// an entry by its id. If there is no entry to go to, nothing happens and the record is still
// answered as applied.
void OrvexBrowserHostClient::Navigation(std::uint64_t sequence, const BrowserIpcControlPayload& record)
{
    if (!pageOpen_ || shuttingDown_)
    {
        return Answer(sequence, -1, L"Browser is not ready.");
    }
    BrowserEngine& engine = app_.Engine();
    const auto kind = static_cast<BrowserIpcControlKind>(record.kind);
    if (kind == BrowserIpcControlKind::SetZoom && Dedicated())
    {
        // The dedicated browser zooms its current tab as the zoom command does.
        return WorkspaceOnUiThread(sequence, 10, 0, L"{\"percent\":" + std::to_wstring(record.firstValue) + L"}");
    }
    if (kind == BrowserIpcControlKind::SetZoom)
    {
        const std::int32_t percent = record.firstValue;
        // Both ends, 25 and 500, are allowed.
        if (percent < 25 || percent > 500)
        {
            return Answer(sequence, -1, L"Browser zoom is outside the supported range.");
        }
        ApplySourceZoom(percent);
    }
    else if (kind == BrowserIpcControlKind::StopLoading)
    {
        engine.Send("Page.stopLoading", {}, engineSession_, {});
    }
    else
    {
        const auto history = engine.Call("Page.getNavigationHistory", {}, engineSession_, kEngineCallMilliseconds);
        const std::int64_t current = history ? IntegerMember(&*history, "currentIndex", -1) : -1;
        const auto* entries = history ? Json::JsonArrayValue(Json::JsonFind(&*history, "entries")) : nullptr;
        // With the entries blank, A and B and the current index at 2, back wants 1, which is A.
        // From A it wants 0, the blank entry, which is refused when the first usable index is 1. A
        // failed history call leaves `current` at -1 and is caught below.
        const std::int64_t wanted = current + (kind == BrowserIpcControlKind::GoBack ? -1 : 1);
        if (entries != nullptr && current >= 0 && wanted >= FirstHistoryIndex(*entries, blankEntryId_) &&
            wanted < static_cast<std::int64_t>(entries->size()))
        {
            const std::int64_t entryId = IntegerMember(&(*entries)[static_cast<std::size_t>(wanted)], "id", -1);
            engine.Send("Page.navigateToHistoryEntry",
                        ObjectJson([&](Json::JsonWriter& w) { w.Key("entryId").Integer(entryId); }), engineSession_,
                        {});
        }
    }
    Answer(sequence, 0, L"Browser navigation applied.");
}

// Remembers the percentage for later navigation reports and applies it. It checks no range itself:
// Navigation lets 25 to 500 through, and the panel's levels stay between 40 and 249.
void OrvexBrowserHostClient::ApplySourceZoom(std::int32_t percent)
{
    zoomPercent_ = percent;
    app_.Engine().Send("Emulation.setDeviceMetricsOverride", PageZoomOverrideJson(percent), engineSession_, {});
}

// Starts the end of the session and may be called from any thread; off the UI thread it posts
// itself there. It then takes one of three ways: close the tabs, close the single page, or, with
// no page open, just stop the control reader. The first two go on when the engine confirms.
void OrvexBrowserHostClient::RequestShutdownOnUiThread()
{
    if (!app_.Loop().OnUiThread())
    {
        std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
        app_.Loop().Post(
            [weak]
            {
                if (auto self = weak.lock())
                {
                    self->RequestShutdownOnUiThread();
                }
            });
        return;
    }
    // exchange() lets the first caller through and turns later ones away, so the targets are
    // closed once even if the client's request and a broken channel come together.
    if (shuttingDown_.exchange(true))
    {
        return;
    }
    CancelScreenshot();
    CancelRunningDownloads();
    if (Dedicated() && !tabs_.empty())
    {
        // The session ends with its last tab.
        OrvexBrowserHostApp& app = app_;
        for (const auto& [id, tab] : tabs_)
        {
            // The reply holds the target's id and the application, not the session or the tab, as
            // either may be gone by then. PageGone looks the session up again.
            const std::string targetId = tab.targetId;
            app_.Engine().Send("Target.closeTarget",
                               ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(targetId); }), {},
                               [&app, targetId](const Json::JsonValue*)
                               { app.Loop().Post([&app, targetId] { app.PageGone(targetId); }); });
        }
        return;
    }
    if (pageOpen_)
    {
        ClosePage();
        return;
    }
    ipc_->StopControlReader();
}

// Releases the window's screen and asks the engine to close the target. The rest of the clean-up
// is left to PageGone, so this does not change pageOpen_ or the session list.
void OrvexBrowserHostClient::ClosePage()
{
    // The page is gone once the engine confirms the close, whether or not it also
    // reports the detach.
    ReleaseWindowScreen(windowId_);
    OrvexBrowserHostApp& app = app_;
    const std::string targetId = targetId_;
    app_.Engine().Send(
        "Target.closeTarget", ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(targetId_); }), {},
        [&app, targetId](const Json::JsonValue*) { app.Loop().Post([&app, targetId] { app.PageGone(targetId); }); });
}

// The id is cleared once the request is out, so a failed OpenPageTarget and a later OnPageClosed
// cannot dispose of the same context twice. Pages that share cookies have no id and return here.
void OrvexBrowserHostClient::DisposeBrowserContext()
{
    if (browserContextId_.empty())
    {
        return;
    }
    app_.Engine().Send("Target.disposeBrowserContext",
                       ObjectJson([&](Json::JsonWriter& w) { w.Key("browserContextId").String(browserContextId_); }),
                       {}, {});
    browserContextId_.clear();
}

void OrvexBrowserHostClient::PopupBlocked()
{
    ipc_->SendStatus(0, L"Browser popup was blocked.", {}, 0);
}

// Runs when the engine has confirmed that the page is gone. The check of pageOpen_ makes it count
// once against BrowserPageStarted. It only tells the picture threads to stop; they are joined in
// the destructor, after the last reference to the session is dropped.
void OrvexBrowserHostClient::OnPageClosed()
{
    if (!pageOpen_)
    {
        return;
    }
    pageOpen_ = false;
    shuttingDown_ = true;
    {
        std::lock_guard lock(frameMutex_);
        senderStopping_ = true;
    }
    frameSignal_.notify_all();
    DisposeBrowserContext();
    app_.BrowserPageFinished();
}

// Creates the session on the UI loop, so it can be called from any thread, such as the control
// reader that handles AttachSession. The list holds the session's lasting reference, and erasing
// it there ends the session. If its page or workspace cannot be made and no other page lives, the
// loop is quit, as nothing would be left to end the process.
void OrvexBrowserHostApp::StartSession(std::shared_ptr<BrowserHostIpcClient> ipcClient)
{
    loop_.Post(
        [this, ipcClient]
        {
            auto session = std::make_shared<OrvexBrowserHostClient>(*this, ipcClient);
            sessions_.push_back(session);
            if (session->Dedicated())
            {
                if (!session->CreateWorkspace())
                {
                    std::erase(sessions_, session);
                    if (livePages_ == 0)
                    {
                        loop_.Quit();
                    }
                }
                return;
            }
            if (!session->CreatePage())
            {
                AppendBrowserHostEvent(kClientArea, L"Browser source page could not be created.");
                ipcClient->SendStatus(-1, L"Browser source could not start.", {}, 0);
                std::erase(sessions_, session);
                if (livePages_ == 0)
                {
                    loop_.Quit();
                }
            }
        });
}

// Gives null for targets that belong to no session, such as a spare page. The list has no lock, so
// this must run on the UI loop.
std::shared_ptr<OrvexBrowserHostClient> OrvexBrowserHostApp::FindByTarget(const std::string& targetId) const
{
    for (const auto& session : sessions_)
    {
        if (session->OwnsTarget(targetId))
        {
            return session;
        }
    }
    return nullptr;
}

// The two session ids differ: the string names the engine session the picture came from, while the
// number in the parameters belongs to the picture and has to be returned in the acknowledgement.
void OrvexBrowserHostApp::OnScreencastFrame(const std::string& sessionId, const Json::JsonValue& params)
{
    // Acknowledged here, on the engine's reader thread: the engine paints the next
    // picture only once this one is acknowledged, which must not wait for the UI
    // thread. Only the picture itself goes on to the UI thread, which finds its session.
    engine_.Send("Page.screencastFrameAck",
                 ObjectJson([&](Json::JsonWriter& w) { w.Key("sessionId").Integer(IntegerMember(&params, "sessionId", 0)); }),
                 sessionId, {});
    const std::string* data = StringMember(&params, "data");
    if (data == nullptr || sessionId.empty())
    {
        return;
    }
    const double seconds = NumberMember(Json::JsonFind(&params, "metadata"), "monotonicTimestamp");
    // Shared, so copying the posted task does not copy the picture's text. The session that owns
    // the picture moves the text out.
    auto picture = std::make_shared<std::string>(*data);
    loop_.Post(
        [this, sessionId, picture, presentation = static_cast<std::int64_t>(seconds * 1e9)]
        {
            for (const auto& session : sessions_)
            {
                if (session->OwnsEngineSession(sessionId))
                {
                    return session->OnScreencastFrame(sessionId, std::move(*picture), presentation);
                }
            }
        });
}

// Receives the engine's events on its reader thread. Pictures and waiting debugger targets are
// dealt with there; the rest is copied, as the parameters are lent for this call, and sorted on
// the UI loop. Events about targets and downloads look for their session by id. What remains goes
// to the session that owns the sender, frames being tried before pages.
void OrvexBrowserHostApp::OnEngineEvent(const std::string& method, const std::string& sessionId,
                                        const Json::JsonValue& params)
{
    if (method == "Target.attachedToTarget" && !sessionId.empty())
    {
        // Whatever the engine holds for a debugger that is not a frame (a popup, a worker)
        // is let go from here: the UI thread may itself be waiting on it.
        const std::string* type = StringMember(Json::JsonFind(&params, "targetInfo"), "type");
        const std::string* child = StringMember(&params, "sessionId");
        // Inner frames are held back until the UI loop has passed them to OnFrameAttached.
        if (child != nullptr && (type == nullptr || *type != "iframe"))
        {
            engine_.Send("Runtime.runIfWaitingForDebugger", {}, *child, {});
        }
    }
    if (method == "Page.screencastFrame")
    {
        return OnScreencastFrame(sessionId, params);
    }
    auto copy = std::make_shared<Json::JsonValue>(params);
    loop_.Post(
        [this, method, sessionId, copy]
        {
            if (method == "Target.targetCreated")
            {
                // A page source opens no popups: one its page opened is closed at once,
                // and the page stays where it is.
                const Json::JsonValue* info = Json::JsonFind(copy.get(), "targetInfo");
                const std::string* opener = StringMember(info, "openerId");
                const std::string* popup = StringMember(info, "targetId");
                // A target without an opener is one the host made itself and passes through
                // untouched.
                if (auto session = opener != nullptr ? FindByTarget(*opener) : nullptr; session && popup != nullptr)
                {
                    // The dedicated browser opens a popup the user asked for as a tab.
                    const std::string* url = StringMember(info, "url");
                    if (session->AdoptPopup(*opener, *popup, url != nullptr ? *url : std::string()))
                    {
                        return;
                    }
                    engine_.Send("Target.closeTarget",
                                 ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(*popup); }), {}, {});
                    session->PopupBlocked();
                }
                return;
            }
            if (method == "Browser.downloadWillBegin")
            {
                // A download belongs to the session of the tab that started it; one of
                // no tab's (a page source's, or a frame inside a page) is cancelled.
                const std::string* frame = StringMember(copy.get(), "frameId");
                // Finding a session by frame id works because a page's main frame has the same id
                // as its target.
                auto session = frame != nullptr ? FindByTarget(*frame) : nullptr;
                if (!session)
                {
                    if (const std::string* guid = StringMember(copy.get(), "guid"))
                    {
                        engine_.Send("Browser.cancelDownload",
                                     ObjectJson([&](Json::JsonWriter& w) { w.Key("guid").String(*guid); }), {}, {});
                    }
                    return;
                }
                session->OnDownloadWillBegin(*copy);
                return;
            }
            if (method == "Browser.downloadProgress")
            {
                const std::string* guid = StringMember(copy.get(), "guid");
                for (const auto& session : sessions_)
                {
                    if (guid != nullptr && session->OwnsDownload(*guid))
                    {
                        session->OnDownloadProgress(*copy);
                    }
                }
                return;
            }
            if (method == "Target.targetInfoChanged")
            {
                const Json::JsonValue* info = Json::JsonFind(copy.get(), "targetInfo");
                const std::string* targetId = StringMember(info, "targetId");
                if (auto session = targetId != nullptr ? FindByTarget(*targetId) : nullptr)
                {
                    session->OnTargetInfoChanged(*info);
                }
                return;
            }
            if (method == "Target.attachedToTarget" && !sessionId.empty())
            {
                // A frame of another site in one of the sessions' pages or frames.
                for (const auto& session : sessions_)
                {
                    if (session->OwnsEngineSession(sessionId) || session->OwnsFrameSession(sessionId))
                    {
                        session->OnFrameAttached(sessionId, *copy);
                        return;
                    }
                }
                return;
            }
            if (method == "Target.detachedFromTarget")
            {
                const std::string* detached = StringMember(copy.get(), "sessionId");
                for (const auto& session : sessions_)
                {
                    // A detached inner frame ends the search here. Going on would risk treating
                    // the loss of a frame as the end of its page.
                    if (detached != nullptr && session->OnFrameDetached(*detached))
                    {
                        return;
                    }
                }
            }
            if (method == "Target.detachedFromTarget" || method == "Target.targetDestroyed")
            {
                // The page's own session detaches when the page closes or its renderer
                // is gone.
                const std::string* targetId = StringMember(copy.get(), "targetId");
                const std::string* detached = StringMember(copy.get(), "sessionId");
                // Two ways lead to the session: by target id, and failing that by the id of the
                // detached session, from which the target is then worked out. A destroyed target
                // is announced without a session id, and a detachment need not name its target.
                std::shared_ptr<OrvexBrowserHostClient> session =
                    targetId != nullptr ? FindByTarget(*targetId) : nullptr;
                std::string gone = targetId != nullptr ? *targetId : std::string();
                if (targetId != nullptr && !session)
                {
                    // A spare page whose renderer went away: the next page opens its own.
                    ForgetSparePage(*targetId);
                }
                for (const auto& candidate : sessions_)
                {
                    if (!session && detached != nullptr && candidate->OwnsEngineSession(*detached))
                    {
                        session = candidate;
                        gone = candidate->TargetOfEngineSession(*detached);
                    }
                }
                if (session)
                {
                    PageGone(gone);
                }
                return;
            }
            for (const auto& session : sessions_)
            {
                if (!sessionId.empty() && session->OwnsFrameSession(sessionId))
                {
                    session->OnFrameEvent(sessionId, method, *copy);
                    return;
                }
                if (!sessionId.empty() && session->OwnsEngineSession(sessionId))
                {
                    if (session->Dedicated())
                    {
                        session->OnTabEvent(sessionId, method, *copy);
                    }
                    else
                    {
                        session->OnEngineEvent(method, *copy);
                    }
                    return;
                }
            }
        });
}

// Reads a JSON array of strings as if it were a host's command line, connects to the new client
// and queues its session. A single entry that is no string or cannot be converted refuses the
// whole list. Until the connection stands nothing is queued, so false leaves no trace among the
// sessions. It runs on a control reader's thread and touches no session itself.
bool OrvexBrowserHostApp::AttachSession(const std::wstring& argumentsJson)
{
    std::string utf8;
    Json::JsonValue value;
    std::wstring error;
    if (!::Orvex::Native::Core::Text::TryWideToUtf8(argumentsJson, utf8) ||
        !Json::ParseJson(utf8, value, error, Json::kDefaultJsonMaxBytes))
    {
        return false;
    }
    const auto* entries = Json::JsonArrayValue(&value);
    if (entries == nullptr || entries->size() > kMaxAttachArguments)
    {
        return false;
    }
    std::vector<std::wstring> arguments;
    for (const Json::JsonValue& entry : *entries)
    {
        const std::string* text = Json::JsonString(&entry);
        std::wstring wide;
        if (text == nullptr || !::Orvex::Native::Core::Text::TryUtf8ToWide(*text, wide))
        {
            return false;
        }
        arguments.push_back(std::move(wide));
    }
    const BrowserHostConfig config = ParseBrowserHostConfig(arguments);
    if (!config.valid)
    {
        return false;
    }
    auto client = std::make_shared<BrowserHostIpcClient>(config);
    if (!client->Connect(kAttachConnectMilliseconds))
    {
        return false;
    }
    StartSession(std::move(client));
    return true;
}

// Makes one blank page in advance through a chain of three requests: create the target, attach to
// it, find its window. sparePageRequested_ stays set from here until SparePageMade and keeps a
// second chain from starting. TakeSparePage waits on the same flag, so each way out of the chain
// has to end in SparePageMade; a forgotten one would make the next page wait the full time for
// nothing.
void OrvexBrowserHostApp::PrepareSparePage()
{
    {
        std::lock_guard lock(spareMutex_);
        if (sparePage_ || sparePageRequested_)
        {
            return;
        }
        sparePageRequested_ = true;
    }
    // Each answer arrives on the engine's reader thread and sends the next request from
    // there. The application object lives as long as the engine and its reader.
    const auto failed = [this] { SparePageMade(std::nullopt); };
    const bool sent = engine_.Send(
        "Target.createTarget", R"({"url":"about:blank","newWindow":true})", {},
        [this, failed](const Json::JsonValue* created)
        {
            const std::string* targetId = created != nullptr ? StringMember(created, "targetId") : nullptr;
            if (targetId == nullptr)
            {
                failed();
                return;
            }
            // The page is shared by the callbacks and filled step by step. Strings are copied into
            // it because the reply is lent for the duration of its callback.
            auto page = std::make_shared<SparePage>();
            page->targetId = *targetId;
            const std::string targetParams =
                ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(page->targetId); });
            // Used once a target exists. It is closed before the failure is reported, since a
            // half-made page would leave a window in the engine that nobody knows.
            const auto close = [this, targetParams, failed]
            {
                engine_.Send("Target.closeTarget", targetParams, {}, {});
                failed();
            };
            const bool asked = engine_.Send(
                "Target.attachToTarget",
                ObjectJson([&](Json::JsonWriter& w)
                           { w.Key("targetId").String(page->targetId).Key("flatten").Boolean(true); }),
                {},
                [this, page, targetParams, close](const Json::JsonValue* attached)
                {
                    const std::string* session = attached != nullptr ? StringMember(attached, "sessionId") : nullptr;
                    if (session == nullptr)
                    {
                        close();
                        return;
                    }
                    page->engineSession = *session;
                    const bool located = engine_.Send(
                        "Browser.getWindowForTarget", targetParams, {},
                        [this, page, close](const Json::JsonValue* window)
                        {
                            const std::int64_t windowId = window != nullptr ? IntegerMember(window, "windowId", 0) : 0;
                            // 0 stands for an error answer or a missing id; a page without its
                            // window could not be sized.
                            if (windowId == 0)
                            {
                                close();
                                return;
                            }
                            page->windowId = windowId;
                            SparePageMade(std::move(*page));
                        });
                    if (!located)
                    {
                        close();
                    }
                });
            if (!asked)
            {
                close();
            }
        });
    if (!sent)
    {
        SparePageMade(std::nullopt);
    }
}

// Ends the chain with a page or, for a failure, with nothing. In both cases the request flag is
// cleared, so waiting callers go on and a later call may try again.
void OrvexBrowserHostApp::SparePageMade(std::optional<SparePage> page)
{
    {
        std::lock_guard lock(spareMutex_);
        sparePageRequested_ = false;
        sparePage_ = std::move(page);
    }
    spareChanged_.notify_all();
}

// Takes the spare page if there is one or if it is made within kSparePageWait; otherwise the
// result is empty and the caller opens its own. CreatePage waits here on the UI thread, so the
// chain that makes the spare must not need the UI loop, and its steps indeed run on the engine's
// reader thread. A spare that comes too late is kept for the next page.
std::optional<OrvexBrowserHostApp::SparePage> OrvexBrowserHostApp::TakeSparePage()
{
    std::unique_lock lock(spareMutex_);
    // A spare on its way is nearer than a new window.
    spareChanged_.wait_for(lock, kSparePageWait, [this] { return !sparePageRequested_; });
    std::optional<SparePage> page = std::move(sparePage_);
    // A moved-from optional still holds a value; without the reset the next caller would get a
    // page with emptied ids.
    sparePage_.reset();
    return page;
}

// Compares the id first, because the caller passes on each vanished target that belongs to no
// session, and most likely another one than the spare.
void OrvexBrowserHostApp::ForgetSparePage(const std::string& targetId)
{
    std::lock_guard lock(spareMutex_);
    if (sparePage_ && sparePage_->targetId == targetId)
    {
        sparePage_.reset();
    }
}

// May be called twice for one page, by the confirmed close and by the detach event. The second
// call finds no session and does nothing. In the dedicated browser one tab's end closes the
// session only when OnTargetGone says so. The local reference keeps the session alive until its
// clean-up has returned.
void OrvexBrowserHostApp::PageGone(const std::string& targetId)
{
    if (auto session = FindByTarget(targetId))
    {
        if (session->Dedicated())
        {
            if (session->OnTargetGone(targetId))
            {
                std::erase(sessions_, session);
            }
            return;
        }
        session->OnPageClosed();
        std::erase(sessions_, session);
    }
}

void OrvexBrowserHostApp::BrowserPageStarted()
{
    ++livePages_;
}

void OrvexBrowserHostApp::BrowserPageFinished()
{
    // Guards against a finish without a start, which would otherwise take the count below zero and
    // keep the loop from quitting at the right moment.
    if (livePages_ == 0)
    {
        return;
    }
    if (--livePages_ == 0)
    {
        loop_.Quit();
    }
}

} // namespace Orvex::BrowserHost
