// The domain archive format. Every record is described once, as a list of (member,
// encoding) pairs in file order (the `Layout` specializations below); the writer and
// the reader walk the same list, so the two cannot drift apart. The few fields that
// are not a plain member in a plain encoding (packed words, checked flags, filtered
// or bounded lists) are small encodings of their own next to the layouts.
#include "runtime/core/DomainArchive.h"

#include "foundation/io/AtomicFileOutput.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/persistence/FaceAnalysisAssets.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orvex::Native::Core
{
namespace
{

// CheckHeader accepts exactly this number. The fields carry no tags or names in the file, so any
// change to a layout, its order or its widths needs a new number; otherwise older files would be
// read with shifted fields.
constexpr std::uint32_t kArchiveVersion = 116;
// The longest magic text has 25 characters, which leaves at least one zero byte at the end of
// every magic.
constexpr std::size_t kMagicBytes = 26;
// Checked by the writer as well as by the reader, so a list the reader would refuse is not written
// in the first place.
constexpr std::uint64_t kMaxRecords = 1000000;
// 16 MiB, measured in UTF-8 bytes and not in characters.
constexpr std::uint64_t kMaxStringBytes = 16777216;
constexpr std::size_t kMaxTracks = 64;
constexpr std::size_t kMaxFaceAssets = 512;
// 512 MiB for the encoded analyses of one archive taken together; a single analysis has its own
// limit in Faces::kEncodedAnalysisMaxBytes.
constexpr std::uint64_t kMaxFaceAssetBytes = 536870912;

using Magic = std::array<char, kMagicBytes>;

// Pads the text with zero bytes to the fixed width: "ORVEX_LAYOUT_PACKAGE" has 20 characters and
// gets six zeros. Since the results are constants, a text longer than the array fails to compile.
constexpr Magic MakeMagic(std::string_view text)
{
    Magic magic{};
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        magic[i] = text[i];
    }
    return magic;
}

constexpr Magic kDomainArchiveMagic = MakeMagic("ORVEX_CORE_DOMAIN_ARCHIVE");
constexpr Magic kCollectionPackageMagic = MakeMagic("ORVEX_COLLECTION_PACKAGE");
constexpr Magic kLayoutPackageMagic = MakeMagic("ORVEX_LAYOUT_PACKAGE");

struct KindInfo
{
    // A reference is enough because Info binds it to one of the three namespace-level constants
    // above.
    const Magic& magic;
    const wchar_t* displayName;
};

// Maps a kind to its magic and to the name used in header and open failures. Domain leaves the
// switch and shares the final return with any value outside the enumeration.
KindInfo Info(DomainArchive::Kind kind)
{
    switch (kind)
    {
    case DomainArchive::Kind::CollectionPackage: return {kCollectionPackageMagic, L"Core collection package archive"};
    case DomainArchive::Kind::LayoutPackage: return {kLayoutPackageMagic, L"Layout package"};
    case DomainArchive::Kind::Domain: break;
    }
    return {kDomainArchiveMagic, L"Core domain archive"};
}

// These texts name the core domain archive even while a package is read or written; only the
// header and open failures use the kind's own display name.
constexpr const wchar_t* kEndedBeforeField = L"Core domain archive ended before the expected field.";
constexpr const wchar_t* kCountLimit = L"Core domain archive record count exceeds the current format limit.";
constexpr const wchar_t* kStringLimit = L"Core domain archive string exceeds the current format limit.";
constexpr const wchar_t* kStringUnicode = L"Core domain archive string contains invalid Unicode.";
constexpr const wchar_t* kWriteFailed = L"Core domain archive write failed.";
constexpr const wchar_t* kTooManyTracks = L"Core archive contains too many output audio tracks.";
constexpr const wchar_t* kCollectionAppearance = L"Collection appearance is invalid.";
constexpr const wchar_t* kStorageFlags = L"Unknown recording storage flags.";
constexpr const wchar_t* kTooManyFaceAssets = L"Export fewer face analysis filters at once.";

// The path as failure detail, by a conversion that cannot throw (a path need not be
// UTF-8).
std::wstring DetailText(const std::filesystem::path& path)
{
    std::wstring text;
    // A path that is not UTF-8 gives an empty detail, so the failure being reported still reaches
    // the caller, just without the path.
    if (!Text::TryUtf8ToWide(path.native(), text))
    {
        text.clear();
    }
    return text;
}

// Appends the file in memory; every failure is kept in `failure` and reported as false.
class Writer
{
public:
    // The detail, usually the path of the file, is attached to failures unless a call to Fail asks
    // for none.
    explicit Writer(std::wstring detail) : detail_(std::move(detail)) {}

    // Writes the lowest byte first whatever the machine's byte order, so archives can move between
    // machines. The 32-bit value 116 becomes 74 00 00 00 in hexadecimal. A double goes out as its
    // 64-bit pattern, without rounding.
    template <typename T> void Number(T value)
    {
        // The format has widths of one, four and eight bytes only. A 16-bit type is stopped here
        // at compile time, since the selection below would otherwise treat it as 64 bits.
        static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 1 || sizeof(T) == 4 || sizeof(T) == 8));
        using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                        std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        Bits bits = std::bit_cast<Bits>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
        {
            bytes_.push_back(static_cast<std::byte>(bits & 0xFFU));
            bits = static_cast<Bits>(bits >> 8U);
        }
    }

    void Raw(std::span<const std::byte> raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }

    // A string is its length in bytes as a 64-bit number, then its UTF-8 bytes without a
    // terminator. One character that needs two UTF-8 bytes therefore takes 8 + 2 = 10 bytes.
    bool String(std::wstring_view text)
    {
        // Both checks come before the length is appended, so a refused string leaves no
        // half-written field behind.
        if (!Text::TryWideToUtf8(text, utf8_))
        {
            return Fail(CoreErrorCode::InvalidState, kStringUnicode);
        }
        if (utf8_.size() > kMaxStringBytes)
        {
            return Fail(CoreErrorCode::InvalidState, kStringLimit);
        }
        Number(static_cast<std::uint64_t>(utf8_.size()));
        Raw(std::as_bytes(std::span(utf8_)));
        return true;
    }

    // A record count the reader accepts.
    bool Count(std::size_t count, const wchar_t* limitMessage = kCountLimit)
    {
        // The limit itself, 1000000 records, is still accepted.
        if (count > kMaxRecords)
        {
            return Fail(CoreErrorCode::InvalidState, limitMessage);
        }
        Number(static_cast<std::uint64_t>(count));
        return true;
    }

    // Returns false so that callers can write `return writer.Fail(...)`. That false travels up
    // through the chained layouts, which stop at the first one, and EncodeArchive then returns
    // `failure`.
    bool Fail(CoreErrorCode code, const wchar_t* message, bool withDetail = true)
    {
        failure = CoreFailure(code, message, withDetail ? detail_ : std::wstring());
        return false;
    }
    // Takes a finished result, such as a localized one, as it is; the writer's detail is not added
    // to it.
    bool Fail(CoreResult result)
    {
        failure = std::move(result);
        return false;
    }

    // Not const, so that EncodeArchive can move the buffer out instead of copying a whole archive.
    std::vector<std::byte>& Bytes() noexcept { return bytes_; }

    // Meaningful only after a write has returned false.
    CoreResult failure;

private:
    std::wstring detail_;
    std::vector<std::byte> bytes_;
    // Scratch space for String; nothing may rely on its content between two calls.
    std::string utf8_;
};

// Reads the file from memory. Nothing is sized from a count or a length before it is
// known that the rest of the file can hold what it announces.
class Reader
{
public:
    // The reader does not own the bytes. The buffer behind the span must outlive it, and the spans
    // that Take hands out.
    Reader(std::span<const std::byte> bytes, std::wstring detail) : bytes_(bytes), detail_(std::move(detail)) {}

    // Cannot wrap below zero, because each method that advances `position_` first checks that
    // enough bytes remain.
    std::size_t Remaining() const noexcept { return bytes_.size() - position_; }

    // The counterpart of Writer::Number. `value` is assigned only when all its bytes are there;
    // after a failure it keeps what it held.
    template <typename T> bool Number(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 1 || sizeof(T) == 4 || sizeof(T) == 8));
        using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                        std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        if (Remaining() < sizeof(T))
        {
            return Fail(CoreErrorCode::InvalidData, kEndedBeforeField);
        }
        Bits bits = 0;
        // Runs from the last byte to the first because the lowest byte is stored first: 74 00 00
        // 00 builds up 0, 0, 0 and then 0x74, which is 116.
        for (std::size_t i = sizeof(T); i-- > 0;)
        {
            bits = static_cast<Bits>((static_cast<std::uint64_t>(bits) << 8U) | std::to_integer<Bits>(bytes_[position_ + i]));
        }
        position_ += sizeof(T);
        value = std::bit_cast<T>(bits);
        return true;
    }

    // The length is tested against the format limit and then against the rest of the file before
    // the text is touched, so a damaged length cannot cause a large allocation.
    bool String(std::wstring& text)
    {
        std::uint64_t length = 0;
        if (!Number(length))
        {
            return false;
        }
        if (length > kMaxStringBytes)
        {
            return Fail(CoreErrorCode::InvalidData, kStringLimit);
        }
        // Also guarantees that the view built below stays inside the buffer.
        if (length > Remaining())
        {
            return Fail(CoreErrorCode::InvalidData, L"Core domain archive ended inside a string field.");
        }
        // A view into the file's bytes; the text is copied only by the conversion.
        const std::string_view utf8(reinterpret_cast<const char*>(bytes_.data() + position_),
                                    static_cast<std::size_t>(length));
        position_ += static_cast<std::size_t>(length);
        if (!Text::TryUtf8ToWide(utf8, text))
        {
            return Fail(CoreErrorCode::InvalidData, kStringUnicode);
        }
        return true;
    }

    // A record count within the format limit whose records, each at least
    // `minimumRecordBytes` long, fit into the rest of the file.
    bool Count(std::uint64_t& count, std::uint64_t minimumRecordBytes, const wchar_t* limitMessage = kCountLimit)
    {
        // `count` receives the number as read even when one of the checks below then refuses it,
        // so it may be used only after a true result.
        if (!Number(count))
        {
            return false;
        }
        if (count > kMaxRecords)
        {
            return Fail(CoreErrorCode::InvalidData, limitMessage);
        }
        return Fits(count, minimumRecordBytes);
    }

    bool Fits(std::uint64_t count, std::uint64_t minimumRecordBytes)
    {
        // Divides instead of multiplying, so a huge count cannot overflow the test. With 3600
        // bytes left and records of at least 36 bytes, 100 records pass and 101 are refused. A
        // minimum of zero skips the division.
        if (minimumRecordBytes != 0 && count > Remaining() / minimumRecordBytes)
        {
            return Fail(CoreErrorCode::InvalidData, kEndedBeforeField);
        }
        return true;
    }

    // `count` raw bytes, or false when fewer remain (the caller reports it).
    bool Take(std::size_t count, std::span<const std::byte>& taken)
    {
        // On a shortage the position stays where it was and `failure` is not set, so the caller
        // has to supply the message, as FaceAssets does.
        if (count > Remaining())
        {
            return false;
        }
        // Still a view into the reader's buffer, not a copy.
        taken = bytes_.subspan(position_, count);
        position_ += count;
        return true;
    }

    // Works like its namesake in Writer: it keeps the failure and returns false, so every
    // enclosing layout stops and DecodeArchive reports it.
    bool Fail(CoreErrorCode code, const wchar_t* message, bool withDetail = true)
    {
        failure = CoreFailure(code, message, withDetail ? detail_ : std::wstring());
        return false;
    }
    bool Fail(CoreResult result)
    {
        failure = std::move(result);
        return false;
    }

    // Meaningful only after a read has returned false.
    CoreResult failure;

private:
    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
    std::wstring detail_;
};

// ---- Encodings: Write(writer, value), Read(reader, value), the least bytes ----

