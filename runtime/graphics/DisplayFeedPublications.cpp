/*
 * Turns a list of display-feed publications into a map keyed by source id, all or nothing. The
 * count is tested first, then each entry in turn, and an accepted entry is moved into the map. One
 * unfit entry or a second use of an id throws, so a caller never gets part of the set.
 */
#include "runtime/graphics/DisplayFeedPublications.h"

#include "runtime/graphics/GraphicsContracts.h"

namespace Orvex::Native::Graphics
{
namespace
{

constexpr std::uint32_t kMaxPublicationExtent = 16384;

bool Acceptable(const GraphicsDisplayFeedSourcePublication& publication)
{
    return !publication.sourceId.empty() && !publication.feed.layoutId.empty() && publication.width >= 1 &&
           publication.width <= kMaxPublicationExtent && publication.height >= 1 &&
           publication.height <= kMaxPublicationExtent && publication.pixelFormat != 0 &&
           publication.colorSpace != 0 && publication.colorRange != 0 && publication.transferFunction != 0 &&
           publication.feed.kind >= 1 && publication.feed.kind <= 3;
}

} // namespace

std::map<std::wstring, GraphicsDisplayFeedSourcePublication>
ValidateDisplayFeedSourcePublications(std::vector<GraphicsDisplayFeedSourcePublication> publications)
{
    if (publications.size() > kMaxDisplayFeedSourcePublications)
    {
        throw GraphicsException("Graphics display-feed source publication capacity was exceeded.");
    }
    std::map<std::wstring, GraphicsDisplayFeedSourcePublication> keyed;
    for (auto& publication : publications)
    {
        if (!Acceptable(publication) || keyed.contains(publication.sourceId))
        {
            throw GraphicsException("Graphics display-feed source publication settings are invalid.");
        }
        // The id is copied, not moved, because the publication goes into the map whole and its own
        // sourceId must stay filled.
        std::wstring key = publication.sourceId;
        keyed.emplace(std::move(key), std::move(publication));
    }
    return keyed;
}

} // namespace Orvex::Native::Graphics
