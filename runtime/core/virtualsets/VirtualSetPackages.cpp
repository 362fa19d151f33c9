/*
 * Turns a zip package, a set folder or a lone configuration file into a new library set, and packs
 * an opened set back into a zip. On import the configuration is found and parsed first, then the
 * assets it names are read, checked and written to a staging folder, and a final rename makes the
 * set appear under its new id. On export the set's files are gathered in an in-memory archive,
 * which is copied to the destination and committed at the end. The helpers report bad input by
 * throwing InvalidSet, so both entry points run them under RunSetOperation.
 */
#include "runtime/core/virtualsets/VirtualSetPackages.h"

#include "foundation/io/AtomicFileOutput.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/VirtualSetConfig.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetFiles.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <unordered_map>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr wchar_t kFormatKey[] = L"virtualSet.error.format";
// Entries with longer names are skipped while indexing, not refused, so an asset stored under such
// a name counts as missing.
constexpr std::size_t kMaxEntryNameBytes = 1023;
constexpr std::size_t kCompatibleLayerLimit = 10;
constexpr std::array<std::uint8_t, 8> kPngSignature{137, 80, 78, 71, 13, 10, 26, 10};

// The view borrows the vector's memory, so the vector must outlive it and must not be resized
// meanwhile.
std::string_view AsText(const std::vector<std::byte>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::byte> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Text that cannot be converted throws and is not replaced, because the result serves as a file or
// entry name and has to match exactly.
std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        throw InvalidSet(kFormatKey);
    }
    return utf8;
}

