// Built against the view's include path this must fail: the view and its
// model reach nothing of the invoice. Against the window's it must build
// (the control case).
#include "invoicemarks.h"

int probe()
{
    return sizeof(wifv::InvoiceMarks) > 0 ? 1 : 0;
}
