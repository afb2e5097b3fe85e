#pragma once

#include <QKeyEvent>
#include <QString>

#include <vector>

namespace morphlane::test {

/// Key events as the X server delivers them through Qt: a modifier key's own press does not carry its modifier
/// yet, its release still does. Every call returns one event and updates the held modifiers.
class KeySequence final {
public:
    QKeyEvent down(Qt::Key key, const QString& text = {});
    QKeyEvent up(Qt::Key key);
    Qt::KeyboardModifiers held() const { return m_held; }

private:
    Qt::KeyboardModifiers m_held;
};

} // namespace morphlane::test