template <typename Wire> struct Integer
{
    // Signed numbers and enumerations are cast to the unsigned wire type: a 32-bit -1 is stored as
    // FFFFFFFF and the cast in Read turns it back into -1.
    template <typename T> static bool Write(Writer& writer, const T& value)
    {
        writer.Number(static_cast<Wire>(value));
        return true;
    }
    template <typename T> static bool Read(Reader& reader, T& value)
    {
        Wire wire = 0;
        if (!reader.Number(wire))
        {
            return false;
        }
        // The number is taken over without comparing it with the members of an enumeration.
        // Encodings that must refuse values, such as StrictWord or CollectionWord, do so
        // themselves.
        value = static_cast<T>(wire);
        return true;
    }
    // Here the minimum is also the exact size. Fields adds these figures up, and Reader::Count
    // uses the sum to reject counts the file cannot hold.
    static constexpr std::uint64_t kMinBytes = sizeof(Wire);
};

// u32, i32 and enum32 are the same four bytes; i64 and u64 the same eight.
using U32 = Integer<std::uint32_t>;
using I64 = Integer<std::uint64_t>;

// The bit pattern is kept exactly, so special values such as a negative zero or a NaN survive a
// round trip.
struct F64
{
    static bool Write(Writer& writer, double value)
    {
        writer.Number(value);
        return true;
    }
    static bool Read(Reader& reader, double& value) { return reader.Number(value); }
    static constexpr std::uint64_t kMinBytes = 8;
};

// Written as 0 or 1; read as a byte (or word) where anything but 0 is true.
template <typename Wire> struct Flag
{
    static bool Write(Writer& writer, bool value)
    {
        // Normalized on the way out: a file holding 2 reads as true and is written back as 1.
        writer.Number(static_cast<Wire>(value ? 1 : 0));
        return true;
    }
    static bool Read(Reader& reader, bool& value)
    {
        Wire wire = 0;
        if (!reader.Number(wire))
        {
            return false;
        }
        value = wire != 0;
        return true;
    }
    static constexpr std::uint64_t kMinBytes = sizeof(Wire);
};

using Bool8 = Flag<std::uint8_t>;
using Bool32 = Flag<std::uint32_t>;

// An empty string still takes the eight bytes of its length, hence the minimum.
struct Str
{
    static bool Write(Writer& writer, const std::wstring& value) { return writer.String(value); }
    static bool Read(Reader& reader, std::wstring& value) { return reader.String(value); }
    static constexpr std::uint64_t kMinBytes = 8;
};

// A 0/1 word that the reader refuses otherwise, with an invalid-input failure of its own.
template <const wchar_t* Message> struct StrictWord
{
    // Writes the same four bytes as Bool32; the difference lies only in how strictly they are
    // read.
    static bool Write(Writer& writer, bool value) { return Bool32::Write(writer, value); }
    static bool Read(Reader& reader, bool& value)
    {
        std::uint32_t wire = 0;
        if (!reader.Number(wire))
        {
            return false;
        }
        // Reports InvalidArgument with the message given as template argument, and leaves out the
        // file's path.
        if (wire > 1)
        {
            return reader.Fail(CoreErrorCode::InvalidArgument, Message, false);
        }
        value = wire == 1;
        return true;
    }
    static constexpr std::uint64_t kMinBytes = 4;
};

// Named arrays and not literals, because a string literal cannot be a template argument while the
// address of a constant with static storage can.
constexpr wchar_t kEffectScopeInvalid[] = L"The effect scope is invalid.";
constexpr wchar_t kEffectEdgesInvalid[] = L"The effect edge selection is invalid.";

// The same four bytes and the same strictness as StrictWord, but with a localized InvalidData
// failure, which a plain message argument could not express.
struct PresetItemEnabled
{
    static bool Write(Writer& writer, bool value) { return Bool32::Write(writer, value); }
    static bool Read(Reader& reader, bool& value)
    {
        std::uint32_t wire = 0;
        if (!reader.Number(wire))
        {
            return false;
        }
        if (wire > 1)
        {
            return reader.Fail(Localization::Failure(CoreErrorCode::InvalidData, L"native.5234023e4304e753"));
        }
        value = wire == 1;
        return true;
    }
    static constexpr std::uint64_t kMinBytes = 4;
};

// The layout of a record: its (member, encoding) pairs in file order.
template <typename Record> struct Layout;

// Ties one member to one encoding. The record type is deduced at the call, so the same form serves
// any record that has the member.
template <auto Member, typename Encoding> struct Field
{
    template <typename Record> static bool Write(Writer& writer, const Record& record)
    {
        return Encoding::Write(writer, record.*Member);
    }
    template <typename Record> static bool Read(Reader& reader, Record& record)
    {
        return Encoding::Read(reader, record.*Member);
    }
    static constexpr std::uint64_t kMinBytes = Encoding::kMinBytes;
};

// Runs its parts over one record from left to right, which makes the order in the template
// arguments the order in the file. The parts may be single members, whole-record encodings such as
// SceneWord, or further Fields lists.
template <typename... Parts> struct Fields
{
    template <typename Record> static bool Write(Writer& writer, const Record& record)
    {
        // The fold stops at the first part that returns false, so a recorded failure is not
        // overwritten by a later part.
        return (Parts::Write(writer, record) && ...);
    }
    template <typename Record> static bool Read(Reader& reader, Record& record)
    {
        return (Parts::Read(reader, record) && ...);
    }
    // The least size of a record is the sum of its parts. A setting, for instance, has a key of at
    // least 8 bytes and a value of at least 32, together 40.
    static constexpr std::uint64_t kMinBytes = (std::uint64_t{0} + ... + Parts::kMinBytes);
};

// Places another record inline, without a count, length or marker. Changing the inner layout
// therefore changes each record that nests it.
template <typename Record> struct Nested
{
    static bool Write(Writer& writer, const Record& value) { return Layout<Record>::Write(writer, value); }
    static bool Read(Reader& reader, Record& value) { return Layout<Record>::Read(reader, value); }
    static constexpr std::uint64_t kMinBytes = Layout<Record>::kMinBytes;
};

// The head of a record that derives from `Base` (the direct render settings).
template <typename Base> struct BaseHead
{
    // Receives the whole record and not one member, and passes its base part to the layout of
    // `Base`. The base's fields thus stand first wherever this is the first part.
    template <typename Record> static bool Write(Writer& writer, const Record& record)
    {
        return Layout<Base>::Write(writer, static_cast<const Base&>(record));
    }
    template <typename Record> static bool Read(Reader& reader, Record& record)
    {
        return Layout<Base>::Read(reader, static_cast<Base&>(record));
    }
    static constexpr std::uint64_t kMinBytes = Layout<Base>::kMinBytes;
};

// The count goes first and must equal the number of records that follow, so any filtering has to
// happen before this call, as SourceSettings does.
template <typename Record>
bool WriteRecords(Writer& writer, const std::vector<Record>& records, const wchar_t* limitMessage = kCountLimit)
{
    if (!writer.Count(records.size(), limitMessage))
    {
        return false;
    }
    for (const Record& record : records)
    {
        if (!Layout<Record>::Write(writer, record))
        {
            return false;
        }
    }
    return true;
}

