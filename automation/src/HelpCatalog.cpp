/*
 * Answers help queries from tables of sections and articles and returns each answer as JSON text.
 * A search splits the query into lowercase terms, scores the articles of the wanted section by
 * title and text, sorts the matches and returns one page of them. Reading returns either a whole
 * stored document or a bounded slice of an article's text. Arguments out of range and unknown ids
 * throw std::invalid_argument.
 */
#include "automation/src/HelpCatalog.h"

#include "automation/src/HelpCatalogData.h"

#include "foundation/json/Json.h"
#include "foundation/text/Ascii.h"

#include <algorithm>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

// Bytes from 0x80 up count as term bytes, so a UTF-8 letter such as é (C3 A9) is not split in the
// middle.
bool IsTermByte(unsigned char byte) noexcept
{
    return byte >= 0x80 || Core::Text::IsAsciiAlphanumeric(byte);
}

// Drops empty terms, so runs of separators add nothing, and repeats, so a doubled word cannot
// raise the score.
void EndTerm(std::string& term, std::vector<std::string>& terms)
{
    if (!term.empty() && std::find(terms.begin(), terms.end(), term) == terms.end())
    {
        terms.push_back(term);
    }
    term.clear();
}

} // namespace

std::vector<std::string> CommandSearchTerms(std::string_view query)
{
    std::vector<std::string> terms;
    std::string term;
    for (const char character : query)
    {
        if (IsTermByte(static_cast<unsigned char>(character)))
        {
            term.push_back(Core::Text::AsciiLower(character));
        }
        else
        {
            EndTerm(term, terms);
        }
    }
    // Closes a term that runs to the end of the query: "Save save-replay" gives "save" and
    // "replay".
    EndTerm(term, terms);
    return terms;
}

// Lowers the caller's text in place and expects terms that are already lowercase. Terms match as
// substrings, so "art" is found in "start". With three terms, two found give 20 and all three give
// 1030; none gives -1, which differs from the 0 of an empty term list.
std::int32_t CommandSearchScore(const std::vector<std::string>& terms, std::string& text)
{
    if (terms.empty())
    {
        return 0;
    }
    Core::Text::LowerAsciiInPlace(text);
    std::int32_t found = 0;
    for (const std::string& term : terms)
    {
        if (text.find(term) != std::string::npos)
        {
            ++found;
        }
    }
    if (found == 0)
    {
        return -1;
    }
    const auto count = static_cast<std::int32_t>(terms.size());
    return 10 * found + (found == count ? 1000 : 0);
}

} // namespace Orvex::Native::Automation

namespace Orvex::Native::Automation::Help
{

namespace
{

using Detail::HelpArticle;

constexpr std::size_t kTextLimit = 160;
constexpr std::uint32_t kOffsetLimit = 100000;
constexpr std::uint32_t kPageLimit = 40;
constexpr std::size_t kPageBytes = 6000;
constexpr std::size_t kPageLinks = 24;
constexpr std::string_view kContentsPage = "README.md";

void AppendQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    out += Core::Security::EscapeJsonString(text);
    out.push_back('"');
}

const HelpArticle& FindArticle(std::string_view id)
{
    for (const HelpArticle& article : Detail::kArticles)
    {
        if (article.id == id)
        {
            return article;
        }
    }
    throw std::invalid_argument("Unknown help article");
}

bool IsContinuationByte(char byte) noexcept
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

struct Match
{
    const HelpArticle* article;
    std::int32_t score;
};

// The first links of the article's document that name an article, as {"id","title"}.
void AppendPageLinks(std::string& out, const HelpArticle& article)
{
    out += ",\"links\":[";
    Core::Security::JsonValue document;
    std::wstring error;
    const Core::Security::JsonValue::Array* links = nullptr;
    // A document that does not parse leaves `links` null and gives an empty list instead of an
    // error.
    if (Core::Security::ParseJson(article.document, document, error, Core::Security::kDefaultJsonMaxBytes))
    {
        links = Core::Security::JsonArrayValue(document.Find("links"));
    }
    std::size_t written = 0;
    for (std::size_t index = 0; links != nullptr && index < links->size() && written < kPageLinks; ++index)
    {
        const std::string* id = Core::Security::JsonString(Core::Security::JsonFind(&(*links)[index], "id"));
        const std::string* title = Core::Security::JsonString(Core::Security::JsonFind(&(*links)[index], "title"));
        if (id == nullptr || title == nullptr || *id == kContentsPage)
        {
            continue;
        }
        // The comma depends on what was written, not on the index, so a skipped first link leaves
        // no stray comma.
        out += written == 0 ? "{\"id\":" : ",{\"id\":";
        AppendQuoted(out, *id);
        out += ",\"title\":";
        AppendQuoted(out, *title);
        out.push_back('}');
        ++written;
    }
    out.push_back(']');
}

} // namespace

