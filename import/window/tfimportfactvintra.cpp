/*
 * Builds the Vintra supplier-invoice import window: a file button, a spreadsheet view with the
 * invoice marks laid over it, a log box, and Importa and Clear buttons. A workbook comes in
 * through the open-file dialog or as a single dropped local file. Both paths go through
 * LoadWorkbook's extension check before the view loads anything. Importa commits any open cell
 * edit, turns the workbook into an invoice document and appends the submission's answer to the
 * log. Every button handler and the drop run through guarded.
 */
#include "tfimportfactvintra.h"

#include "dmcon.h"
#include "errordisplay.h"
#include "errors.h"
#include "filename.h"
#include "formdesign.h"
#include "invoice.h"
#include "invoicemarksoverlay.h"
#include "spreadsheetview.h"
#include "submission.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

namespace wifv {

// This stays null until something assigns it; the constructor never sets it.
TfImportFactVintra *fImportFactVintra = nullptr;

namespace {

// The size the geometries below are laid out for. The window starts at this size, and anchorTo
// measures from it.
constexpr QSize kClientSize(1094, 730);

OpenFileDialogSeam &openFileDialogSeam()
{
    // The function-local static is built on first use. While it is empty, the real dialog is used.
    static OpenFileDialogSeam seam;
    return seam;
}

std::optional<QString> askForFile(QWidget *parent)
{
    // A set seam answers in place of the dialog, and its nullopt stands for a cancel.
    if (openFileDialogSeam())
        return openFileDialogSeam()(parent);
    // No filter and no title of its own.
    const QString path = QFileDialog::getOpenFileName(parent);
    // QFileDialog gives an empty path on cancel. It is turned into nullopt, so both sources report
    // a cancel the same way.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

void setOpenFileDialogSeam(OpenFileDialogSeam seam)
{
    openFileDialogSeam() = std::move(seam);
}

TfImportFactVintra::TfImportFactVintra(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fImportFactVintra"));
    setWindowTitle(QStringLiteral("fImportFactVintra"));
    setFont(designFont(9));
    useButtonFace(this);
    setAcceptDrops(true);

    Label2 = new QLabel(QStringLiteral("Import facturi furnizor Vintra"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(designFont(12, true));
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label2->setPalette(red);
    Label2->setGeometry(8, 0, 235, 21);

    // Created in tab order.
    ButtonAlegeFisier = makeButton(this, QStringLiteral("ButtonAlegeFisier"), QStringLiteral("Alege fisier factura"),
                                   QRect(8, 27, 113, 25));
    dxSpreadSheet1 = new SpreadsheetView(this);
    dxSpreadSheet1->setObjectName(QStringLiteral("dxSpreadSheet1"));
    dxSpreadSheet1->setGeometry(8, 58, 1074, 514);
    // Where Importa reads the sheet shows over the cells.
    InvoiceMarksOverlay::install(dxSpreadSheet1->model());
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 591, 1074, 131);
    // Long lines wrap at the box's width, so only the vertical scroll bar is
    // needed; Tab moves on to the next control instead of typing a tab.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    ButtonImporta =
        makeButton(this, QStringLiteral("ButtonImporta"), QStringLiteral("Importa"), QRect(144, 27, 99, 25));
    ButtonClear = makeButton(this, QStringLiteral("ButtonClear"), QStringLiteral("Clear"), QRect(305, 27, 75, 25));

    // The view moves with all four edges. The log has no top anchor, so it keeps its height, stays
    // at the bottom and grows only in width.
    anchorTo(dxSpreadSheet1, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom, kClientSize);
    anchorTo(Memo1, AnchorLeft | AnchorRight | AnchorBottom, kClientSize);
    resize(kClientSize);

    connect(ButtonAlegeFisier, &QPushButton::clicked, this, [this] { guarded([this] { ButtonAlegeFisierClick(); }); });
    // This dereferences dmCon, so the connection module must exist before the window is
    // constructed.
    o_import_factFI_Vintra = makeImportCall(dmCon->conTavo);

    connect(ButtonImporta, &QPushButton::clicked, this, [this] { guarded([this] { ButtonImportaClick(); }); });
    connect(ButtonClear, &QPushButton::clicked, this, [this] { guarded([this] { ButtonClearClick(); }); });
}

TfImportFactVintra::~TfImportFactVintra() = default;

void TfImportFactVintra::ButtonImportaClick()
{
    // Committing first puts a cell edit that is still open into the workbook that is about to be
    // read.
    dxSpreadSheet1->commitOpenEdit();
    // A failed reading check ends the press here and is shown; nothing is logged.
    const QByteArray document = invoiceDocument(dxSpreadSheet1->workbook(), dxSpreadSheet1->model().regionalSettings());
    // Answers are appended, so the log keeps earlier imports until Clear is pressed.
    Memo1->appendPlainText(submitInvoice(*o_import_factFI_Vintra, dmCon->glUser, document));
}

void TfImportFactVintra::ButtonAlegeFisierClick()
{
    const auto path = askForFile(this);
    // A cancel becomes an Error, so it is reported like any other failure.
    if (!path)
        throw Error(QStringLiteral("Nu s-a ales nici un fisier..."));
    LoadWorkbook(*path);
}

void TfImportFactVintra::LoadWorkbook(const QString &path)
{
    // The check runs before the view touches the file, so a rejected path leaves the loaded
    // workbook as it was.
    if (fileExtension(path) != u".xlsx")
        throw Error(QStringLiteral("Extensia fisier trebuie sa fie \"xlsx\""));
    dxSpreadSheet1->loadFromFile(path);
}

void TfImportFactVintra::ButtonClearClick()
{
    // Only the view and the log are emptied. The import call built in the constructor is kept.
    dxSpreadSheet1->clear();
    Memo1->clear();
}

void TfImportFactVintra::dragEnterEvent(QDragEnterEvent *event)
{
    const auto urls = event->mimeData()->urls();
    // Only a drag of exactly one local file is accepted. Several files or a remote URL leave the
    // drag refused.
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void TfImportFactVintra::dropEvent(QDropEvent *event)
{
    const auto urls = event->mimeData()->urls();
    // The drop checks the same condition again instead of relying on dragEnterEvent.
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    const QString path = urls.front().toLocalFile();
    // Loading goes through guarded as the buttons do, so a wrong extension on a drop is handled
    // like one chosen in the dialog.
    guarded([this, path] { LoadWorkbook(path); });
}

} // namespace wifv