// The caller must already have checked `count` against the rest of the file, because it is used
// here to reserve memory.
template <typename Record> bool ReadRecordsCounted(Reader& reader, std::uint64_t count, std::vector<Record>& records)
{
    // Existing content is replaced, not extended.
    records.clear();
    records.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
    {
        // Starts from a default-constructed record, so members that the layout does not carry keep
        // their defaults.
        Record record;
        if (!Layout<Record>::Read(reader, record))
        {
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

// Passes the record's least size to Count, so the reservation in ReadRecordsCounted stays in
// proportion to the bytes that are really there.
template <typename Record> bool ReadRecords(Reader& reader, std::vector<Record>& records)
{
    std::uint64_t count = 0;
    return reader.Count(count, Layout<Record>::kMinBytes) && ReadRecordsCounted(reader, count, records);
}

// A record sequence: u64 count, then the records.
template <typename Record> struct Records
{
    static bool Write(Writer& writer, const std::vector<Record>& records) { return WriteRecords(writer, records); }
    static bool Read(Reader& reader, std::vector<Record>& records) { return ReadRecords(reader, records); }
    // An empty list is just its 64-bit count.
    static constexpr std::uint64_t kMinBytes = 8;
};

// ---- Typed values ----

template <> struct Layout<SettingValue>
{
    // All four value slots are written whatever the kind, so the layout does not depend on it. A
    // boolean setting still carries its integer, its double and its text.
    static bool Write(Writer& writer, const SettingValue& value)
    {
        return U32::Write(writer, static_cast<std::uint32_t>(value.kind)) && Bool32::Write(writer, value.booleanValue) &&
               I64::Write(writer, value.int64Value) && F64::Write(writer, value.doubleValue) &&
               Str::Write(writer, value.textValue);
    }
    static bool Read(Reader& reader, SettingValue& value)
    {
        std::uint32_t kind = 0;
        if (!U32::Read(reader, kind))
        {
            return false;
        }
        // Kinds are carried as they stand, also those this build does not know.
        value.kind = static_cast<SettingValueKind>(kind);
        return Bool32::Read(reader, value.booleanValue) && I64::Read(reader, value.int64Value) &&
               F64::Read(reader, value.doubleValue) && Str::Read(reader, value.textValue);
    }
    // 4 for the kind, 4 for the boolean, 8 for the integer, 8 for the double and 8 for an empty
    // text make 32.
    static constexpr std::uint64_t kMinBytes = 32;
};

// The layout types from here on only inherit a Fields list. The list is the format: moving an
// entry or changing its encoding changes the file.
template <>
struct Layout<SourceSettingRecord>
    : Fields<Field<&SourceSettingRecord::key, Str>, Field<&SourceSettingRecord::value, Nested<SettingValue>>>
{
};

template <>
struct Layout<FilterParameterValueRecord> : Fields<Field<&FilterParameterValueRecord::parameter_id, Str>,
                                                   Field<&FilterParameterValueRecord::value, Nested<SettingValue>>>
{
};

template <>
struct Layout<TriggerCommandParameterRecord> : Fields<Field<&TriggerCommandParameterRecord::parameter_key, Str>,
                                                      Field<&TriggerCommandParameterRecord::value, Nested<SettingValue>>>
{
};

// ---- Collections ----

// functionality_level with the floating interface as bit 16 and glass blur as bit 17;
// the Normal level (0) takes neither.
struct CollectionWord
{
    static constexpr std::uint32_t kFloatingUi = 1U << 16U;
    static constexpr std::uint32_t kGlassBlur = 1U << 17U;

    // Accepts 0, 2, and 2 with either or both flags, for example 0x10002 or 0x30002. A flag
    // without the 2 bit, such as 0x10000, is refused, and so is any other bit.
    static bool Valid(std::uint32_t word)
    {
        if ((word & ~(2U | kFloatingUi | kGlassBlur)) != 0)
        {
            return false;
        }
        return (word & 2U) != 0 || (word & (kFloatingUi | kGlassBlur)) == 0;
    }

    static bool Write(Writer& writer, const CollectionRecord& collection)
    {
        const std::int32_t level = collection.functionality_level;
        const std::uint32_t word = static_cast<std::uint32_t>(level) | (collection.use_floating_ui ? kFloatingUi : 0U) |
                                   (collection.use_glass_blur ? kGlassBlur : 0U);
        // The level is tested by itself as well, because a level that already contained one of the
        // flag bits could otherwise merge with them unnoticed. Nothing is written before the test.
        if ((level != kNormalFunctionalityLevel && level != kProFunctionalityLevel) || !Valid(word))
        {
            return writer.Fail(CoreErrorCode::InvalidState, kCollectionAppearance);
        }
        writer.Number(word);
        return true;
    }
    static bool Read(Reader& reader, CollectionRecord& collection)
    {
        std::uint32_t word = 0;
        if (!reader.Number(word))
        {
            return false;
        }
        // The members are filled before the word is judged. That does no harm, because a false
        // result makes DecodeArchive drop the whole snapshot it was reading.
        collection.functionality_level = static_cast<std::int32_t>(word & ~(kFloatingUi | kGlassBlur));
        collection.use_floating_ui = (word & kFloatingUi) != 0;
        collection.use_glass_blur = (word & kGlassBlur) != 0;
        return Valid(word) || reader.Fail(CoreErrorCode::InvalidData, kCollectionAppearance);
    }
    static constexpr std::uint64_t kMinBytes = 4;
};

using C = CollectionRecord;
// One-byte and four-byte flags are mixed, and their widths are part of the format. An empty
// collection takes 176 bytes, to which the sixteen Bool8 flags add one byte each; turning one into
// a Bool32 would shift every field behind it.
template <>
struct Layout<CollectionRecord>
    : Fields<Field<&C::id, Str>, Field<&C::name, Str>, Field<&C::brand_primary_color, Str>,
             Field<&C::brand_secondary_color, Str>, Field<&C::brand_primary_text_color, Str>,
             Field<&C::brand_secondary_text_color, Str>, Field<&C::brand_font, Str>, Field<&C::default_camera_id, Str>,
             Field<&C::default_audio_input_id, Str>, Field<&C::host_name, Str>, Field<&C::host_headline, Str>,
             Field<&C::assets_directory, Str>, CollectionWord, Field<&C::show_simplified_scene_preview, Bool8>,
             Field<&C::auto_assign_monitoring_channel, Bool8>, Field<&C::monitor_new_inputs, Bool8>,
             Field<&C::scene_preview_card_only, Bool8>, Field<&C::source_preview_card_only, Bool8>,
             Field<&C::show_scene_preview, Bool8>, Field<&C::show_source_preview, Bool8>,
             Field<&C::show_scene_hover_preview, Bool8>, Field<&C::show_source_hover_preview, Bool8>,
             Field<&C::show_overlay_preview, Bool8>, Field<&C::show_underlay_preview, Bool8>,
             Field<&C::show_overlay_hover_preview, Bool8>, Field<&C::show_underlay_hover_preview, Bool8>,
             Field<&C::normal_user_scenes_stage3, Bool8>, Field<&C::normal_user_scenes_stage2, Bool8>,
             Field<&C::normal_user_scenes_stage1, Bool8>, Field<&C::quick_access_source_types, Str>,
             Field<&C::is_active, Bool32>, Field<&C::preview_scene_id, Str>, Field<&C::program_scene_id, Str>,
             Field<&C::transition_board_enabled, Bool32>, Field<&C::replay_suite_enabled, Bool32>,
             Field<&C::instant_replay_enabled, Bool32>, Field<&C::instant_replay_output_folder, Str>,
             Field<&C::instant_replay_maximum_seconds, I64>, Field<&C::transition_duration_seed_ms, U32>>
{
};

template <>
struct Layout<DynamicSourceGroupRecord>
    : Fields<Field<&DynamicSourceGroupRecord::id, Str>, Field<&DynamicSourceGroupRecord::collection_id, Str>,
             Field<&DynamicSourceGroupRecord::name, Str>, Field<&DynamicSourceGroupRecord::display_order, I64>,
             Field<&DynamicSourceGroupRecord::behavior, U32>>
{
};

// The kind stands before the id here, unlike in the other records that start with their id.
template <>
struct Layout<CustomLayoutPresetRecord>
    : Fields<Field<&CustomLayoutPresetRecord::kind, U32>, Field<&CustomLayoutPresetRecord::id, Str>,
             Field<&CustomLayoutPresetRecord::name, Str>, Field<&CustomLayoutPresetRecord::details, Str>,
             Field<&CustomLayoutPresetRecord::layout_type, U32>, Field<&CustomLayoutPresetRecord::width, U32>,
             Field<&CustomLayoutPresetRecord::height, U32>, Field<&CustomLayoutPresetRecord::frame_rate, U32>>
{
};

// ---- Notes, dynamic content and templates ----

// The cursor is a 32-bit value in the file.
template <>
struct Layout<SceneSourceNoteRecord>
    : Fields<Field<&SceneSourceNoteRecord::rich_text_rtf_base64, Str>, Field<&SceneSourceNoteRecord::plain_text, Str>,
             Field<&SceneSourceNoteRecord::cursor_position, U32>,
             Field<&SceneSourceNoteRecord::vertical_scroll_offset, F64>, Field<&SceneSourceNoteRecord::is_locked, Bool32>>
{
};

// Three strings and a 64-bit order: 3 x 8 + 8 = 32 bytes when the texts are empty, the figure
// asserted near the end.
template <>
struct Layout<DynamicContentGroupRecord>
    : Fields<Field<&DynamicContentGroupRecord::id, Str>, Field<&DynamicContentGroupRecord::source_id, Str>,
             Field<&DynamicContentGroupRecord::name, Str>, Field<&DynamicContentGroupRecord::display_order, I64>>
{
};

using DCI = DynamicContentItemRecord;
// The note is stored inside the item as its last part, so even an item without one carries the 32
// bytes of an empty note.
template <>
struct Layout<DynamicContentItemRecord>
    : Fields<Field<&DCI::id, Str>, Field<&DCI::source_id, Str>, Field<&DCI::content_kind, U32>,
             Field<&DCI::content_path, Str>, Field<&DCI::text_content, Str>,
             Field<&DCI::video_in_point_nanoseconds, I64>, Field<&DCI::video_out_point_nanoseconds, I64>,
             Field<&DCI::display_order, I64>, Field<&DCI::is_active_for_source, Bool32>,
             Field<&DCI::dynamic_content_created_utc, Str>, Field<&DCI::dynamic_content_updated_utc, Str>,
             Field<&DCI::group_id, Str>, Field<&DCI::note, Nested<SceneSourceNoteRecord>>>
{
};

using DMT = DynamicMediaTemplateRecord;
template <>
struct Layout<DynamicMediaTemplateRecord>
    : Fields<Field<&DMT::id, Str>, Field<&DMT::source_id, Str>, Field<&DMT::template_id, Str>, Field<&DMT::name, Str>,
             Field<&DMT::display_order, I64>, Field<&DMT::dynamic_template_created_utc, Str>,
             Field<&DMT::dynamic_template_updated_utc, Str>>
{
};

using DMF = DynamicMediaTemplateFieldValueRecord;
// A value refers to its content item and its template instance by id. No lookup happens while
// reading, so the layout itself does not require those records to be present.
template <>
struct Layout<DynamicMediaTemplateFieldValueRecord>
    : Fields<Field<&DMF::content_item_id, Str>, Field<&DMF::template_instance_id, Str>, Field<&DMF::field_key, Str>,
             Field<&DMF::field_value, Str>, Field<&DMF::updated_utc, Str>>
{
};

using DMC = DynamicMediaTemplateContentStateRecord;
template <>
struct Layout<DynamicMediaTemplateContentStateRecord>
    : Fields<Field<&DMC::content_item_id, Str>, Field<&DMC::template_instance_id, Str>, Field<&DMC::is_visible, Bool32>,
             Field<&DMC::updated_utc, Str>>
{
};

using DML = DynamicMediaTemplateLayoutStateRecord;
// Three ids, five doubles, a flag and a time text: 24 + 40 + 4 + 8 = 76 bytes at least.
template <>
struct Layout<DynamicMediaTemplateLayoutStateRecord>
    : Fields<Field<&DML::layout_id, Str>, Field<&DML::source_id, Str>, Field<&DML::template_instance_id, Str>,
             Field<&DML::x, F64>, Field<&DML::y, F64>, Field<&DML::scale_x, F64>, Field<&DML::scale_y, F64>,
             Field<&DML::rotation_degrees, F64>, Field<&DML::is_visible, Bool32>, Field<&DML::updated_utc, Str>>
{
};

// ---- Layouts, render settings, accounts and outputs ----

using DRS = DirectRenderSettings;
// This record is written as the head of layouts, render profiles and output profiles. A change
// here alters all three: four 32-bit numbers and five strings, at least 56 bytes.
template <>
struct Layout<DirectRenderSettings>
    : Fields<Field<&DRS::sections, U32>, Field<&DRS::width, U32>, Field<&DRS::height, U32>,
             Field<&DRS::frame_rate, U32>, Field<&DRS::video_details, Str>, Field<&DRS::audio_details, Str>,
             Field<&DRS::codec_details, Str>, Field<&DRS::color_details, Str>, Field<&DRS::resize_details, Str>>
{
};

// The output profiles a layout sends to, with a count limit message of its own.
struct DestinationIds
{
    static constexpr const wchar_t* kLimit = L"Core domain archive layout destination count exceeds the current format limit.";

    // The ids are bare strings without a Layout of their own, so the list is written by hand: a
    // count, then the strings.
    static bool Write(Writer& writer, const std::vector<std::wstring>& ids)
    {
        if (!writer.Count(ids.size(), kLimit))
        {
            return false;
        }
        // Stops at the first id that cannot be written; the failure is already recorded by then.
        return std::all_of(ids.begin(), ids.end(), [&](const std::wstring& id) { return writer.String(id); });
    }
    static bool Read(Reader& reader, std::vector<std::wstring>& ids)
    {
        std::uint64_t count = 0;
        // Each id needs at least the eight bytes of its length, which bounds the reservation
        // below.
        if (!reader.Count(count, Str::kMinBytes, kLimit))
        {
            return false;
        }
        ids.clear();
        ids.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i)
        {
            // Decodes straight into the new element. After a failure the list holds an unfinished
            // entry, but it is discarded along with the snapshot.
            if (!reader.String(ids.emplace_back()))
            {
                return false;
            }
        }
        return true;
    }
    static constexpr std::uint64_t kMinBytes = 8;
};

using L = LayoutRecord;
// The shared render settings come first, before the id. The destination list closes the record, so
// its variable length shifts no other field of it.
template <>
struct Layout<LayoutRecord>
    : Fields<BaseHead<DirectRenderSettings>, Field<&L::id, Str>, Field<&L::collection_id, Str>, Field<&L::name, Str>,
             Field<&L::layout_type, U32>, Field<&L::width, U32>, Field<&L::height, U32>,
             Field<&L::frame_rate_num, U32>, Field<&L::frame_rate_den, U32>, Field<&L::video_preset_id, Str>,
             Field<&L::audio_preset_id, Str>, Field<&L::codec_profile_id, Str>,
             Field<&L::video_color_profile_id, Str>, Field<&L::resize_policy_id, Str>, Field<&L::is_active, Bool32>,
             Field<&L::destination_profile_ids, DestinationIds>>
{
};

using BA = BroadcastAccountRecord;
// Twelve strings and nothing else, so an empty account takes 12 x 8 = 96 bytes. Times are carried
// as text too and are not parsed here.
template <>
struct Layout<BroadcastAccountRecord>
    : Fields<Field<&BA::id, Str>, Field<&BA::name, Str>, Field<&BA::subtype, Str>,
             Field<&BA::provider_account_id, Str>, Field<&BA::provider_account_handle, Str>,
             Field<&BA::provider_account_scope, Str>, Field<&BA::provider_access_token_secret_id, Str>,
             Field<&BA::provider_refresh_token_secret_id, Str>, Field<&BA::provider_access_token_expires_utc, Str>,
             Field<&BA::provider_last_token_refresh_utc, Str>,
             Field<&BA::provider_reauthentication_required_utc, Str>, Field<&BA::provider_last_auth_error, Str>>
{
};

using RP = RenderProfileRecord;
// Starts with the same render settings block as layouts and output profiles, then adds its own
// fields.
template <>
struct Layout<RenderProfileRecord>
    : Fields<BaseHead<DirectRenderSettings>, Field<&RP::id, Str>, Field<&RP::name, Str>,
             Field<&RP::video_preset_id, Str>, Field<&RP::audio_preset_id, Str>, Field<&RP::codec_profile_id, Str>,
             Field<&RP::video_color_profile_id, Str>, Field<&RP::resize_policy_id, Str>, Field<&RP::scope, U32>,
             Field<&RP::target_output_kind, U32>, Field<&RP::target_subtype, Str>, Field<&RP::quality_tier, U32>,
             Field<&RP::is_default, Bool32>, Field<&RP::is_built_in, Bool32>>
{
};

using AT = AudioTrackRouteRecord;
// Three strings and three 32-bit numbers, at least 36 bytes. AudioTracks uses this figure when it
// checks a count.
template <>
struct Layout<AudioTrackRouteRecord>
    : Fields<Field<&AT::track_number, U32>, Field<&AT::name, Str>, Field<&AT::assignment_kind, U32>,
             Field<&AT::assignment_id, Str>, Field<&AT::assignment_display_name, Str>, Field<&AT::delay_ms, U32>>
{
};

// At most 64 tracks a profile, on both sides; the failure names no file.
struct AudioTracks
{
    static bool Write(Writer& writer, const std::vector<AudioTrackRouteRecord>& tracks)
    {
        // Tested before the count is written; the general limit inside WriteRecords would allow
        // far more.
        if (tracks.size() > kMaxTracks)
        {
            return writer.Fail(CoreErrorCode::InvalidState, kTooManyTracks, false);
        }
        return WriteRecords(writer, tracks);
    }
    static bool Read(Reader& reader, std::vector<AudioTrackRouteRecord>& tracks)
    {
        std::uint64_t count = 0;
        // Reads the bare number and not Reader::Count, so that the smaller limit and its own
        // message apply.
        if (!reader.Number(count))
        {
            return false;
        }
        if (count > kMaxTracks)
        {
            return reader.Fail(CoreErrorCode::InvalidState, kTooManyTracks, false);
        }
        // The rest of the file is still checked: 64 tracks need at least 64 x 36 = 2304 bytes.
        return reader.Fits(count, Layout<AudioTrackRouteRecord>::kMinBytes) &&
               ReadRecordsCounted(reader, count, tracks);
    }
    static constexpr std::uint64_t kMinBytes = 8;
};

// Bit 0: the backup recording's segmentation mode (0 or 1); bit 1: reclaim old
// recordings on low space.
struct RecordingStorageFlags
{
    // Receives the whole profile because two members share one word. Segmentation mode 1 with
    // reclaiming enabled gives 1 | 2 = 3.
    static bool Write(Writer& writer, const OutputProfileRecord& profile)
    {
        // A mode outside 0 and 1 would spill into the reclaim bit or beyond, so it is refused
        // here.
        if (profile.broadcast_backup_segmentation_mode < 0 || profile.broadcast_backup_segmentation_mode > 1)
        {
            return writer.Fail(CoreErrorCode::InvalidState, kStorageFlags);
        }
        writer.Number(static_cast<std::uint32_t>(profile.broadcast_backup_segmentation_mode) |
                      (profile.recording_reclaim_enabled ? 2U : 0U));
        return true;
    }
    static bool Read(Reader& reader, OutputProfileRecord& profile)
    {
        std::uint32_t flags = 0;
        if (!reader.Number(flags))
        {
            return false;
        }
        // Clears the reclaim bit and requires the remainder to be 0 or 1. The words 0 to 3 pass; 4
        // leaves 4 and is refused.
        if ((flags & ~2U) >= 2)
        {
            return reader.Fail(CoreErrorCode::InvalidData, kStorageFlags);
        }
        profile.broadcast_backup_segmentation_mode = static_cast<std::int32_t>(flags & ~2U);
        profile.recording_reclaim_enabled = (flags & 2U) != 0;
        return true;
    }
    static constexpr std::uint64_t kMinBytes = 4;
};

using OP = OutputProfileRecord;
// In three parts only because one list of 116 would strain the compiler's template depth.
using OutputProfileHead =
    Fields<BaseHead<DirectRenderSettings>, Field<&OP::id, Str>, Field<&OP::collection_id, Str>, Field<&OP::name, Str>,
           Field<&OP::kind, U32>, Field<&OP::feed_kind, U32>, Field<&OP::feed_target_id, Str>,
           Field<&OP::render_settings_mode, U32>, Field<&OP::render_profile_id, Str>,
           Field<&OP::video_preset_id, Str>, Field<&OP::audio_preset_id, Str>, Field<&OP::codec_profile_id, Str>,
           Field<&OP::video_color_profile_id, Str>, Field<&OP::resize_policy_id, Str>,
           Field<&OP::broadcast_provider_subtype, Str>, Field<&OP::broadcast_account_id, Str>,
           Field<&OP::streaming_protocol, U32>, Field<&OP::destination_name, Str>, Field<&OP::target_url, Str>,
           Field<&OP::target_path, Str>, Field<&OP::secret_id, Str>, Field<&OP::recording_format, Str>,
           Field<&OP::output_folder, Str>, Field<&OP::record_video, Bool32>, Field<&OP::record_audio, Bool32>,
           Field<&OP::iso_recording_enabled, Bool32>, Field<&OP::iso_output_mode, Str>,
           Field<&OP::custom_muxer_settings, Str>, Field<&OP::file_name_template, Str>,
           Field<&OP::generate_filename_without_space, Bool32>, Field<&OP::overwrite_if_file_exists, Bool32>,
           Field<&OP::automatically_remux_to_mp4, Bool32>, Field<&OP::segmentation_mode, U32>,
           Field<&OP::chunk_duration_minutes, U32>, Field<&OP::srt_mode, U32>, Field<&OP::srt_host, Str>,
           Field<&OP::srt_port, U32>, Field<&OP::srt_stream_id, Str>, Field<&OP::srt_encryption_key_length, U32>,
           Field<&OP::srt_latency_ms, U32>, Field<&OP::srt_peer_latency_ms, U32>, Field<&OP::srt_extra_arguments, Str>>;
using OutputProfileMiddle =
    Fields<Field<&OP::monitor_id, Str>, Field<&OP::fullscreen, Bool32>, Field<&OP::decklink_device_name, Str>,
           Field<&OP::decklink_format_code, Str>, Field<&OP::decklink_duplex_mode, Str>,
           Field<&OP::decklink_sdi_link_mode, Str>, Field<&OP::decklink_square_division_mode, Str>,
           Field<&OP::decklink_level_a_mode, Str>, Field<&OP::decklink_has_timing_offset_pixels, Bool32>,
           Field<&OP::decklink_timing_offset_pixels, U32>, Field<&OP::decklink_extra_arguments, Str>,
           Field<&OP::priority, I64>, Field<&OP::include_audio, Bool32>, Field<&OP::audio_output_device_id, Str>,
           Field<&OP::alpha_channel_mode, Str>, Field<&OP::audio_tracks, AudioTracks>,
           Field<&OP::stream_delay_enabled, Bool32>, Field<&OP::stream_delay_ms, U32>,
           Field<&OP::preserve_stream_delay_on_reconnect, Bool32>,
           Field<&OP::broadcast_backup_recording_enabled, Bool32>, Field<&OP::broadcast_backup_recording_folder, Str>,
           Field<&OP::broadcast_backup_recording_format, Str>, Field<&OP::broadcast_backup_automatic_file_name, Bool32>,
           Field<&OP::broadcast_backup_file_name_template, Str>, RecordingStorageFlags,
           Field<&OP::broadcast_backup_chunk_duration_minutes, U32>, Field<&OP::broadcast_event_id, Str>,
           Field<&OP::broadcast_event_title, Str>, Field<&OP::broadcast_event_description, Str>,
           Field<&OP::broadcast_event_scheduled_start_utc, Str>, Field<&OP::broadcast_event_status, Str>,
           Field<&OP::broadcast_event_privacy_status, Str>, Field<&OP::broadcast_event_category_id, Str>,
           Field<&OP::broadcast_event_thumbnail_url, Str>, Field<&OP::broadcast_event_selected_at_utc, Str>>;
using OutputProfileTail =
    Fields<Field<&OP::ndi_groups, Str>, Field<&OP::network_ip_family, U32>, Field<&OP::network_bind_ip_address, Str>,
           Field<&OP::network_tcp_no_delay, Bool32>, Field<&OP::rist_host, Str>, Field<&OP::rist_port, U32>,
           Field<&OP::rist_profile, U32>, Field<&OP::rist_buffer_ms, U32>, Field<&OP::rist_fifo_size, U32>,
           Field<&OP::rist_packet_size, U32>, Field<&OP::rist_encryption_key_length, U32>,
           Field<&OP::network_mode, U32>, Field<&OP::network_host, Str>, Field<&OP::network_port, U32>,
           Field<&OP::network_local_port, U32>, Field<&OP::network_rtcp_port, U32>,
           Field<&OP::network_local_rtcp_port, U32>, Field<&OP::network_packet_size, U32>,
           Field<&OP::network_buffer_size_bytes, U32>, Field<&OP::network_ttl, U32>, Field<&OP::network_dscp, U32>,
           Field<&OP::network_connect_timeout_ms, U32>, Field<&OP::network_listen_timeout_ms, U32>,
           Field<&OP::network_tcp_keep_alive, Bool32>, Field<&OP::live_lan_bind_address, Str>,
           Field<&OP::live_lan_port, U32>, Field<&OP::live_lan_segment_duration_seconds, U32>,
           Field<&OP::live_lan_playlist_segment_count, U32>, Field<&OP::live_lan_maximum_clients, U32>,
           Field<&OP::manual_marking_enabled, Bool32>, Field<&OP::auto_marking_enabled, Bool32>,
           Field<&OP::auto_mark_on_motion_template, Bool32>, Field<&OP::auto_mark_on_platform_chat, Bool32>,
           Field<&OP::auto_mark_on_zoom, Bool32>, Field<&OP::auto_mark_on_draw, Bool32>,
           Field<&OP::auto_mark_on_dynamic_image, Bool32>, Field<&OP::auto_mark_on_dynamic_video, Bool32>,
           Field<&OP::marking_beginning_buffer_ms, U32>, Field<&OP::marking_end_buffer_ms, U32>>;
// The three parts follow one another without anything between them, so the split does not show in
// the file. The head must stay first, as it begins with the shared render settings.
template <> struct Layout<OutputProfileRecord> : Fields<OutputProfileHead, OutputProfileMiddle, OutputProfileTail>
{
};

// ---- Multiviews and channels ----

template <>
struct Layout<MultiviewSceneRecord>
    : Fields<Field<&MultiviewSceneRecord::scene_id, Str>, Field<&MultiviewSceneRecord::display_order, I64>>
{
};

template <>
struct Layout<MultiviewSourceRecord>
    : Fields<Field<&MultiviewSourceRecord::source_id, Str>, Field<&MultiviewSourceRecord::display_order, I64>>
{
};

using MV = MultiviewRecord;
// The scene and source lists are stored inside the multiview, each with its own count. Empty, the
// record takes 24 + 3 + 8 + 8 + 16 = 59 bytes.
template <>
struct Layout<MultiviewRecord>
    : Fields<Field<&MV::id, Str>, Field<&MV::collection_id, Str>, Field<&MV::name, Str>,
             Field<&MV::show_preview, Bool8>, Field<&MV::show_program, Bool8>, Field<&MV::show_scenes, Bool8>,
             Field<&MV::scene_selection_mode, U32>, Field<&MV::grid_mode, U32>, Field<&MV::display_order, I64>,
             Field<&MV::scenes, Records<MultiviewSceneRecord>>, Field<&MV::sources, Records<MultiviewSourceRecord>>>
{
};

using OC = OverlayChannelRecord;
template <>
struct Layout<OverlayChannelRecord>
    : Fields<Field<&OC::id, Str>, Field<&OC::collection_id, Str>, Field<&OC::name, Str>, Field<&OC::channel_id, Str>,
             Field<&OC::overlay_type, U32>, Field<&OC::display_order, I64>>
{
};

using UC = UnderlayChannelRecord;
template <>
struct Layout<UnderlayChannelRecord>
    : Fields<Field<&UC::id, Str>, Field<&UC::collection_id, Str>, Field<&UC::name, Str>, Field<&UC::channel_id, Str>,
             Field<&UC::display_order, I64>, Field<&UC::will_own_overlay, Bool32>>
{
};

// Both layer kinds share one layout; only the names of their bounds differ.
template <typename R, auto X, auto Y, auto Width, auto Height, auto Rotation>
using ChannelLayerLayout =
    Fields<Field<&R::id, Str>, Field<&R::channel_entity_id, Str>, Field<&R::collection_id, Str>, Field<&R::name, Str>,
           Field<&R::width, U32>, Field<&R::height, U32>, Field<&R::effect, Str>, Field<&R::effect_duration, U32>,
           Field<&R::duration, U32>, Field<&R::duration_unit, U32>, Field<&R::stinger_input, Str>,
           Field<&R::stinger_cut_point, U32>, Field<&R::stinger_cut_point_unit, U32>, Field<&R::alpha, U32>,
           Field<X, F64>, Field<Y, F64>, Field<Width, F64>, Field<Height, F64>, Field<Rotation, F64>,
           Field<&R::transition_id, Str>, Field<&R::transition_duration_ms, U32>>;

// The five bounds are passed in the order x, y, width, height, rotation. They are doubles of their
// own beside the layer's 32-bit width and height, and the shared list writes both sets.
template <>
struct Layout<OverlayChannelLayerRecord>
    : ChannelLayerLayout<OverlayChannelLayerRecord, &OverlayChannelLayerRecord::overlay_x,
                         &OverlayChannelLayerRecord::overlay_y, &OverlayChannelLayerRecord::overlay_width,
                         &OverlayChannelLayerRecord::overlay_height, &OverlayChannelLayerRecord::overlay_rotation>
{
};

template <>
struct Layout<UnderlayChannelLayerRecord>
    : ChannelLayerLayout<UnderlayChannelLayerRecord, &UnderlayChannelLayerRecord::underlay_x,
                         &UnderlayChannelLayerRecord::underlay_y, &UnderlayChannelLayerRecord::underlay_width,
                         &UnderlayChannelLayerRecord::underlay_height, &UnderlayChannelLayerRecord::underlay_rotation>
{
};

using PS = SceneChannelPanelSceneRecord;
// Carries two transitions, one for coming in and one for going out: first both ids, then both
// durations.
template <>
struct Layout<SceneChannelPanelSceneRecord>
    : Fields<Field<&PS::collection_id, Str>, Field<&PS::scene_id, Str>, Field<&PS::display_order, I64>,
             Field<&PS::in_transition_id, Str>, Field<&PS::out_transition_id, Str>, Field<&PS::in_duration_ms, U32>,
             Field<&PS::out_duration_ms, U32>>
{
};

using ES = SceneChannelExcludedSceneRecord;
template <>
struct Layout<SceneChannelExcludedSceneRecord>
    : Fields<Field<&ES::collection_id, Str>, Field<&ES::scene_id, Str>, Field<&ES::display_order, I64>,
             Field<&ES::item_scene_id, Str>>
{
};

// `is_active` is not carried.
template <>
struct Layout<SceneChannelAssignmentRecord>
    : Fields<Field<&SceneChannelAssignmentRecord::collection_id, Str>, Field<&SceneChannelAssignmentRecord::scene_id, Str>,
             Field<&SceneChannelAssignmentRecord::channel_id, Str>>
{
};

using PSet = SceneChannelPanelSettingsRecord;
template <>
struct Layout<SceneChannelPanelSettingsRecord>
    : Fields<Field<&PSet::collection_id, Str>, Field<&PSet::also_add_source_to_multiview, Bool32>,
             Field<&PSet::confirm_add_source_to_multiview, Bool32>>
{
};

// ---- Transitions, board rules, auto switchers and triggers ----

using MS = MoveTransitionSettingsRecord;
// Twelve doubles and fifteen 32-bit words without any string, so this block is always exactly 96 +
// 60 = 156 bytes long.
template <>
struct Layout<MoveTransitionSettingsRecord>
    : Fields<Field<&MS::move_switch_point_percent, F64>, Field<&MS::move_matched_easing, U32>,
             Field<&MS::move_appearing_easing, U32>, Field<&MS::move_disappearing_easing, U32>,
             Field<&MS::move_matched_easing_function, U32>, Field<&MS::move_appearing_easing_function, U32>,
             Field<&MS::move_disappearing_easing_function, U32>, Field<&MS::move_matched_transition_type, U32>,
             Field<&MS::move_appearing_transition_type, U32>, Field<&MS::move_disappearing_transition_type, U32>,
             Field<&MS::move_appearing_position, U32>, Field<&MS::move_disappearing_position, U32>,
             Field<&MS::move_appearing_custom_x, F64>, Field<&MS::move_appearing_custom_y, F64>,
             Field<&MS::move_disappearing_custom_x, F64>, Field<&MS::move_disappearing_custom_y, F64>,
             Field<&MS::move_scale_type, U32>, Field<&MS::move_match_by_name_contains, Bool32>,
             Field<&MS::move_match_by_name_without_trailing_numbers, Bool32>,
             Field<&MS::move_match_by_name_without_last_word, Bool32>, Field<&MS::move_matched_curve, F64>,
             Field<&MS::move_appearing_curve, F64>, Field<&MS::move_disappearing_curve, F64>,
             Field<&MS::move_appearing_zoom_percent, F64>, Field<&MS::move_disappearing_zoom_percent, F64>,
             Field<&MS::move_appearing_delay_percent, F64>, Field<&MS::move_disappearing_delay_percent, F64>>
{
};

using SS = ShaderTransitionSettingsRecord;
// Two counts of 32 bits, eight doubles and two colour strings make at least 8 + 64 + 16 = 88
// bytes.
template <>
struct Layout<ShaderTransitionSettingsRecord>
    : Fields<Field<&SS::shader_preset, U32>, Field<&SS::shader_swap_reflection, F64>,
             Field<&SS::shader_swap_perspective, F64>, Field<&SS::shader_swap_depth, F64>,
             Field<&SS::shader_diffuse_samples, U32>, Field<&SS::shader_swap_background_color, Str>,
             Field<&SS::shader_page_color, Str>, Field<&SS::shader_page_transparency, F64>,
             Field<&SS::shader_pixel_power, F64>, Field<&SS::shader_pixel_center_x, F64>,
             Field<&SS::shader_pixel_center_y, F64>, Field<&SS::shader_zoom_strength, F64>>
{
};

using BS = BrowserTransitionSettingsRecord;
// With empty strings this block takes 96 bytes. Together with the move and shader blocks, the
// shared tail adds at least 156 + 88 + 96 = 340 bytes to each transition.
template <>
struct Layout<BrowserTransitionSettingsRecord>
    : Fields<Field<&BS::local_file, Bool32>, Field<&BS::url, Str>, Field<&BS::local_file_path, Str>,
             Field<&BS::custom_css, Str>, Field<&BS::use_custom_frame_rate, Bool32>, Field<&BS::frame_rate, U32>,
             Field<&BS::shutdown_when_not_visible, Bool32>, Field<&BS::refresh_when_scene_becomes_active, Bool32>,
             Field<&BS::page_permission_level, U32>, Field<&BS::control_audio_via_mixer, Bool32>,
             Field<&BS::track_matte_enabled, Bool32>, Field<&BS::matte_layout, U32>,
             Field<&BS::invert_matte_colors, Bool32>, Field<&BS::transition_point_type, U32>,
             Field<&BS::transition_point_percent, F64>, Field<&BS::transition_point_ms, U32>,
             Field<&BS::audio_fade_style, U32>, Field<&BS::audio_volume_percent, F64>,
             Field<&BS::audio_monitoring, U32>>
{
};

// Move, shader and browser settings follow the transition's own fields, in that order.
template <typename R>
using TransitionSettingsTail = Fields<Field<&R::move, Nested<MoveTransitionSettingsRecord>>,
                                      Field<&R::shader, Nested<ShaderTransitionSettingsRecord>>,
                                      Field<&R::browser, Nested<BrowserTransitionSettingsRecord>>>;

using ST = SavedSceneTransitionRecord;
// The settings of every transition kind are written whatever `transition_kind` says, so the fields
// stand in the same order for all of them. The own fields take at least 148 bytes and the tail
// 340, which gives the asserted 488.
template <>
struct Layout<SavedSceneTransitionRecord>
    : Fields<Field<&ST::id, Str>, Field<&ST::collection_id, Str>, Field<&ST::name, Str>, Field<&ST::is_active, Bool32>,
             Field<&ST::is_default, Bool32>, Field<&ST::is_quick_transition, Bool32>,
             Field<&ST::quick_duration_ms, U32>, Field<&ST::transition_kind, U32>, Field<&ST::duration_ms, U32>,
             Field<&ST::easing, U32>, Field<&ST::direction, U32>, Field<&ST::swipe_in, Bool32>,
             Field<&ST::color, Str>, Field<&ST::switch_point, F64>, Field<&ST::luma_wipe_name, Str>,
             Field<&ST::luma_custom_image_path, Str>, Field<&ST::luma_invert, Bool32>,
             Field<&ST::luma_softness, F64>, Field<&ST::stinger_path, Str>,
             Field<&ST::stinger_detected_duration_ms, U32>, Field<&ST::stinger_point_type, U32>,
             Field<&ST::stinger_point_ms, U32>, Field<&ST::stinger_point_frame, U32>,
             Field<&ST::stinger_track_matte_enabled, Bool32>, Field<&ST::stinger_matte_layout, U32>,
             Field<&ST::stinger_invert_matte_colors, Bool32>, Field<&ST::stinger_audio_monitoring, U32>,
             Field<&ST::stinger_fade_audio, Bool32>, TransitionSettingsTail<ST>>
{
};

using TBR = TransitionBoardRuleRecord;
// Scenes and the transition are referred to by id and are not resolved while reading. Five strings
// and a duration make at least 44 bytes.
template <>
struct Layout<TransitionBoardRuleRecord>
    : Fields<Field<&TBR::id, Str>, Field<&TBR::collection_id, Str>, Field<&TBR::from_scene_id, Str>,
             Field<&TBR::to_scene_id, Str>, Field<&TBR::transition_id, Str>, Field<&TBR::duration_ms, U32>>
{
};

using SO = SceneTransitionOverrideRecord;
// Repeats most fields of a saved transition under other member names, but without ids or
// quick-transition fields. It shares the same tail, so an edit of the move, shader or browser
// layout reaches both.
template <>
struct Layout<SceneTransitionOverrideRecord>
    : Fields<Field<&SO::transition_name, Str>, Field<&SO::transition_kind, U32>,
             Field<&SO::transition_settings_duration_ms, U32>, Field<&SO::transition_easing, U32>,
             Field<&SO::transition_direction, U32>, Field<&SO::transition_swipe_in, Bool32>,
             Field<&SO::transition_color, Str>, Field<&SO::transition_switch_point, F64>,
             Field<&SO::transition_luma_wipe_name, Str>, Field<&SO::transition_luma_custom_image_path, Str>,
             Field<&SO::transition_luma_invert, Bool32>, Field<&SO::transition_luma_softness, F64>,
             Field<&SO::transition_stinger_path, Str>, Field<&SO::transition_stinger_detected_duration_ms, U32>,
             Field<&SO::transition_stinger_point_type, U32>, Field<&SO::transition_stinger_point_ms, U32>,
             Field<&SO::transition_stinger_point_frame, U32>,
             Field<&SO::transition_stinger_track_matte_enabled, Bool32>,
             Field<&SO::transition_stinger_matte_layout, U32>,
             Field<&SO::transition_stinger_invert_matte_colors, Bool32>,
             Field<&SO::transition_stinger_audio_monitoring, U32>, Field<&SO::transition_stinger_fade_audio, Bool32>,
             TransitionSettingsTail<SO>>
{
};

using ASI = AutoSwitcherItemRecord;
// The transition override is written in full inside each item, which is why an item takes at least
// 512 bytes: 52 before the override, 456 for it and 4 after it.
template <>
struct Layout<AutoSwitcherItemRecord>
    : Fields<Field<&ASI::id, Str>, Field<&ASI::auto_switcher_id, Str>, Field<&ASI::scene_id, Str>,
             Field<&ASI::display_order, I64>, Field<&ASI::is_enabled, Bool32>,
             Field<&ASI::starting_position_enabled, Bool32>, Field<&ASI::starting_position_ms, U32>,
             Field<&ASI::duration_ms, U32>, Field<&ASI::transition_duration_ms, U32>,
             Field<&ASI::transition, Nested<SceneTransitionOverrideRecord>>, Field<&ASI::display_type, U32>>
{
};

using AS = AutoSwitcherRecord;
// The items sit inside the switcher behind their own count. Reader::Count checks that count
// against 512 bytes for each item.
template <>
struct Layout<AutoSwitcherRecord>
    : Fields<Field<&AS::id, Str>, Field<&AS::collection_id, Str>, Field<&AS::name, Str>, Field<&AS::run_trigger, U32>,
             Field<&AS::loop, Bool32>, Field<&AS::start_from_selected, Bool32>, Field<&AS::clear_overlay, Bool32>,
             Field<&AS::clear_underlay, Bool32>, Field<&AS::items, Records<AutoSwitcherItemRecord>>>
{
};

using TA = TriggerActionRecord;
// The command's parameters form a list inside the action, and the actions in turn a list inside
// the trigger. Each level has its own count and is checked separately against the bytes left.
template <>
struct Layout<TriggerActionRecord>
    : Fields<Field<&TA::id, Str>, Field<&TA::trigger_id, Str>, Field<&TA::action_kind, U32>,
             Field<&TA::display_order, I64>, Field<&TA::is_enabled, Bool32>, Field<&TA::delay_ms, U32>,
             Field<&TA::target_scene_id, Str>, Field<&TA::target_scene_item_id, Str>,
             Field<&TA::target_source_definition_id, Str>, Field<&TA::target_auto_switcher_id, Str>,
             Field<&TA::command_id, Str>, Field<&TA::command_parameters, Records<TriggerCommandParameterRecord>>>
{
};

using TR = TriggerRecord;
// The actions close the record. Their own `trigger_id` is stored as well and is not compared with
// this trigger's id here.
template <>
struct Layout<TriggerRecord>
    : Fields<Field<&TR::id, Str>, Field<&TR::collection_id, Str>, Field<&TR::name, Str>, Field<&TR::scope_kind, U32>,
             Field<&TR::scope_id, Str>, Field<&TR::scope_scene_id, Str>, Field<&TR::scope_source_definition_id, Str>,
             Field<&TR::event_kind, U32>, Field<&TR::is_enabled, Bool32>, Field<&TR::delay_ms, U32>,
             Field<&TR::cooldown_ms, U32>, Field<&TR::stop_when_scope_inactive, Bool32>,
             Field<&TR::display_order, I64>, Field<&TR::event_time_ms, U32>,
             Field<&TR::actions, Records<TriggerActionRecord>>>
{
};

// ---- Sources, scene groups, scenes and items ----

// The settings without the rows that are never saved (the spotlight mark, and the hero
// mark of a camera grid); the reader drops such rows too.
struct SourceSettings
{
    static bool Write(Writer& writer, const SourceDefinitionRecord& source)
    {
        // The rows are copied out first because the count precedes them; counting the unfiltered
        // list would announce rows that do not follow.
        std::vector<SourceSettingRecord> persistent;
        persistent.reserve(source.settings.size());
        std::copy_if(source.settings.begin(), source.settings.end(), std::back_inserter(persistent),
                     [&](const SourceSettingRecord& setting) {
                         return IsPersistentSourceSetting(source.source_type_value, setting.key);
                     });
        return WriteRecords(writer, persistent);
    }
    static bool Read(Reader& reader, SourceDefinitionRecord& source)
    {
        // Reads every row in the file, so the position stays right even where rows are dropped
        // afterwards.
        if (!ReadRecords(reader, source.settings))
        {
            return false;
        }
        // The rule depends on the source type, so the layout has to read `source_type_value`
        // before the settings. Moving the settings ahead of it would filter by a default type.
        RemoveNonPersistentSourceSettings(source);
        return true;
    }
    static constexpr std::uint64_t kMinBytes = 8;
};

using SD = SourceDefinitionRecord;
// The settings encoding receives the whole record and therefore stands in the list without a Field
// around it. The fixed parts add up to 88 bytes, 32 of them for the empty note.
template <>
struct Layout<SourceDefinitionRecord>
    : Fields<Field<&SD::id, Str>, Field<&SD::collection_id, Str>, Field<&SD::source_type_value, U32>,
             Field<&SD::created_order, I64>, Field<&SD::provider_key, Str>, Field<&SD::name, Str>,
             Field<&SD::hidden_in_mixer, Bool32>, SourceSettings, Field<&SD::note, Nested<SceneSourceNoteRecord>>>
{
};

template <>
struct Layout<SceneGroupRecord>
    : Fields<Field<&SceneGroupRecord::id, Str>, Field<&SceneGroupRecord::collection_id, Str>,
             Field<&SceneGroupRecord::name, Str>, Field<&SceneGroupRecord::display_order, I64>,
             Field<&SceneGroupRecord::is_expanded, Bool32>>
{
};

// Scene type (bits 0-7), arrangement (8-9), margin (10-20) and padding (21-31). Values
// that do not fit their bits are refused rather than spilled into their neighbours.
struct SceneWord
{
    static bool Write(Writer& writer, const SceneRecord& scene)
    {
        // The upper bounds are 255, 3, 2047 and 2047. Each is the largest number its bits can
        // hold.
        if (scene.scene_type < 0 || scene.scene_type > 0xFF || scene.auto_arrange > 3 ||
            scene.auto_arrange_margin > 0x7FF || scene.auto_arrange_padding > 0x7FF)
        {
            return writer.Fail(CoreErrorCode::InvalidState,
                               L"Core domain archive scene arrangement exceeds the current format limit.");
        }
        // For type 1, arrangement 2, margin 10 and padding 5 the parts are 1, 512, 10240 and
        // 10485760, so the word is 10496513.
        writer.Number(static_cast<std::uint32_t>(scene.scene_type) | (scene.auto_arrange << 8U) |
                      (scene.auto_arrange_margin << 10U) | (scene.auto_arrange_padding << 21U));
        return true;
    }
    static bool Read(Reader& reader, SceneRecord& scene)
    {
        std::uint32_t word = 0;
        if (!reader.Number(word))
        {
            return false;
        }
        // The widths 8 + 2 + 11 + 11 fill all 32 bits, so every word decodes to values within the
        // writer's bounds and no check is needed.
        scene.scene_type = static_cast<std::int32_t>(word & 0xFFU);
        scene.auto_arrange = (word >> 8U) & 0x3U;
        scene.auto_arrange_margin = (word >> 10U) & 0x7FFU;
        // Needs no mask: after the shift only the top eleven bits are left. 10496513 gives back 5
        // here.
        scene.auto_arrange_padding = word >> 21U;
        return true;
    }
    static constexpr std::uint64_t kMinBytes = 4;
};

// `normal_background` is not carried.
using SC = SceneRecord;
// The packed word replaces separate fields for type and arrangement and stands between `is_hidden`
// and four one-byte flags. An empty scene takes 196 bytes.
template <>
struct Layout<SceneRecord>
    : Fields<Field<&SC::id, Str>, Field<&SC::collection_id, Str>, Field<&SC::parent_group_id, Str>,
             Field<&SC::name, Str>, Field<&SC::display_order, I64>, Field<&SC::is_hidden, Bool32>, SceneWord,
             Field<&SC::normal_panel_visible, Bool8>, Field<&SC::flexy, Bool8>, Field<&SC::center_and_fit, Bool8>,
             Field<&SC::accept_drop, Bool8>, Field<&SC::normal_asset_name, Str>, Field<&SC::fixed_source, Str>,
             Field<&SC::source_reference_scene_id, Str>, Field<&SC::source_reference_scene_item_id, Str>,
             Field<&SC::allow_card_preview, Bool32>, Field<&SC::allow_hover_preview, Bool32>,
             Field<&SC::allow_source_card_preview, Bool32>, Field<&SC::allow_source_hover_preview, Bool32>,
             Field<&SC::transition_id, Str>, Field<&SC::transition_duration_ms, U32>,
             Field<&SC::content_transition, Str>, Field<&SC::content_transition_duration_ms, U32>,
             Field<&SC::spotlight_transition, Str>, Field<&SC::spotlight_transition_duration_ms, U32>,
             Field<&SC::managed_by_system, Bool32>, Field<&SC::duplicate_source, Str>,
             Field<&SC::transform_sync, Bool32>, Field<&SC::list_color, Str>, Field<&SC::user_panel_visible, Bool32>,
             Field<&SC::note, Nested<SceneSourceNoteRecord>>>
{
};

// Nested twice in a scene item, once for showing and once for hiding, at 16 bytes or more each.
template <>
struct Layout<SceneItemTransitionRecord>
    : Fields<Field<&SceneItemTransitionRecord::enabled, Bool32>, Field<&SceneItemTransitionRecord::transition_id, Str>,
             Field<&SceneItemTransitionRecord::duration_ms, U32>>
{
};

// The run-time spotlight state and the transform-sync lock are not carried.
using SI = SceneItemRecord;
// Most flags here accept any non-zero word as true, but the two effect flags refuse everything
// except 0 and 1, each with its own message.
template <>
struct Layout<SceneItemRecord>
    : Fields<Field<&SI::id, Str>, Field<&SI::scene_id, Str>, Field<&SI::source_id, Str>,
             Field<&SI::parent_group_item_id, Str>, Field<&SI::display_order, I64>, Field<&SI::is_enabled, Bool32>,
             Field<&SI::is_locked, Bool32>, Field<&SI::hide_in_mixer, Bool32>, Field<&SI::is_group_expanded, Bool32>,
             Field<&SI::list_color, Str>, Field<&SI::scale_filtering, U32>, Field<&SI::blending_mode, U32>,
             Field<&SI::blending_method, U32>, Field<&SI::deinterlacing_mode, U32>,
             Field<&SI::deinterlacing_field_order, U32>, Field<&SI::show_transition, Nested<SceneItemTransitionRecord>>,
             Field<&SI::hide_transition, Nested<SceneItemTransitionRecord>>, Field<&SI::gallery_group_id, Str>,
             Field<&SI::visual_filter_solo, StrictWord<kEffectScopeInvalid>>,
             Field<&SI::solo_original_filter_edges, StrictWord<kEffectEdgesInvalid>>,
             Field<&SI::transform_origin, Str>, Field<&SI::shared_source_id, Str>>
{
};

template <>
struct Layout<DomainCrop> : Fields<Field<&DomainCrop::left, F64>, Field<&DomainCrop::top, F64>,
                                   Field<&DomainCrop::right, F64>, Field<&DomainCrop::bottom, F64>>
{
};

template <>
struct Layout<DomainBounds> : Fields<Field<&DomainBounds::type, U32>, Field<&DomainBounds::alignment, U32>,
                                     Field<&DomainBounds::width, F64>, Field<&DomainBounds::height, F64>>
{
};

using LS = SceneItemLayoutStateRecord;
// Belongs to one item in one layout, both given by id. Crop and bounds are inline blocks of fixed
// size, 32 and 24 bytes, which with the other fields makes at least 116.
template <>
struct Layout<SceneItemLayoutStateRecord>
    : Fields<Field<&LS::layout_id, Str>, Field<&LS::scene_item_id, Str>, Field<&LS::alignment, U32>,
             Field<&LS::x, F64>, Field<&LS::y, F64>, Field<&LS::scale_x, F64>, Field<&LS::scale_y, F64>,
             Field<&LS::rotation_degrees, F64>, Field<&LS::crop, Nested<DomainCrop>>,
             Field<&LS::bounds, Nested<DomainBounds>>>
{
};

// ---- Filters, presets, tabs ----

using FN = FilterNodeRecord;
// The node's `face_analysis` is not part of this layout. FaceAssets writes the analyses after all
// nodes and attaches them again when reading.
template <>
struct Layout<FilterNodeRecord>
    : Fields<Field<&FN::id, Str>, Field<&FN::owner_kind, U32>, Field<&FN::owner_id, Str>, Field<&FN::node_kind, Str>,
             Field<&FN::display_order, I64>, Field<&FN::is_enabled, Bool32>, Field<&FN::name, Str>,
             Field<&FN::parameters, Records<FilterParameterValueRecord>>>
{
};

// Presets keep their parameters in the same form as live filter nodes, but have no ids, owner or
// order of their own; the position in the list is what remains.
template <>
struct Layout<FilterPresetItemRecord>
    : Fields<Field<&FilterPresetItemRecord::node_kind, Str>, Field<&FilterPresetItemRecord::enabled, PresetItemEnabled>,
             Field<&FilterPresetItemRecord::name, Str>,
             Field<&FilterPresetItemRecord::parameters, Records<FilterParameterValueRecord>>>
{
};

// Three levels deep: a preset holds items, and each item holds parameters, with a count in front
// of either list.
template <>
struct Layout<FilterPresetRecord>
    : Fields<Field<&FilterPresetRecord::id, Str>, Field<&FilterPresetRecord::name, Str>,
             Field<&FilterPresetRecord::owner_kind, U32>, Field<&FilterPresetRecord::items, Records<FilterPresetItemRecord>>>
{
};

using DTP = DrawToolPresetRecord;
template <>
struct Layout<DrawToolPresetRecord>
    : Fields<Field<&DTP::id, Str>, Field<&DTP::collection_id, Str>, Field<&DTP::name, Str>, Field<&DTP::tool, U32>,
             Field<&DTP::tool_image_path, Str>, Field<&DTP::tool_color_rgba, U32>,
             Field<&DTP::tool_alpha_percent, F64>, Field<&DTP::tool_size_pixels, F64>>
{
};

template <>
struct Layout<SceneTabRecord>
    : Fields<Field<&SceneTabRecord::id, Str>, Field<&SceneTabRecord::collection_id, Str>,
             Field<&SceneTabRecord::name, Str>, Field<&SceneTabRecord::color_mode, U32>,
             Field<&SceneTabRecord::color, Str>, Field<&SceneTabRecord::display_order, I64>,
             Field<&SceneTabRecord::is_visible, Bool32>>
{
};

// A scene belongs to a tab through a separate record holding both ids. Neither id is looked up
// while reading.
template <>
struct Layout<SceneTabMembershipRecord>
    : Fields<Field<&SceneTabMembershipRecord::tab_id, Str>, Field<&SceneTabMembershipRecord::scene_id, Str>,
             Field<&SceneTabMembershipRecord::display_order, I64>, Field<&SceneTabMembershipRecord::is_original, Bool32>>
{
};

template <>
struct Layout<SceneTabSettingsRecord>
    : Fields<Field<&SceneTabSettingsRecord::collection_id, Str>, Field<&SceneTabSettingsRecord::placement, U32>,
             Field<&SceneTabSettingsRecord::active_tab_id, Str>>
{
};

// ---- Face analyses ----

// The asset id a face-blur node names: the text of its first "analysis_asset"
// parameter; empty when it names none.
const std::wstring* NamedFaceAsset(const FilterNodeRecord& node)
{
    // Other filter kinds are skipped even if they have a parameter of the same name.
    if (node.node_kind != SelectedFaceBlurFilterKind)
    {
        return nullptr;
    }
    for (const FilterParameterValueRecord& parameter : node.parameters)
    {
        if (parameter.parameter_id == FaceAnalysisAssetParameterId)
        {
            // The first matching parameter decides: if its text is empty the node names no asset,
            // even if a later one has text. The pointer refers into the node and is valid only
            // while its parameters stay unchanged.
            return parameter.value.textValue.empty() ? nullptr : &parameter.value.textValue;
        }
    }
    return nullptr;
}

// The analyses the face-blur nodes use, each once, ordered by asset id.
struct FaceAssets
{
    static bool Write(Writer& writer, const DomainSnapshot& snapshot)
    {
        // The ordered map makes the output independent of the order of the nodes and holds an
        // analysis that several nodes share just once.
        std::map<std::wstring, const Faces::Analysis*> assets;
        for (const FilterNodeRecord& node : snapshot.filter_nodes)
        {
            const std::wstring* id = NamedFaceAsset(node);
            if (id == nullptr)
            {
                continue;
            }
            // A node that names an asset must have its analysis loaded. Otherwise the archive
            // would contain a name that its own reader cannot resolve.
            if (!node.face_analysis)
            {
                return writer.Fail(Localization::Failure(CoreErrorCode::InvalidArgument, L"native.2e99132e45fdb041"));
            }
            // If the id is already present the first analysis stays. That suffices, because the
            // bytes are compared with the id below.
            assets.emplace(*id, node.face_analysis.get());
        }
        if (assets.size() > kMaxFaceAssets)
        {
            return writer.Fail(CoreErrorCode::InvalidArgument, kTooManyFaceAssets, false);
        }
        // Written directly, since the limit of 512 was tested just above.
        writer.Number(static_cast<std::uint64_t>(assets.size()));
        std::uint64_t total = 0;
        for (const auto& [id, analysis] : assets)
        {
            std::vector<std::byte> bytes;
            // The encoder reports problems by exceptions; they are turned into a failure here so
            // that none leaves the archive functions this way.
            try
            {
                bytes = Faces::EncodeAnalysis(*analysis);
            }
            catch (const std::exception&)
            {
                return writer.Fail(Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f2b5c36e655c04b2"));
            }
            // The reader takes an asset only under the id its bytes carry.
            if (Faces::AnalysisAssetId(bytes) != id)
            {
                return writer.Fail(CoreErrorCode::InvalidArgument,
                                   L"Face analysis does not match its saved selection. Scan the media again.", false);
            }
            // By the time the total is exceeded, earlier assets are already in the writer's
            // buffer. EncodeArchive hands the buffer over only on success, so the partial data
            // goes no further.
            total += bytes.size();
            if (total > kMaxFaceAssetBytes)
            {
                return writer.Fail(CoreErrorCode::InvalidArgument, kTooManyFaceAssets, false);
            }
            if (!writer.String(id))
            {
                return false;
            }
            // The size in bytes stands before the data, so the reader can cut out exactly this
            // asset before decoding it.
            writer.Number(static_cast<std::uint64_t>(bytes.size()));
            writer.Raw(bytes);
        }
        return true;
    }

    // Works in two passes: first every asset is read and verified, then the filter nodes are
    // connected to them. The nodes must have been read already, so this part has to follow the
    // filter_nodes section.
    static bool Read(Reader& reader, DomainSnapshot& snapshot)
    {
        std::uint64_t count = 0;
        if (!reader.Number(count))
        {
            return false;
        }
        // The small limit bounds the loop below, so no check against the rest of the file is
        // needed at this point; a false count runs into a failed read.
        if (count > kMaxFaceAssets)
        {
            return reader.Fail(Localization::Failure(CoreErrorCode::InvalidArgument, L"native.6168ebd596e4543d"));
        }
        std::map<std::wstring, std::shared_ptr<const Faces::Analysis>, std::less<>> assets;
        std::uint64_t total = 0;
        for (std::uint64_t i = 0; i < count; ++i)
        {
            std::wstring id;
            std::uint64_t size = 0;
            if (!reader.String(id) || !reader.Number(size))
            {
                return false;
            }
            // The size is capped before it is added, so even 2^64 - 1 cannot wrap the sum. It adds
            // 536870913, one more than allowed, and the next test refuses it.
            total += std::min<std::uint64_t>(size, kMaxFaceAssetBytes + 1);
            // Size, total, form of the id and duplicates are all tested before any byte of the
            // asset is taken.
            if (size > Faces::kEncodedAnalysisMaxBytes || total > kMaxFaceAssetBytes ||
                !Faces::IsAnalysisAssetId(id) || assets.contains(id))
            {
                return reader.Fail(Localization::Failure(CoreErrorCode::InvalidArgument, L"native.2599a3bab7f0ca0a"));
            }
            std::span<const std::byte> bytes;
            if (!reader.Take(static_cast<std::size_t>(size), bytes))
            {
                return reader.Fail(Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f978ebebe67462d3"));
            }
            // An id must be the digest its bytes end with, as the asset store names it.
            if (Faces::AnalysisAssetId(bytes) != id)
            {
                return reader.Fail(Localization::Failure(CoreErrorCode::InvalidArgument, L"native.2599a3bab7f0ca0a"));
            }
            // Decoding can throw on bytes that carry the right id but do not form a valid
            // analysis; the exception becomes a failure of the reader.
            try
            {
                assets.emplace(std::move(id), std::make_shared<const Faces::Analysis>(Faces::DecodeAnalysis(bytes)));
            }
            catch (const std::exception&)
            {
                return reader.Fail(
                    Localization::Failure(CoreErrorCode::InvalidArgument, L"native.DomainArchive.ce7e61304b29"));
            }
        }
        // Nodes that name the same id share one analysis object. Assets that no node names are
        // released with the map at the end.
        for (FilterNodeRecord& node : snapshot.filter_nodes)
        {
            const std::wstring* id = NamedFaceAsset(node);
            if (id == nullptr)
            {
                continue;
            }
            const auto found = assets.find(*id);
            // Naming an asset the archive does not contain fails the whole read; the node is not
            // left without its analysis.
            if (found == assets.end())
            {
                return reader.Fail(Localization::Failure(CoreErrorCode::InvalidArgument, L"native.825ba17f6009944b"));
            }
            node.face_analysis = found->second;
        }
        return true;
    }
    static constexpr std::uint64_t kMinBytes = 8;
};

// Underlay assignments always come back inactive; overlay ones keep the default.
struct UnderlayAssignmentsInactive
{
    // Takes part in the section list without any bytes in the file, so adding or moving it changes
    // only what happens after reading.
    static bool Write(Writer&, const DomainSnapshot&) { return true; }
    // Has to stand after the section with the underlay assignments; placed earlier, it would run
    // over an empty list and have no effect.
    static bool Read(Reader&, DomainSnapshot& snapshot)
    {
        for (SceneChannelAssignmentRecord& assignment : snapshot.underlay_scene_channel_assignments)
        {
            assignment.is_active = false;
        }
        return true;
    }
    static constexpr std::uint64_t kMinBytes = 0;
};

struct ShortcutBindings
{
    static bool Write(Writer& writer, const DomainSnapshot& snapshot)
    {
        // All bindings go into a single string, so together they are subject to the 16 MiB string
        // limit.
        return writer.String(SerializeShortcutBindings(snapshot.shortcut_bindings));
    }
    static bool Read(Reader& reader, DomainSnapshot& snapshot)
    {
        std::wstring text;
        if (!reader.String(text))
        {
            return false;
        }
        CoreResult parsed = ParseShortcutBindings(text, snapshot.shortcut_bindings);
        // The parser's own failure is passed on unchanged, without the archive's detail.
        return parsed.Succeeded() || reader.Fail(std::move(parsed));
    }
    static constexpr std::uint64_t kMinBytes = 8;
};

// The 43 sections in file order.
using DS = DomainSnapshot;
// Takes the record type from the vector member itself, so naming the member is enough. The
// reference is removed first because the member expression yields a reference type, which has no
// `value_type`. Two entries in the list below depend on their place: UnderlayAssignmentsInactive
// follows its assignments, and FaceAssets follows the filter nodes.
template <auto Member> using Section = Field<Member, Records<typename std::remove_reference_t<decltype(std::declval<DS>().*Member)>::value_type>>;
using Sections = Fields<
    Section<&DS::collections>, Section<&DS::dynamic_source_groups>, Section<&DS::custom_layout_presets>,
    Section<&DS::dynamic_content_groups>, Section<&DS::dynamic_content_items>, Section<&DS::dynamic_media_templates>,
    Section<&DS::dynamic_media_template_field_values>, Section<&DS::dynamic_media_template_content_states>,
    Section<&DS::dynamic_media_template_layout_states>, Section<&DS::layouts>, Section<&DS::broadcast_accounts>,
    Section<&DS::output_profiles>, Section<&DS::render_profiles>, Section<&DS::multiviews>,
    Section<&DS::overlay_channels>, Section<&DS::underlay_channels>, Section<&DS::saved_scene_transitions>,
    Section<&DS::transition_board_rules>, Section<&DS::auto_switchers>, Section<&DS::triggers>,
    Section<&DS::overlay_channel_layers>, Section<&DS::underlay_channel_layers>, Section<&DS::overlay_panel_scenes>,
    Section<&DS::underlay_panel_scenes>, Section<&DS::overlay_excluded_scenes>, Section<&DS::underlay_excluded_scenes>,
    Section<&DS::overlay_scene_channel_assignments>, Section<&DS::underlay_scene_channel_assignments>,
    UnderlayAssignmentsInactive, Section<&DS::overlay_panel_settings>, Section<&DS::underlay_panel_settings>,
    Section<&DS::source_definitions>, Section<&DS::scene_groups>, Section<&DS::scenes>, Section<&DS::scene_items>,
    Section<&DS::scene_item_layout_states>, Section<&DS::filter_nodes>, FaceAssets, Section<&DS::filter_presets>,
    Section<&DS::draw_tool_presets>, Section<&DS::scene_tabs>, Section<&DS::scene_tab_memberships>,
    Section<&DS::scene_tab_settings>, ShortcutBindings>;

// The sizes of empty records are part of the format.
static_assert(Layout<SceneSourceNoteRecord>::kMinBytes == 32);
// These checks notice an added or removed field and a changed width. They do not notice two fields
// of equal size changing places, since only the sum is compared.
static_assert(Layout<DirectRenderSettings>::kMinBytes == 56);
static_assert(Layout<SceneRecord>::kMinBytes == 196);
static_assert(Layout<SceneItemRecord>::kMinBytes == 148);
static_assert(Layout<SceneItemLayoutStateRecord>::kMinBytes == 116);
static_assert(Layout<SourceDefinitionRecord>::kMinBytes == 88);
static_assert(Layout<SceneGroupRecord>::kMinBytes == 36);
// 148 bytes of own fields and 340 for the move, shader and browser blocks.
static_assert(Layout<SavedSceneTransitionRecord>::kMinBytes == 488);
static_assert(Layout<AutoSwitcherRecord>::kMinBytes == 52);
static_assert(Layout<AutoSwitcherItemRecord>::kMinBytes == 512);
static_assert(Layout<TransitionBoardRuleRecord>::kMinBytes == 44);
static_assert(Layout<MultiviewRecord>::kMinBytes == 59);
static_assert(Layout<BroadcastAccountRecord>::kMinBytes == 96);
static_assert(Layout<DynamicContentGroupRecord>::kMinBytes == 32);
static_assert(Layout<DynamicContentItemRecord>::kMinBytes == 120);
static_assert(Layout<DynamicMediaTemplateRecord>::kMinBytes == 56);
static_assert(Layout<DynamicMediaTemplateLayoutStateRecord>::kMinBytes == 76);

// `bytes` is replaced only on success; after a failure the caller's buffer is as it was. No file
// is involved, so the same path serves saving and DomainArchive::Encode.
CoreResult EncodeArchive(DomainArchive::Kind kind, const DomainSnapshot& snapshot, const std::wstring& detail,
                  std::vector<std::byte>& bytes)
{
    Writer writer(detail);
    // The full 26 bytes go out, padding zeros included, because CheckHeader compares all of them.
    writer.Raw(std::as_bytes(std::span(Info(kind).magic)));
    writer.Number(kArchiveVersion);
    // One call walks every section in order and stops at the first failure, which the writer has
    // kept.
    if (!Sections::Write(writer, snapshot))
    {
        return writer.failure;
    }
    bytes = std::move(writer.Bytes());
    return CoreOk();
}

// The magic of the kind and the format version: the first 30 bytes.
constexpr std::size_t kHeaderBytes = kMagicBytes + sizeof(std::uint32_t);

// Also usable on a file's beginning alone: LoadArchive calls it on the first 30 bytes, and
// DecodeArchive calls it again on the complete buffer.
CoreResult CheckHeader(DomainArchive::Kind kind, std::span<const std::byte> bytes, const std::wstring& detail)
{
    const KindInfo info = Info(kind);
    // The size is tested first so that the comparison does not run past a short buffer. Packages
    // and domain archives differ here, so one kind is not accepted as another.
    if (bytes.size() < kMagicBytes || std::memcmp(bytes.data(), info.magic.data(), kMagicBytes) != 0)
    {
        return CoreFailure(CoreErrorCode::InvalidData,
                           std::wstring(info.displayName) + L" header does not match the current clean-rebuild format.",
                           detail);
    }
    Reader reader(bytes.subspan(kMagicBytes), detail);
    std::uint32_t version = 0;
    // Fails when the data ends within the version, that is, with 26 to 29 bytes.
    if (!reader.Number(version))
    {
        return reader.failure;
    }
    // Only the same version passes; older and newer files are refused alike, and nothing is
    // converted.
    if (version != kArchiveVersion)
    {
        return CoreFailure(CoreErrorCode::InvalidData,
                           std::wstring(info.displayName) + L" version is not supported by this clean-rebuild schema.",
                           detail);
    }
    return CoreOk();
}

CoreResult DecodeArchive(DomainArchive::Kind kind, std::span<const std::byte> bytes, const std::wstring& detail,
                         DomainSnapshot& snapshot)
{
    if (CoreResult header = CheckHeader(kind, bytes, detail); header.Failed())
    {
        return header;
    }
    // The accepted header proves that at least 30 bytes are there, so this subspan is in range,
    // though it may be empty.
    Reader reader(bytes.subspan(kHeaderBytes), detail);
    // Everything is read into a local snapshot. A failure halfway leaves the caller's snapshot
    // untouched instead of partly filled.
    DomainSnapshot read;
    if (!Sections::Read(reader, read))
    {
        return reader.failure;
    }
    snapshot = std::move(read);
    return CoreOk();
}

// Encodes, opens, writes in two steps and commits. Each failure returns before Commit, so success
// is reported only if the commit itself succeeds.
CoreResult SaveArchive(DomainArchive::Kind kind, const DomainSnapshot& snapshot, const std::filesystem::path& path)
{
    const std::wstring detail = DetailText(path);
    // The whole file is made first: a snapshot the format refuses touches no file.
    std::vector<std::byte> bytes;
    if (CoreResult encoded = EncodeArchive(kind, snapshot, detail, bytes); encoded.Failed())
    {
        return encoded;
    }
    Paths::AtomicFileOutput output;
    if (CoreResult opened = output.Open(path); opened.Failed())
    {
        return opened;
    }
    // The magic is written separately so that a failure at the very start gets a message with the
    // kind's name.
    output.stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(kMagicBytes));
    if (!output.stream)
    {
        return CoreFailure(CoreErrorCode::StorageFailed, std::wstring(Info(kind).displayName) + L" header write failed.",
                           detail);
    }
    // The version and all sections follow. The encoded data always includes the 30-byte header, so
    // the subtraction cannot go below zero.
    output.stream.write(reinterpret_cast<const char*>(bytes.data() + kMagicBytes),
                        static_cast<std::streamsize>(bytes.size() - kMagicBytes));
    if (!output.stream)
    {
        return CoreFailure(CoreErrorCode::StorageFailed, kWriteFailed, detail);
    }
    return output.Commit();
}

// Refuses cheap cases first: not a regular file, not readable, wrong header. Only then is the
// whole file read into memory and decoded; until the decode succeeds, `snapshot` is not changed.
CoreResult LoadArchive(DomainArchive::Kind kind, const std::filesystem::path& path, DomainSnapshot& snapshot)
{
    const std::wstring detail = DetailText(path);
    // Prepared once because the file test, the opening and both reads return the same failure.
    const CoreResult unopened = CoreFailure(
        CoreErrorCode::StorageFailed, std::wstring(Info(kind).displayName) + L" could not be opened for read.", detail);
    // Only a regular file: a stream opens a folder, and a FIFO would block.
    struct stat status{};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        return unopened;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return unopened;
    }
    // The header first: a file that is not an archive of this kind, or of another
    // version, is refused before anything is sized from its length.
    std::vector<std::byte> bytes(kHeaderBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the header leaves fewer bytes here, and CheckHeader then decides on what
    // is really there instead of on leftover zeros.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // Tests bad and not fail, because a short file also sets the fail bit. That is not a read
    // error but a matter for the header check.
    if (in.bad())
    {
        return unopened;
    }
    if (CoreResult header = CheckHeader(kind, bytes, detail); header.Failed())
    {
        return header;
    }
    // No size is too large for the format itself (its counts and lengths can describe
    // more than a 64-bit length), so the rest is read as the file's status gives it.
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // A file of exactly 30 bytes has nothing more to read and goes on to the decoder, which
    // reports that the data ended before the first section's count.
    if (size > kHeaderBytes)
    {
        // Resizing keeps the header bytes already read, and the rest is read in behind them. The
        // decoder thus gets the archive in one continuous buffer.
        bytes.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data() + kHeaderBytes),
                static_cast<std::streamsize>(bytes.size() - kHeaderBytes));
        // A file that shrank meanwhile is read as far as it goes; the reader sees its end.
        bytes.resize(kHeaderBytes + static_cast<std::size_t>(in.gcount()));
        if (in.bad())
        {
            return unopened;
        }
    }
    // Checks the header once more, as it does for bytes that come from memory, so both ways in
    // share the same decoder.
    return DecodeArchive(kind, bytes, detail, snapshot);
}

} // namespace