// A package held whole in memory with its own lower-cased name index; entries are
// found only inside the configuration's folder.
class ZipReader
{
public:
    explicit ZipReader(std::vector<std::byte> bytes) : bytes_(std::move(bytes))
    {
        zip_error_t error;
        zip_error_init(&error);
        // The zero tells libzip not to free the buffer. The archive reads straight from bytes_,
        // which therefore has to stay unchanged for as long as the archive is open; deleting the
        // copy operations keeps that pairing intact.
        zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
        if (source == nullptr)
        {
            zip_error_fini(&error);
            throw InvalidSet(kFormatKey);
        }
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (archive_ == nullptr)
        {
            // A failed open leaves the source with the caller, and the destructor does not run
            // when a constructor throws, so it is freed here. After a successful open the archive
            // owns it.
            zip_source_free(source);
            throw InvalidSet(kFormatKey);
        }
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    ~ZipReader()
    {
        if (archive_ != nullptr)
        {
            // Closes without writing anything. The destructor body runs before the members are
            // destroyed, so bytes_ is still alive at this point.
            zip_discard(archive_);
        }
    }

    // Indexes the entries and picks the configuration: "config.xml" in any folder, or
    // for multilayer imports a single matrix layout file.
    void Index(Kind kind)
    {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        std::optional<std::string> config;
        std::optional<std::string> layout;
        bool ambiguousLayout = false;
        for (zip_int64_t index = 0; index < count; ++index)
        {
            const char* rawName = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
            if (rawName == nullptr)
            {
                throw InvalidSet(kFormatKey);
            }
            const std::string_view name(rawName);
            // Folder entries end in a slash and hold no data. A configuration needs no folder
            // entry of its own, since its folder is taken from its full name.
            if (name.empty() || name.size() > kMaxEntryNameBytes || name.back() == '/')
            {
                continue;
            }
            std::string lower = Lower(name);
            // Lookups ignore case, so "BG.png" and "bg.png" in one folder would be the same key.
            // Such a package is refused, as either entry could be the one meant.
            if (!index_.emplace(lower, static_cast<zip_uint64_t>(index)).second)
            {
                throw InvalidSet(kFormatKey);
            }
            if (lower == "config.xml" || lower.ends_with("/config.xml"))
            {
                if (config)
                {
                    throw InvalidSet(L"virtualSet.error.multipleSets");
                }
                config = lower;
            }
            else if (kind == Kind::Multilayer && lower.ends_with(".vmixlayout"))
            {
                // Two layout files are not an error yet: a config.xml may still turn up later in
                // the archive and takes precedence. Only without one does the ambiguity fail the
                // import.
                ambiguousLayout = ambiguousLayout || layout.has_value();
                layout = lower;
            }
        }
        std::string chosen;
        if (config)
        {
            chosen = *config;
        }
        else if (layout && !ambiguousLayout)
        {
            chosen = *layout;
            matrixLayout_ = true;
        }
        else
        {
            throw InvalidSet(kFormatKey);
        }
        // Splits the chosen name into folder and file. "studio/main/config.xml" gives the prefix
        // "studio/main/" and the name "config.xml"; a file at the top level gives an empty prefix.
        const std::size_t slash = chosen.rfind('/');
        prefix_ = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
        configName_ = chosen.substr(prefix_.size());
    }

    bool MatrixLayout() const noexcept { return matrixLayout_; }
    const std::string& ConfigName() const noexcept { return configName_; }

    // One entry of the configuration's folder, found in any ASCII case; empty only for
    // a missing optional entry.
    std::vector<std::byte> Read(std::string_view name, std::size_t limit, bool optional)
    {
        // The prefix is already lower case, so only the name needs lowering. With the prefix
        // "studio/", a request for "BG.png" looks up "studio/bg.png". Index must have run before,
        // or nothing is found.
        const auto found = index_.find(prefix_ + Lower(name));
        if (found == index_.end())
        {
            if (optional)
            {
                return {};
            }
            throw InvalidSet(L"virtualSet.error.assetMissing.VirtualSet.WriteFile");
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The declared size is checked before the buffer is allocated, so a huge claim costs no
        // memory. A size of zero is refused too, which lets callers read an empty result as a
        // missing optional entry.
        if (zip_stat_index(archive_, found->second, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
            stat.size < 1 || stat.size > limit)
        {
            throw InvalidSet(L"virtualSet.error.size.VirtualSet.WriteFile");
        }
        std::vector<std::byte> bytes(static_cast<std::size_t>(stat.size));
        zip_file_t* file = zip_fopen_index(archive_, found->second, 0);
        if (file == nullptr)
        {
            throw InvalidSet(kFormatKey);
        }
        std::size_t done = 0;
        bool failed = false;
        // zip_fread may return fewer bytes than asked for, so it is repeated until the declared
        // size is reached. Zero or a negative count before that means the entry is shorter than
        // declared or broken.
        while (done < bytes.size())
        {
            const zip_int64_t count = zip_fread(file, bytes.data() + done, bytes.size() - done);
            if (count <= 0)
            {
                failed = true;
                break;
            }
            done += static_cast<std::size_t>(count);
        }
        // Reading on at the end makes the decoder check the stored checksum.
        std::byte extra{};
        // Anything but zero is a failure: a positive count means the entry holds more data than
        // declared, a negative one a read or checksum error.
        if (!failed && zip_fread(file, &extra, 1) != 0)
        {
            failed = true;
        }
        // zip_fclose stands first in the condition so that the file is closed even when reading
        // has already failed.
        if (zip_fclose(file) != 0 || failed)
        {
            throw InvalidSet(kFormatKey);
        }
        return bytes;
    }

private:
    std::vector<std::byte> bytes_;
    zip_t* archive_ = nullptr;
    std::unordered_map<std::string, zip_uint64_t> index_;
    std::string prefix_;
    std::string configName_;
    bool matrixLayout_ = false;
};

pugi::xml_node ChildElement(const pugi::xml_node& parent, const char* name)
{
    return parent.child(name);
}

// The fallback applies only when the element is missing. An element that is present but empty
// still goes through Number with its empty text.
double ElementNumber(const pugi::xml_node& parent, const char* name, double min, double max, double fallback)
{
    const pugi::xml_node element = ChildElement(parent, name);
    return element ? Number(element.text().get(), min, max) : fallback;
}

// Builds a multilayer set from a list of positions, one layer for each MatrixPosition in document
// order. Missing elements get neutral values: visible, no pan, zoom 1. A layout without any
// position is refused.
Set ParseMatrixLayout(std::string_view bytes)
{
    pugi::xml_document document;
    // pugixml drops document type declarations by default. parse_doctype keeps them as nodes,
    // without which the loop below could not find and refuse them.
    if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype,
                              pugi::encoding_auto))
    {
        throw InvalidSet(kFormatKey);
    }
    for (const pugi::xml_node& node : document.children())
    {
        if (node.type() == pugi::node_doctype)
        {
            throw InvalidSet(kFormatKey);
        }
    }
    const pugi::xml_node root = document.document_element();
    if (!root || std::strcmp(root.name(), "ArrayOfMatrixPosition") != 0 || root.next_sibling())
    {
        throw InvalidSet(L"multilayer.error.format.VirtualSet.ParseMatrixLayout");
    }
    Set set;
    set.Kind = Kind::Multilayer;
    for (const pugi::xml_node& position : root.children("MatrixPosition"))
    {
        Layer layer;
        // The size is taken before the layer is appended, so the names count from one: "1", "2",
        // "3".
        layer.Name = std::to_wstring(set.Layers.size() + 1);
        layer.Dynamic = true;
        const pugi::xml_node hidden = ChildElement(position, "Hidden");
        layer.Visible = hidden ? !hidden.text().as_bool() : true;
        layer.Pose.X = ElementNumber(position, "PanX", -1000.0, 1000.0, 0.0);
        layer.Pose.Y = ElementNumber(position, "PanY", -1000.0, 1000.0, 0.0);
        // The lower bound is just above zero, which keeps zero and negative zoom factors out of
        // the accepted range.
        layer.Pose.ZoomX = ElementNumber(position, "ZoomX", 1e-6, 1000.0, 1.0);
        layer.Pose.ZoomY = ElementNumber(position, "ZoomY", 1e-6, 1000.0, 1.0);
        if (const pugi::xml_node rotate = ChildElement(position, "Rotate"))
        {
            layer.RotateX = ElementNumber(rotate, "X", -3600.0, 3600.0, 0.0);
            layer.RotateY = ElementNumber(rotate, "Y", -3600.0, 3600.0, 0.0);
            // Only the Z angle belongs to the pose; X and Y are kept in fields of the layer
            // itself. Without a Rotate element all three keep the defaults of Layer.
            layer.Pose.Rotation = ElementNumber(rotate, "Z", -3600.0, 3600.0, 0.0);
        }
        if (const pugi::xml_node clipping = ChildElement(position, "Clipping"))
        {
            CropRect crop{};
            std::size_t count = 0;
            for (const pugi::xml_node& value : clipping.children("float"))
            {
                // Checked before the store, so a fifth value throws instead of writing past the
                // end of the crop.
                if (count == 4)
                {
                    throw InvalidSet(L"multilayer.error.format.VirtualSet.ParseMatrixLayout2");
                }
                crop[count++] = Number(value.text().get(), 0.0, 1.0);
            }
            // The first value must be below the third and the second below the fourth, so the
            // clipped area is never empty. 0.25, 0, 0.75, 1 passes, while 0.5, 0, 0.5, 1 fails
            // because 0.5 is not below 0.5.
            if (count < 4 || !(crop[0] < crop[2]) || !(crop[1] < crop[3]))
            {
                throw InvalidSet(L"multilayer.error.format.VirtualSet.ParseMatrixLayout3");
            }
            layer.Crop = crop;
        }
        set.Layers.push_back(std::move(layer));
    }
    if (set.Layers.empty())
    {
        throw InvalidSet(L"multilayer.error.format.VirtualSet.ParseMatrixLayout4");
    }
    return set;
}

// Looks only at the leading bytes and decodes no picture. The name decides which test applies:
// ".png" needs a PNG header, and every other name must start with the JPEG marker.
void ValidateImage(std::string_view lowerName, const std::vector<std::byte>& bytes, bool uvMap)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (lowerName.ends_with(".png"))
    {
        // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 for its length, 4 for its
        // type, 13 of data and 4 for its checksum. The type therefore starts at offset 12. The
        // length test comes first, so the later reads stay inside the buffer.
        bool valid = bytes.size() >= 33 && std::memcmp(data, kPngSignature.data(), kPngSignature.size()) == 0 &&
                     std::memcmp(data + 12, "IHDR", 4) == 0;
        if (uvMap)
        {
            // The IHDR data starts at offset 16 with four bytes each for width and height, so
            // offset 24 is the bit depth and 25 the colour type. A UV map has to be 16 bits per
            // channel with colour type 6, which is RGB with alpha.
            valid = valid && data[24] == 16 && data[25] == 6;
        }
        if (!valid)
        {
            throw InvalidSet(uvMap ? L"virtualSet.error.uvFile" : L"virtualSet.error.assetFile");
        }
        return;
    }
    if (bytes.size() < 4 || data[0] != 0xFF || data[1] != 0xD8)
    {
        throw InvalidSet(L"virtualSet.error.assetFile.VirtualSet.ValidateImage");
    }
}

