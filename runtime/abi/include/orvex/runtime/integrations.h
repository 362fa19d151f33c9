#ifndef ORVEX_RUNTIME_INTEGRATIONS_H
#define ORVEX_RUNTIME_INTEGRATIONS_H

/* The data sources of a collection: tables read from local files, web addresses or
 * the platform data of the Provider kind, refreshed on their schedule, with a
 * selected row that may advance on its own. Every record starts with its size;
 * "flag" fields are 0 or 1. Texts in argument records are zero-terminated UTF-16
 * (null reads as empty). A snapshot's views, arrays and texts belong to the snapshot
 * and stay valid until orvex_runtime_integrations_snapshot_dispose; an API key is
 * never part of a view. Calls without a collection id work in the first active
 * collection. */

#include "orvex/runtime/types.h"

/* Data source kinds: 1 CSV, 2 TSV, 3 text, 4 XML, 5 JSON, 6 RSS or Atom feed, 7 Google
 * Sheets document, 8 Provider (platform data), 9 Excel workbook, 10 API JSON, 11 API
 * XML. */
typedef enum OrvexRuntimeIntegrationDataSourceKind
{
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_CSV = 1,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_TSV = 2,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_TEXT = 3,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_XML = 4,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_JSON = 5,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_RSS = 6,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_GOOGLE_SHEETS = 7,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_PROVIDER = 8,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_EXCEL = 9,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_API_JSON = 10,
    ORVEX_RUNTIME_INTEGRATION_DATA_SOURCE_API_XML = 11
} OrvexRuntimeIntegrationDataSourceKind;

/* Data source states: 1 idle, 2 ready, 3 refreshing, 4 refreshed, 5 refresh failed, 6
 * unavailable. API key placements: 0 none, 1 query parameter, 2 header, 3 bearer. */

/* One cell of a data source's table. */
typedef struct OrvexRuntimeIntegrationDataSourceCellView
{
    uint32_t size; /* 48 */
    uint32_t reserved;
    uint64_t row_index;
    uint64_t column_index;
    OrvexRuntimeTextView text;
} OrvexRuntimeIntegrationDataSourceCellView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeIntegrationDataSourceCellView) == 48,
                            "OrvexRuntimeIntegrationDataSourceCellView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceCellView, text) == 24,
                            "OrvexRuntimeIntegrationDataSourceCellView.text");

/* One data source. Times are Unix seconds, 0 when never refreshed or nothing is due.
 * The cells hold every cell of every row, row by row. */
