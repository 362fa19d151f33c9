/*
 * Collects label and value pairs that describe the machine for diagnostics: system, processor,
 * memory, displays, sound, cameras, storage and network drivers. The public function visits the
 * sources one after another and gathers the results in one FactList, which drops empty values and
 * hands over the rest sorted. Nearly all values come from small text files under a root folder the
 * caller can choose; kernel release and architecture come from uname. File sizes and device counts
 * are capped, and a source that is absent, too long or malformed leaves its fact out instead of
 * raising an error.
 */
#include "foundation/platform/HardwareFacts.h"

#include "foundation/text/TextEncoding.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace Orvex::Platform::Foundation
{

namespace
{

namespace fs = std::filesystem;
namespace Text = Orvex::Native::Core::Text;

// Longest text taken from the system; anything longer counts as absent.
constexpr std::size_t kMaxTextBytes = 512;
// Devices of one kind that are described at most.
constexpr std::size_t kMaxDevices = 32;
// Bounds on what is read from files that describe the whole machine.
constexpr std::size_t kMaxListingEntries = 4096;
constexpr std::size_t kMaxProcessors = 8192;
constexpr std::size_t kMaxDocumentBytes = 65536;
// The processor description is read line by line instead of whole, so its limit counts lines,
// 1,048,576 of them, not bytes.
constexpr std::size_t kMaxCpuInfoLines = 1u << 20;

constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the caller's text, so that text must outlive it. Text made of blanks
// alone gives an empty view.
std::string_view TrimBlanks(std::string_view text) noexcept
{
    while (!text.empty() && IsBlank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

// System text as wide text: empty when longer than 512 bytes or not valid UTF-8.
std::wstring SystemText(std::string_view utf8)
{
    std::wstring wide;
    if (utf8.size() > kMaxTextBytes || !Text::TryUtf8ToWide(utf8, wide))
    {
        wide.clear();
    }
    return wide;
}

// Up to `maxBytes` bytes of a file; absent when it cannot be read or is longer.
std::optional<std::string> ReadBoundedFile(const fs::path& path, std::size_t maxBytes)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        return std::nullopt;
    }
    // Asks for one byte more than allowed, so that a file of exactly maxBytes can be told from a
    // longer one: with a limit of 512, a count of 513 means too long. The stated file size is not
    // used, since proc and sysfs files do not report their real length.
    std::string content(maxBytes + 1, '\0');
    stream.read(content.data(), static_cast<std::streamsize>(content.size()));
    // Reaching the end before the buffer is full sets the stream's fail state too. That is the
    // normal case here, so only bad() counts as an error.
    if (stream.bad())
    {
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(stream.gcount());
    if (count > maxBytes)
    {
        return std::nullopt;
    }
    content.resize(count);
    return content;
}

// A one-value attribute file (sysfs style), without surrounding blanks.
std::wstring ReadAttribute(const fs::path& path)
{
    // The line end and padding are trimmed away, so allow for a little more than the
    // text itself.
    const auto content = ReadBoundedFile(path, kMaxTextBytes + 64);
    if (!content)
    {
        return {};
    }
    // The 512-byte limit applies after trimming. A missing file and a blank one both give empty
    // text, which FactValue and FactList then leave out.
    return SystemText(TrimBlanks(*content));
}

std::wstring Decimal(std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits and its error code can
    // be ignored.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), value);
    (void)ec;
    return std::wstring(digits, end);
}

// Accepts digits only, from the first character to the last: "12a", "+5", " 5", empty text and
// values beyond 64 bits are all absent. Callers trim blanks first where they may occur.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) noexcept
{
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
    {
        return std::nullopt;
    }
    return value;
}

// A value built from parts: each non-empty part, with its prefix, is added after ", ".
class FactValue
{
public:
    void Append(std::wstring_view part, std::wstring_view prefix = {})
    {
        // Skipping an empty part also skips its prefix and separator. Adding "USB", then nothing,
        // then "Mic" with prefix "model " gives "USB, model Mic".
        if (part.empty())
        {
            return;
        }
        if (!text_.empty())
        {
            text_ += L", ";
        }
        text_ += prefix;
        text_ += part;
    }
    bool Empty() const noexcept { return text_.empty(); }
    // Moves the text out, so call it once, after the last Append and any Empty test.
    std::wstring Take() { return std::move(text_); }

private:
    std::wstring text_;
};

class FactList
{
public:
    void Add(std::wstring_view label, std::wstring value)
    {
        // Callers may pass whatever they read: a fact without a value is dropped here, so they
        // need no test of their own.
        if (!value.empty())
        {
            facts_.push_back(HardwareDiagnosticFact{std::wstring(label), std::move(value)});
        }
    }
    std::vector<HardwareDiagnosticFact> Sorted()
    {
        // Facts that compare equal keep the order in which they were added. The list is moved out
        // afterwards, so this is the last call on a FactList.
        std::stable_sort(facts_.begin(), facts_.end());
        return std::move(facts_);
    }

private:
    std::vector<HardwareDiagnosticFact> facts_;
};

// The names in a folder in byte order; empty when it cannot be listed.
std::vector<std::string> ListFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator iterator(folder, error);
    for (; !error && iterator != fs::directory_iterator(); iterator.increment(error))
    {
        names.push_back(iterator->path().filename().string());
        // The cut comes before the sort, so in a larger folder the names kept are the first ones
        // the file system delivers, not the first in byte order. A listing that fails midway also
        // keeps what it has.
        if (names.size() >= kMaxListingEntries)
        {
            break;
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Device nodes ("video10") ordered by their number, so video2 comes before video10.
void SortByTrailingNumber(std::vector<std::string>& names)
{
    const auto number = [](const std::string& name) -> std::uint64_t
    {
        std::size_t start = name.size();
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        {
            --start;
        }
        // "video10" gives 10. A name without trailing digits, or with a number too large to parse,
        // gets the highest value and goes last; equal numbers keep their earlier order.
        return ParseDecimal(std::string_view(name).substr(start)).value_or(UINT64_MAX);
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return number(a) < number(b); });
}

bool Exists(const fs::path& path)
{
    // The error code form does not throw; a path that cannot be examined counts as not existing.
    // Links are followed, so a dangling link does not exist either.
    std::error_code error;
    return fs::exists(path, error);
}

// Resolves every link in the path, so two links to one device give the same result and can be
// compared. The target has to exist.
std::optional<fs::path> Canonical(const fs::path& path)
{
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    if (error)
    {
        return std::nullopt;
    }
    return resolved;
}

// ---- Operating system ---------------------------------------------------------------

// The value of an os-release assignment: quotes removed and, inside double quotes, the
// shell escapes of ", \, $ and ` resolved.
std::string OsReleaseValue(std::string_view raw)
{
    raw = TrimBlanks(raw);
    // The length test keeps a lone quote character from being taken as both the opening and the
    // closing one.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
    {
        const char quote = raw.front();
        raw = raw.substr(1, raw.size() - 2);
        if (quote == '\'')
        {
            return std::string(raw);
        }
        std::string value;
        for (std::size_t index = 0; index < raw.size(); ++index)
        {
            // Drops the backslash only before one of the four characters, which is then copied as
            // it is; the text a\$b\n becomes a$b\n, with its last backslash kept.
            if (raw[index] == '\\' && index + 1 < raw.size() &&
                std::string_view("\"\\$`").find(raw[index + 1]) != std::string_view::npos)
            {
                ++index;
            }
            value += raw[index];
        }
        return value;
    }
    return std::string(raw);
}

// A field stays empty when its key is missing or its value is rejected by SystemText.
struct OsRelease
{
    std::wstring prettyName;
    std::wstring versionId;
    std::wstring buildId;
};

OsRelease ReadOsRelease(const fs::path& root)
{
    OsRelease release;
    auto content = ReadBoundedFile(root / "etc/os-release", kMaxDocumentBytes);
    if (!content)
    {
        // The second place is tried only when the first file cannot be read or is too long. The
        // two are not merged, so a key missing from the first stays missing.
        content = ReadBoundedFile(root / "usr/lib/os-release", kMaxDocumentBytes);
    }
    if (!content)
    {
        return release;
    }
    std::string_view rest(*content);
    while (!rest.empty())
    {
        // find returns npos on a last line without a line end; min turns that into the remaining
        // length. The same cap below keeps remove_prefix within the text, and since a line end is
        // skipped each time, the loop always advances.
        const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
        const std::string_view line = TrimBlanks(rest.substr(0, lineEnd));
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
        {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        // Keys must match exactly, and lines with other keys are passed over. When a key occurs
        // twice, the later assignment replaces the earlier one.
        std::wstring* target = key == "PRETTY_NAME"  ? &release.prettyName
                               : key == "VERSION_ID" ? &release.versionId
                               : key == "BUILD_ID"   ? &release.buildId
                                                     : nullptr;
        if (target != nullptr)
        {
            *target = SystemText(OsReleaseValue(line.substr(equals + 1)));
        }
    }
    return release;
}

// ---- Processor and memory -----------------------------------------------------------

std::wstring ReadCpuModel(const fs::path& root)
{
    std::ifstream stream(root / "proc/cpuinfo");
    std::string line;
    for (std::size_t count = 0; count < kMaxCpuInfoLines && std::getline(stream, line); ++count)
    {
        const std::size_t colon = line.find(':');
        // The key is padded with a tab before the colon, hence the trimming. The first match is
        // returned, so the first processor listed speaks for the machine; where no such line
        // exists, the model is empty.
        if (colon != std::string::npos && TrimBlanks(std::string_view(line).substr(0, colon)) == "model name")
        {
            return SystemText(TrimBlanks(std::string_view(line).substr(colon + 1)));
        }
    }
    return {};
}

// The processors of a kernel CPU list such as "0-3,8,10-11"; absent when malformed.
std::optional<std::vector<std::uint32_t>> ParseCpuList(std::string_view list)
{
    std::vector<std::uint32_t> cpus;
    list = TrimBlanks(list);
    if (list.empty())
    {
        return std::nullopt;
    }
    while (!list.empty())
    {
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string_view item = list.substr(0, comma);
        // Removes the item with its comma. "0-3,8" is handled as "0-3" and then "8", giving 0, 1,
        // 2, 3, 8. An empty item between two commas fails to parse and rejects the whole list.
        list.remove_prefix(std::min(comma + 1, list.size()));
        const std::size_t dash = item.find('-');
        const auto first = ParseDecimal(item.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : ParseDecimal(item.substr(dash + 1));
        // An item adds last - first + 1 entries, so the comparison is >=: "0-8191" passes with
        // 8192 processors, "0-8192" does not. The range is tested alone first so that the sum
        // after it cannot wrap.
        if (!first || !last || *last < *first || *last - *first >= kMaxProcessors ||
            cpus.size() + (*last - *first) >= kMaxProcessors)
        {
            return std::nullopt;
        }
        for (std::uint64_t cpu = *first; cpu <= *last; ++cpu)
        {
            cpus.push_back(static_cast<std::uint32_t>(cpu));
        }
    }
    return cpus;
}

// Counts logical processors from the kernel's online list and cores from the topology of those
// processors. With four online and the sibling lists "0,2", "1,3", "0,2", "1,3", the set holds two
// texts: two cores, four logical processors. Without a readable online list neither fact is added.
void AddProcessorFacts(const fs::path& root, FactList& facts)
{
    const fs::path cpuFolder = root / "sys/devices/system/cpu";
    const auto online = ReadBoundedFile(cpuFolder / "online", kMaxTextBytes);
    const auto cpus = online ? ParseCpuList(*online) : std::nullopt;
    if (!cpus)
    {
        return;
    }

    // Each physical core lists its hardware threads once: count the distinct lists.
    std::set<std::string> cores;
    for (std::uint32_t cpu : *cpus)
    {
        const fs::path topology = cpuFolder / ("cpu" + std::to_string(cpu)) / "topology";
        auto siblings = ReadBoundedFile(topology / "core_cpus_list", kMaxTextBytes);
        // Older kernels offer the same list only under the second name.
        if (!siblings)
        {
            siblings = ReadBoundedFile(topology / "thread_siblings_list", kMaxTextBytes);
        }
        if (siblings && !TrimBlanks(*siblings).empty())
        {
            cores.emplace(TrimBlanks(*siblings));
        }
    }
    // Without any topology files the core count is unknown, so it is left out rather than reported
    // as 0.
    if (!cores.empty())
    {
        facts.Add(L"Physical CPU cores", Decimal(cores.size()));
    }
    facts.Add(L"Online logical processors", Decimal(cpus->size()));
}

std::wstring ReadPhysicalMemory(const fs::path& root)
{
    const auto content = ReadBoundedFile(root / "proc/meminfo", kMaxDocumentBytes);
    if (!content)
    {
        return {};
    }
    std::string_view rest(*content);
    while (!rest.empty())
    {
        const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
        if (!line.starts_with("MemTotal:"))
        {
            continue;
        }
        // 9 is the length of "MemTotal:". What remains looks like "16384000 kB" with padding in
        // front.
        line = TrimBlanks(line.substr(9));
        if (!line.ends_with("kB"))
        {
            return {};
        }
        const auto kibibytes = ParseDecimal(TrimBlanks(line.substr(0, line.size() - 2)));
        // The upper bound keeps the multiplication from overflowing. The kernel's kB means 1024
        // bytes, so 16384000 kB becomes 16777216000.
        if (!kibibytes || *kibibytes == 0 || *kibibytes > UINT64_MAX / 1024)
        {
            return {};
        }
        return Decimal(*kibibytes * 1024);
    }
    return {};
}

// ---- Devices ------------------------------------------------------------------------

// Connectors of the kernel's display drivers ("card0-eDP-1") that drive a screen now.
// The current mode and the main display belong to the display server and are left out.
void AddActiveDisplays(const fs::path& root, FactList& facts)
{
    const fs::path folder = root / "sys/class/drm";
    std::size_t described = 0;
    for (const std::string& name : ListFolder(folder))
    {
        if (described >= kMaxDevices)
        {
            break;
        }
        // Connectors are "card", a number, a dash and the connector type; "card0" itself has no
        // dash and is skipped. The first dash is the split, so "card0-HDMI-A-1" yields the type
        // "HDMI-A-1".
        const std::size_t dash = name.find('-');
        if (!name.starts_with("card") || dash == std::string::npos || dash + 1 == name.size())
        {
            continue;
        }
        const fs::path connector = folder / name;
        // A screen that is plugged in but switched off is "connected" without being "enabled", so
        // both files are needed.
        if (ReadAttribute(connector / "status") != L"connected" || ReadAttribute(connector / "enabled") != L"enabled")
        {
            continue;
        }
        ++described;
        const std::string_view type = std::string_view(name).substr(dash + 1);
        const bool builtIn = type.starts_with("eDP-") || type.starts_with("LVDS-") || type.starts_with("DSI-");
        FactValue value;
        value.Append(builtIn ? L"Built-in" : L"External");
        // The EDID block names the vendor (bytes 8-9, big-endian) and the product
        // (bytes 10-11, little-endian) as numbers.
        const auto edid = ReadBoundedFile(connector / "edid", 32768);
        static constexpr unsigned char kEdidHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        // 128 bytes is one full EDID block, which also makes the reads of bytes 8 to 11 valid. If
        // the block is missing or has another header, the display is still listed, without its
        // numbers.
        if (edid && edid->size() >= 128 &&
            std::equal(std::begin(kEdidHeader), std::end(kEdidHeader), edid->begin(),
                       [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }))
        {
            // The cast to unsigned char comes first because a signed char above 127 would widen
            // with its upper bits set and spoil the combined number.
            const auto byte = [&](std::size_t index)
            { return static_cast<std::uint32_t>(static_cast<unsigned char>((*edid)[index])); };
            // The byte order matters: bytes 0x12 0x34 here give 0x1234, so 4660, while the same
            // bytes in the model field give 0x3412, so 13330.
            value.Append(Decimal((byte(8) << 8) | byte(9)), L"vendor ");
            value.Append(Decimal(byte(10) | (byte(11) << 8)), L"model ");
        }
        facts.Add(L"Active display", value.Take());
    }
}

// The USB device a function of it (an audio or video interface) belongs to; absent for
// devices that are not on USB.
std::optional<fs::path> UsbDeviceOf(const fs::path& deviceLink)
{
    const auto function = Canonical(deviceLink);
    if (!function)
    {
        return std::nullopt;
    }
    // The link resolves to the folder of one interface, such as "1-4:1.0"; the USB device "1-4" is
    // the folder above it and is recognised by its idVendor file.
    const fs::path parent = function->parent_path();
    if (!Exists(parent / "idVendor"))
    {
        return std::nullopt;
    }
    return parent;
}

void AddAudioDevices(const fs::path& root, FactList& facts)
{
    const auto cards = ReadBoundedFile(root / "proc/asound/cards", kMaxDocumentBytes);
    if (!cards)
    {
        return;
    }
    // Each card is a line " N [id             ]: driver - short name", followed by a
    // line with its long name.
    std::size_t described = 0;
    std::string_view rest(*cards);
    while (!rest.empty() && described < kMaxDevices)
    {
        const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
        const std::string_view line = TrimBlanks(rest.substr(0, lineEnd));
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));

        // In "1 [Mic ]: USB-Audio - Desk Mic" the number is 1, the driver "USB-Audio" and the
        // short name "Desk Mic". The long-name line after it normally lacks this form and is
        // skipped.
        const std::size_t numberEnd = std::min(line.find_first_not_of("0123456789"), line.size());
        const auto cardNumber = ParseDecimal(line.substr(0, numberEnd));
        const std::size_t idEnd = line.find("]:", numberEnd);
        // numberEnd is compared with the length before it is used as an index; the order of these
        // tests matters.
        if (!cardNumber || numberEnd == line.size() || !IsBlank(line[numberEnd]) || idEnd == std::string_view::npos)
        {
            continue;
        }
        const std::string_view description = TrimBlanks(line.substr(idEnd + 2));
        // The blanks around the dash are part of the separator, so the dash inside "USB-Audio"
        // does not split the driver name.
        const std::size_t separator = description.find(" - ");
        const std::string_view driver =
            TrimBlanks(separator == std::string_view::npos ? description : description.substr(0, separator));
        const std::string_view shortName =
            separator == std::string_view::npos ? std::string_view{} : TrimBlanks(description.substr(separator + 3));

        const std::string card = "card" + std::to_string(*cardNumber);
        FactValue value;
        if (driver == "USB-Audio")
        {
            value.Append(L"USB");
        }
        else if (driver == "Dummy" || driver == "Loopback")
        {
            value.Append(L"Virtual");
        }
        if (const auto usbDevice = UsbDeviceOf(root / "sys/class/sound" / card / "device"))
        {
            value.Append(ReadAttribute(*usbDevice / "manufacturer"), L"manufacturer ");
        }
        value.Append(SystemText(shortName), L"model ");
        // Has to come before the stream counts: those are added even when they are 0, so the value
        // would never be empty after them.
        if (value.Empty())
        {
            value.Append(L"ALSA card");
        }

        // Playback and capture devices of the card are its "pcm<N>p" and "pcm<N>c" folders.
        std::uint64_t inputs = 0;
        std::uint64_t outputs = 0;
        for (const std::string& name : ListFolder(root / "proc/asound" / card))
        {
            // For "pcm10c" the middle part has 6 - 4 = 2 characters, "10". The length test ensures
            // at least one digit between "pcm" and the final letter.
            if (name.size() > 4 && name.starts_with("pcm") &&
                ParseDecimal(std::string_view(name).substr(3, name.size() - 4)))
            {
                inputs += name.back() == 'c' ? 1 : 0;
                outputs += name.back() == 'p' ? 1 : 0;
            }
        }
        value.Append(Decimal(inputs), L"input streams ");
        value.Append(Decimal(outputs), L"output streams ");

        facts.Add(L"Audio device", value.Take());
        ++described;
    }
}

void AddVideoCaptureDevices(const fs::path& root, FactList& facts)
{
    const fs::path folder = root / "sys/class/video4linux";
    std::vector<std::string> nodes = ListFolder(folder);
    // Sorting first means that the lowest-numbered usable node of a camera is the one that
    // describes it.
    SortByTrailingNumber(nodes);

    std::set<fs::path> seen;
    for (const std::string& node : nodes)
    {
        if (seen.size() >= kMaxDevices)
        {
            break;
        }
        const fs::path entry = folder / node;
        // A camera shows up as several nodes (picture, metadata); index 0 is the picture.
        const std::wstring index = ReadAttribute(entry / "index");
        // A node without an index file is kept; only a stated index other than 0 rules it out.
        if (!index.empty() && index != L"0")
        {
            continue;
        }
        const fs::path deviceLink = entry / "device";
        // Nodes of one camera share the device folder, so its resolved path identifies the camera.
        // A node without a device link is identified by its own folder.
        const auto uniqueId = Canonical(Exists(deviceLink) ? deviceLink : entry);
        // insert reports whether the path is new, so later nodes of the same camera stop here. The
        // set's size also serves as the count for the limit above.
        if (!uniqueId || !seen.insert(*uniqueId).second)
        {
            continue;
        }

        FactValue value;
        const auto usbDevice = UsbDeviceOf(deviceLink);
        if (usbDevice)
        {
            value.Append(ReadAttribute(*usbDevice / "manufacturer"));
        }
        value.Append(ReadAttribute(entry / "name"), L"model ");
        // A camera wired to a port that cannot be unplugged is part of the computer.
        const bool builtIn = usbDevice && ReadAttribute(*usbDevice / "removable") == L"fixed";
        value.Append(builtIn ? L"Built-in camera" : L"External camera");
        facts.Add(L"Video capture device", value.Take());
    }
}

// The "device" folders of the first entries of a sysfs class folder that have one:
// software-only entries (loop, RAM and mapper block devices, loopback, bridges and
// tunnels among network interfaces) have no hardware behind them.
std::vector<fs::path> HardwareDevices(const fs::path& folder)
{
    std::vector<fs::path> devices;
    for (const std::string& name : ListFolder(folder))
    {
        if (devices.size() >= kMaxDevices)
        {
            break;
        }
        fs::path device = folder / name / "device";
        // Only entries with a device folder count towards the limit, so many loop devices cannot
        // crowd out real disks.
        if (Exists(device))
        {
            devices.push_back(std::move(device));
        }
    }
    return devices;
}

void AddStorageDevices(const fs::path& root, FactList& facts)
{
    for (const fs::path& device : HardwareDevices(root / "sys/block"))
    {
        // The file's name depends on the kind of disk: SCSI disks have "rev", NVMe disks
        // "firmware_rev".
        std::wstring revision = ReadAttribute(device / "rev");
        if (revision.empty())
        {
            revision = ReadAttribute(device / "firmware_rev");
        }
        FactValue value;
        value.Append(ReadAttribute(device / "vendor"));
        value.Append(ReadAttribute(device / "model"), L"model ");
        value.Append(revision, L"revision ");
        // A device with none of the three attributes gives an empty value and is dropped by
        // FactList::Add.
        facts.Add(L"Storage device", value.Take());
    }
}

void AddNetworkDrivers(const fs::path& root, FactList& facts)
{
    for (const fs::path& device : HardwareDevices(root / "sys/class/net"))
    {
        std::error_code error;
        // Only the link's text is needed: the last element of a target such as
        // "../../bus/pci/drivers/e1000e" is the driver's name. Two adapters with the same driver
        // give two facts.
        const fs::path driver = fs::read_symlink(device / "driver", error);
        if (!error)
        {
            facts.Add(L"Network adapter driver", SystemText(driver.filename().string()));
        }
    }
}

} // namespace

std::vector<HardwareDiagnosticFact> ReadHardwareDiagnosticFacts()
{
    // The other overload takes the folder that stands for "/", so the same code can read a copied
    // or prepared tree.
    return ReadHardwareDiagnosticFacts(fs::path("/"));
}

std::vector<HardwareDiagnosticFact> ReadHardwareDiagnosticFacts(const fs::path& root)
{
    // Declared outside the try block so that facts gathered before an exception are still
    // returned.
    FactList facts;
    try
    {
        const OsRelease release = ReadOsRelease(root);
        facts.Add(L"Operating system", release.prettyName);
        facts.Add(L"Operating system version", release.versionId);
        facts.Add(L"Operating system build", release.buildId);

        struct utsname system
        {
        };
        // uname asks the running kernel and does not depend on root, so with another root the
        // release and architecture still describe the current system.
        const bool haveUname = uname(&system) == 0;
        if (haveUname)
        {
            facts.Add(L"Kernel release", SystemText(system.release));
        }

        // Vendor and product are joined into one value, "vendor, product"; if one is missing, the
        // other stands alone without a comma.
        FactValue model;
        model.Append(ReadAttribute(root / "sys/class/dmi/id/sys_vendor"));
        model.Append(ReadAttribute(root / "sys/class/dmi/id/product_name"));
        facts.Add(L"Computer model", model.Take());

        facts.Add(L"CPU model", ReadCpuModel(root));
        if (haveUname)
        {
            facts.Add(L"System architecture", SystemText(system.machine));
        }
        AddProcessorFacts(root, facts);
        facts.Add(L"Physical memory (bytes)", ReadPhysicalMemory(root));

        AddActiveDisplays(root, facts);
        AddAudioDevices(root, facts);
        AddVideoCaptureDevices(root, facts);
        AddStorageDevices(root, facts);
        AddNetworkDrivers(root, facts);
    }
    catch (const std::exception&)
    {
        // Only allocation can fail here; report what was gathered so far.
    }
    return facts.Sorted();
}

} // namespace Orvex::Platform::Foundation
