#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The vocabulary of data sources: the area's result record, the kinds a source may
// have, one source's definition, the table a refresh produces and the snapshots the
// integrations session hands out. Plain values, copied member by member.
namespace Orvex::Native::Integrations
{

enum class IntegrationStatusCode : std::int32_t
{
    Ok = 0,
    InvalidArgument = 1,
    NotFound = 2,
    Unsupported = 3,
    ServiceUnavailable = 4,
    StorageFailure = 5,
    InvalidData = 6,
    CredentialStorageUnavailable = 7,
};

struct IntegrationStatus
{
    IntegrationStatusCode code = IntegrationStatusCode::Ok;
    std::uint32_t nativeCode = 0;
    // Shown to users; always passed through SanitizeIntegrationText.
    std::wstring message;
    std::wstring detail;
    // The key of `message` in the localization catalogs, or empty.
    std::wstring localizationKey;

    bool Succeeded() const noexcept { return code == IntegrationStatusCode::Ok; }
    bool Failed() const noexcept { return code != IntegrationStatusCode::Ok; }
};

// The generic sentence that replaces every text holding technical wording.
inline constexpr std::wstring_view GenericIntegrationMessage = L"Integration request could not be completed.";

// Success with the sanitized message; the generic sentence carries its key.
IntegrationStatus IntegrationOk(std::wstring_view message);

// A failure with the sanitized message. Detail and native code are accepted for the
// callers' convenience and dropped: no path, address or platform number reaches a user.
IntegrationStatus IntegrationFailure(IntegrationStatusCode code, std::wstring_view message,
                                     std::wstring_view detail = {}, std::uint32_t nativeCode = 0);

// A failure whose message is the English text of `key`, carrying `key` when
// sanitizing kept the text. Throws as Core::Localization::Text for an unknown key.
IntegrationStatus MakeLocalizedIntegrationStatus(IntegrationStatusCode code, std::wstring_view key,
                                                 std::wstring_view detail = {}, std::uint32_t nativeCode = 0);

// Keeps technical wording (paths, addresses, platform names) away from users: such a
// text becomes the generic sentence as a whole; otherwise "Native " and "native " are
// removed.
std::wstring SanitizeIntegrationText(std::wstring_view text);

enum class DataSourceKind : std::uint32_t
{
    Csv = 1,
    Tsv = 2,
    Text = 3,
    Xml = 4,
    Json = 5,
    Rss = 6,
    GoogleSheets = 7,
    Provider = 8,
    Excel = 9,
    ApiJson = 10,
    ApiXml = 11,
};

bool IsLocalFileDataSource(DataSourceKind kind) noexcept;
// Provider, and every value outside 1 to 11: tables built by application data, never
// by the local reader.
bool IsProviderBackedDataSource(DataSourceKind kind) noexcept;
std::wstring ToDisplayText(DataSourceKind kind);

enum class ApiKeyPlacement : std::uint32_t
{
    None = 0,
    QueryParameter = 1,
    Header = 2,
    Bearer = 3,
};

// What a Provider source shows.
struct ApplicationDataConfig
{
    std::uint32_t dataset = 1;
    std::uint32_t messageFilter = 0;
    std::uint32_t platform = 0;
    std::wstring accountId;
    std::wstring broadcastId;
    // Mirrors the definition's collectionId; not stored separately.
    std::wstring collectionId;
    std::uint32_t rowLimit = 1;
    bool includeConversations = false;
    bool includeOwnerOnlyStatistics = false;
};

struct DataSourceDefinition
{
    std::wstring id;
    std::wstring collectionId;
    std::wstring name;
    DataSourceKind kind = DataSourceKind::Csv;
    // A local file path or a web address.
    std::filesystem::path path;
    // A secret: kept in the secret store and in memory, never in the store file.
    std::wstring apiKey;
    std::wstring apiKeyName;
    std::wstring selector;
    std::uint32_t refreshIntervalSeconds = 5;
    std::uint32_t rowIntervalSeconds = 5;
    ApiKeyPlacement apiKeyPlacement = ApiKeyPlacement::None;
    bool selectColumns = false;
    bool urlMode = false;
    bool firstRowIsHeader = true;
    bool transposeRowsAndColumns = false;
    bool autoRefresh = false;
    bool autoNext = false;
    bool loopRows = true;
    std::vector<std::wstring> selectedColumns;
    ApplicationDataConfig applicationData;
};

struct DataTable
{
    std::vector<std::wstring> columns;
    // A row may hold fewer cells than there are columns; a missing cell reads empty.
    std::vector<std::vector<std::wstring>> rows;
    // Filled only by application data.
    std::vector<std::int32_t> columnKinds;
    std::vector<std::wstring> rowKeys;
};

enum class DataSourceState : std::uint32_t
{
    Idle = 1,
    Ready = 2,
    Refreshing = 3,
    Refreshed = 4,
    RefreshFailed = 5,
    Unavailable = 6,
};

struct DataSourceSnapshot
{
    DataSourceDefinition definition;
    DataSourceState state = DataSourceState::Idle;
    DataTable table;
    std::wstring statusMessage;
    std::wstring statusKey;
    std::wstring statusDetail;
    std::int32_t selectedRow = -1;
    std::uint64_t revision = 0;
    // Unix seconds; 0 means never or nothing scheduled.
    std::uint64_t updatedAt = 0;
    std::uint64_t nextRefreshAt = 0;
    std::uint64_t nextRowAdvanceAt = 0;
};

struct IntegrationsSnapshot
{
    // Sorted by the definition's name.
    std::vector<DataSourceSnapshot> dataSources;
    std::uint64_t revision = 0;
};

} // namespace Orvex::Native::Integrations
