/*
 * Turns the settings of a presentation source into browser settings that show one slide of a PPTX
 * file. Configure checks the file, writes a single HTML page from the page head, the renderer
 * script, the Base64 deck and the start script, and then points the browser at that page with the
 * slide number as address fragment. The object remembers the page, the source path, its write time
 * and its slide information, so a call that changes just the slide number reuses the page. The
 * page's own script reacts to the new fragment and renders the other slide without decoding the
 * deck again.
 */
#include "runtime/browser/PresentationDocument.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Paths.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <atomic>
#include <fstream>
#include <string>
#include <system_error>

namespace Orvex::Native::Browser
{
namespace
{

using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// 8 MiB. ReadPresentationFile throws for a script above this size, and for an empty one.
constexpr std::uint64_t kRendererScriptLimit = 8'388'608;

// Shared by all objects in the process, so two pages named within the same clock tick still get
// different file names.
std::atomic<std::uint64_t> g_pageSerial{0};

// Ends inside an open script element, so the renderer script must be written directly after it.
// The policy allows inline scripts, which the page depends on because all its code is embedded,
// and sets connect-src to 'none'.
constexpr std::string_view kPageHead =
    "<!DOCTYPE html><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
    "'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src blob: data:; font-src blob: data:; "
    "media-src 'none'; connect-src 'none'; object-src 'none'; worker-src data:; base-uri 'none'; form-action "
    "'none'\"><style>html,body{margin:0;width:100%;height:100%;overflow:hidden;background:transparent}#stage{width:"
    "100%;height:100%}</style><div id=\"stage\"></div><script>";

// Decodes the deck, opens the viewer and shows the slide of the address fragment; a
// fragment change shows another slide after the one in progress.
constexpr std::string_view kPageScript =
    "';(function(){"
    "const stage=document.getElementById('stage');"
    "const fail=function(){stage.replaceChildren();console.error('OrvexPresentationFailed');};"
    "const raw=atob(deck);const bytes=new Uint8Array(raw.length);"
    "for(let i=0;i<raw.length;++i){bytes[i]=raw.charCodeAt(i);}"
    "let viewer=null;let queue=Promise.resolve();"
    "const decoded=function(){return Promise.all(Array.from(stage.querySelectorAll('img')).map(function(img){"
    "return img.decode().catch(function(){});}));};"
    "const select=function(){queue=queue.then(function(){"
    "const fragment=location.hash.replace(/^#/,'');"
    "const number=fragment===''?1:Number(fragment);"
    "if(!Number.isInteger(number)||number<1||number>viewer.slideCount){throw new Error('slide');}"
    "return viewer.renderSlide(number-1).then(decoded).then(function(){console.info('OrvexPresentationReady');});"
    "}).catch(fail);return queue;};"
    "document.addEventListener('click',function(event){event.preventDefault();},true);"
    "window.addEventListener('hashchange',function(){if(viewer){select();}});"
    "try{"
    "viewer=new OrvexPresentation.PptxViewer(stage,{fitMode:'contain',lazySlides:true,lazyMedia:true,pdfjs:false,"
    "zipLimits:OrvexPresentation.RECOMMENDED_ZIP_LIMITS,"
    "onNodeError:function(){console.error('OrvexPresentationFailed');},"
    "onSlideError:function(){console.error('OrvexPresentationFailed');}});"
    "OrvexPresentation.preparePresentation(bytes.buffer).then(function(prepared){"
    "return viewer.open(prepared,{renderMode:'slide'});}).then(select).catch(fail);"
    "}catch(error){fail();}"
    "})();</script>";

// Searches from the back, so the last of several settings with the same key wins. The returned
// pointer refers into `settings` and is valid only while that collection is unchanged.
const Runtime::Providers::SourceProviderSetting* LastSetting(const SourceProviderSettings& settings,
                                                             std::wstring_view key)
{
    for (auto it = settings.rbegin(); it != settings.rend(); ++it)
    {
        if (it->key == key)
        {
            return &*it;
        }
    }
    return nullptr;
}

// '%', '#' and '?' are left out on purpose of the address: unescaped in a path, they would start
// an escape, the fragment or a query. Bytes of 0x80 and above fall outside the ranges too, so
// non-ASCII text is escaped byte by byte.
bool IsKeptByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '/' || c == ':';
}

} // namespace

