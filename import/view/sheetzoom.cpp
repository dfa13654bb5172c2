// The grid's zoom keys and Ctrl with the wheel. The grid only asks for a
// zoom; the view holds each sheet's and lays the sheet out at it.

#include "sheetgrid.h"

#include <QWheelEvent>

#include <cmath>

namespace wifv {

bool SheetGrid::zoomWheel(QWheelEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    // A notch away from the operator zooms in a step, towards them out;
    // fine-grained wheels add up until they make a notch.
    constexpr int kNotch = 120;
    const QPoint delta = event->angleDelta();
    m_zoomRest += std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x();
    const int notches = m_zoomRest / kNotch;
    m_zoomRest -= notches * kNotch;
    if (notches != 0)
        m_wheelTarget->stepZoom(notches);
    event->accept();
    return true;
}

bool SheetGrid::zoomKey(QKeyCombination key)
{
    // Plus is Shift with = on many keyboards, and Ctrl with = zooms in as
    // well; the keypad's keys count too.
    if ((key.keyboardModifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::ControlModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: stepZoom(1); return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: stepZoom(-1); return true;
    case Qt::Key_0:
    case Qt::Key_ParenRight: stepZoom(0); return true;
    default: return false;
    }
}

void SheetGrid::stepZoom(int steps)
{
    if (!m_look.sheet())
        return;
    const int zoom = int(std::lround(m_look.zoom() * 100));
    emit zoomRequested(steps == 0 ? 100 : steppedZoom(zoom, steps));
}

} // namespace wifv
