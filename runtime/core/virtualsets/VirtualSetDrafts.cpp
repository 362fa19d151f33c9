/*
 * Converts drafts between JSON text and Draft records and remembers decodings of stored drafts.
 * DecodeDraft fills a separate Draft through the small readers above it and hands it over once the
 * last check has passed. DecodeStoredDraft puts StoredDraftCache in front of it, one map for the
 * whole process, keyed by source id and guarded by a mutex. EncodeDraft writes member names that
 * DecodeDraft reads, so the two must change together. CreateLibraryDraft makes the slots from a
 * set's layers and resolves the zoom last.
 */
#include "runtime/core/virtualsets/VirtualSetDrafts.h"

#include "runtime/core/virtualsets/DraftPoseReader.h"

#include "foundation/json/Json.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/SetJsonText.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using Security::JsonObject;
using Security::JsonValue;

// The UTF-8 text is held to 1 MiB before parsing; the 2 MiB value is passed to ParseJson as its
// own limit.
constexpr std::size_t kMaxDraftBytes = 0x100000;
constexpr std::size_t kMaxDraftParseBytes = 0x200000;
constexpr std::size_t kMaxSlots = 256;
// Counts UTF-8 bytes, not characters, because the check runs before the text is widened.
constexpr std::size_t kMaxIdBytes = 512;

// Treats an absent member and a JSON null alike, so optional members may be written either way.
// The pointer refers into the object and is good only as long as the object is.
const JsonValue* Present(const JsonObject& object, std::string_view name)
{
    const auto found = object.find(name);
    if (found == object.end() || found->second.Kind() == Security::JsonType::Null)
    {
        return nullptr;
    }
    return &found->second;
}

