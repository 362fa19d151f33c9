#include "runtime/ops/PackagedDocuments.h"

#include "foundation/platform/DesktopIntegration.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/ops/OperationsService.h"

#include <fstream>
#include <system_error>

namespace Orvex::Native::Runtime::Ops
{

std::wstring_view PackagedDocumentPath(OperationsDocumentKind kind) noexcept
{
    switch (kind)
    {
    case OperationsDocumentKind::About:
        return L"Resources/About/About.txt";
    case OperationsDocumentKind::Legal:
        return L"Resources/About/Legal.txt";
    case OperationsDocumentKind::ThirdPartyLicenses:
        return L"Resources/About/ThirdPartyLicenses.txt";
    case OperationsDocumentKind::ComponentNotices:
        return L"Resources/About/ComponentNotices.txt";
    }
    return {};
}

std::filesystem::path ResolveApplicationRelativePath(const std::filesystem::path& root,
                                                     const std::filesystem::path& relative)
{
    if (root.empty())
    {
        return {};
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(root, error);
    if (error)
    {
        return {};
    }
    std::filesystem::path candidate = absolute.lexically_normal() / relative;
    const std::filesystem::file_status status = std::filesystem::status(candidate, error);
    if (error || (!std::filesystem::is_directory(status) && !std::filesystem::is_regular_file(status)))
    {
        return {};
    }
    return candidate;
}

OperationsHelpRoute HelpRouteFor(OperationsHelpTarget target, std::wstring_view websiteOrigin)
{
    std::wstring_view title;
    std::wstring_view path;
    switch (target)
    {
    case OperationsHelpTarget::HelpCenter:
        title = L"Help Center";
        path = L"/help/";
        break;
    case OperationsHelpTarget::Tutorials:
        title = L"Tutorials";
        path = L"/tutorials/";
        break;
    case OperationsHelpTarget::Website:
        title = L"Orvex Website";
        path = L"/";
        break;
    case OperationsHelpTarget::Support:
        title = L"Orvex Support";
        path = L"/support/";
        break;
    default:
        return {};
    }
    while (websiteOrigin.ends_with(L'/'))
    {
        websiteOrigin.remove_suffix(1);
    }
    OperationsHelpRoute route{std::wstring(title), {}};
    if (!websiteOrigin.empty())
    {
        route.url = std::wstring(websiteOrigin) + std::wstring(path);
    }
    return route;
}

OperationsResult OperationsService::ReadPackagedDocument(OperationsDocumentKind kind, std::wstring& text) const
{
    text.clear();
    const std::wstring_view relative = PackagedDocumentPath(kind);
    if (relative.empty())
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.OperationsService.55448ea5ccb2");
    }
    const std::filesystem::path path = ResolveApplicationRelativePath(paths.applicationRoot, relative);
    if (path.empty())
    {
        return OperationsResult::Key(OperationsCode::NotFound, L"native.OperationsService.a2f7107947d7");
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxPackagedDocumentBytes)
    {
        return OperationsResult::Key(OperationsCode::Failed, L"native.ad8c270aebf2aeff");
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        return OperationsResult::Key(OperationsCode::Failed, L"native.OperationsService.e090d4d332e9");
    }
    std::string content(static_cast<std::size_t>(size), '\0');
    stream.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (!stream || static_cast<std::uintmax_t>(stream.gcount()) != size)
    {
        return OperationsResult::Key(OperationsCode::Failed, L"native.OperationsService.33f11abf865d");
    }
    std::string_view utf8 = content;
    if (utf8.starts_with("\xEF\xBB\xBF"))
    {
        utf8.remove_prefix(3);
    }
    if (utf8.empty() || !Core::Text::TryUtf8ToWide(utf8, text) || text.empty())
    {
        text.clear();
        return OperationsResult::Key(OperationsCode::Failed, L"native.OperationsService.86ed9839f2eb");
    }
    return OperationsResult::Ok();
}

OperationsHelpRoute OperationsService::ResolveHelpRoute(OperationsHelpTarget target) const
{
    return HelpRouteFor(target, config.productWebsiteOrigin);
}

OperationsResult OperationsService::OpenShellTarget(const std::wstring& target, const std::wstring& label) const
{
    return OpenProcessShellTarget(target, label);
}

OperationsResult OperationsService::OpenProcessShellTarget(const std::wstring& target, const std::wstring& label)
{
    if (target.empty())
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.fdb8f127ca84215b");
    }
    if (::Orvex::Platform::DesktopIntegration::OpenExternalUrl(target).succeeded)
    {
        return OperationsResult::Ok();
    }
    return OperationsResult::Text(OperationsCode::Failed,
                                  (label.empty() ? std::wstring(L"Operations shell target") : label) +
                                      L" could not be opened by the application service.");
}

} // namespace Orvex::Native::Runtime::Ops
