#pragma once

#include <QTreeView>

// The view of the module tree in the main window's form.
class TreeViewWithBlinking : public QTreeView
{
public:
    // Built without a parent: the form's layout adopts the view.
    explicit TreeViewWithBlinking(const QWidget *parent);
};
