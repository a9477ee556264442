// Which registered AT-SPI events mean a screen reader would hear a notification become showing.
#include "platform/atspi_listeners.h"

#include <gtest/gtest.h>

namespace corvellum {
namespace {

TEST(CoversShowingEvent, ListenersOfTheEventOrOfATypeAboveIt) {
    struct Case {
        std::vector<std::string> events;
        bool covered;
    };
    const Case cases[] = {
        {{"Object:StateChanged:Showing"}, true},  // Orca, as the registry lists it
        {{"object:state-changed:showing"}, true},
        {{"Object:StateChanged:"}, true},
        {{"Object:"}, true},
        {{""}, true},  // every event
        {{"Object:StateChanged:Focused", "Window:Activate"}, false},
        {{"Object:State"}, false},  // not a whole part of the name
        {{"Object:StateChanged:ShowingMore"}, false},
        {{"Object:PropertyChange:AccessibleName", "Object:StateChanged:Showing"}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& e : c.events) shown += "[" + e + "]";
        EXPECT_EQ(CoversShowingEvent(c.events), c.covered) << shown;
    }
}

}  // namespace
}  // namespace corvellum
