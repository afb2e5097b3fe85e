#pragma once

#include "app/AppRoutes.h"

#include <QObject>

namespace morphlane {

/// Takes the file manager's two context actions ("Convert with Morphlane", "Shrink with Morphlane", which run
/// `morphlane --convert FILE…` and `morphlane --shrink FILE…`) and hands their files to the quick panel. Main
/// thread; lives as long as the application delegate.
class ServiceProvider final : public QObject {
    Q_OBJECT

public:
    /// `routes` is the delegate's, read at the time of each hand-off.
    explicit ServiceProvider(const AppRoutes& routes, QObject* parent = nullptr);

    /// Returns at once; on a later turn of the event loop the quick panel opens on `files`, in this order and
    /// unfiltered (also when empty).
    void convertFiles(const AppRoutes::Files& files);
    /// Returns at once; on a later turn of the event loop the quick panel starts shrinking `files`, in this order
    /// and unfiltered (also when empty).
    void shrinkFiles(const AppRoutes::Files& files);

private:
    const AppRoutes& m_routes;
};

} // namespace morphlane