// The three save functions differ only in the kind, which selects the magic and the name in some
// messages. The sections and their layouts are the same for all of them.
CoreResult DomainArchive::Save(const DomainSnapshot& snapshot, const std::filesystem::path& path)
{
    return SaveArchive(Kind::Domain, snapshot, path);
}

// Writes the snapshot as it is given; nothing is left out because of the kind, so the caller
// decides what the package contains.
CoreResult DomainArchive::SaveCollectionPackage(const DomainSnapshot& snapshot, const std::filesystem::path& path)
{
    return SaveArchive(Kind::CollectionPackage, snapshot, path);
}

CoreResult DomainArchive::SaveLayoutPackage(const DomainSnapshot& snapshot, const std::filesystem::path& path)
{
    return SaveArchive(Kind::LayoutPackage, snapshot, path);
}

// Succeeds only for a file saved with the Domain kind; a collection or layout package is refused
// at its header. The caller's snapshot is replaced on success only, as in the two package loaders.
CoreResult DomainArchive::Load(const std::filesystem::path& path, DomainSnapshot& snapshot)
{
    return LoadArchive(Kind::Domain, path, snapshot);
}

CoreResult DomainArchive::LoadCollectionPackage(const std::filesystem::path& path, DomainSnapshot& snapshot)
{
    return LoadArchive(Kind::CollectionPackage, path, snapshot);
}

CoreResult DomainArchive::LoadLayoutPackage(const std::filesystem::path& path, DomainSnapshot& snapshot)
{
    return LoadArchive(Kind::LayoutPackage, path, snapshot);
}

// Produces the same bytes that saving would put into the file. No path is known, so failures carry
// an empty detail.
CoreResult DomainArchive::Encode(Kind kind, const DomainSnapshot& snapshot, std::vector<std::byte>& bytes)
{
    return EncodeArchive(kind, snapshot, std::wstring(), bytes);
}

// The counterpart of Encode for bytes already in memory. The span needs to stay valid only during
// the call, since the snapshot receives its own copies.
CoreResult DomainArchive::Decode(Kind kind, std::span<const std::byte> bytes, DomainSnapshot& snapshot)
{
    return DecodeArchive(kind, bytes, std::wstring(), snapshot);
}

} // namespace Orvex::Native::Core
