// Login forms of the dedicated browser. A script in a world of its own in each tab's main
// frame finds the page's login form, reports it and where it is, captures a submitted
// user name and password and fills a login on request. The host keeps per tab what it
// reported, on secure pages only, and publishes it without the password; the runtime
// decides what to save and fill. Every copy of a password the host makes is erased.

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserText.h"
#include "browser-common/OBrowserVault.h"
#include "browser-host/BrowserHostAddress.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"
#include "browser-host/BrowserHostPageBridge.h"
#include "foundation/security/SecureErase.h"

#include <algorithm>

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

// Both calls in InstallCredentialForms pass this name. The engine exposes the binding only in
// worlds that carry it, so the script finds its report function only while the two agree.
constexpr const char* kLoginWorldName = "orvex-login";
// The script reads and deletes this binding by its literal name, so a change here needs the same
// change inside kLoginScript.
constexpr const char* kLoginBindingName = "__orvexLogin";
// Counted in UTF-16 units for each report field but the password. The whole report is parsed with
// six times this, 98304, as its limit.
constexpr std::size_t kMaxLoginText = 16384;
// The same bound as in the script's capture function, and in the same unit, since a JavaScript
// string length also counts UTF-16 units.
constexpr std::size_t kMaxLoginPassword = 4096;
// Bounds every number read from the geometry. Two clamped values add up to at most 65536, so sums
// such as x + width cannot overflow 32 bits.
constexpr std::int64_t kMaxFormCoordinate = 32768;
// One fill can be pending at a time, so this is also the longest that a silent page can block the
// next fill.
constexpr std::chrono::milliseconds kLoginFillLimit{500};
// Shared by the answer that carries a captured login and by the fill outcomes; the request id sent
// along tells the receiver which request is answered.
constexpr std::wstring_view kCredentialResponse = L"Browser credential response.";

