#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace wifv::test {

// Opens the editor of a cell in a grid, as a double click would, and waits
// for it to hold the focus; null when no line editor came up. The grid's
// window is made the active one first: an inactive window has no focus
// widget, and on a busy machine another window may have taken activation.
inline QLineEdit *openCellEditor(QTableView *table, int row, int column)
{
    QWidget *window = table->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    const QModelIndex index = table->model()->index(row, column);
    table->setCurrentIndex(index);
    table->edit(index);
    QLineEdit *editor = nullptr;
    const bool opened = QTest::qWaitFor([&] {
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return editor != nullptr;
    });
    return opened ? editor : nullptr;
}

} // namespace wifv::test
