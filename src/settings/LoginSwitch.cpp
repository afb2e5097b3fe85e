#include "LoginSwitch.h"

#include "platform/LoginItem.h"

#include <QDebug>

#include <exception>

namespace morphlane::LoginSwitch {

bool isOn(const LoginItem& item)
{
    return item.status() == LoginItem::Status::enabled;
}

bool flip(LoginItem& item, bool on)
{
    try {
        if (on)
            item.registerItem();
        else
            item.unregisterItem();
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Morphlane login item: ") + QString::fromUtf8(error.what());
    }
    return isOn(item);
}

} // namespace morphlane::LoginSwitch
