#pragma once

#include <QObject>

namespace morphlane {

/// What a normal start of the application does, once the one-job switches are out of the way. Main thread.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    /// Starts the updater (unless this is a development build) and the usage count.
    void start();
};

} // namespace morphlane
