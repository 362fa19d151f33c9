/*
 * Finds virtual sets and multilayer layouts, opens them by id and lists them as JSON. OpenSet
 * sorts ids by prefix: built-in layouts come from BuiltInMultilayerLayouts, built-in virtual sets
 * from the folder given by BuiltInVirtualSetRoot, and the rest from LibraryFolder. Sets kept in
 * folders go through ReadInstalled, which needs both config.xml and the name file. List gathers
 * folder names, calls Open on them, leaves out those that fail, then sorts and writes the rest.
 * The override of the built-in root is the state shared between calls and has its own mutex.
 */
#include "runtime/core/virtualsets/VirtualSetLibrary.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/virtualsets/BuiltInMultilayerLayouts.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/SetJsonText.h"
#include "runtime/core/virtualsets/VirtualSetConfig.h"
#include "runtime/core/virtualsets/VirtualSetDescriptions.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetFiles.h"
#include "runtime/core/virtualsets/VirtualSetLibraryTesting.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr wchar_t kFormatKey[] = L"virtualSet.error.format";
constexpr char kPreviewFileName[] = ".orvex-preview-v1.png";
constexpr int kDiagramDigits = 6;

std::mutex& BuiltInRootMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers must hold BuiltInRootMutex while they use the reference. An empty path means that no
// override is set.
std::filesystem::path& BuiltInRootOverride()
{
    static std::filesystem::path root;
    return root;
}

