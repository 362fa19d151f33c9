/*
 * Decides whether a file is a PPTX package that can be shown, and reads its slide size and slide
 * count. The bytes are opened in memory as a zip archive, the record of every entry is checked,
 * and only then are the presentation part and its relationships parsed and each listed slide
 * matched to a slide part. The helpers report a problem by throwing. ProbePresentation turns that
 * into a failure result with empty information, while the reading and inspecting functions offered
 * to other code let the exception through.
 */
#include "runtime/browser/PresentationProbe.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Browser
{
namespace
{

// The three byte limits are 128 MiB for the file, 64 MiB for one unpacked entry and 256 MiB for
// all unpacked entries together.
constexpr std::uint64_t kFileLimit = 134'217'728;
constexpr std::uint64_t kEntryLimit = 67'108'864;
constexpr std::uint64_t kExpandedLimit = 268'435'456;
constexpr zip_int64_t kMaximumEntries = 10'000;
// Also the divisor that turns an extent into pixels, so the permitted extents give 1 to 8192
// pixels.
constexpr std::int64_t kMinimumExtent = 9'525;
constexpr std::int64_t kMaximumExtent = 78'028'800;
constexpr std::uint32_t kMaximumSlides = 1000;

// The internal texts of these failures never reach the user.
[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(what);
}

std::vector<char> Read(const std::filesystem::path& path, std::uint64_t limit)
{
    // Opened at the end so that the position is the file size. A failed position query gives -1,
    // which the check below refuses together with an empty file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
    {
        Fail("size");
    }
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<std::uint64_t>(size) > limit)
    {
        Fail("size");
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // Asks for the full measured size, so a file that shrank in the meantime fails instead of
    // leaving zero bytes at the end.
    if (!in.read(bytes.data(), size))
    {
        Fail("read");
    }
    return bytes;
}

// Owns a read-only archive over the caller's bytes. The buffer is not copied, so the vector must
// outlive this object and must not be resized meanwhile.
class Zip
{
public:
    explicit Zip(std::vector<char>& bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source != nullptr)
        {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (archive_ == nullptr)
            {
                // libzip takes over the source only when opening succeeds, so after a failure it
                // must be freed here.
                zip_source_free(source);
            }
        }
        // Released before the check below, because Fail throws and would skip it.
        zip_error_fini(&error);
        if (archive_ == nullptr)
        {
            Fail("zip");
        }
    }
    ~Zip()
    {
        if (archive_ != nullptr)
        {
            // Closes the archive without writing anything back.
            zip_discard(archive_);
        }
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    zip_t* Get() const noexcept { return archive_; }

private:
    zip_t* archive_ = nullptr;
};

// Reads one named entry completely. The size is used only if libzip marks it as valid, and the
// limit bounds the allocation that follows.
std::string Part(const Zip& zip, const char* name)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip.Get(), name, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kEntryLimit)
    {
        Fail("part");
    }
    std::string text(static_cast<std::size_t>(stat.size), '\0');
    // The smart pointer closes the entry on the throwing path too, and does not call zip_fclose
    // for a null handle.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(zip.Get(), name, 0), zip_fclose);
    if (!file || zip_fread(file.get(), text.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
    {
        Fail("extract");
    }
    return text;
}

// XML prefixes are free to vary between writers, so "p:sldSz" and "sldSz" both give "sldSz". The
// result points into `name`.
std::string_view LocalName(const char* name) noexcept
{
    const std::string_view text(name);
    const auto colon = text.find(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// Returns the first match, or an empty node. pugixml answers queries on an empty node with empty
// values, so callers can go on without a null check.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view localName)
{
    for (const pugi::xml_node& child : node.children())
    {
        if (child.type() == pugi::node_element && LocalName(child.name()) == localName)
        {
            return child;
        }
    }
    return {};
}

bool EndsWith(std::string_view text, std::string_view suffix) noexcept
{
    // The length test comes first because the unsigned subtraction would otherwise wrap around.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsSafePartName(std::string_view name)
{
    if (name.empty() || name.find('\\') != std::string_view::npos || name.front() == '/')
    {
        return false;
    }
    // Compares whole components, so "ppt/../x" is refused while "ppt/a..b.xml" is accepted.
    for (const auto& component : std::filesystem::path(std::string(name)))
    {
        if (component == "..")
        {
            return false;
        }
    }
    return true;
}

// Throws at the first violation and assigns `info` only at the end, so a failed inspection leaves
// it unchanged.
void Inspect(std::vector<char>& bytes, PresentationInfo& info)
{
    const Zip zip(bytes);
    const zip_int64_t entries = zip_get_num_entries(zip.Get(), 0);
    if (entries < 0 || entries > kMaximumEntries)
    {
        Fail("entries");
    }
    std::set<std::string> names;
    std::uint64_t expanded = 0;
    for (zip_int64_t index = 0; index < entries; ++index)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Works on the recorded sizes without unpacking anything. Encrypted entries and
        // compression methods that libzip cannot read are refused here, before any part is
        // extracted.
        if (zip_stat_index(zip.Get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            (stat.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE) ||
            ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) ||
            ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
             zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0) == 0) ||
            stat.size > kEntryLimit)
        {
            Fail("entry");
        }
        const std::string name(stat.name);
        if (!IsSafePartName(name))
        {
            Fail("part path");
        }
        // Cannot overflow: the sum is at most 256 MiB before each addition and an entry adds at
        // most 64 MiB. Duplicate names are refused as well, so a later lookup by name has one
        // possible answer.
        expanded += stat.size;
        if (expanded > kExpandedLimit || !names.insert(name).second)
        {
            Fail("expanded");
        }
    }

    const std::string presentationText = Part(zip, "ppt/presentation.xml");
    pugi::xml_document presentation;
    if (!presentation.load_buffer(presentationText.data(), presentationText.size(), pugi::parse_default,
                                  pugi::encoding_utf8))
    {
        Fail("xml");
    }
    const pugi::xml_node root = presentation.document_element();
    if (LocalName(root.name()) != "presentation")
    {
        Fail("presentation");
    }
    const pugi::xml_node size = Child(root, "sldSz");
    // A missing element or attribute yields 0, which is below the minimum extent and therefore
    // fails the check.
    const std::int64_t cx = size.attribute("cx").as_llong(0);
    const std::int64_t cy = size.attribute("cy").as_llong(0);
    if (cx < kMinimumExtent || cx > kMaximumExtent || cy < kMinimumExtent || cy > kMaximumExtent)
    {
        Fail("dimensions");
    }
    PresentationInfo read;
    // An extent of 12192000 by 6858000 gives 1280 by 720 pixels.
    read.width = static_cast<std::uint32_t>(std::lround(static_cast<double>(cx) / kMinimumExtent));
    read.height = static_cast<std::uint32_t>(std::lround(static_cast<double>(cy) / kMinimumExtent));

    const std::string relationshipsText = Part(zip, "ppt/_rels/presentation.xml.rels");
    pugi::xml_document relationships;
    if (!relationships.load_buffer(relationshipsText.data(), relationshipsText.size()))
    {
        Fail("relationships");
    }
    std::map<std::string, std::string> slides;
    for (const pugi::xml_node& relationship : relationships.document_element().children())
    {
        // Matching the end of the type selects slides but not types ending in "/slideLayout" or
        // "/slideMaster".
        if (relationship.type() != pugi::node_element || LocalName(relationship.name()) != "Relationship" ||
            !EndsWith(relationship.attribute("Type").value(), "/slide"))
        {
            continue;
        }
        if (std::string_view(relationship.attribute("TargetMode").value()) == "External")
        {
            Fail("external slide");
        }
        std::filesystem::path target(relationship.attribute("Target").value());
        // Relative targets start from the "ppt" folder: "slides/slide1.xml" becomes
        // "ppt/slides/slide1.xml". Normalizing resolves ".." before the prefix is tested below.
        target = target.is_absolute() ? target.relative_path() : std::filesystem::path("ppt") / target;
        const std::string part = target.lexically_normal().generic_string();
        const std::string id = relationship.attribute("Id").value();
        // The prefix has 11 characters. The part must also be an entry of the archive, and a
        // relationship id may occur only once.
        if (part.size() < 11 || part.rfind("ppt/slides/", 0) != 0 || !names.contains(part) ||
            !slides.emplace(id, part).second)
        {
            Fail("slide relationship");
        }
    }
    // Slides are counted from the presentation's own list, so a slide relationship that is not
    // listed does not add to the count.
    std::set<std::string> used;
    for (const pugi::xml_node& slide : Child(root, "sldIdLst").children())
    {
        if (slide.type() != pugi::node_element || LocalName(slide.name()) != "sldId")
        {
            continue;
        }
        std::string id;
        for (const pugi::xml_attribute& attribute : slide.attributes())
        {
            const std::string_view name(attribute.name());
            // A slide element carries a plain "id" as well as a prefixed one. For id="256"
            // r:id="rId2" the loop must pick "rId2", the key of the relationship map.
            if (name.find(':') != std::string_view::npos && LocalName(attribute.name()) == "id")
            {
                id = attribute.value();
                break;
            }
        }
        if (!slides.contains(id) || !used.insert(id).second)
        {
            Fail("missing slide");
        }
        ++read.slideCount;
    }
    if (read.slideCount < 1 || read.slideCount > kMaximumSlides)
    {
        Fail("slides");
    }
    info = read;
}

BrowserResult Failure()
{
    return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest,
                                      L"presentation.load.failed.PresentationDocument.Failure");
}

} // namespace

std::vector<char> ReadPresentationFile(const std::filesystem::path& path, std::uint64_t limit)
{
    return Read(path, limit);
}

void InspectPresentationPackage(std::vector<char>& bytes, PresentationInfo& info)
{
    Inspect(bytes, info);
}

BrowserResult PresentationFailure()
{
    return Failure();
}

BrowserResult ProbePresentation(const std::filesystem::path& path, PresentationInfo& info)
{
    info = PresentationInfo{};
    try
    {
        std::string extension = path.extension().string();
        for (char& c : extension)
        {
            // Lowers ASCII letters only, independent of the locale, so "Deck.PPTX" is accepted.
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        if (extension != ".pptx")
        {
            return Failure();
        }
        std::vector<char> bytes = Read(path, kFileLimit);
        Inspect(bytes, info);
        return OkBrowserResult();
    }
    catch (...)
    {
        info = PresentationInfo{};
        try
        {
            return Failure();
        }
        catch (...)
        {
            // Building the localized result can itself throw, for example when memory runs out, so
            // this fallback carries just the error code.
            BrowserResult result;
            result.code = BrowserErrorCode::InvalidRequest;
            return result;
        }
    }
}

} // namespace Orvex::Native::Browser
