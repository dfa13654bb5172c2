#include "errordisplay.h"

#include "apptitle.h"
#include "errors.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace wifv {

namespace {
MessageBoxSeam &messageBoxSeam()
{
    static MessageBoxSeam seam;
    return seam;
}
} // namespace

void setMessageBoxSeam(MessageBoxSeam seam)
{
    messageBoxSeam() = std::move(seam);
}

void showError(std::exception_ptr error)
{
    std::optional<QString> text;
    try {
        text = errorDisplayText(std::move(error));
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    if (!text)
        return;
    QWidget *owner = QApplication::activeWindow();
    if (messageBoxSeam()) {
        messageBoxSeam()(owner, applicationTitle(), *text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, applicationTitle(), *text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace wifv
