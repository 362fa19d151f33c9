/*
 * Reads RSS, RDF and Atom feeds into one table with ten fixed columns. ReadRss loads the document,
 * checks its root and collects each item or entry element at any depth. ItemRow then makes one row
 * from the direct children of such an element, matching names without their namespace prefix. Both
 * formats share the columns and differ mainly in how links and categories are read.
 */
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/LocalDataSourceReader.h"
#include "runtime/integrations/ReaderSupport.h"
#include "runtime/integrations/XmlSourceDocument.h"

#include <array>

namespace Orvex::Native::Integrations
{
namespace
{

using Code = IntegrationStatusCode;

// The order must match the column names listed in ReadRss, because a row is filled by these
// indexes and then copied out in sequence. ColumnCount stays last, so it equals the number of
// columns, 10.
enum Column : std::size_t
{
    Title,
    Link,
    Description,
    Published,
    Author,
    Id,
    Category,
    MediaUrl,
    MediaType,
    ImageUrl,
    ColumnCount,
};

// The name after the first ":", so namespace prefixes do not matter.
std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The query yields the text of the element and all its descendants, so an author whose name sits
// in a nested element is read as well.
std::wstring ElementText(const pugi::xml_node& node, const pugi::xpath_query& stringValue)
{
    return WideOrEmpty(stringValue.evaluate_string(pugi::xpath_node(node)));
}

std::wstring AttributeValue(const pugi::xml_node& node, const char* name)
{
    return WideOrEmpty(node.attribute(name).value());
}

std::array<std::wstring, ColumnCount> ItemRow(const pugi::xml_node& item, const pugi::xpath_query& stringValue)
{
    std::array<std::wstring, ColumnCount> row;
    // Decided by the element itself, not by the root: an entry has its link in attributes, an item
    // has it as text.
    const bool atom = LocalName(item) == "entry";
    for (const pugi::xml_node& child : item.children())
    {
        // Text and comment nodes get an empty name, which matches none of the branches below.
        const std::string_view n = child.type() == pugi::node_element ? LocalName(child) : std::string_view();
        if (n == "title")
        {
            row[Title] = ElementText(child, stringValue);
        }
        else if (n == "link")
        {
            if (atom)
            {
                const std::wstring rel = AttributeValue(child, "rel");
                // A link without rel counts as alternate, as Atom defines it. Other values, such
                // as self, must not replace the article's link.
                if (rel.empty() || rel == L"alternate")
                {
                    row[Link] = AttributeValue(child, "href");
                }
                else if (rel == L"enclosure")
                {
                    row[MediaUrl] = AttributeValue(child, "href");
                    row[MediaType] = AttributeValue(child, "type");
                }
            }
            else
            {
                row[Link] = ElementText(child, stringValue);
            }
        }
        else if (n == "guid" || n == "id")
        {
            row[Id] = ElementText(child, stringValue);
        }
        else if (n == "author" || n == "creator")
        {
            row[Author] = ElementText(child, stringValue);
        }
        else if (n == "summary" || n == "description")
        {
            row[Description] = ElementText(child, stringValue);
        }
        else if (n == "content")
        {
            // Content fills the description only while it is empty; a summary or description that
            // follows still replaces it.
            if (row[Description].empty())
            {
                row[Description] = ElementText(child, stringValue);
            }
        }
        else if (n == "pubDate" || n == "published")
        {
            row[Published] = ElementText(child, stringValue);
        }
        else if (n == "updated")
        {
            // The update time stands in until a publication time is found, whichever of the two
            // comes first.
            if (row[Published].empty())
            {
                row[Published] = ElementText(child, stringValue);
            }
        }
        else if (n == "category")
        {
            if (!row[Category].empty())
            {
                row[Category] += L", ";
            }
            row[Category] += atom ? AttributeValue(child, "term") : ElementText(child, stringValue);
        }

        // Separate from the chain above because a content element with a url serves twice: its
        // text may become the description, and its attributes name the media.
        if (n == "enclosure" || (n == "content" && child.attribute("url")))
        {
            row[MediaUrl] = AttributeValue(child, "url");
            row[MediaType] = AttributeValue(child, "type");
        }
        if (n == "thumbnail")
        {
            row[ImageUrl] = AttributeValue(child, "url");
        }
    }
    // Runs after all children, so a thumbnail wins wherever it stands. Otherwise a medium of a
    // type such as image/png also serves as the image.
    if (row[ImageUrl].empty() && row[MediaType].starts_with(L"image/"))
    {
        row[ImageUrl] = row[MediaUrl];
    }
    return row;
}

} // namespace

IntegrationStatus LocalDataSourceReader::ReadRss(const DataSourceDefinition& definition, DataTable& table) const
{
    pugi::xml_document document;
    if (IntegrationStatus loaded = LoadXmlSourceDocument(definition, document, L"native.c3de9738c33d9c48");
        loaded.Failed())
    {
        return loaded;
    }
    const std::string_view root = LocalName(document.document_element());
    // The names are compared exactly, so RDF must be in capitals. A document without a root
    // element has an empty name and is refused here too.
    if (root != "rss" && root != "feed" && root != "RDF")
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.06f803c510b539dd");
    }
    table.columns = {L"Title", L"Link",     L"Description", L"Published", L"Author",
                     L"Id",    L"Category", L"MediaUrl",    L"MediaType", L"ImageUrl"};
    // Compiled once and passed to ItemRow, so the expression is not parsed again for each cell.
    const pugi::xpath_query stringValue("string(.)");
    // Searching the whole document matters for RDF, where items stand beside the channel and not
    // inside it; local-name ignores the namespace.
    const pugi::xpath_node_set items = document.select_nodes("//*[local-name()='item' or local-name()='entry']");
    table.rows.reserve(items.size());
    for (const pugi::xpath_node& item : items)
    {
        std::array<std::wstring, ColumnCount> row = ItemRow(item.node(), stringValue);
        table.rows.emplace_back(std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
    }
    return IntegrationOk(L"Feed refreshed.");
}

} // namespace Orvex::Native::Integrations
