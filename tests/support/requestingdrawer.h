#pragma once
// The banner drawer's part in a conversation: finishing or releasing a banner
// asks the service for the next one, as the real drawer does.

#include "ports/stationsports.h"
#include "protocol/requests.h"

namespace velkari::test {

class RequestingDrawer final : public BannerDrawer
{
public:
    explicit RequestingDrawer(MessageSender& sender) : m_sender(sender) {}
    void FinishBanner() override { CBannerRequestMsg().Send(m_sender); }
    void ReleaseBanner() override { CBannerRequestMsg().Send(m_sender); }

private:
    MessageSender& m_sender;
};

} // namespace velkari::test
