#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Viewer comments from the broadcast platforms' chat, shown to the guests. The newest
// comments of the room become rows of JSON, and each guest receives, in upsert batches
// on its data channel, only the rows it does not have yet (and the removal of rows that
// dropped out). Everything here is pure and may run on any thread.
namespace Orvex::Native::Guest
{

struct GuestViewerCommentPart
{
    std::wstring text;
    std::wstring imageUrl;
    std::wstring altText;

    bool operator==(const GuestViewerCommentPart&) const = default;
};

struct GuestViewerComment
{
    std::string id; // only 1 to 20 canonical decimal digits are forwarded
    std::wstring author;
    std::wstring platform;
    std::wstring text;
    std::wstring avatarUrl;
    std::vector<GuestViewerCommentPart> parts;
    std::int64_t timestamp = 0; // Unix seconds

    bool operator==(const GuestViewerComment&) const = default;
};

namespace ViewerComments
{

struct Row
{
    std::string id;
    std::string json;
};

using RowList = std::vector<std::shared_ptr<const Row>>;

inline constexpr std::size_t kMaximumRows = 64;
// An upsert batch stays below this many bytes before it is closed.
inline constexpr std::size_t kBatchThreshold = 16382;
inline constexpr std::string_view kUpsertHead = R"({"type":"orvexGuestComments","mode":"upsert","comments":[)";
inline constexpr std::string_view kResetMessage = R"({"type":"orvexGuestComments","mode":"reset"})";

// The text as UTF-8 without control bytes other than tab, line feed and carriage
// return, cut at `maxBytes` without splitting a character; empty when the text holds a
// code point that is not a Unicode scalar value.
std::string Text(std::wstring_view text, std::size_t maxBytes);
// The address when it is a plain HTTPS address on a named host without credentials in
// its query; empty otherwise.
std::string ImageUrl(std::wstring_view url);
// Whether the query names a credential parameter (or holds a malformed escape).
bool HasImageUrlCredentials(std::string_view url);
// The comment's JSON object; empty when it has neither text nor parts to show.
std::string Encode(const GuestViewerComment& comment);
// The rows of the newest 64 comments with canonical decimal ids, each id once (the
// newest wins), oldest first.
std::shared_ptr<const RowList> Project(std::span<const GuestViewerComment> comments);

// What one guest has received.
struct Delivery
{
    std::map<std::string, std::shared_ptr<const Row>> delivered;
    bool resetRequired = false;

    // Sends what the guest lacks of `rows`: a reset when required (or when nothing is
    // left), one removal of the ids no longer present, then upsert batches. False when
    // a send failed; what was sent before stays recorded.
    bool Flush(const RowList& rows, const std::function<bool(const std::string&)>& send);
};

} // namespace ViewerComments

} // namespace Orvex::Native::Guest