PresentationDocument::PresentationDocument(std::filesystem::path payloadRoot)
    : payloadRoot_(payloadRoot.empty() ? ::Orvex::Platform::Foundation::ResolveRuntimePayloadRoot()
                                       : std::move(payloadRoot))
{
}

PresentationDocument::~PresentationDocument()
{
    if (!pagePath_.empty())
    {
        // The error-code overload does not throw, so a page that cannot be deleted does not
        // disturb destruction.
        std::error_code ignored;
        std::filesystem::remove(pagePath_, ignored);
    }
}

BrowserResult PresentationDocument::Configure(const SourceProviderSettings& settings, BrowserSourceSettings& browser)
{
    const std::filesystem::path path = PresentationFilePathSetting(settings);
    const std::int64_t slideIndex = PresentationSlideIndexSetting(settings);
    // Throws for a missing file or an empty path.
    const std::filesystem::file_time_type writeTime = std::filesystem::last_write_time(path);

    // The empty page path covers the first call. For an unchanged file, going from slide 2 to
    // slide 5 skips this block and alters just the address fragment. The write time was taken
    // before the contents are read, so a file changed during the read compares as different on the
    // next call.
    if (path != sourcePath_ || writeTime != sourceWriteTime_ || pagePath_.empty())
    {
        PresentationInfo probed;
        if (BrowserResult probe = ProbePresentation(path, probed); probe.Failed())
        {
            return probe;
        }
        std::vector<char> bytes = ReadPresentationFile(path, kPresentationFileLimit);
        // Inspects the very bytes that go into the page, because the file may have changed since
        // the probe read it. Exceptions from here on pass to the caller, whereas the probe turns
        // its own into a result.
        PresentationInfo info;
        InspectPresentationPackage(bytes, info);
        // Checked before anything is written, so a bad slide number leaves the previous page and
        // all members as they were.
        if (slideIndex < 1 || slideIndex > static_cast<std::int64_t>(info.slideCount))
        {
            return PresentationFailure();
        }
        const std::vector<char> script =
            ReadPresentationFile(payloadRoot_ / "Presentation" / "presentation.js", kRendererScriptLimit);
        const std::filesystem::path folder =
            ::Orvex::Platform::Foundation::ResolveApplicationDataRoot() / "Cache" / "Presentation";
        std::filesystem::create_directories(folder);
        const std::uint64_t serial = ++g_pageSerial;
        // The process id separates processes that share the cache folder, and the time and serial
        // separate pages within one process, giving names such as "4120-98765-3.html".
        const std::filesystem::path page =
            folder / (std::to_string(::Orvex::Platform::Foundation::CurrentProcessId()) + "-" +
                      std::to_string(::Orvex::Platform::Foundation::MonotonicNanosecondsNow()) + "-" +
                      std::to_string(serial) + ".html");
        bool written = false;
        {
            // If opening fails, the stream stays in the failed state and the writes below do
            // nothing, so the single check after closing covers every step.
            std::ofstream out(page, std::ios::binary | std::ios::trunc);
            out.write(kPageHead.data(), static_cast<std::streamsize>(kPageHead.size()));
            out.write(script.data(), static_cast<std::streamsize>(script.size()));
            // Ends the renderer script and opens a string literal that the leading quote of
            // kPageScript closes. The Base64 alphabet has no quote, backslash or '<', so the deck
            // cannot end the literal or the script element early.
            constexpr std::string_view kDeckOpening = "</script><script>const deck='";
            out.write(kDeckOpening.data(), static_cast<std::streamsize>(kDeckOpening.size()));
            const std::string deck = Core::Security::Base64Encode(std::as_bytes(std::span(bytes)));
            // Clearing alone would keep the capacity. The raw deck is no longer needed, and its
            // Base64 text is about a third larger, so both should not stay in memory during the
            // write.
            bytes.clear();
            bytes.shrink_to_fit();
            out.write(deck.data(), static_cast<std::streamsize>(deck.size()));
            out.write(kPageScript.data(), static_cast<std::streamsize>(kPageScript.size()));
            // Closing flushes the buffered data, so the state must be read afterwards to notice a
            // full disk. The file is also closed before a failed page is removed.
            out.close();
            written = !out.fail();
        }
        if (!written)
        {
            std::error_code ignored;
            std::filesystem::remove(page, ignored);
            return PresentationFailure();
        }
        // The old page goes only once its replacement is complete, so an earlier failure still
        // leaves a page to show.
        if (!pagePath_.empty())
        {
            std::error_code ignored;
            std::filesystem::remove(pagePath_, ignored);
        }
        pagePath_ = page;
        sourcePath_ = path;
        sourceWriteTime_ = writeTime;
        info_ = info;
    }
    // Needed when the block above was skipped: with an unchanged deck of 12 slides, a new slide
    // number of 13 is caught here.
    if (slideIndex < 1 || slideIndex > static_cast<std::int64_t>(info_.slideCount))
    {
        return PresentationFailure();
    }

    // Starting from a fresh object keeps values of an earlier configuration from surviving in
    // fields not set below.
    browser = BrowserSourceSettings{};
    browser.url = PresentationPageAddress(pagePath_, slideIndex);
    browser.localFile = false;
    browser.localFilePath.clear();
    browser.width = info_.width;
    browser.height = info_.height;
    browser.useCustomFrameRate = false;
    browser.fps = 30;
    browser.customCss.clear();
    browser.shutdownWhenNotVisible = false;
    browser.refreshWhenSceneBecomesActive = false;
    browser.pagePermissionLevel = BrowserPagePermissionLevel::None;
    browser.controlAudioViaMixer = false;
    browser.browserPanel = false;
    browser.refreshSerial = 0;
    browser.presentation = true;
    browser.visualRegions = false;
    return OkBrowserResult();
}