// Reports [page address, kind, form token, action, detail, password] through the
// binding; `window.__orvexLoginFill(token, user, password, explicit)` fills.
constexpr const char* kLoginScript = R"script((() => {
  if (window !== window.top) { return; }
  const report = window.__orvexLogin;
  delete window.__orvexLogin;
  if (typeof report !== 'function' || window.__orvexLoginFill) { return; }
  const send = (kind, token, action, detail, password) =>
    report(JSON.stringify([location.href, kind, token, action, detail, password]));
  const words = new Uint32Array(4);
  crypto.getRandomValues(words);
  const secret = Array.from(words, (word) => word.toString(16).padStart(8, '0')).join('');
  let serial = 0, target = null, signature = '', lastGeometry = '', focusCount = 0, typed = '', lastCapture = 0;
  let scheduled = false;
  const token = () => secret + ':' + serial;
  const tokens = (field) => String(field.getAttribute('autocomplete') || '').toLowerCase().split(/\s+/);
  const usable = (field) => !!field && !field.disabled && !field.readOnly && field.getClientRects().length > 0 &&
    getComputedStyle(field).visibility !== 'hidden';
  const detect = () => {
    const inputs = Array.from(document.querySelectorAll('input')).slice(0, 100);
    const passwords = inputs.filter((f) => usable(f) && f.type === 'password' && !tokens(f).includes('one-time-code'));
    const password = passwords.find((f) => tokens(f).includes('new-password')) || passwords[0] || null;
    const form = password ? password.form : null;
    const names = inputs.filter((f) => usable(f) && (f.type === 'text' || f.type === 'email') &&
      (!form || f.form === form) && !tokens(f).includes('one-time-code'));
    let user = names.find((f) => tokens(f).includes('username')) || names.find((f) => f.type === 'email') || null;
    if (!user) {
      const before = password
        ? names.filter((f) => f.compareDocumentPosition(password) & Node.DOCUMENT_POSITION_FOLLOWING) : names;
      user = before[before.length - 1] || null;
    }
    if (!password && (!user || !(tokens(user).includes('username') || user.type === 'email'))) { return null; }
    const owner = form || (user && user.form);
    let action = location.href;
    const attribute = owner && owner.getAttribute('action');
    try {
      if (attribute) { action = new URL(attribute, location.href).href; }
      if (new URL(action).origin !== location.origin) { return null; }
    } catch (error) { return null; }
    return { user, password, passwords, action };
  };
  const scan = () => {
    scheduled = false;
    const found = detect();
    if (!found) {
      if (target) { target = null; signature = ''; send('clear', '', location.href, '', ''); }
      return;
    }
    const next = [location.href, found.action, !!found.password, found.user ? found.user.id : '',
                  found.password ? found.password.id : ''].join('|');
    if (next !== signature || !target || target.user !== found.user || target.password !== found.password) {
      signature = next;
      target = found;
      serial += 1;
      lastGeometry = '';
      send('form', token(), found.action, '', '');
    }
    const active = document.activeElement;
    const focused = document.hasFocus() && !!active && (active === found.user || active === found.password);
    const field = focused ? active : (found.user || found.password);
    const box = field.getBoundingClientRect();
    const geometry = JSON.stringify({ focused, passwordOnly: !found.user, x: Math.round(box.x), y: Math.round(box.y),
      width: Math.round(box.width), height: Math.round(box.height), viewportWidth: window.innerWidth,
      viewportHeight: window.innerHeight, serial: focusCount });
    if (geometry !== lastGeometry) { lastGeometry = geometry; send('focus', token(), found.action, geometry, ''); }
  };
  const trigger = () => { if (!scheduled) { scheduled = true; setTimeout(scan, 100); } };
  for (const name of ['focusin', 'focusout', 'pointerdown']) {
    document.addEventListener(name, () => { focusCount += 1; trigger(); }, true);
  }
  for (const name of ['focus', 'blur']) { window.addEventListener(name, () => { focusCount += 1; trigger(); }); }
  document.addEventListener('scroll', trigger, { capture: true, passive: true });
  window.addEventListener('resize', trigger);
  document.addEventListener('DOMContentLoaded', trigger, { once: true });
  for (const name of ['pageshow', 'hashchange', 'popstate']) {
    window.addEventListener(name, () => { signature = ''; trigger(); });
  }
  new MutationObserver(trigger).observe(document, { childList: true, subtree: true });
  document.addEventListener('input', (event) => {
    const field = event.target;
    if (event.isTrusted && field instanceof HTMLInputElement && (field.type === 'text' || field.type === 'email')) {
      typed = field.value;
    }
  }, true);
  const capture = (event) => {
    if (!event.isTrusted) { return; }
    if (event.type === 'click') {
      const button = event.target instanceof Element && event.target.closest('button, input');
      if (!button || button.type !== 'submit') { return; }
    }
    if (event.type === 'keydown' && event.key !== 'Enter') { return; }
    const found = detect();
    if (!found || !found.password) { return; }
    const password = found.password.value;
    if (password.length < 1 || password.length > 4096) { return; }
    if (found.passwords.length > 1 && !found.passwords.some((f) => f.getAttribute('autocomplete') === 'new-password') &&
        new Set(found.passwords.map((f) => f.value)).size > 1) { return; }
    const named = document.querySelector('input[autocomplete="username"]');
    const user = found.user ? found.user.value : named ? named.value : typed;
    if (user.length > 1024) { return; }
    const now = Date.now();
    if (now - lastCapture < 200) { return; }
    lastCapture = now;
    send('submit', token(), found.action, user, password);
  };
  for (const name of ['submit', 'click', 'keydown']) { document.addEventListener(name, capture, true); }
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  Object.defineProperty(window, '__orvexLoginFill', { value: (expected, user, password, explicit) => {
    if (!target || expected !== token()) { return false; }
    const now = detect();
    if (!now || now.action !== target.action || now.user !== target.user || now.password !== target.password) {
      return false;
    }
    const put = (field, value) => {
      if (usable(field) && (explicit || field.value === '')) {
        setter.call(field, value);
        field.dispatchEvent(new Event('input', { bubbles: true }));
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }
    };
    if (target.user) { put(target.user, user); typed = user; }
    if (target.password) { put(target.password, password); }
    return true;
  } });
  send('status', '', location.href, 'ready', '');
  trigger();
})())script";

std::wstring_view WithoutFragment(std::wstring_view address)
{
    return address.substr(0, address.find(L'#'));
}

// Overwrites the characters before clear(), because clear() only resets the length and would leave
// nothing for size() to cover.
void EraseUtf8(std::string& text) noexcept
{
    if (!text.empty())
    {
        ::Orvex::Platform::Foundation::SecureErase(text.data(), text.size());
    }
    text.clear();
}

} // namespace