std::string ExtensionLower(const std::filesystem::path& path)
{
    return Lower(path.extension().native());
}

void ImportInto(const std::filesystem::path& source, std::wstring& id, Kind kind)
{
    const bool package = ExtensionLower(source) == ".zip";
    // A directory stands for the config.xml inside it; any other source that is not a package is
    // taken as the configuration file itself. Assets are then looked up next to that file.
    const std::filesystem::path configPath =
        !package && std::filesystem::is_directory(source) ? source / "config.xml" : source;
    const std::filesystem::path setFolder = configPath.parent_path();

    std::optional<ZipReader> zip;
    bool matrixLayout = false;
    std::vector<std::byte> configBytes;
    if (package)
    {
        zip.emplace(ReadFile(source, kPackageReadLimit));
        zip->Index(kind);
        matrixLayout = zip->MatrixLayout();
        configBytes = zip->Read(zip->ConfigName(), kConfigReadLimit, false);
    }
    else
    {
        matrixLayout = kind == Kind::Multilayer && ExtensionLower(configPath) == ".vmixlayout";
        configBytes = ReadFile(configPath, kConfigReadLimit);
    }

    const Set set = matrixLayout ? ParseMatrixLayout(AsText(configBytes))
                                 : ParseConfig(AsText(configBytes), kind, kind == Kind::Multilayer);
    // A multilayer set is written anew from the parsed layers, so a matrix layout ends up as an
    // ordinary config.xml. A virtual set keeps its configuration text byte for byte.
    const std::string config =
        kind == Kind::Multilayer ? EncodeMultilayerLayout(set) : std::string(AsText(configBytes));
    // The read limit applied to the source, but encoding may have made the text longer. Checking
    // again keeps the stored file within the limit used for reading a configuration.
    if (config.size() > kConfigReadLimit)
    {
        throw InvalidSet(L"virtualSet.error.size.VirtualSet.Import");
    }

    // "Studio.zip" gives "Studio", and so do the folder "Sets/Studio" and the file
    // "Sets/Studio/config.xml". Taking the name from the parent of the configuration path also
    // copes with a trailing slash on the folder.
    std::string name = package || matrixLayout ? source.stem().native() : setFolder.filename().native();
    if (name.empty())
    {
        name = kind == Kind::Multilayer ? "Multilayer" : "Virtual Set";
    }
    std::wstring checkedName;
    // The wide text is not used further; the conversion only proves that the name is valid UTF-8
    // before its bytes are stored as they are.
    if (!Text::TryUtf8ToWide(name, checkedName))
    {
        throw InvalidSet(kFormatKey);
    }

    const std::filesystem::path library = LibraryFolder(kind);
    std::filesystem::create_directories(library);
    const std::wstring newId = NewId();
    // The staging folder lies inside the library, so the rename at the end stays within one
    // directory and needs no copying.
    const std::filesystem::path stagingPath = library / Paths::FromWideText(L"." + newId);
    // create_directory returns false when the folder already exists. Stopping then keeps the
    // import from mixing its files into another folder.
    if (!std::filesystem::create_directory(stagingPath))
    {
        throw InvalidSet(L"virtualSet.error.io.VirtualSet.Import");
    }
    StagingDirectory staging(stagingPath);

    std::set<std::wstring> uvMaps;
    for (const Layer& layer : set.Layers)
    {
        if (!layer.UvMap.empty())
        {
            uvMaps.insert(layer.UvMap);
        }
    }
    std::set<std::string> seen;
    std::size_t total = config.size();
    for (const auto& [file, optional] : Assets(set))
    {
        const std::string fileName = Utf8(file);
        const std::string lower = Lower(fileName);
        // Names that differ only in case are refused, since in a package both would resolve to the
        // same entry.
        if (!seen.insert(lower).second)
        {
            throw InvalidSet(L"virtualSet.error.assetName.VirtualSet.Import");
        }
        // Each file may use what the configuration and the files before it have left of the
        // package limit, but no more than the limit for one image. This bounds folder imports as
        // well as packages.
        const std::size_t limit = std::min(kImageReadLimit, kPackageReadLimit - total);
        std::vector<std::byte> bytes;
        if (zip)
        {
            bytes = zip->Read(fileName, limit, optional);
        }
        else
        {
            const std::filesystem::path path = setFolder / Paths::FromUtf8Text(fileName);
            std::error_code error;
            // symlink_status sees the link itself, so a dangling link counts as present and goes
            // on to ReadFile instead of being skipped as a missing optional file.
            if (optional && !std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            {
                continue;
            }
            bytes = ReadFile(path, limit);
        }
        // A missing optional entry of a package arrives here as an empty result, and no file is
        // created for it.
        if (bytes.empty())
        {
            continue;
        }
        ValidateImage(lower, bytes, uvMaps.contains(file));
        WriteFile(stagingPath / Paths::FromUtf8Text(fileName), bytes);
        total += bytes.size();
    }
    WriteFile(stagingPath / "config.xml", AsBytes(config));
    WriteFile(stagingPath / ".orvex-name", AsBytes(name));
    // The set gets its final name only after all its files are written, so a failed import leaves
    // no half-filled folder under the new id. The guard is released after the rename, and the
    // caller's id is set last, so it is unchanged if anything throws.
    std::filesystem::rename(stagingPath, library / Paths::FromWideText(newId));
    staging.Release();
    id = newId;
}

// An in-memory archive of stored entries.
class ZipWriter
{
public:
    ZipWriter()
    {
        zip_error_t error;
        zip_error_init(&error);
        // Starts from an empty buffer that libzip grows itself; closing the archive writes the
        // package into it.
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (source_ != nullptr)
        {
            archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
        }
        zip_error_fini(&error);
        if (archive_ == nullptr)
        {
            if (source_ != nullptr)
            {
                zip_source_free(source_);
            }
            throw InvalidSet(L"virtualSet.error.io.VirtualSet.Export");
        }
        // The archive releases its reference when closed; the finished bytes stay here.
        zip_source_keep(source_);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    ~ZipWriter()
    {
        if (archive_ != nullptr)
        {
            zip_discard(archive_);
        }
        if (source_ != nullptr)
        {
            zip_source_free(source_);
        }
    }

    // The bytes stay owned here until the archive is finished.
    void Add(const std::string& name, std::vector<std::byte> bytes)
    {
        contents_.push_back(std::move(bytes));
        const std::vector<std::byte>& data = contents_.back();
        // libzip reads this memory only when the archive is closed, so the pointer has to stay
        // valid until then. Growing contents_ moves the inner vectors but leaves their heap blocks
        // where they are, so earlier entries are not disturbed.
        zip_source_t* entry = zip_source_buffer(archive_, data.data(), data.size(), 0);
        if (entry == nullptr)
        {
            throw InvalidSet(L"virtualSet.error.io.VirtualSet.Export2");
        }
        const zip_int64_t index = zip_file_add(archive_, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
        if (index < 0)
        {
            // zip_file_add takes over the source only on success, so after a failure it still has
            // to be freed here.
            zip_source_free(entry);
            throw InvalidSet(L"virtualSet.error.io.VirtualSet.Export2");
        }
        if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
        {
            throw InvalidSet(L"virtualSet.error.io.VirtualSet.Export2");
        }
    }

    // Writes the central directory and copies the finished archive into `out`.
    void Finish(std::ostream& out)
    {
        const int closed = zip_close(archive_);
        if (closed != 0)
        {
            throw InvalidSet(L"virtualSet.error.io.VirtualSet.Export3");
        }
        // A successful zip_close has freed the handle, so it is cleared to keep the destructor
        // from discarding it again. After a failed close it stays set and the destructor does
        // discard it.
        archive_ = nullptr;
        contents_.clear();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(source_, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(source_) != 0)
        {
            throw InvalidSet(L"virtualSet.error.io.VirtualSet.Export3");
        }
        std::vector<char> buffer(1 << 20);
        zip_uint64_t left = stat.size;
        bool failed = false;
        while (left > 0)
        {
            // Copies at most 1 MiB at a time. With full reads, 2,500,000 bytes take three rounds:
            // 1,048,576 twice and then 402,848.
            const zip_int64_t count =
                zip_source_read(source_, buffer.data(), std::min<zip_uint64_t>(left, buffer.size()));
            if (count <= 0)
            {
                failed = true;
                break;
            }
            out.write(buffer.data(), static_cast<std::streamsize>(count));
            left -= static_cast<zip_uint64_t>(count);
        }
        zip_source_close(source_);
        if (failed || !out)
        {
            throw InvalidSet(L"virtualSet.error.io.VirtualSet.Export3");
        }
    }

private:
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
    std::vector<std::vector<std::byte>> contents_;
};

CoreResult ExportSet(const Set& set, const std::filesystem::path& destination, bool compatible, Kind kind)
{
    // Ten layers pass and eleven are refused. The test comes before the output is opened, so a
    // refused export does not touch the destination.
    if (kind == Kind::VirtualSet && compatible && set.Layers.size() > kCompatibleLayerLimit)
    {
        throw InvalidSet(L"virtualSet.error.compatibleLimit");
    }
    // The map keeps the entries sorted by name, and they are stored without a folder, so a later
    // import finds config.xml at the top level with an empty prefix.
    std::map<std::wstring, bool> entries = Assets(set);
    entries.emplace(L"config.xml", false);
    Paths::AtomicFileOutput output;
    if (CoreResult opened = output.Open(destination); opened.Failed())
    {
        return opened;
    }
    ZipWriter writer;
    std::size_t total = 0;
    for (const auto& [name, optional] : entries)
    {
        const std::filesystem::path file = set.Folder / Paths::FromWideText(name);
        std::error_code error;
        if (optional && !std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        {
            continue;
        }
        std::vector<std::byte> bytes;
        // A set without a folder has no config.xml on disk, so its text is generated from the
        // layers in memory.
        if (set.Folder.empty() && name == L"config.xml")
        {
            const std::string config = EncodeMultilayerLayout(set);
            const std::span<const std::byte> view = AsBytes(config);
            bytes.assign(view.begin(), view.end());
        }
        else
        {
            bytes = ReadFile(file, std::min(kImageReadLimit, kPackageReadLimit - total));
        }
        // The size is taken before the vector is moved into the writer, after which it can no
        // longer be asked for.
        const std::size_t size = bytes.size();
        writer.Add(Utf8(name), std::move(bytes));
        total += size;
    }
    writer.Finish(output.stream);
    // Reached only when the whole archive has been copied; any earlier exception leaves the output
    // uncommitted.
    return output.Commit();
}

} // namespace

CoreResult Import(const std::filesystem::path& source, std::wstring& id, Kind kind)
{
    return RunSetOperation(
        [&]
        {
            ImportInto(source, id, kind);
            return CoreOk();
        });
}

CoreResult Export(std::wstring_view id, const std::filesystem::path& destination, bool compatible, Kind kind)
{
    Set set;
    // Open already reports through a CoreResult, so its failure is passed on as it is and no
    // output is started.
    if (CoreResult opened = Open(id, set, kind); opened.Failed())
    {
        return opened;
    }
    return RunSetOperation([&] { return ExportSet(set, destination, compatible, kind); });
}

} // namespace Orvex::Native::Core::VirtualSets
