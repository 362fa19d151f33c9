#include "runtime/session/obrowser/OBrowserDrawing.h"

#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ProcessIdentity.h"
#include "runtime/browser/OBrowserCapture.h"
#include "runtime/graphics/GraphicsSession.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <set>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime::OBrowserDrawing
{

namespace
{

namespace DS = Graphics::DrawSources;
namespace Json = Core::Security;
using Core::OBrowser::Integer;
using Core::OBrowser::Text;

constexpr std::size_t kMaximumImagePathCharacters = 32768;
constexpr std::int64_t kLowestCoordinate = -8192;
constexpr std::int64_t kHighestCoordinate = 16384;

Core::CoreResult Invalid()
{
    return Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument, L"oBrowser.drawing.invalid");
}

std::uint64_t Now() noexcept
{
    return ::Orvex::Platform::Foundation::MonotonicNanosecondsNow();
}

DS::Command Make(std::uint32_t kind, std::wstring overlayId)
{
    DS::Command command;
    command.Kind = kind;
    command.SourceId = std::move(overlayId);
    return command;
}

const Json::JsonValue* ActiveTab(const Json::JsonValue& workspace, const Json::JsonValue::Array& tabs)
{
    const std::int64_t active = Integer(&workspace, "active", 0);
    const auto found = std::find_if(tabs.begin(), tabs.end(),
                                    [&](const Json::JsonValue& tab) { return Integer(&tab, "id", 0) == active; });
    return found == tabs.end() ? nullptr : &*found;
}

// An integer member within [low, high]; `value` keeps its default when the member is
// absent. False when it is present but no integer, or out of range.
bool ReadBounded(const Json::JsonValue& arguments, std::string_view name, std::int64_t low, std::int64_t high,
                 std::int64_t& value)
{
    const Json::JsonValue* member = arguments.Find(name);
    if (member != nullptr)
    {
        const std::int64_t* integer = member->Integer();
        if (integer == nullptr)
        {
            return false;
        }
        value = *integer;
    }
    return value >= low && value <= high;
}

void AppendNumber(std::string& out, std::uint64_t value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

void AppendNumber(std::string& out, std::int64_t value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

Core::CoreResult Configure(const Board& board, const std::wstring& key, const Json::JsonValue& arguments,
                           const Json::JsonValue& workspace, const CaptureTargets& captureTargets,
                           const CommandSink& send)
{
    DS::Settings copy = board.tool;
    std::int64_t tool = copy.Tool;
    std::int64_t size = static_cast<std::int64_t>(copy.ToolSize);
    std::int64_t alpha = static_cast<std::int64_t>(copy.ToolAlpha);
    std::int64_t color = Integer(&arguments, "color", copy.ToolColor);
    if (!ReadBounded(arguments, "tool", 0, 11, tool) || !ReadBounded(arguments, "size", 1, 100, size) ||
        !ReadBounded(arguments, "alpha", 1, 100, alpha) || color < 0 || color > 0xFFFFFFFFll)
    {
        return Invalid();
    }
    std::wstring image = copy.ToolImagePath;
    if (Json::JsonString(arguments.Find("image")) != nullptr)
    {
        image = Text(&arguments, "image");
    }
    if (image.size() > kMaximumImagePathCharacters)
    {
        return Invalid();
    }
    const bool visible = Core::OBrowser::Boolean(&arguments, "visible");
    copy.Tool = static_cast<std::uint32_t>(tool);
    copy.ToolSize = static_cast<double>(size);
    copy.ToolAlpha = static_cast<double>(alpha);
    copy.ToolColor = static_cast<std::uint32_t>(color);
    copy.ToolImagePath = std::move(image);
    copy.TemporaryDrawing = Core::OBrowser::Boolean(&arguments, "temporary");
    const auto page = board.pages.find(key);
    // A page drawn on keeps the size its ink was drawn at.
    if (page != board.pages.end() && page->second.drawn)
    {
        copy.Width = page->second.settings.Width;
        copy.Height = page->second.settings.Height;
    }
    else
    {
        copy.Width = board.viewportWidth;
        copy.Height = board.viewportHeight;
    }
    copy.DrawingEnabled = copy.Tool != 0 && visible;
    if (!DS::IsValid(copy))
    {
        return Invalid();
    }
    board.open = visible;
    board.tool = copy;
    OBrowserSession::DrawingPage& configured = board.pages[key];
    configured.settings = copy;
    configured.registered = false;
    Reconcile(board, workspace, captureTargets, send);
    DS::Command update = Make(DS::UpdateSettings, OverlayId(key));
    update.Settings = std::move(copy);
    send(std::move(update));
    return {};
}

} // namespace

std::wstring OverlayId(std::wstring_view captureKey)
{
    return L"obrowser-draw:" + std::wstring(captureKey);
}

void Reconcile(const Board& board, const Json::JsonValue& workspace, const CaptureTargets& captureTargets,
               const CommandSink& send)
{
    const Json::JsonValue::Array* tabs = Json::JsonArrayValue(workspace.Find("tabs"));
    if (tabs == nullptr)
    {
        return;
    }
    const std::int64_t active = Integer(&workspace, "active", 0);
    std::set<std::wstring> seen;
    for (const Json::JsonValue& tab : *tabs)
    {
        const std::wstring key = Text(&tab, "captureKey");
        if (key.empty())
        {
            continue;
        }
        seen.insert(key);
        const bool isActive = Integer(&tab, "id", 0) == active;
        auto found = board.pages.find(key);
        if (found == board.pages.end() && board.open && isActive)
        {
            OBrowserSession::DrawingPage page;
            page.settings = board.tool;
            page.settings.Width = board.viewportWidth;
            page.settings.Height = board.viewportHeight;
            found = board.pages.emplace(key, std::move(page)).first;
        }
        if (found == board.pages.end())
        {
            continue;
        }
        OBrowserSession::DrawingPage& page = found->second;
        const std::wstring overlayId = OverlayId(key);
        const std::int64_t visit = Integer(&tab, "visit", 0);
        if (visit != page.visit && visit != 0 && page.visit != 0)
        {
            // The tab went to another page: its ink belonged to the old one.
            send(Make(DS::RemoveOverlay, overlayId));
            page.registered = false;
            page.drawn = false;
            page.settings.Width = board.viewportWidth;
            page.settings.Height = board.viewportHeight;
        }
        page.visit = visit;
        std::vector<std::wstring> targets;
        if (isActive)
        {
            targets.emplace_back(kOBrowserFrameId);
        }
        for (const auto& [sourceId, captureKey] : captureTargets)
        {
            if (captureKey == key)
            {
                targets.push_back(sourceId);
            }
        }
        if (page.registered && targets == page.targets)
        {
            continue;
        }
        const auto shown = [](const std::vector<std::wstring>& list)
        { return std::find(list.begin(), list.end(), kOBrowserFrameId) != list.end(); };
        if (shown(page.targets) && !shown(targets))
        {
            // The browser view no longer shows the page: a stroke drawn there ends.
            DS::Command end = Make(DS::Pointer, overlayId);
            end.PointerPhase = DS::PointerCancel;
            end.TimestampNanoseconds = Now();
            send(std::move(end));
        }
        page.targets = std::move(targets);
        page.registered = true;
        DS::Command overlay = Make(DS::QueueOverlay, overlayId);
        overlay.Settings = page.settings;
        overlay.TargetSourceIds = page.targets;
        send(std::move(overlay));
    }
    for (auto page = board.pages.begin(); page != board.pages.end();)
    {
        if (seen.contains(page->first))
        {
            ++page;
            continue;
        }
        send(Make(DS::RemoveOverlay, OverlayId(page->first)));
        page = board.pages.erase(page);
    }
}

Core::CoreResult Command(const Board& board, std::uint32_t command, std::int32_t tab,
                         const Json::JsonValue& arguments, const Json::JsonValue* workspace,
                         const CaptureTargets& captureTargets, const CommandSink& send)
{
    const Json::JsonValue::Array* tabs = Json::JsonArrayValue(Json::JsonFind(workspace, "tabs"));
    const Json::JsonValue* activeTab = tabs != nullptr ? ActiveTab(*workspace, *tabs) : nullptr;
    if (activeTab == nullptr)
    {
        return Invalid();
    }
    if (command == kConfigure && !Core::OBrowser::Boolean(&arguments, "visible"))
    {
        board.open = false;
        board.tool.DrawingEnabled = false;
        for (auto& [key, page] : board.pages)
        {
            page.settings.DrawingEnabled = false;
            page.registered = false;
        }
        Reconcile(board, *workspace, captureTargets, send);
        return {};
    }
    const std::wstring key = Text(activeTab, "captureKey");
    const bool activeIsTab = Integer(activeTab, "id", 0) == tab;
    if (command == kPointer && (Text(&arguments, "page") != key || !activeIsTab))
    {
        // Meant for a page that is no longer shown.
        return {};
    }
    if (key.empty() || !activeIsTab)
    {
        return Invalid();
    }
    if (command == kConfigure)
    {
        return Configure(board, key, arguments, *workspace, captureTargets, send);
    }
    if (command != kPointer && command != kAction)
    {
        return Invalid();
    }
    const auto found = board.pages.find(key);
    if (found == board.pages.end())
    {
        return {};
    }
    OBrowserSession::DrawingPage& page = found->second;
    DS::Command draw = Make(DS::Pointer, OverlayId(key));
    draw.TimestampNanoseconds = Now();
    if (command == kPointer)
    {
        if (!board.open || !page.settings.DrawingEnabled)
        {
            return {};
        }
        std::int64_t phase = 0;
        std::int64_t x = 0;
        std::int64_t y = 0;
        // Out-of-range coordinates are refused; "x" and "y" count 0 when absent.
        if (!ReadBounded(arguments, "kind", 1, 5, phase) ||
            !ReadBounded(arguments, "x", kLowestCoordinate, kHighestCoordinate, x) ||
            !ReadBounded(arguments, "y", kLowestCoordinate, kHighestCoordinate, y))
        {
            return Invalid();
        }
        draw.PointerPhase = static_cast<std::uint32_t>(phase);
        draw.PointerX = static_cast<double>(x) * page.settings.Width / board.viewportWidth;
        draw.PointerY = static_cast<double>(y) * page.settings.Height / board.viewportHeight;
        draw.Modifier = Core::OBrowser::Boolean(&arguments, "shift");
        if (phase == DS::PointerPress)
        {
            page.drawn = true;
        }
        send(std::move(draw));
        return {};
    }
    const std::wstring action = Text(&arguments, "action");
    if (action == L"undo")
    {
        draw.Kind = DS::Undo;
    }
    else if (action == L"redo")
    {
        draw.Kind = DS::Redo;
    }
    else if (action == L"clear")
    {
        draw.Kind = DS::Clear;
    }
    else
    {
        return Invalid();
    }
    send(std::move(draw));
    return {};
}

std::string Presentation(const std::map<std::wstring, OBrowserSession::DrawingPage>& pages,
                         const Graphics::DrawSources::Settings& tool, bool open, const Json::JsonValue& workspace)
{
    std::wstring key;
    if (const Json::JsonValue::Array* tabs = Json::JsonArrayValue(workspace.Find("tabs")))
    {
        if (const Json::JsonValue* active = ActiveTab(workspace, *tabs))
        {
            key = Text(active, "captureKey");
        }
    }
    const auto page = key.empty() ? pages.end() : pages.find(key);
    const DS::Settings& shown = page != pages.end() ? page->second.settings : tool;
    std::string out = "{\"visible\":";
    out += open ? "true" : "false";
    out += ",\"enabled\":";
    out += open && shown.DrawingEnabled ? "true" : "false";
    out += ",\"page\":" + Core::OBrowser::Quote(key) + ",\"tool\":";
    AppendNumber(out, static_cast<std::uint64_t>(shown.Tool));
    out += ",\"size\":";
    AppendNumber(out, static_cast<std::int64_t>(shown.ToolSize));
    out += ",\"alpha\":";
    AppendNumber(out, static_cast<std::int64_t>(shown.ToolAlpha));
    out += ",\"color\":";
    AppendNumber(out, static_cast<std::uint64_t>(shown.ToolColor));
    out += ",\"temporary\":";
    out += shown.TemporaryDrawing ? "true" : "false";
    out += ",\"image\":" + Core::OBrowser::Quote(shown.ToolImagePath) + "}";
    return out;
}

void Close(const Board& board, const CommandSink& send)
{
    for (const auto& [key, page] : board.pages)
    {
        send(Make(DS::RemoveOverlay, OverlayId(key)));
    }
    board.pages.clear();
    board.open = false;
}

} // namespace Orvex::Native::Runtime::OBrowserDrawing

namespace Orvex::Native::Runtime
{

namespace
{

OBrowserDrawing::CommandSink GraphicsSink(Graphics::GraphicsSession& graphics)
{
    return [&graphics](Graphics::DrawSources::Command command) { graphics.SubmitDrawSourceCommand(std::move(command)); };
}

OBrowserDrawing::CaptureTargets DrawingTargets(const std::shared_ptr<Browser::OBrowserCapture>& capture)
{
    return capture ? capture->DrawingTargets() : OBrowserDrawing::CaptureTargets{};
}

} // namespace

void OBrowserSession::ReconcileDrawing(const Core::Security::JsonValue& workspace)
{
    OBrowserDrawing::Reconcile({drawingPages, drawingTemplate, drawingOpen, viewportWidth, viewportHeight}, workspace,
                               DrawingTargets(capture), GraphicsSink(graphics));
}

Core::CoreResult OBrowserSession::DrawingCommand(std::uint32_t command, std::int32_t tab,
                                                 const Core::Security::JsonValue& arguments)
{
    Core::Security::JsonValue workspace;
    std::wstring error;
    bool parsed = false;
    try
    {
        parsed = Core::Security::ParseJson(Core::OBrowser::Utf8(broker.Snapshot().workspaceJson), workspace, error,
                                           Core::Security::kDefaultJsonMaxBytes);
    }
    catch (const std::invalid_argument&)
    {
    }
    return OBrowserDrawing::Command({drawingPages, drawingTemplate, drawingOpen, viewportWidth, viewportHeight},
                                    command, tab, arguments, parsed ? &workspace : nullptr, DrawingTargets(capture),
                                    GraphicsSink(graphics));
}

std::string OBrowserSession::DrawingPresentation(const Core::Security::JsonValue& workspace) const
{
    return OBrowserDrawing::Presentation(drawingPages, drawingTemplate, drawingOpen, workspace);
}

void OBrowserSession::CloseDrawing()
{
    OBrowserDrawing::Close({drawingPages, drawingTemplate, drawingOpen, viewportWidth, viewportHeight},
                           GraphicsSink(graphics));
}

} // namespace Orvex::Native::Runtime
