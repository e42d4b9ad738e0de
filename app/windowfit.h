#pragma once

class QDockWidget;
class QMainWindow;
class QTreeView;

namespace kvo::ui {

// A window larger than its screen's available area is made to fit it, and maximised; the fitted
// size is the one it returns to. A window that reaches beyond the area is moved into it. A
// full-screen or maximised window is left alone.
void fitToScreen(QMainWindow &window);

// Widens the dock to the widest shown entry of the tree it holds, with room for a vertical scroll
// bar. The window grows by what the dock lacks, as far as its screen allows.
void fitDockToTree(QMainWindow &window, QDockWidget &dock, const QTreeView &tree);

} // namespace kvo::ui
