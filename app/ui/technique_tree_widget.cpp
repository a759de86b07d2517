/*
 * Shows the techniques as a tree and hands out plain numbers for its items, so callers need no Qt
 * types. A node is an index into nodes_; each item also carries its technique word, which a click
 * passes to OnTechniqueClicked.
 */
#include "app/ui/technique_tree_widget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QString>

namespace {

constexpr int kWordRole = Qt::UserRole;

}  // namespace

TechniqueTreeWidget::TechniqueTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("MethodTreeView");
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item == nullptr || !OnTechniqueClicked) return;
        OnTechniqueClicked(static_cast<std::uint16_t>(item->data(0, kWordRole).toUInt()));
    });
}

// Both lists go together, since clear() deletes the items nodes_ points to. Earlier node numbers
// lose their meaning: the next node is 0 again.
void TechniqueTreeWidget::Clear() {
    nodes_.clear();
    clear();
}

// A parent that ItemOf doesn't know, such as a negative number, makes a top-level item.
ITechniqueTree::Node TechniqueTreeWidget::AddNode(Node parent, std::string_view caption,
                                                  std::uint16_t techniqueWord) {
    const QStringList texts{
        QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()))};
    QTreeWidgetItem* parentItem = ItemOf(parent);
    auto* item = parentItem != nullptr ? new QTreeWidgetItem(parentItem, texts)
                                       : new QTreeWidgetItem(this, texts);
    item->setData(0, kWordRole, techniqueWord);
    nodes_.push_back(item);
    return static_cast<Node>(nodes_.size() - 1);
}

void TechniqueTreeWidget::Select(Node node) {
    QTreeWidgetItem* item = ItemOf(node);
    // Selecting by program emits none of the tree's signals while this lives. An unknown node
    // removes the selection.
    const QSignalBlocker quiet(this);
    if (item == nullptr) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    setCurrentItem(item);
    scrollToItem(item);
}

QTreeWidgetItem* TechniqueTreeWidget::ItemOf(Node node) const {
    if (node < 0 || static_cast<std::size_t>(node) >= nodes_.size()) return nullptr;
    return nodes_[static_cast<std::size_t>(node)];
}

void TechniqueTreeWidget::keyPressEvent(QKeyEvent* event) {
    const bool isEnd = event->key() == Qt::Key_End;
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // The handler is asked first; a key it takes doesn't reach the tree's own navigation.
    if (OnKeyDown && OnKeyDown(isEnd, ctrl)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
