#pragma once
// The local player on the test display (skipped without one), in a private home
// whose confirmed account does not connect at start: the window comes up in the
// local player's state with no dialog in front of it.

#include "desktop.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace velkari::e2e {

class LocalPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_display = std::getenv("VELKARI_TEST_DISPLAY");
        if (!m_display || !*m_display)
            GTEST_SKIP() << "needs the test display (scripts/test-services)";
        qputenv("DISPLAY", m_display);
        test::coreApp();
        m_home = std::make_unique<PrivateHome>(m_dir.file("player"));
        ASSERT_TRUE(m_home->writeLocalAccount("viewer"));
    }

    // The player with further arguments (options, files), its output in player.log.
    std::unique_ptr<Child> startPlayer(const QStringList& more = {})
    {
        return startLocalPlayer(*m_home, m_display, more, m_dir.file("player.log"));
    }
    // A second start for the same home: it hands its arguments to the running
    // player over the session bus and ends; its output in the named log.
    std::unique_ptr<Child> startAgain(const QStringList& args, const std::string& log)
    {
        return std::make_unique<Child>(QStringLiteral(VELKARI_BINARY_DIR "/src/velkari"), args,
                                       m_home->playerEnvironment(QString::fromLatin1(m_display)),
                                       m_dir.file(log), m_home->home);
    }

    test::TempDir m_dir;

private:
    const char* m_display = nullptr;
    std::unique_ptr<PrivateHome> m_home;
};

} // namespace velkari::e2e
