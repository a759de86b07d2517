#pragma once

#include <cstdint>
#include <string_view>

// The technique tree of the method page as the method configurator fills and selects it. The
// page implements it over its tree control; the tree owns its nodes. GUI thread only.
class ITechniqueTree {
public:
    // A node handle the tree hands out; valid until the next Clear.
    using Node = std::int32_t;
    static constexpr Node kNoNode = -1;

    virtual ~ITechniqueTree();

    // Removes every node and the selection.
    virtual void Clear() = 0;
    // Adds a node under parent (kNoNode for a root) after its last child. techniqueWord is the
    // technique index in the low byte and the group index in the high byte; a click on the
    // node chooses that technique.
    virtual Node AddNode(Node parent, std::string_view caption, std::uint16_t techniqueWord) = 0;
    // Makes node the selection; kNoNode leaves the tree with none.
    virtual void Select(Node node) = 0;
};
