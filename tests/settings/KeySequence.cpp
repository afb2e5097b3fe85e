#include "KeySequence.h"

namespace morphlane::test {
namespace {

Qt::KeyboardModifier modifierOf(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Super_L:
    case Qt::Key_Meta: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

} // namespace

QKeyEvent KeySequence::down(Qt::Key key, const QString& text)
{
    const Qt::KeyboardModifiers before = m_held;
    m_held |= modifierOf(key);
    return QKeyEvent(QEvent::KeyPress, key, before, text);
}

QKeyEvent KeySequence::up(Qt::Key key)
{
    const Qt::KeyboardModifiers before = m_held;
    m_held &= ~Qt::KeyboardModifiers(modifierOf(key));
    return QKeyEvent(QEvent::KeyRelease, key, before);
}

} // namespace morphlane::test