// Prepares one tab's engine session. The script runs only in documents created after this call, so
// a page that is already loaded reports nothing until the next document.
void OrvexBrowserHostClient::InstallCredentialForms(const std::string& engineSession)
{
    BrowserEngine& engine = app_.Engine();
    engine.Call("Runtime.addBinding",
                ObjectJson([](Json::JsonWriter& w)
                           { w.Key("name").String(kLoginBindingName).Key("executionContextName").String(kLoginWorldName); }),
                engineSession, kEngineCallMilliseconds);
    // Registered after the binding: the script gives up at once when it finds no report function
    // in its world.
    engine.Call("Page.addScriptToEvaluateOnNewDocument",
                ObjectJson([](Json::JsonWriter& w)
                           { w.Key("source").String(kLoginScript).Key("worldName").String(kLoginWorldName); }),
                engineSession, kEngineCallMilliseconds);
}

// The security state belongs to the tab and not to the address passed in, so callers must pass the
// address the tab is showing. ReceiveLoginForm compares the two first, and CredentialCommand
// passes the tab's current address itself.
bool OrvexBrowserHostClient::SecureLoginPage(const Tab& tab, std::wstring_view address) const
{
    if (!OBrowser::CredentialOriginAllowed(address))
    {
        return false;
    }
    // Plain http passes only for the loopback host; anything else needs the engine's
    // word that the connection and everything shown are secure.
    return address.starts_with(L"http:") || tab.securityState == "secure";
}

