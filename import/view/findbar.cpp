/*
 * Builds the find bar's row of widgets and wires its keys, then answers each search with a
 * SheetSearch over the model's workbook and formatter, starting at the grid's current cell. A
 * match selects the tab that shows its sheet, grows the grid if needed and makes the cell current;
 * no match colours the text field and sets the status label. F3 and Shift+F3 are view-wide
 * shortcuts that the bar's show and hide events switch on and off. Enter reaches the search
 * through an event filter on the text field.
 */
#include "findbar.h"

#include "spreadsheetview.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QShortcut>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace wifv {

namespace {

QToolButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

FindBar::FindBar(SpreadsheetView &view) : QWidget(&view), m_view(view)
{
    setObjectName(QStringLiteral("dxSpreadSheet1Find"));
    auto *caption = new QLabel(QStringLiteral("Find:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("dxSpreadSheet1FindText"));
    m_text->setClearButtonEnabled(true);
    m_text->setMinimumWidth(200);
    caption->setBuddy(m_text);
    m_matchCase = new QCheckBox(QStringLiteral("Match case"), this);
    m_matchCase->setObjectName(QStringLiteral("dxSpreadSheet1FindMatchCase"));
    m_wholeCell = new QCheckBox(QStringLiteral("Whole cell"), this);
    m_wholeCell->setObjectName(QStringLiteral("dxSpreadSheet1FindWholeCell"));
    QToolButton *next = button(this, "dxSpreadSheet1FindNext", QStringLiteral("Next"),
                               QStringLiteral("Find the next cell (Enter, F3)"));
    QToolButton *previous = button(this, "dxSpreadSheet1FindPrevious", QStringLiteral("Previous"),
                                   QStringLiteral("Find the previous cell (Shift+Enter, Shift+F3)"));
    QToolButton *close =
        button(this, "dxSpreadSheet1FindClose", QStringLiteral("Close"), QStringLiteral("Close the find bar (Escape)"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("dxSpreadSheet1FindStatus"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(caption);
    row->addWidget(m_text);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(m_matchCase);
    row->addWidget(m_wholeCell);
    row->addWidget(m_status, 1);
    row->addWidget(close);

    connect(next, &QToolButton::clicked, this, [this] { find(SheetSearch::Direction::Forward); });
    connect(previous, &QToolButton::clicked, this, [this] { find(SheetSearch::Direction::Backward); });
    connect(close, &QToolButton::clicked, this, &FindBar::dismiss);
    // A changed question drops the answer to the previous one.
    connect(m_text, &QLineEdit::textChanged, this, [this] { showNoMatch(false); });
    connect(m_matchCase, &QCheckBox::toggled, this, [this] { showNoMatch(false); });
    connect(m_wholeCell, &QCheckBox::toggled, this, [this] { showNoMatch(false); });
    // Enter and Shift+Enter in the field are caught in eventFilter before the line edit handles
    // them.
    m_text->installEventFilter(this);

    // Ctrl+F anywhere in the view (the grid, the bar); F3 and Shift+F3 only
    // while the bar is open, so that the grid keeps them otherwise; Escape
    // only in the bar.
    auto *openKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &view, [this] { open(); });
    openKey->setContext(Qt::WidgetWithChildrenShortcut);
    m_next = new QShortcut(QKeySequence(Qt::Key_F3), &view, [this] { find(SheetSearch::Direction::Forward); });
    m_previous =
        new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), &view, [this] { find(SheetSearch::Direction::Backward); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { dismiss(); });
    // All three get the with-children context. The F3 keys start disabled and only showEvent
    // enables them.
    for (QShortcut *key : {m_next, m_previous, escape}) {
        key->setContext(Qt::WidgetWithChildrenShortcut);
        key->setEnabled(false);
    }
    // Unlike F3, Escape is never toggled by show and hide: it belongs to the bar, so its context
    // already confines it.
    escape->setEnabled(true); // active only with the focus in the bar
    hide();
}

void FindBar::open()
{
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    // The text is selected so that typing replaces the previous search.
    m_text->selectAll();
}

void FindBar::dismiss()
{
    hide();
    // The focus is handed to the grid explicitly rather than left to wherever Qt moves it from the
    // hidden field.
    m_view.table()->setFocus(Qt::OtherFocusReason);
}

void FindBar::showEvent(QShowEvent *event)
{
    // These pair with hideEvent, so F3 reaches the search from the grid only while the bar is
    // visible.
    m_next->setEnabled(true);
    m_previous->setEnabled(true);
    QWidget::showEvent(event);
}

void FindBar::hideEvent(QHideEvent *event)
{
    m_next->setEnabled(false);
    m_previous->setEnabled(false);
    QWidget::hideEvent(event);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // KeypadModifier is dropped so that the keypad's Enter counts as plain Enter. Other
        // modifiers, such as Ctrl, leave the key to the field.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            find(modifiers == Qt::ShiftModifier ? SheetSearch::Direction::Backward : SheetSearch::Direction::Forward);
            // The key is consumed so that the line edit does not also receive it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool FindBar::find(SheetSearch::Direction direction)
{
    WorkbookModel &model = m_view.model();
    const Workbook &book = model.workbook();
    // With no active sheet or no text there is no search, and the status label is left as it was.
    if (book.activeSheet < 0 || m_text->text().isEmpty())
        return false;
    // From the current cell; without one, from the sheet's first cell.
    const QModelIndex current = m_view.table()->currentIndex();
    // An invalid index has row and column -1; they are clamped to 0, so the search starts at A1.
    const SheetPlace start{book.activeSheet, std::uint32_t(std::max(current.row(), 0)),
                           std::uint32_t(std::max(current.column(), 0))};
    // A fresh search is built each time from the current text and options, so a change in either
    // needs no reset.
    const SheetSearch search(book, model.formatter(),
                             {m_text->text(), m_matchCase->isChecked(), m_wholeCell->isChecked()});
    const std::optional<SheetPlace> found = search.find(start, direction);
    showNoMatch(!found);
    if (found)
        goTo(*found);
    return found.has_value();
}

void FindBar::goTo(const SheetPlace &place)
{
    // The sheet comes on display through its tab, so the tab follows.
    const std::vector<int> &sheets = m_view.tabSheets();
    // tabSheets maps tab positions to sheet indexes; a sheet with no tab changes no tab.
    const auto tab = std::find(sheets.begin(), sheets.end(), place.sheet);
    if (tab != sheets.end())
        m_view.tabs()->setCurrentIndex(int(tab - sheets.begin()));
    auto *grid = qobject_cast<SheetGrid *>(m_view.table());
    // The cell is selected only when the active sheet is now the found one and the table is a
    // SheetGrid.
    if (!grid || m_view.workbook().activeSheet != place.sheet)
        return;
    // The grid may end before the cell: it grows to hold it first.
    grid->makeRoomFor(int(place.row), int(place.column));
    const QModelIndex index = m_view.model().index(int(place.row), int(place.column));
    // ClearAndSelect leaves the found cell as the only selected cell.
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    grid->scrollTo(index);
}

void FindBar::showNoMatch(bool noMatch)
{
    m_status->setText(noMatch ? QStringLiteral("No match") : QString());
    // Reddish while nothing matches; the style's own colour otherwise.
    QPalette palette;
    if (noMatch)
        palette.setColor(QPalette::Base, QColor::fromRgba(kNoMatchColor));
    m_text->setPalette(palette);
}

} // namespace wifv