std::wstring PresentationPageAddress(const std::filesystem::path& pagePath, std::int64_t slideIndex)
{
    const std::u8string utf8 = pagePath.u8string();
    std::wstring address = !utf8.empty() && utf8.front() == u8'/' ? L"file://" : L"file:///";
    constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    for (const char8_t unit : utf8)
    {
        const auto c = static_cast<unsigned char>(unit);
        if (IsKeptByte(c))
        {
            address.push_back(static_cast<wchar_t>(c));
        }
        else
        {
            address.push_back(L'%');
            // High half first, then low half: the byte 0xC3 gives "%C3".
            address.push_back(kHex[c >> 4]);
            address.push_back(kHex[c & 0xF]);
        }
    }
    return address + L"#" + std::to_wstring(slideIndex);
}

std::filesystem::path PresentationFilePathSetting(const SourceProviderSettings& settings)
{
    const auto* setting = LastSetting(settings, L"filePath");
    return setting == nullptr ? std::filesystem::path() : Core::Paths::FromWideText(setting->textValue);
}

// Slide numbers start at 1. The value is returned without a range check, which Configure makes
// against the slide count.
std::int64_t PresentationSlideIndexSetting(const SourceProviderSettings& settings)
{
    const auto* setting = LastSetting(settings, L"slideIndex");
    return setting == nullptr ? 1 : setting->intValue;
}

Runtime::Providers::SourceProviderCatalogEntry BuildPresentationProviderCatalogEntry()
{
    Runtime::Providers::SourceProviderCatalogEntry entry = BuildBrowserSourceProviderCatalogEntry();
    entry.providerKey = L"Presentation";
    entry.displayName = L"PowerPoint (PPTX)";
    entry.sourceTypeName = L"Presentation";
    entry.sourceTypeValue = 80;
    entry.capabilities = 0x11;
    entry.audioDeliveryFlags = 0;
    // The entry starts as a copy of the browser source's, so its default settings must be dropped
    // before the two presentation settings are added.
    entry.defaultSettings.clear();
    Media::Sources::AddPathDefault(entry.defaultSettings, L"filePath", {});
    Media::Sources::AddIntDefault(entry.defaultSettings, L"slideIndex", 1);
    return entry;
}

} // namespace Orvex::Native::Browser