// Handles one call of the script's binding: parses the report, checks its shape and its page, then
// updates the tab's credentials by report kind. Once the erase helper exists, every way out runs
// it, because any report may carry a password.
void OrvexBrowserHostClient::ReceiveLoginForm(std::int32_t tabId, const Json::JsonValue& params)
{
    Tab* tab = OpenTab(tabId);
    const std::string* payload = StringMember(&params, "payload");
    Json::JsonValue report;
    std::wstring error;
    // The payload is tested before it is dereferenced. A missing tab also makes this false, which
    // leaves items null and returns before the tab is used further down.
    const bool parsed = payload != nullptr && tab != nullptr && Dedicated() &&
                        Json::ParseJson(*payload, report, error, 6 * kMaxLoginText);
    const auto* items = parsed ? Json::JsonArrayValue(&report) : nullptr;
    std::vector<std::wstring> texts;
    // The password exists twice here, as UTF-8 in the parsed report and as a wide copy in texts,
    // so both are wiped. A new early return must go through this helper too.
    const auto erase = [&]
    {
        for (std::wstring& text : texts)
        {
            OBrowser::EraseText(text);
        }
        EraseJsonStrings(report);
    };
    // The script's send function always builds six entries, so any other count is not one of its
    // reports.
    if (items == nullptr || items->size() != 6)
    {
        return erase();
    }
    // Each entry must be a string within its limit before it is widened. Index 5 is the password
    // and has the smaller limit; the other five share the larger one.
    for (std::size_t i = 0; i < items->size(); ++i)
    {
        const std::string* text = (*items)[i].String();
        if (text == nullptr || Utf16LengthOfUtf8(*text) > (i == 5 ? kMaxLoginPassword : kMaxLoginText))
        {
            return erase();
        }
        texts.push_back(OBrowser::Wide(*text));
    }
    // These refer into texts, which must not grow from here on, and their contents are gone once
    // erase has run.
    const std::wstring& page = texts[0];
    const std::wstring& kind = texts[1];
    if (WithoutFragment(page) != WithoutFragment(tab->currentUrl) ||
        OBrowser::WebOrigin(texts[3]) != OBrowser::WebOrigin(page) || OBrowser::WebOrigin(page).empty() ||
        !SecureLoginPage(*tab, page))
    {
        return erase();
    }
    CredentialPage& credentials = tab->credentials;
    // Remembers which script world sent the report, since the fill function exists only there.
    // CredentialCommand evaluates in this context and refuses to fill while it is 0.
    tab->loginContext = IntegerMember(&params, "executionContextId", 0);
    if (kind == L"status")
    {
        // The text comes from the page side and is published in the tab's state, so it is cut to
        // 16 characters; the script itself sends "ready".
        credentials.bridgeStatus = texts[4].substr(0, 16);
    }
    else if (kind == L"form")
    {
        // Stored in the cleaned form because later checks compare it with CleanUrl of the tab's
        // current address.
        credentials.page = CleanUrl(page);
        credentials.formOrigin = OBrowser::WebOrigin(page);
        // Two identifiers are kept for a form. This one is the script's own and is handed back to
        // it on a fill; formSerial is the host's number, which is published and must come back as
        // the command's token.
        credentials.formToken = texts[2];
        // Forms, focus reports and captured logins draw from one counter, so a number given to one
        // of them is not given to another.
        credentials.formSerial = ++credentialSerial_;
        // The old box belongs to the previous form, so the new one counts as unfocused until its
        // first geometry report.
        credentials.focused = false;
    }
    else if (kind == L"clear")
    {
        // Serial 0 stands for no form, and the fill command refuses token 0. A login already
        // captured is left alone, so it can still be offered for saving after the form has gone.
        credentials.formSerial = 0;
        credentials.formOrigin.clear();
        credentials.formToken.clear();
        credentials.focused = false;
    }
    else if (kind == L"focus")
    {
        // A late report about an earlier form carries an older token and must not move the box of
        // the current one.
        if (texts[2] == credentials.formToken)
        {
            Json::JsonValue geometry;
            if (texts[4].size() > kMaxLoginText ||
                !Json::ParseJson(Utf8(texts[4]), geometry, error, kMaxLoginText) ||
                Json::JsonObjectValue(&geometry) == nullptr)
            {
                return erase();
            }
            // Clamps before narrowing to 32 bits, so 100000 becomes 32768 rather than a wrapped
            // value. A missing member reads as 0, which for a width or height makes the field
            // count as unfocused.
            const auto read = [&](std::string_view name)
            {
                return static_cast<std::int32_t>(
                    std::clamp(OBrowser::Integer(&geometry, name, 0), -kMaxFormCoordinate, kMaxFormCoordinate));
            };
            credentials.x = read("x");
            credentials.y = read("y");
            credentials.width = read("width");
            credentials.height = read("height");
            credentials.viewportWidth = read("viewportWidth");
            credentials.viewportHeight = read("viewportHeight");
            credentials.passwordOnly = OBrowser::Boolean(&geometry, "passwordOnly");
            // Focus counts only if the box has a size and overlaps the viewport. With a viewport
            // width of 800, x = -50 and width = 200 passes, as the right edge is at 150; x = -200
            // with the same width ends at 0 and fails.
            credentials.focused = OBrowser::Boolean(&geometry, "focused") && credentials.width > 0 &&
                                  credentials.height > 0 && credentials.viewportWidth > 0 &&
                                  credentials.viewportHeight > 0 && credentials.x + credentials.width > 0 &&
                                  credentials.x < credentials.viewportWidth &&
                                  credentials.y < credentials.viewportHeight && credentials.y + credentials.height > 0;
            // Advances with every accepted geometry. The script puts its own focus count into the
            // geometry, so focusing the same field again reports even when the box has not moved,
            // and readers see a new number.
            credentials.focusSerial = ++credentialSerial_;
        }
    }
    else if (kind == L"submit" && savePasswords_)
    {
        // A new submit replaces any login still waiting in this tab. Its new serial makes commands
        // that carry the old one fail instead of acting on the wrong login.
        credentials.promptSerial = ++credentialSerial_;
        credentials.loginOrigin = OBrowser::WebOrigin(page);
        credentials.loginUsername = texts[4];
        // Wiped before the assignment, since a shorter password would leave the tail of the old
        // one in the buffer and a longer one could release that buffer unwiped.
        OBrowser::EraseText(credentials.loginPassword);
        credentials.loginPassword = texts[5];
    }
    // The values to keep have been copied by now. A submit that arrives while saving is off, or an
    // unknown kind, stores nothing and is wiped here as well.
    erase();
    PublishWorkspace();
}