// The parser keeps integers and other numbers as separate types, so 1 and 1.5 arrive differently;
// both leave here as double. A null pointer or a value of another type gives no number.
std::optional<double> AsNumber(const JsonValue* value)
{
    if (value == nullptr)
    {
        return std::nullopt;
    }
    if (const double* number = value->Number())
    {
        return *number;
    }
    if (const std::int64_t* integer = value->Integer())
    {
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

// For required members: absent, null and non-numeric values fail. The value is stored before the
// range test, so the caller may use `out` only after a true result.
bool ReadNumber(const JsonObject& object, std::string_view name, double min, double max, double& out)
{
    const auto found = object.find(name);
    if (found == object.end())
    {
        return false;
    }
    const std::optional<double> value = AsNumber(&found->second);
    if (!value)
    {
        return false;
    }
    out = *value;
    return std::isfinite(out) && out >= min && out <= max;
}

// Accepts whole values however they are written: 2 and 2.0 pass, 2.5 fails.
bool ReadIntegral(const JsonObject& object, std::string_view name, double min, double max, double& out)
{
    return ReadNumber(object, name, min, max, out) && out == std::trunc(out);
}

// An absent or null angle succeeds and leaves `out` as it was, so the pose stays without an
// override. A present one must be finite and within ten turns either way.
bool ReadOptionalAngle(const JsonObject& object, std::string_view name, std::optional<double>& out)
{
    const JsonValue* value = Present(object, name);
    if (value == nullptr)
    {
        return true;
    }
    const std::optional<double> number = AsNumber(value);
    if (!number || !std::isfinite(*number) || *number < -3600.0 || *number > 3600.0)
    {
        return false;
    }
    out = *number;
    return true;
}

} // namespace

// Fills the pose as it goes, so a false result can leave it partly changed; DecodeDraft copes by
// reading into a draft it drops on failure. The two tilts and the crop are optional, while
// position, both zooms and the rotation are required.
bool ReadDraftPose(const JsonValue& value, Pose& pose)
{
    const JsonObject* object = value.ObjectValue();
    if (object == nullptr)
    {
        return false;
    }
    if (!ReadOptionalAngle(*object, "RotationX", pose.RotationX) ||
        !ReadOptionalAngle(*object, "RotationY", pose.RotationY))
    {
        return false;
    }
    if (const JsonValue* crop = Present(*object, "Crop"))
    {
        const JsonValue::Array* elements = crop->ArrayValue();
        if (elements == nullptr || elements->size() != 4)
        {
            return false;
        }
        CropRect rect{};
        for (std::size_t index = 0; index < 4; ++index)
        {
            const std::optional<double> number = AsNumber(&(*elements)[index]);
            if (!number || !std::isfinite(*number) || *number < 0.0 || *number > 1.0)
            {
                return false;
            }
            rect[index] = *number;
        }
        // The first value must lie below the third and the second below the fourth, so the crop
        // has an extent both ways: 0.25, 0, 0.75, 1 passes, but 0.5, 0, 0.5, 1 fails.
        if (!(rect[0] < rect[2]) || !(rect[1] < rect[3]))
        {
            return false;
        }
        pose.Crop = rect;
    }
    // The lower zoom limit is above zero, so zero and negative zooms are refused.
    return ReadNumber(*object, "X", -1000.0, 1000.0, pose.X) && ReadNumber(*object, "Y", -1000.0, 1000.0, pose.Y) &&
           ReadNumber(*object, "ZoomX", 1e-6, 1000.0, pose.ZoomX) &&
           ReadNumber(*object, "ZoomY", 1e-6, 1000.0, pose.ZoomY) &&
           ReadNumber(*object, "Rotation", -3600.0, 3600.0, pose.Rotation);
}

namespace
{

// A null pointer, which stands for an absent member, fails even when empty text is allowed. Slots
// allow empty text because an empty SourceId means that no source is assigned; import sources do
// not.
bool ReadIdText(const JsonValue* value, bool allowEmpty, std::wstring& out)
{
    const std::string* text = value != nullptr ? value->String() : nullptr;
    if (text == nullptr || text->size() > kMaxIdBytes || (!allowEmpty && text->empty()))
    {
        return false;
    }
    return Text::TryUtf8ToWide(*text, out);
}

} // namespace

bool IsLayerId(std::wstring_view id)
{
    if (id.size() != 32)
    {
        return false;
    }
    for (const wchar_t c : id)
    {
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
        {
            return false;
        }
    }
    return true;
}

bool DecodeDraft(std::wstring_view text, std::size_t layerCount, std::size_t zoomCount, Draft& draft, Kind kind,
                 std::optional<std::size_t>* selectedSlot, bool* editAsset)
{
    std::string utf8;
    // The limit applies to the UTF-8 form, so text with many non-ASCII characters reaches it with
    // fewer characters.
    if (!Text::TryWideToUtf8(text, utf8) || utf8.size() > kMaxDraftBytes)
    {
        return false;
    }
    JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(utf8, root, error, kMaxDraftParseBytes))
    {
        return false;
    }
    const JsonObject* object = root.ObjectValue();
    if (object == nullptr)
    {
        return false;
    }
    // A draft holds 1 to 256 slots; an empty array is refused, so later code can rely on a first
    // slot.
    const JsonValue::Array* slots = Security::JsonArrayValue(root.Find("Slots"));
    if (slots == nullptr || slots->empty() || slots->size() > kMaxSlots)
    {
        return false;
    }
    double zoomIndex = 0.0;
    // The range starts at -1, so three zoom steps allow -1 to 2 and a set without steps allows
    // only -1. The count becomes a double before 1 is taken off, because an unsigned 0 would wrap
    // to a huge limit.
    if (!ReadIntegral(*object, "ZoomIndex", -1.0, static_cast<double>(zoomCount) - 1.0, zoomIndex))
    {
        return false;
    }

    // Everything goes into this local draft first, which is what leaves the caller's draft
    // untouched on an early return.
    Draft decoded;
    decoded.ZoomIndex = static_cast<std::int32_t>(zoomIndex);
    decoded.Kind = kind;
    if (const JsonValue* basePose = Present(*object, "BasePose"))
    {
        Pose pose;
        if (!ReadDraftPose(*basePose, pose))
        {
            return false;
        }
        decoded.BasePose = std::move(pose);
    }
    if (const JsonValue* importSources = Present(*object, "ImportSources"))
    {
        const JsonValue::Array* sources = importSources->ArrayValue();
        // There can be no more import sources than slots. Their order is kept and duplicates are
        // accepted.
        if (sources == nullptr || sources->size() > slots->size())
        {
            return false;
        }
        for (const JsonValue& source : *sources)
        {
            std::wstring id;
            if (!ReadIdText(&source, false, id))
            {
                return false;
            }
            decoded.ImportSources.push_back(std::move(id));
        }
    }

    const bool multilayer = kind == Kind::Multilayer;
    // These two hold what earlier slots have used, so that a repeated layer id or template is
    // noticed.
    std::set<std::wstring> layerIds;
    std::set<std::int32_t> templates;
    for (const JsonValue& element : *slots)
    {
        const JsonObject* slotObject = element.ObjectValue();
        if (slotObject == nullptr)
        {
            return false;
        }
        Slot slot;
        if (!ReadIdText(element.Find("SourceId"), true, slot.SourceId))
        {
            return false;
        }
        const bool* visible = Security::JsonBoolean(element.Find("Visible"));
        const JsonValue* pose = element.Find("Pose");
        if (visible == nullptr || pose == nullptr || !ReadDraftPose(*pose, slot.Pose))
        {
            return false;
        }
        slot.Visible = *visible;
        if (const JsonValue* assetPose = Present(*slotObject, "AssetPose"))
        {
            if (!ReadDraftPose(*assetPose, slot.AssetPose))
            {
                return false;
            }
        }
        // In a virtual set a slot may leave out its template and then takes its own position: the
        // third slot gets 2. Multilayer slots must name one, with -1 for none.
        double templateIndex = static_cast<double>(decoded.Slots.size());
        if (multilayer || slotObject->contains("TemplateIndex"))
        {
            if (!ReadIntegral(*slotObject, "TemplateIndex", -1.0, static_cast<double>(layerCount) - 1.0, templateIndex))
            {
                return false;
            }
        }
        // Catches the position used as a default, which has not been through the range check: with
        // three layers, a fourth slot without "TemplateIndex" gets 3 and is refused.
        if (templateIndex >= static_cast<double>(layerCount))
        {
            return false;
        }
        slot.TemplateIndex = static_cast<std::int32_t>(templateIndex);
        // Decides what identifies a slot. Multilayer slots may share a template, so each needs a
        // LayerId of its own, as does a virtual set slot without a template. Other virtual set
        // slots are identified by their template, which may appear once; a "LayerId" in their text
        // is not read.
        if (multilayer || slot.TemplateIndex < 0)
        {
            const std::string* layerId = Security::JsonString(element.Find("LayerId"));
            if (layerId == nullptr || !Text::TryUtf8ToWide(*layerId, slot.LayerId) || !IsLayerId(slot.LayerId) ||
                !layerIds.insert(slot.LayerId).second)
            {
                return false;
            }
        }
        else if (!templates.insert(slot.TemplateIndex).second)
        {
            return false;
        }
        decoded.Slots.push_back(std::move(slot));
    }

    // Read after the slots because its upper limit is their number: four slots allow 0 to 3.
    std::optional<std::size_t> selected;
    if (selectedSlot != nullptr)
    {
        if (Present(*object, "SelectedSlot") != nullptr)
        {
            double value = 0.0;
            if (!ReadIntegral(*object, "SelectedSlot", 0.0, static_cast<double>(decoded.Slots.size()) - 1.0, value))
            {
                return false;
            }
            selected = static_cast<std::size_t>(value);
        }
    }
    std::optional<bool> asset;
    if (multilayer && editAsset != nullptr)
    {
        // For a multilayer draft, a missing "EditAsset" counts as false, while one that is not a
        // boolean fails the whole draft.
        asset = false;
        if (const auto found = object->find("EditAsset"); found != object->end())
        {
            const bool* flag = found->second.Boolean();
            if (flag == nullptr)
            {
                return false;
            }
            asset = *flag;
        }
    }

    // The out values are written after the last check, so a failed call leaves them alone. Without
    // "SelectedSlot" the caller's value also stays, so callers set their default beforehand.
    if (selected)
    {
        *selectedSlot = selected;
    }
    if (asset)
    {
        *editAsset = *asset;
    }
    draft = std::move(decoded);
    return true;
}

