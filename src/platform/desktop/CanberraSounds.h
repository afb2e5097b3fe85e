#pragma once

#include "platform/Sounds.h"

#include <memory>

struct ca_context;

namespace morphlane {

/// Event sounds through libcanberra and the desktop's sound theme.
class CanberraSounds final : public Sounds {
public:
    CanberraSounds();
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    void play(SystemSound sound) override;

private:
    struct ContextFree {
        void operator()(ca_context* context) const;
    };
    std::unique_ptr<ca_context, ContextFree> m_context;
};

} // namespace morphlane