// Serves three commands on one tab. 22 hands out the captured login and 24 drops it, both matched
// by promptSerial; the rest of the body is the fill, matched by formSerial. A false return means
// refused, with no response sent from here; for a fill, true means only that it was started.
bool OrvexBrowserHostClient::CredentialCommand(std::uint64_t requestId, std::uint32_t command, std::int32_t tabId,
                                               const Json::JsonValue& payload)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr)
    {
        return false;
    }
    CredentialPage& credentials = tab->credentials;
    // A missing token reads as 0, the value that also marks no prompt and no form, so each branch
    // has to reject 0 explicitly.
    const auto token = static_cast<std::uint64_t>(OBrowser::Integer(&payload, "token", 0));
    if (command == 22)
    {
        if (credentials.promptSerial == 0 || token != credentials.promptSerial)
        {
            return false;
        }
        std::wstring detail = L"{\"origin\":" + OBrowser::Wide(OBrowser::Quote(credentials.loginOrigin)) +
                              L",\"username\":" + OBrowser::Wide(OBrowser::Quote(credentials.loginUsername));
        // Kept in named strings, unlike the origin and user name, so that they can be erased after
        // sending. The stored password stays until command 24, which lets 22 be repeated with the
        // same token.
        std::string quoted = OBrowser::Quote(credentials.loginPassword);
        std::wstring password = OBrowser::Wide(quoted);
        detail += L",\"password\":" + password + L"}";
        ipc_->SendStatus(0, kCredentialResponse, detail, requestId);
        EraseUtf8(quoted);
        OBrowser::EraseText(password);
        OBrowser::EraseText(detail);
        return true;
    }
    if (command == 24)
    {
        if (token == 0 || token != credentials.promptSerial)
        {
            return false;
        }
        // Ends the prompt, so a second 24 or a later 22 with the same token is refused.
        credentials.promptSerial = 0;
        OBrowser::EraseText(credentials.loginPassword);
        credentials.loginUsername.clear();
        return true;
    }
    // 23: a fill of the detected form, while no other fill is pending.
    const auto reject = [&]
    {
        // Publishes the refusal before returning, so the tab's state shows it as well as the
        // caller's result.
        credentials.bridgeStatus = L"rejected";
        PublishWorkspace();
        return false;
    };
    // pendingFillRequest_ is the only slot, with 0 meaning free, so a fill needs a request id
    // other than 0. If the form had serial 7 and a newer one took 9, a fill with token 7 stops
    // here.
    if (pendingFillRequest_ != 0 || token == 0 || token != credentials.formSerial)
    {
        return reject();
    }
    // The tab may have navigated or lost its secure state since the form was reported, so both are
    // checked again at the moment of filling.
    if (credentials.page != CleanUrl(tab->currentUrl) || !SecureLoginPage(*tab, tab->currentUrl) ||
        tab->loginContext == 0)
    {
        return reject();
    }
    // Taken before sending, because both the answer and the timeout are matched against this
    // request.
    pendingFillRequest_ = requestId;
    pendingFillTab_ = tabId;
    std::string user = Utf8(OBrowser::Text(&payload, "username"));
    std::wstring widePassword = OBrowser::Text(&payload, "password");
    std::string password = Utf8(widePassword);
    OBrowser::EraseText(widePassword);
    // Each value goes into a double-quoted JavaScript literal, so it is escaped to keep a quote or
    // backslash from ending it: a"b is written as a\"b. The script compares the token with its own
    // and returns false if its form has changed.
    std::string expression = "window.__orvexLoginFill(\"" + Json::EscapeJsonString(Utf8(credentials.formToken)) +
                             "\", \"" + Json::EscapeJsonString(user) + "\", \"";
    std::string escaped = Json::EscapeJsonString(password);
    expression += escaped + "\", " + Bool(OBrowser::Boolean(&payload, "explicit")) + ")";
    std::string params = ObjectJson(
        [&](Json::JsonWriter& w)
        {
            w.Key("expression").String(expression).Key("contextId").Integer(tab->loginContext);
            w.Key("returnByValue").Boolean(true);
        });
    // The answer and the timer can both arrive after this client is gone; a weak pointer lets them
    // do nothing then without keeping it alive.
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    app_.Engine().Send("Runtime.evaluate", params, tab->engineSession,
                       [weak, &loop, requestId](const Json::JsonValue* result)
                       {
                           // The engine wraps the script's return value as result.value. No reply,
                           // or a reply without a boolean there, as when the script threw, becomes
                           // -1; true becomes 1 and false 0.
                           const bool* filled = result != nullptr
                                                    ? Json::JsonBoolean(Json::JsonFind(Json::JsonFind(result, "result"), "value"))
                                                    : nullptr;
                           const int outcome = filled == nullptr ? -1 : *filled ? 1 : 0;
                           // Only the number is carried to the loop, where the client's state is
                           // changed; the pointer to the reply is not kept.
                           loop.Post(
                               [weak, requestId, outcome]
                               {
                                   if (auto self = weak.lock())
                                   {
                                       self->ReceiveLoginFillResult(requestId, outcome);
                                   }
                               });
                       });
    // Each of these holds the password or user name, raw, escaped or inside the request, so a new
    // intermediate string belongs in this list.
    for (std::string* secret : {&user, &password, &escaped, &expression, &params})
    {
        EraseUtf8(*secret);
    }
    // Not cancelled when the answer comes first; ExpireLoginFill then finds another request id, or
    // 0, and returns.
    loop.PostDelayed(kLoginFillLimit,
                     [weak, requestId]
                     {
                         if (auto self = weak.lock())
                         {
                             self->ExpireLoginFill(requestId);
                         }
                     });
    return true;
}

