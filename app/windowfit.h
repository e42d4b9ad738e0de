#pragma once

class QDockWidget;
class QMainWindow;
class QMessageBox;
class QTreeView;

namespace kvo::ui {

// A window larger than its screen's available area is made to fit it, and maximised; the fitted
// size is the one it returns to. A window that reaches beyond the area is moved into it. A
// full-screen or maximised window is left alone.
void fitToScreen(QMainWindow &window);

// Widens the dock to the widest shown entry of the tree it holds, with room for a vertical scroll
// bar. The window grows by what the dock lacks, as far as its screen allows.
void fitDockToTree(QMainWindow &window, QDockWidget &dock, const QTreeView &tree);

// A message box is only as wide as its widest unbreakable line, and wraps longer lines into a
// narrow column. A spacer as wide as its widest line, up to 120 average characters, keeps
// the lines whole where they fit. The box is also as tall as its text and has no scroll bar, so a
// long report would reach past the screen's bottom, its buttons with it: text taller than half
// the screen scrolls within that height.
void fitToRead(QMessageBox &box);

} // namespace kvo::ui