namespace
{

// The last decoding of each source's stored draft. Entries hold their text, so a hit is
// a comparison of the text and never a stale result; the map is emptied whole when it
// outgrows what a workspace's layered sources need.
class StoredDraftCache
{
public:
    // Holds the inputs of one decoding with its outcome. A failure is stored too, with `decoded`
    // false, so text that cannot be decoded is not parsed again at each refresh.
    struct Entry
    {
        std::wstring text;
        std::size_t layerCount = 0;
        std::size_t zoomCount = 0;
        Kind kind = Kind::VirtualSet;
        bool decoded = false;
        Draft draft;
    };

    // Compares the counts and the kind as well as the text, because the same text can be valid for
    // three layers and invalid for two. Of the entry, only the outcome and the draft are filled
    // in.
    bool Find(std::wstring_view sourceId, std::wstring_view text, std::size_t layerCount, std::size_t zoomCount,
              Kind kind, Entry& out)
    {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(std::wstring(sourceId));
        if (found == entries_.end() || found->second.layerCount != layerCount ||
            found->second.zoomCount != zoomCount || found->second.kind != kind || found->second.text != text)
        {
            return false;
        }
        out.decoded = found->second.decoded;
        if (out.decoded)
        {
            // The draft is copied while the lock is held, since another thread may replace or
            // clear the entry as soon as it is released.
            out.draft = found->second.draft;
        }
        return true;
    }

