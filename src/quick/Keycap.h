#pragma once

#include <QWidget>

namespace morphlane {

/// One key of the problem pill, drawn as a small cap: the key's name on a faint rounded square with a hard
/// edge under it. Square for one glyph, wider for a key name. Ignores the mouse. GUI thread.
class Keycap final : public QWidget {
    Q_OBJECT

public:
    Keycap(const QString& key, QWidget* parent);
    QString key() const { return m_key; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_key;
};

} // namespace morphlane
