#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "instrument/technique_tree.h"

class QTreeWidgetItem;

// The method page's technique tree (MethodTreeView): the method configurator fills it, a
// click on a technique node reports its technique word, and key presses go to the page's key
// rule before the tree moves. Selections the program makes report nothing. GUI thread only.
class TechniqueTreeWidget : public QTreeWidget, public ITechniqueTree {
    Q_OBJECT

public:
    explicit TechniqueTreeWidget(QWidget* parent = nullptr);

    void Clear() override;
    Node AddNode(Node parent, std::string_view caption, std::uint16_t techniqueWord) override;
    void Select(Node node) override;

    // The item of a node; nullptr for kNoNode or a node of an earlier fill.
    QTreeWidgetItem* ItemOf(Node node) const;
    // The user clicked a node (technique word = technique + 256 * group).
    std::function<void(std::uint16_t techniqueWord)> OnTechniqueClicked;
    // A key press: (End key, Ctrl held); true when the key was taken.
    std::function<bool(bool isEndKey, bool ctrlDown)> OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<QTreeWidgetItem*> nodes_;  // owned by the tree; index = node handle
};
