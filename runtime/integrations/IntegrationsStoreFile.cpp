/*
 * Keeps the session's data source records on disk as text and reads them back. LoadStoreLocked
 * reads a bounded number of bytes, decodes them and passes the text to ReadStoreTextLocked, which
 * fills records_ line by line. The resulting storeLoaded_ decides whether SaveStoreLocked may
 * write, so a load has to come before the first save that is to reach the disk. Saving builds the
 * whole text in memory, writes it to a temporary file and swaps that in. API keys stay out of the
 * text and come from the secret store.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/integrations/DataTableShaping.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/IntegrationsStoreText.h"

#include <fstream>
#include <system_error>

// The store file: a header line and, per data source, its definition ("D"), its
// platform-data options ("L", Provider sources only), its last status ("S") and the
// key of that status ("U"), as TAB-separated escaped fields. The loader accepts the
// whole file or nothing; after a refused file every save is refused, so a damaged
// file is never overwritten.
namespace Orvex::Native::Integrations
{
namespace
{

// The first line has to equal this text exactly, so changing it makes existing store files
// refused, and with them further saves.
constexpr std::wstring_view StoreHeader = L"Orvex Integrations Data Sources v8";
constexpr std::uintmax_t MaxStoreBytes = 8388608;

// Undoes the escaping while it splits, so an escaped tab stays inside its field and only a bare
// one starts a new field. The list begins with one empty field, so fields[0] exists for any line,
// and a tab at the end yields an empty last field.
std::vector<std::wstring> SplitFields(std::wstring_view line)
{
    std::vector<std::wstring> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const wchar_t c = line[i];
        if (c == L'\t')
        {
            fields.emplace_back();
        }
        else if (c == L'\\' && i + 1 < line.size())
        {
            const wchar_t next = line[++i];
            // An escaped character other than n, r or t stands for itself, so a doubled backslash
            // gives one. A single backslash at the end of the line has no partner and is kept by
            // the branch below.
            fields.back() += next == L'n' ? L'\n' : next == L'r' ? L'\r' : next == L't' ? L'\t' : next;
        }
        else
        {
            fields.back() += c;
        }
    }
    return fields;
}

// Leading blanks and a sign allowed, stops at the first other character, no digits
// read as 0; the caller keeps as many low bits as its field has.
std::uint64_t LenientNumber(std::wstring_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && Core::Text::IsWideSpace(text[i]))
    {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
    {
        negative = text[i] == L'-';
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    {
        // Unsigned arithmetic wraps on overflow: 18446744073709551616, which is 2 to the power of
        // 64, reads as 0.
        value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
    }
    // Two's complement negation: for -1 the value is 1, and ~1 + 1 sets all 64 bits, which
    // narrowing to 32 bits and a signed cast turn back into -1.
    return negative ? ~value + 1 : value;
}

// Keeps the low 32 bits, so 4294967297 reads as 1 and is not refused.
std::uint32_t Lenient32(std::wstring_view text) noexcept
{
    return static_cast<std::uint32_t>(LenientNumber(text));
}

std::wstring Flag(bool value)
{
    return value ? L"1" : L"0";
}

std::wstring Number(std::uint64_t value)
{
    return std::to_wstring(value);
}

// Adds no line break, since the D line still gets its selected columns after this call. Fields
// must arrive already escaped, because they are appended as they are.
void AppendLine(std::wstring& text, std::initializer_list<std::wstring> fields)
{
    bool first = true;
    for (const std::wstring& field : fields)
    {
        if (!first)
        {
            text += L'\t';
        }
        text += field;
        first = false;
    }
}

// The text found is thrown away; what counts is whether the lookup throws, and any exception makes
// the key unknown.
bool KnownKey(const std::wstring& key)
{
    try
    {
        (void)Core::Localization::Text(L"en-US", key);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

std::wstring DataSourceSecretPurpose(std::wstring_view id)
{
    return L"integration.data-source." + std::wstring(id) + L".api-key";
}

// Stops at the first refused line, so a false result can leave part of the file in records_, which
// the caller clears. The map must be empty at the start, because an id already present counts as a
// duplicate. A D line has to come before the other lines of its source.
bool IntegrationsSession::ReadStoreTextLocked(const std::wstring& text)
{
    const std::size_t firstEnd = text.find(L'\n');
    if (std::wstring_view(text).substr(0, firstEnd) != StoreHeader)
    {
        return false;
    }
    std::unordered_set<std::wstring> withOptions;
    // A header without a line break puts the start at the end of the text, so the loop does not
    // run and the store is valid but empty.
    std::size_t start = firstEnd == std::wstring::npos ? text.size() : firstEnd + 1;
    const std::uint64_t now = IntegrationsUnixSeconds();
    while (start < text.size())
    {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
        {
            end = text.size();
        }
        std::wstring_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r')
        {
            line.remove_suffix(1);
        }
        if (line.empty())
        {
            continue;
        }
        const std::vector<std::wstring> fields = SplitFields(line);
        const std::wstring& type = fields[0];
        // Fields 0 to 17 are fixed and anything after them is a selected column, so a line of 20
        // fields names two columns and one of 18 names none.
        if (type == L"D" && fields.size() >= 18)
        {
            DataSourceDefinition definition;
            definition.id = NormalizeId(fields[1]);
            definition.collectionId = fields[2];
            definition.name = std::wstring(Core::Text::TrimWideSpace(fields[3]));
            definition.kind = static_cast<DataSourceKind>(Lenient32(fields[4]));
            definition.path = std::filesystem::path(fields[5]);
            definition.refreshIntervalSeconds = Lenient32(fields[6]);
            definition.urlMode = Lenient32(fields[7]) != 0;
            definition.firstRowIsHeader = Lenient32(fields[8]) != 0;
            definition.transposeRowsAndColumns = Lenient32(fields[9]) != 0;
            const std::uint32_t placement = Lenient32(fields[10]);
            definition.apiKeyName = fields[11];
            definition.selector = fields[12];
            definition.selectColumns = Lenient32(fields[13]) != 0;
            definition.autoRefresh = Lenient32(fields[14]) != 0;
            definition.autoNext = Lenient32(fields[15]) != 0;
            definition.rowIntervalSeconds = Lenient32(fields[16]);
            definition.loopRows = Lenient32(fields[17]) != 0;
            definition.selectedColumns.assign(fields.begin() + 18, fields.end());
            const auto kind = static_cast<std::uint32_t>(definition.kind);
            if (kind < 1 || kind > 11 || placement > 3)
            {
                return false;
            }
            definition.apiKeyPlacement = static_cast<ApiKeyPlacement>(placement);
            if (definition.refreshIntervalSeconds == 0)
            {
                definition.refreshIntervalSeconds = 5;
            }
            if (definition.rowIntervalSeconds == 0)
            {
                definition.rowIntervalSeconds = 5;
            }
            NormalizeSelectedColumns(definition);
            // The count is tested before the insert, so at most MaxDataSources records are kept.
            // Validation runs without the API key, which is read only afterwards.
            if (definition.id.empty() || definition.collectionId.empty() || definition.name.empty() ||
                records_.count(definition.id) != 0 || records_.size() >= MaxDataSources ||
                ValidateDefinition(definition).Failed())
            {
                return false;
            }
            if (config_.secretStore)
            {
                std::wstring key;
                // A secret that cannot be revealed does not refuse the file: the source loads
                // without its key.
                if (config_.secretStore->TryReveal(DataSourceSecretPurpose(definition.id), key))
                {
                    definition.apiKey = std::move(key);
                }
            }
            Record record;
            record.snapshot.definition = std::move(definition);
            record.snapshot.state = DataSourceState::Ready;
            record.snapshot.statusMessage = L"Ready.";
            record.snapshot.statusKey = L"native.IntegrationsSession.4ac596cbb6d5";
            record.snapshot.revision = NextRevisionLocked();
            ScheduleNextRefreshLocked(record, now);
            ScheduleNextRowAdvanceLocked(record, now);
            // Copied first, because the move below takes the record's own id along.
            const std::wstring id = record.snapshot.definition.id;
            records_.emplace(id, std::move(record));
        }
        else if (type == L"L" && fields.size() == 10)
        {
            const std::wstring id = NormalizeId(fields[1]);
            const auto found = records_.find(id);
            if (found == records_.end() || found->second.snapshot.definition.kind != DataSourceKind::Provider ||
                withOptions.count(id) != 0)
            {
                return false;
            }
            // Edits a copy, so the record changes only after the numbers and the finished
            // definition have passed.
            DataSourceDefinition definition = found->second.snapshot.definition;
            ApplicationDataConfig& data = definition.applicationData;
            std::uint32_t includeConversations = 0;
            std::uint32_t includeOwnerOnly = 0;
            // Stricter than the D line: a number that cannot be read refuses the file, and a flag
            // of 2 is refused here where D takes it as true.
            if (!TryReadStoreNumber(fields[2], data.dataset) || !TryReadStoreNumber(fields[3], data.platform) ||
                !TryReadStoreNumber(fields[6], data.messageFilter) || !TryReadStoreNumber(fields[7], data.rowLimit) ||
                !TryReadStoreNumber(fields[8], includeConversations) ||
                !TryReadStoreNumber(fields[9], includeOwnerOnly) || includeConversations > 1 || includeOwnerOnly > 1)
            {
                return false;
            }
            data.accountId = fields[4];
            data.broadcastId = fields[5];
            data.includeConversations = includeConversations == 1;
            data.includeOwnerOnlyStatistics = includeOwnerOnly == 1;
            data.collectionId = definition.collectionId;
            if (ValidateDefinition(definition).Failed())
            {
                return false;
            }
            found->second.snapshot.definition = std::move(definition);
            withOptions.insert(id);
        }
        else if (type == L"S" && fields.size() >= 7)
        {
            const auto found = records_.find(NormalizeId(fields[1]));
            const std::uint32_t state = Lenient32(fields[2]);
            if (found == records_.end() || state < 1 || state > 6)
            {
                return false;
            }
            DataSourceSnapshot& snapshot = found->second.snapshot;
            snapshot.state = static_cast<DataSourceState>(state);
            snapshot.revision = LenientNumber(fields[3]);
            snapshot.statusMessage = fields[4];
            // Drops the key set by the D line. The message then stands without a key unless a U
            // line follows, and since U is accepted only while the key is empty, it has to come
            // after S.
            snapshot.statusKey.clear();
            snapshot.statusDetail = fields[5];
            // A stored -1 passes through as 4294967295 and becomes -1 again in the cast.
            snapshot.selectedRow = static_cast<std::int32_t>(Lenient32(fields[6]));
            // Keeps the session counter from falling behind a loaded record: with the counter at
            // 3, a stored 40 moves it to 40 and a stored 2 leaves it at 3.
            revision_ = std::max(revision_, snapshot.revision);
        }
        else if (type == L"U" && fields.size() == 3)
        {
            const auto found = records_.find(NormalizeId(fields[1]));
            if (found == records_.end() || !found->second.snapshot.statusKey.empty() || !KnownKey(fields[2]))
            {
                return false;
            }
            found->second.snapshot.statusKey = fields[2];
        }
        else
        {
            return false;
        }
    }
    // Runs after the last line because options may come anywhere below their definition; a
    // Provider source without them refuses the file.
    for (const auto& [id, record] : records_)
    {
        if (record.snapshot.definition.kind == DataSourceKind::Provider && withOptions.count(id) == 0)
        {
            return false;
        }
    }
    return true;
}

void IntegrationsSession::LoadStoreLocked()
{
    records_.clear();
    // Stays false on the early returns that refuse a file; only a full read or a missing file sets
    // it to true.
    storeLoaded_ = false;
    const std::filesystem::path path = StorePath();
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open())
    {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        // A file that exists but cannot be opened, or whose status is unknown, must not count as
        // missing, or the next save could replace it.
        storeLoaded_ = status.type() == std::filesystem::file_type::not_found;
        return;
    }
    std::string bytes;
    char chunk[8192];
    // The last read usually comes up short, which ends the loop, but gcount still reports its
    // bytes: 10000 bytes arrive as 8192 and then 1808.
    while (stream)
    {
        stream.read(chunk, sizeof chunk);
        const auto count = static_cast<std::size_t>(stream.gcount());
        if (bytes.size() + count > MaxStoreBytes)
        {
            return;
        }
        bytes.append(chunk, count);
    }
    std::wstring text;
    // Reaching the end of the file is required, so a read that stopped early is not taken for a
    // shorter file. An existing file of zero bytes is refused as well.
    if (stream.bad() || !stream.eof() || !Core::Text::TryUtf8ToWide(bytes, text) || text.empty())
    {
        return;
    }
    if (!ReadStoreTextLocked(text))
    {
        records_.clear();
        return;
    }
    storeLoaded_ = true;
}

IntegrationStatus IntegrationsSession::SaveStoreLocked() const
{
    if (!running_)
    {
        return IntegrationOk(L"");
    }
    constexpr auto failure = IntegrationStatusCode::StorageFailure;
    if (!storeLoaded_)
    {
        return MakeLocalizedIntegrationStatus(failure, L"native.cebf9ec7df1ec883");
    }
    const std::filesystem::path path = StorePath();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
    {
        return MakeLocalizedIntegrationStatus(failure, L"native.084c061d035fbd23");
    }
    std::wstring text(StoreHeader);
    text += L'\n';
    // Each source is written in the order D, L, S, U, which the reader depends on.
    for (const auto& [id, record] : records_)
    {
        const DataSourceSnapshot& snapshot = record.snapshot;
        const DataSourceDefinition& definition = snapshot.definition;
        AppendLine(
            text, {L"D", EscapeField(definition.id), EscapeField(definition.collectionId), EscapeField(definition.name),
                   Number(static_cast<std::uint32_t>(definition.kind)), EscapeField(definition.path.wstring()),
                   Number(definition.refreshIntervalSeconds), Flag(definition.urlMode),
                   Flag(definition.firstRowIsHeader), Flag(definition.transposeRowsAndColumns),
                   Number(static_cast<std::uint32_t>(definition.apiKeyPlacement)), EscapeField(definition.apiKeyName),
                   EscapeField(definition.selector), Flag(definition.selectColumns), Flag(definition.autoRefresh),
                   Flag(definition.autoNext), Number(definition.rowIntervalSeconds), Flag(definition.loopRows)});
        for (const std::wstring& column : definition.selectedColumns)
        {
            text += L'\t';
            text += EscapeField(column);
        }
        text += L'\n';
        if (definition.kind == DataSourceKind::Provider)
        {
            const ApplicationDataConfig& data = definition.applicationData;
            AppendLine(text,
                       {L"L", EscapeField(definition.id), Number(data.dataset), Number(data.platform),
                        EscapeField(data.accountId), EscapeField(data.broadcastId), Number(data.messageFilter),
                        Number(data.rowLimit), Flag(data.includeConversations), Flag(data.includeOwnerOnlyStatistics)});
            text += L'\n';
        }
        AppendLine(text, {L"S", EscapeField(definition.id), Number(static_cast<std::uint32_t>(snapshot.state)),
                          Number(snapshot.revision), EscapeField(snapshot.statusMessage),
                          EscapeField(snapshot.statusDetail), std::to_wstring(snapshot.selectedRow)});
        text += L'\n';
        if (!snapshot.statusKey.empty())
        {
            AppendLine(text, {L"U", EscapeField(definition.id), EscapeField(snapshot.statusKey)});
            text += L'\n';
        }
    }
    // A text that is not Unicode is refused before the temporary file is touched, so
    // the store file keeps its contents.
    std::string bytes;
    if (!Core::Text::TryWideToUtf8(text, bytes))
    {
        return MakeLocalizedIntegrationStatus(failure, L"native.IntegrationsSession.86120f7ffb15");
    }
    std::filesystem::path temporary = path;
    // Appended to the full name, so the temporary file lies in the same folder as the store file.
    temporary += ".tmp";
    {
        // Truncation discards what an interrupted save left behind. The inner block closes the
        // stream before the file is swapped in below.
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream.is_open())
        {
            return MakeLocalizedIntegrationStatus(failure, L"native.cc539cad07b6bfb5");
        }
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out, so a failed write, for instance on a full disk, shows in the
        // stream state before the store file is replaced.
        stream.flush();
        if (!stream)
        {
            return MakeLocalizedIntegrationStatus(failure, L"native.IntegrationsSession.86120f7ffb15");
        }
    }
    if (!Platform::Foundation::ReplaceFileAtomically(temporary, path).succeeded)
    {
        std::filesystem::remove(temporary, error);
        return MakeLocalizedIntegrationStatus(failure, L"native.IntegrationsSession.860feb47a075");
    }
    return IntegrationOk(L"");
}

} // namespace Orvex::Native::Integrations