    void Store(std::wstring_view sourceId, Entry entry)
    {
        const std::lock_guard lock(mutex_);
        // Replacing a known source does not make the map larger, so only a new id arriving at 512
        // entries empties it. Emptying costs fresh decodings but changes no result.
        if (entries_.size() >= kMaxEntries && !entries_.contains(std::wstring(sourceId)))
        {
            entries_.clear();
        }
        entries_.insert_or_assign(std::wstring(sourceId), std::move(entry));
    }

private:
    static constexpr std::size_t kMaxEntries = 512;
    std::mutex mutex_;
    std::unordered_map<std::wstring, Entry> entries_;
};

StoredDraftCache& StoredDrafts()
{
    // Built on the first call; C++ makes that initialization happen once even when several threads
    // arrive together.
    static StoredDraftCache cache;
    return cache;
}

} // namespace

// A failure leaves `draft` as it was, whether it comes from the cache or from a new decoding.
bool DecodeStoredDraft(std::wstring_view sourceId, std::wstring_view text, std::size_t layerCount,
                       std::size_t zoomCount, Draft& draft, Kind kind)
{
    StoredDraftCache::Entry entry;
    if (StoredDrafts().Find(sourceId, text, layerCount, zoomCount, kind, entry))
    {
        if (entry.decoded)
        {
            draft = std::move(entry.draft);
        }
        return entry.decoded;
    }
    // Runs without the cache's lock, so a long draft does not hold up other sources. Two threads
    // may decode the same text at once; both get the same result and the later store replaces the
    // earlier.
    const bool decoded = DecodeDraft(text, layerCount, zoomCount, entry.draft, kind);
    entry.decoded = decoded;
    entry.text = std::wstring(text);
    entry.layerCount = layerCount;
    entry.zoomCount = zoomCount;
    entry.kind = kind;
    if (decoded)
    {
        // The copy must come before the store below, which moves the entry away.
        draft = entry.draft;
    }
    StoredDrafts().Store(sourceId, std::move(entry));
    return decoded;
}

// The kind is not written, so whoever decodes the text must supply it. "TemplateIndex" is written
// even when it is -1, because a virtual set slot without the member would be read back with its
// position instead.
std::string EncodeDraft(const Draft& draft)
{
    std::string out = "{\"Slots\":[";
    bool first = true;
    for (const Slot& slot : draft.Slots)
    {
        if (!first)
        {
            out += ',';
        }
        first = false;
        out += "{\"SourceId\":";
        Quote(out, slot.SourceId);
        out += ",\"Pose\":";
        WritePose(out, slot.Pose);
        out += ",\"Visible\":";
        out += slot.Visible ? "true" : "false";
        out += ",\"TemplateIndex\":";
        out += std::to_string(slot.TemplateIndex);
        out += ",\"LayerId\":";
        Quote(out, slot.LayerId);
        out += ",\"AssetPose\":";
        WritePose(out, slot.AssetPose);
        out += '}';
    }
    out += "],\"ZoomIndex\":";
    out += std::to_string(draft.ZoomIndex);
    if (draft.BasePose)
    {
        out += ",\"BasePose\":";
        WritePose(out, *draft.BasePose);
    }
    out += '}';
    return out;
}

std::wstring NewId()
{
    std::array<std::uint8_t, 16> bytes{};
    if (!Platform::Foundation::FillSecureRandom(std::span<std::uint8_t>(bytes)).succeeded)
    {
        throw InvalidSet(L"virtualSet.error.io.VirtualSet.NewId");
    }
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring id;
    id.reserve(32);
    for (const std::uint8_t byte : bytes)
    {
        // The high half of the byte comes first, so 0x3F becomes "3f". Sixteen bytes give the 32
        // characters IsLayerId asks for.
        id.push_back(kDigits[byte >> 4]);
        id.push_back(kDigits[byte & 0x0F]);
    }
    return id;
}

// SourceId stays empty, so the new slots count as unassigned. Tilt and crop kept on the layer
// itself are not copied, because LayerForSlot takes them from the template.
Draft CreateLibraryDraft(const Set& set)
{
    Draft draft;
    draft.Kind = set.Kind;
    for (std::size_t index = 0; index < set.Layers.size(); ++index)
    {
        const Layer& layer = set.Layers[index];
        Slot slot;
        slot.Pose = layer.Pose;
        slot.Visible = layer.Visible;
        slot.TemplateIndex = static_cast<std::int32_t>(index);
        if (set.Kind == Kind::Multilayer)
        {
            slot.LayerId = NewId();
        }
        slot.AssetPose = layer.AssetPose;
        draft.Slots.push_back(std::move(slot));
    }
    ResolveDraftZoom(set, draft);
    return draft;
}

} // namespace Orvex::Native::Core::VirtualSets
