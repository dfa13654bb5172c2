/*
 * Shows a workbook as a grid above a strip of sheet tabs. The tab bar and the model stay in step
 * through two connections: a tab change sets the model's active sheet, and a new workbook rebuilds
 * the tabs. Loading reads the file's bytes, parses them under a wait cursor and hands the workbook
 * to the model.
 */
#include "spreadsheetview.h"

#include "errors.h"
#include "workbookfile.h"
#include "xlsxreader.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace wifv {

namespace {
// The grid, with its editor commit reachable from the view.
class SheetTable : public QTableView {
public:
    using QTableView::QTableView;
    void commitOpenEdit()
    {
        // It acts only while an editor is open. The editor is looked for at the current index,
        // else as the focused widget, and is committed only if it lies inside this grid, so a
        // widget focused elsewhere is never written to the model.
        if (state() != EditingState)
            return;
        QWidget *editor = indexWidget(currentIndex());
        if (!editor)
            editor = QApplication::focusWidget();
        if (editor && isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// Restores the cursor when its scope ends, even when parsing throws.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TdxSpreadSheet::TdxSpreadSheet(QWidget *parent) : QWidget(parent)
{
    m_table = new SheetTable(this);
    m_table->setObjectName(QStringLiteral("dxSpreadSheet1Grid"));
    m_table->setModel(&m_model);
    // Fixed row heights keep a sheet of a million rows cheap to show and scroll.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setDefaultSectionSize(80);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("dxSpreadSheet1Tabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_tabs);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { m_model.setActiveSheet(index); });
    connect(&m_model, &WorkbookModel::workbookChanged, this, &TdxSpreadSheet::showTabs);
    showTabs();
}

void TdxSpreadSheet::showTabs()
{
    // Blocked so that removing and re-adding tabs emits no currentChanged, which would reset the
    // model's active sheet at each step; the last line sets the index directly.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const Sheet &sheet : m_model.workbook().sheets)
        m_tabs->addTab(sheet.name);
    m_tabs->setCurrentIndex(m_model.workbook().activeSheet);
}

void TdxSpreadSheet::loadFromFile(const QString &path)
{
    const QByteArray bytes = readWorkbookFile(path);
    Workbook book;
    {
        // Only the parse runs under the wait cursor; reading the file comes before it.
        const WaitCursor wait;
        book = readXlsx(bytes);
    }
    m_model.setWorkbook(std::move(book));
    // A new workbook starts at its first rows rather than at the old scroll position.
    m_table->scrollToTop();
}

void TdxSpreadSheet::commitOpenEdit()
{
    static_cast<SheetTable *>(m_table)->commitOpenEdit();
}

void TdxSpreadSheet::clear()
{
    m_model.clear();
}

} // namespace wifv