// Whichever comes first, this or the timeout, frees the slot and answers the request. The later
// one fails the comparison, so a request is not answered twice.
void OrvexBrowserHostClient::ReceiveLoginFillResult(std::uint64_t requestId, int outcome)
{
    if (pendingFillRequest_ == 0 || pendingFillRequest_ != requestId)
    {
        return;
    }
    // The tab may have closed in the meantime; the request is still answered below.
    if (Tab* tab = FindTab(pendingFillTab_))
    {
        // The page's script refused (its form changed) or was not there to ask.
        tab->credentials.bridgeStatus = outcome == 1 ? L"filled" : outcome == 0 ? L"stale" : L"message";
    }
    pendingFillRequest_ = 0;
    pendingFillTab_ = 0;
    // The state shows the outcome by the time the answer arrives.
    PublishWorkspace();
    ipc_->SendStatus(0, kCredentialResponse, outcome == 1 ? L"{\"filled\":true}" : L"{\"filled\":false}", requestId);
}

// Gives up on a fill that got no answer in time. The slot is freed for the next one, and an answer
// that arrives afterwards no longer matches and is dropped.
void OrvexBrowserHostClient::ExpireLoginFill(std::uint64_t requestId)
{
    if (pendingFillRequest_ == 0 || pendingFillRequest_ != requestId)
    {
        return;
    }
    pendingFillRequest_ = 0;
    pendingFillTab_ = 0;
    ipc_->SendStatus(0, kCredentialResponse, L"{\"filled\":false}", requestId);
}

// Switching saving off also drops logins already captured in every tab: serial 0 makes command 22
// refuse, and the password is erased. Switching it on affects only later submits.
void OrvexBrowserHostClient::SetSavePasswords(bool save)
{
    savePasswords_ = save;
    if (!save)
    {
        for (auto& [id, tab] : tabs_)
        {
            tab.credentials.promptSerial = 0;
            OBrowser::EraseText(tab.credentials.loginPassword);
        }
    }
}

// Returns members with a leading comma, to be appended inside an object that already has one. The
// published "formToken" is the host's serial and not the script's token, and the password is left
// out.
std::string OrvexBrowserHostClient::CredentialStateJson(const Tab& tab) const
{
    const CredentialPage& c = tab.credentials;
    // The form counts only while its page is the one shown.
    const bool current = !c.page.empty() && c.page == CleanUrl(tab.currentUrl);
    // After a navigation the old form's origin is published empty and its focus as false, while
    // its serial and box stay as they were; readers must go by the origin and the focus.
    return ",\"loginBridge\":" + OBrowser::Quote(c.bridgeStatus) + ",\"formToken\":" + std::to_string(c.formSerial) +
           ",\"formOrigin\":" + OBrowser::Quote(current ? c.formOrigin : std::wstring()) +
           ",\"loginPrompt\":" + std::to_string(c.promptSerial) + ",\"loginOrigin\":" + OBrowser::Quote(c.loginOrigin) +
           ",\"loginUsername\":" + OBrowser::Quote(c.loginUsername) + ",\"formFocused\":" + Bool(current && c.focused) +
           ",\"formFocus\":" + std::to_string(c.focusSerial) + ",\"passwordOnly\":" + Bool(c.passwordOnly) +
           ",\"formX\":" + std::to_string(c.x) + ",\"formY\":" + std::to_string(c.y) +
           ",\"formWidth\":" + std::to_string(c.width) + ",\"formHeight\":" + std::to_string(c.height) +
           ",\"formViewportWidth\":" + std::to_string(c.viewportWidth) +
           ",\"formViewportHeight\":" + std::to_string(c.viewportHeight);
}

} // namespace Orvex::BrowserHost
