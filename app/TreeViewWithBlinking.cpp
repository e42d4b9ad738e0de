#include "app/TreeViewWithBlinking.h"

TreeViewWithBlinking::TreeViewWithBlinking(const QWidget *)
    : QTreeView(nullptr)
{}
