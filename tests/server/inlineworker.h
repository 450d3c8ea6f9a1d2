#pragma once
// A Worker that runs the work at once on the caller's thread; saturated makes it
// report a full queue.

#include "ports.h"

namespace velkari::server::test {

class InlineWorker final : public Worker
{
public:
    void submit(std::function<void()> work, std::function<void()> done) override
    {
        work();
        done();
    }
    bool busy() const override { return saturated; }
    bool saturated = false;
};

} // namespace velkari::server::test
