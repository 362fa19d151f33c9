/*
 * Translates an output's feed binding into the descriptor the graphics side uses. The two number
 * their kinds differently, so each case maps the number explicitly and copies only the target id
 * that kind uses.
 */
#include "runtime/output/OutputDisplayFeed.h"

#include "runtime/graphics/composition/ReplayFrameSources.h"

namespace Orvex::Native::Output
{

Graphics::DisplayFeedDescriptor ToGraphicsDisplayFeed(const OutputFeedBinding& binding)
{
    Graphics::DisplayFeedDescriptor feed;
    feed.layoutId = binding.layoutId;
    switch (binding.kind)
    {
    // Kinds 1 and 2 trade places between the two numberings, so passing the number through would
    // show preview for program.
    case 1: // program
        feed.kind = 2;
        break;
    case 2: // preview
        feed.kind = 1;
        break;
    case 3:
        feed.kind = 3;
        feed.sceneId = binding.sceneId;
        break;
    case 4:
        feed.kind = 4;
        feed.sourceId = binding.sourceId;
        break;
    case 5:
        feed.kind = 5;
        feed.multiviewId = binding.multiviewId;
        break;
    // Both replay channels share feed kind 6; only the fixed source id tells them apart.
    case 6:
        feed.kind = 6;
        feed.sourceId = Graphics::kReplayChannelASourceId;
        break;
    case 7:
        feed.kind = 6;
        feed.sourceId = Graphics::kReplayChannelBSourceId;
        break;
    case 8: // a provider's source preview
        feed.kind = 8;
        feed.sourceId = binding.sourceId;
        break;
    case 9: // the built-in browser's page
        feed.kind = 13;
        feed.sourceId = binding.sourceId;
        break;
    default:
        break;
    }
    return feed;
}

} // namespace Orvex::Native::Output