typedef struct OrvexRuntimeIntegrationDataSourceView
{
    uint32_t size; /* 480 */
    uint32_t reserved0;
    OrvexRuntimeTextView id;
    OrvexRuntimeTextView collection_id;
    OrvexRuntimeTextView name;
    uint32_t kind; /* OrvexRuntimeIntegrationDataSourceKind */
    uint32_t reserved1;
    OrvexRuntimeTextView location; /* file path or web address */
    uint32_t state;
    uint32_t reserved2;
    OrvexRuntimeTextView status_text;
    OrvexRuntimeTextView status_detail;
    uint32_t refresh_interval_seconds;
    uint32_t auto_refresh; /* flag */
    uint32_t auto_next;    /* flag */
    uint32_t row_interval_seconds;
    uint32_t loop_rows;                  /* flag */
    uint32_t url_mode;                   /* flag */
    uint32_t first_row_is_header;        /* flag */
    uint32_t transpose_rows_and_columns; /* flag */
    uint32_t api_key_placement;
    uint32_t reserved3;
    OrvexRuntimeTextView api_key_name;
    OrvexRuntimeTextView selector;
    uint64_t column_count;
    uint64_t row_count;
    int32_t selected_row; /* -1 when none */
    uint32_t reserved4;
    uint64_t revision;
    uint64_t updated_at;
    uint64_t next_refresh_at;
    uint64_t next_row_advance_at;
    const OrvexRuntimeTextView* columns; /* null when none */
    uint64_t column_name_count;
    uint32_t select_columns; /* flag */
    uint32_t reserved5;
    const OrvexRuntimeTextView* selected_columns;
    uint64_t selected_column_count;
    const OrvexRuntimeIntegrationDataSourceCellView* cells;
    uint64_t cell_count;
    uint32_t dataset;
    uint32_t platform;
    uint32_t message_filter;
    uint32_t row_limit;
    uint32_t include_conversations;         /* flag */
    uint32_t include_owner_only_statistics; /* flag */
    OrvexRuntimeTextView account_id;
    OrvexRuntimeTextView broadcast_id;
    OrvexRuntimeTextView application_collection_id;
    const uint32_t* column_kinds; /* null when none */
    uint64_t column_kind_count;
} OrvexRuntimeIntegrationDataSourceView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeIntegrationDataSourceView) == 480,
                            "OrvexRuntimeIntegrationDataSourceView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, kind) == 80,
                            "OrvexRuntimeIntegrationDataSourceView.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, state) == 112,
                            "OrvexRuntimeIntegrationDataSourceView.state");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, api_key_name) == 208,
                            "OrvexRuntimeIntegrationDataSourceView.api_key_name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, selected_row) == 272,
                            "OrvexRuntimeIntegrationDataSourceView.selected_row");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, columns) == 312,
                            "OrvexRuntimeIntegrationDataSourceView.columns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, cells) == 352,
                            "OrvexRuntimeIntegrationDataSourceView.cells");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, dataset) == 368,
                            "OrvexRuntimeIntegrationDataSourceView.dataset");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, account_id) == 392,
                            "OrvexRuntimeIntegrationDataSourceView.account_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceView, column_kinds) == 464,
                            "OrvexRuntimeIntegrationDataSourceView.column_kinds");

/* Pass it with the size set and everything else zero; the owner must be null. */
typedef struct OrvexRuntimeIntegrationsSnapshot
{
    uint32_t size; /* 40 */
    uint32_t reserved;
    const OrvexRuntimeIntegrationDataSourceView* data_sources; /* null when none */
    uint64_t data_source_count;
    uint64_t revision;
    void* owner;
} OrvexRuntimeIntegrationsSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeIntegrationsSnapshot) == 40, "OrvexRuntimeIntegrationsSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationsSnapshot, revision) == 24,
                            "OrvexRuntimeIntegrationsSnapshot.revision");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationsSnapshot, owner) == 32,
                            "OrvexRuntimeIntegrationsSnapshot.owner");

/* A data source to preview or save. A null or empty id saves a new data source. The
 * application data fields are read for kind 8 only. An empty API key in an update
 * keeps the stored key. The reserved fields other than `reserved` are not read. */