// "-", "0"-"9" and "a"-"z" only, at least one character.
bool IsBuiltInFolderName(std::wstring_view name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(),
                       [](wchar_t c) { return c == L'-' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z'); });
}

// Tests the entry itself, so a link gives false, and so does a missing file, without an exception.
bool IsRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

// JSON text has to be Unicode while a path on disk can be arbitrary bytes, so a name that is not
// UTF-8 throws.
void QuotePath(std::string& out, const std::filesystem::path& path)
{
    std::wstring wide;
    if (!Text::TryUtf8ToWide(path.native(), wide))
    {
        throw InvalidSet(kFormatKey);
    }
    Quote(out, wide);
}

// A name that is not UTF-8 becomes empty, which both name tests used with FolderNames refuse, so
// the folder is passed over.
std::wstring EntryName(const std::filesystem::directory_entry& entry)
{
    std::wstring name;
    return Text::TryUtf8ToWide(entry.path().filename().native(), name) ? name : std::wstring();
}

// The real folders (links are not followed) below `root` whose names pass `accept`.
template <typename Accept> std::vector<std::wstring> FolderNames(const std::filesystem::path& root, Accept accept)
{
    std::vector<std::wstring> names;
    // A root that is unknown or does not exist yet simply has no sets, so the listing still works
    // before anything is installed.
    if (root.empty() || !std::filesystem::is_directory(root))
    {
        return names;
    }
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(root))
    {
        if (entry.symlink_status().type() != std::filesystem::file_type::directory)
        {
            continue;
        }
        std::wstring name = EntryName(entry);
        if (accept(name))
        {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// Gives the listing a drawing when there is no image to show. One layer with an artwork file of
// its own is enough to leave "Diagram" out altogether, so readers must accept its absence.
void WriteDiagram(std::string& out, const Set& set)
{
    for (const Layer& layer : set.Layers)
    {
        if (!layer.Artwork.empty() && layer.Artwork != layer.UvMap &&
            IsRegularFile(set.Folder / Paths::FromWideText(layer.Artwork)))
        {
            return;
        }
    }
    out += ",\"Diagram\":[";
    bool first = true;
    for (std::size_t index = 0; index < set.Layers.size(); ++index)
    {
        const Layer& layer = set.Layers[index];
        if (!layer.Visible)
        {
            continue;
        }
        if (!first)
        {
            out += ',';
        }
        first = false;
        out += "{\"Number\":";
        // Numbers count hidden layers too, so they match the positions in the set, not in this
        // array.
        out += std::to_string(index + 1);
        out += ",\"Pose\":";
        WritePose(out, layer.Pose, kDiagramDigits);
        WriteLayerOutline(out, layer.RotateX, layer.RotateY, kDiagramDigits);
        out += '}';
    }
    out += ']';
}

void WriteListing(std::string& out, const Set& set, Kind kind)
{
    out += "{\"Id\":";
    Quote(out, set.Id);
    out += ",\"Name\":";
    Quote(out, set.Name);
    out += ",\"NameKey\":";
    Quote(out, set.NameKey);
    out += ",\"LayerCount\":";
    out += std::to_string(set.Layers.size());
    out += ",\"CoverPath\":";
    // The cover is chosen in order: a stored preview, then the cover.jpg of a built-in virtual
    // set, then empty text. Both files are checked first, so a path in the listing named a regular
    // file when it was written.
    const std::filesystem::path preview = LibraryPreviewFile(set);
    if (!preview.empty() && IsRegularFile(preview))
    {
        QuotePath(out, preview);
    }
    else if (std::wstring_view(set.Id).starts_with(kBuiltInVirtualSetPrefix) && !set.Folder.empty() &&
             IsRegularFile(set.Folder / "cover.jpg"))
    {
        QuotePath(out, set.Folder / "cover.jpg");
    }
    else
    {
        out += "\"\"";
    }
    // For multilayer layouts this is false without looking at the layers.
    const bool warp = kind == Kind::VirtualSet && std::any_of(set.Layers.begin(), set.Layers.end(), RequiresWarp);
    out += ",\"HasWarp\":";
    out += warp ? "true" : "false";
    if (kind == Kind::Multilayer)
    {
        WriteDiagram(out, set);
    }
    out += '}';
}

// Assigns `set` only after the read has succeeded, so an id that cannot be opened leaves the
// caller's set as it was.
void OpenSet(std::wstring_view id, Set& set, Kind kind)
{
    if (kind == Kind::Multilayer)
    {
        if (id.size() < kBuiltInMultilayerPrefix.size())
        {
            throw InvalidSet(kFormatKey);
        }
        if (id.starts_with(kBuiltInMultilayerPrefix))
        {
            for (Set& layout : BuiltInMultilayerLayouts())
            {
                if (layout.Id == id)
                {
                    set = std::move(layout);
                    return;
                }
            }
            throw InvalidSet(L"multilayer.error.format.VirtualSet.Open");
        }
    }
    else
    {
        if (id.size() < kBuiltInVirtualSetPrefix.size())
        {
            throw InvalidSet(kFormatKey);
        }
        if (id.starts_with(kBuiltInVirtualSetPrefix))
        {
            const std::wstring_view folder = id.substr(kBuiltInVirtualSetPrefix.size());
            // The rest of the id becomes a folder name below the root. The allowed characters
            // include neither dot nor slash, so "../x" is refused before a path is built.
            if (!IsBuiltInFolderName(folder))
            {
                throw InvalidSet(kFormatKey);
            }
            const std::filesystem::path root = BuiltInVirtualSetRoot();
            if (root.empty())
            {
                throw InvalidSet(L"virtualSet.error.assetMissing");
            }
            set = ReadInstalled(root / Paths::FromWideText(folder), kind);
            // Built-in virtual sets use the opposite layer order from their document: A, B, C
            // becomes C, B, A. TemplateIndex counts in the reversed order, so without this step
            // stored drafts would point at other layers.
            std::reverse(set.Layers.begin(), set.Layers.end());
            // ReadInstalled took the id from the bare folder name. The full id is put back because
            // LibraryPreviewFile and WriteListing recognize a built-in set by its prefix.
            set.Id = id;
            return;
        }
    }
    // What is left must be a library id of 32 hexadecimal digits, which doubles as the folder name
    // and so cannot contain a path separator.
    if (!IsLayerId(id))
    {
        throw InvalidSet(kFormatKey);
    }
    set = ReadInstalled(LibraryFolder(kind) / Paths::FromWideText(id), kind);
}

} // namespace

std::filesystem::path LibraryFolder(Kind kind)
{
    return Paths::ResolveApplicationDataPath(
        {L"Assets", kind == Kind::Multilayer ? L"MultilayerLayouts" : L"VirtualSets"});
}

// The override wins over the bundled folder. It is copied while the lock is held, and the lock is
// released before the bundled location is looked up.
std::filesystem::path BuiltInVirtualSetRoot()
{
    {
        const std::lock_guard lock(BuiltInRootMutex());
        if (!BuiltInRootOverride().empty())
        {
            return BuiltInRootOverride();
        }
    }
    try
    {
        return Platform::Foundation::ResolveBundledDataRoot() / "VirtualSets";
    }
    catch (const std::exception&)
    {
        // Without a known runtime location nothing built in can be found.
        return {};
    }
}

// Names the place without checking that the file exists. A library set keeps its preview in its
// own folder; a built-in virtual set gets a folder named by its full id in the library, apart from
// its own files. Other sets, such as built-in layouts, give an empty path.
std::filesystem::path LibraryPreviewFile(const Set& set)
{
    if (!set.Folder.empty() && IsLayerId(set.Id))
    {
        return set.Folder / kPreviewFileName;
    }
    if (std::wstring_view(set.Id).starts_with(kBuiltInVirtualSetPrefix))
    {
        return LibraryFolder(Kind::VirtualSet) / Paths::FromWideText(set.Id) / kPreviewFileName;
    }
    return {};
}

// ParseConfig leaves the folder, id and name empty, so they are filled in here. The id is the
// folder's own name. The display name is the whole content of the name file, untrimmed, and cannot
// be empty because ReadFile refuses an empty file.
Set ReadInstalled(const std::filesystem::path& folder, Kind kind)
{
    const std::vector<std::byte> config = ReadFile(folder / "config.xml", kConfigReadLimit);
    Set set = ParseConfig(std::string_view(reinterpret_cast<const char*>(config.data()), config.size()), kind, false);
    set.Folder = folder;
    if (!Text::TryUtf8ToWide(folder.filename().native(), set.Id))
    {
        throw InvalidSet(kFormatKey);
    }
    const std::vector<std::byte> name = ReadFile(folder / ".orvex-name", kNameReadLimit);
    if (!Text::TryUtf8ToWide(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), set.Name))
    {
        throw InvalidSet(kFormatKey);
    }
    return set;
}

CoreResult Open(std::wstring_view id, Set& set, Kind kind)
{
    return RunSetOperation(
        [&]
        {
            OpenSet(id, set, kind);
            return CoreOk();
        });
}

CoreResult List(std::string& json, Kind kind)
{
    return RunSetOperation(
        [&]
        {
            std::vector<Set> sets;
            if (kind == Kind::Multilayer)
            {
                sets = BuiltInMultilayerLayouts();
            }
            else
            {
                for (const std::wstring& name : FolderNames(BuiltInVirtualSetRoot(), IsBuiltInFolderName))
                {
                    Set set;
                    // Each folder is opened as an operation of its own, so one that cannot be read
                    // is left out and the others are still listed.
                    if (Open(std::wstring(kBuiltInVirtualSetPrefix) + name, set, kind).Succeeded())
                    {
                        sets.push_back(std::move(set));
                    }
                }
            }
            for (const std::wstring& name : FolderNames(LibraryFolder(kind), IsLayerId))
            {
                Set set;
                if (Open(name, set, kind).Succeeded())
                {
                    sets.push_back(std::move(set));
                }
            }
            // Equal names are ordered by id, which keeps the list the same from call to call.
            // Names compare by character value, so "Z" comes before "a".
            std::sort(sets.begin(), sets.end(),
                      [](const Set& left, const Set& right)
                      { return left.Name != right.Name ? left.Name < right.Name : left.Id < right.Id; });
            std::string out = "[";
            for (std::size_t index = 0; index < sets.size(); ++index)
            {
                if (index > 0)
                {
                    out += ',';
                }
                WriteListing(out, sets[index], kind);
            }
            out += ']';
            // The caller's text is replaced only once the whole list is written, so a failure on
            // the way leaves it unchanged.
            json = std::move(out);
            return CoreOk();
        });
}

namespace Testing
{

// Passing an empty path removes the override, and BuiltInVirtualSetRoot goes back to the bundled
// folder.
void SetBuiltInVirtualSetRoot(std::filesystem::path root)
{
    const std::lock_guard lock(BuiltInRootMutex());
    BuiltInRootOverride() = std::move(root);
}

} // namespace Testing

} // namespace Orvex::Native::Core::VirtualSets
