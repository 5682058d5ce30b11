#include "core/BackgroundBrowser.h"

#include "platform/Shell.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(BackgroundBrowserTest, OpensOnlyWebAndMailLinks)
{
    QList<QUrl> opened;
    // Records the link and reports success, so the value Navigate returns depends on its own check
    // of the link.
    platform::setUrlOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    struct Case
    {
        const char *url;
        bool opens;
    };
    const Case cases[] = {
        {"http://mail.example.org/notice?id=7", true},
        {"https://example.org/", true},
        {"  https://example.org/trimmed  ", true},
        {"mailto:kim@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"smb://server/share", false},
        {"http://", false},
        {"", false},
    };
    TBackgroundBrowser browser;
    for (const Case &c : cases) {
        opened.clear();
        EXPECT_EQ(browser.Navigate(QString::fromLatin1(c.url)), c.opens) << c.url;
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.url;
    }
    platform::setUrlOpener(nullptr); // tests never start a real browser
}

} // namespace