std::string Search(std::string_view query, std::string_view section, std::uint32_t offset, std::uint32_t limit)
{
    if (query.size() > kTextLimit || section.size() > kTextLimit || offset > kOffsetLimit || limit == 0 ||
        limit > kPageLimit)
    {
        throw std::invalid_argument("Invalid help search");
    }
    const std::vector<std::string> terms = CommandSearchTerms(query);
    std::vector<Match> matches;
    std::string text;
    std::string title;
    for (const HelpArticle& article : Detail::kArticles)
    {
        if (!section.empty() && article.section != section)
        {
            continue;
        }
        if (terms.empty())
        {
            // Every article scores 0 without a term; nothing needs lowering.
            matches.push_back({&article, 0});
            continue;
        }
        // The space keeps a term from matching across the end of the title and the start of the
        // text.
        text.assign(article.title);
        text.push_back(' ');
        text.append(article.text);
        const std::int32_t body = CommandSearchScore(terms, text);
        if (body < 0)
        {
            continue;
        }
        title.assign(article.title);
        // A title without a match scores -1, raised to 0 here so that it does not lower the body
        // score. With two terms in the text and one of them in the title, the sum is 1020 + 4 * 10
        // = 1060; both in the title give 1020 + 4 * 1020 = 5100.
        const std::int32_t head = std::max(CommandSearchScore(terms, title), 0);
        matches.push_back({&article, body + 4 * head});
    }
    // The sort is stable, so equal scores keep the catalog order and successive pages of one
    // search neither repeat nor skip an article.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& left, const Match& right) { return left.score > right.score; });

    std::string out = "{\"language\":\"en\",\"sections\":[";
    for (std::size_t index = 0; index < Detail::kSectionCount; ++index)
    {
        if (index != 0)
        {
            out.push_back(',');
        }
        AppendQuoted(out, Detail::kSections[index]);
    }
    out += "],\"catalogCount\":" + std::to_string(Detail::kArticleCount);
    out += ",\"total\":" + std::to_string(matches.size());
    out += ",\"articles\":[";
    std::size_t written = 0;
    // An offset past the last match writes no articles. With 45 matches and a limit of 40, offset
    // 0 reports nextOffset 40 and offset 40 reports 45.
    for (std::size_t position = offset; position < matches.size() && written < limit; ++position, ++written)
    {
        const HelpArticle& article = *matches[position].article;
        out += written == 0 ? "{\"id\":" : ",{\"id\":";
        AppendQuoted(out, article.id);
        out += ",\"title\":";
        AppendQuoted(out, article.title);
        out += ",\"section\":";
        AppendQuoted(out, article.section);
        out.push_back('}');
    }
    out += "],\"offset\":" + std::to_string(offset);
    out += ",\"nextOffset\":" + std::to_string(offset + written);
    out.push_back('}');
    return out;
}

std::string Article(std::string_view id)
{
    return std::string(FindArticle(id).document);
}

std::string ReadForAssistant(std::string_view id, std::uint32_t offset)
{
    const HelpArticle& article = FindArticle(id);
    const std::string_view text = article.text;
    // An offset equal to the size is accepted and gives an empty, complete page.
    if (offset > text.size())
    {
        throw std::invalid_argument("Invalid help page");
    }
    std::size_t start = offset;
    while (start < text.size() && IsContinuationByte(text[start]))
    {
        ++start;
    }
    // The cut moves back to the start of a character. In a text of 7000 bytes with a two-byte
    // character at 5999, `end` drops from 6000 to 5999, and the next page begins with that
    // character whole.
    std::size_t end = std::min(start + kPageBytes, text.size());
    while (end < text.size() && IsContinuationByte(text[end]))
    {
        --end;
    }
    std::string out = "{\"id\":";
    AppendQuoted(out, article.id);
    out += ",\"title\":";
    AppendQuoted(out, article.title);
    out += ",\"text\":";
    AppendQuoted(out, text.substr(start, end - start));
    out += ",\"nextOffset\":" + std::to_string(end);
    out += end == text.size() ? ",\"complete\":true" : ",\"complete\":false";
    if (offset == 0)
    {
        AppendPageLinks(out, article);
    }
    out.push_back('}');
    return out;
}

} // namespace Orvex::Native::Automation::Help