typedef struct OrvexRuntimeIntegrationDataSourceUpsertArgs
{
    uint32_t size; /* 192 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* id;
    const OrvexRuntimeChar16* collection_id; /* required */
    const OrvexRuntimeChar16* name;          /* required */
    uint32_t kind;                           /* 1..11 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* location;
    uint32_t refresh_interval_seconds;
    uint32_t auto_refresh; /* flag */
    uint32_t auto_next;    /* flag */
    uint32_t row_interval_seconds;
    uint32_t loop_rows;                  /* flag */
    uint32_t url_mode;                   /* flag */
    uint32_t first_row_is_header;        /* flag */
    uint32_t transpose_rows_and_columns; /* flag */
    uint32_t api_key_placement;          /* 0..3 */
    uint32_t reserved2;
    const OrvexRuntimeChar16* api_key_name;
    const OrvexRuntimeChar16* api_key;
    const OrvexRuntimeChar16* selector;
    uint32_t select_columns; /* flag */
    uint32_t reserved3;
    const OrvexRuntimeChar16* const* selected_columns; /* null only with a count of 0; no null entry */
    uint64_t selected_column_count;
    uint32_t reserved; /* 0 */
    uint32_t dataset;
    uint32_t platform;
    uint32_t message_filter;
    uint32_t row_limit;
    uint32_t include_conversations;         /* flag */
    uint32_t include_owner_only_statistics; /* flag */
    uint32_t reserved4;
    const OrvexRuntimeChar16* account_id;
    const OrvexRuntimeChar16* broadcast_id;
    const OrvexRuntimeChar16* application_collection_id;
} OrvexRuntimeIntegrationDataSourceUpsertArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeIntegrationDataSourceUpsertArgs) == 192,
                            "OrvexRuntimeIntegrationDataSourceUpsertArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceUpsertArgs, location) == 40,
                            "OrvexRuntimeIntegrationDataSourceUpsertArgs.location");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceUpsertArgs, api_key_name) == 88,
                            "OrvexRuntimeIntegrationDataSourceUpsertArgs.api_key_name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceUpsertArgs, selected_columns) == 120,
                            "OrvexRuntimeIntegrationDataSourceUpsertArgs.selected_columns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceUpsertArgs, reserved) == 136,
                            "OrvexRuntimeIntegrationDataSourceUpsertArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceUpsertArgs, account_id) == 168,
                            "OrvexRuntimeIntegrationDataSourceUpsertArgs.account_id");

/* Names one data source. */
typedef struct OrvexRuntimeIntegrationDataSourceIdArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* data_source_id; /* required */
    uint32_t reserved;                        /* 0 */
    uint32_t reserved1;
} OrvexRuntimeIntegrationDataSourceIdArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeIntegrationDataSourceIdArgs) == 24,
                            "OrvexRuntimeIntegrationDataSourceIdArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceIdArgs, reserved) == 16,
                            "OrvexRuntimeIntegrationDataSourceIdArgs.reserved");

/* Selects a row of one data source; -1 clears the selection. */
typedef struct OrvexRuntimeIntegrationDataSourceSelectRowArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* data_source_id; /* required */
    int32_t row_index;                        /* -1 or more */
    uint32_t reserved;                        /* 0 */
} OrvexRuntimeIntegrationDataSourceSelectRowArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeIntegrationDataSourceSelectRowArgs) == 24,
                            "OrvexRuntimeIntegrationDataSourceSelectRowArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceSelectRowArgs, row_index) == 16,
                            "OrvexRuntimeIntegrationDataSourceSelectRowArgs.row_index");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeIntegrationDataSourceSelectRowArgs, reserved) == 20,
                            "OrvexRuntimeIntegrationDataSourceSelectRowArgs.reserved");

/* The data sources of the first active collection, sorted by name. With the current
 * revision as known_revision the snapshot holds the revision and no data sources. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_get_snapshot(
    OrvexRuntimeHandle runtime, uint64_t known_revision, OrvexRuntimeIntegrationsSnapshot* snapshot);
/* Reads the data source once into a snapshot of that one source; stores nothing. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_preview_data_source(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceUpsertArgs* args,
    OrvexRuntimeIntegrationsSnapshot* snapshot);
/* Saves the data source; the snapshot holds exactly the saved source. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_upsert_data_source(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceUpsertArgs* args,
    OrvexRuntimeIntegrationsSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_remove_data_source(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_refresh_data_source(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceIdArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_select_data_source_row(
    OrvexRuntimeHandle runtime, const OrvexRuntimeIntegrationDataSourceSelectRowArgs* args);
/* Refreshes every data source of the collection; the last failure, else success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_integrations_refresh_all(OrvexRuntimeHandle runtime);
/* Null is ignored; a disposed snapshot (size 40, every other field zero) may be
 * disposed again. */
ORVEX_RUNTIME_API void orvex_runtime_integrations_snapshot_dispose(OrvexRuntimeIntegrationsSnapshot* snapshot);

#endif
