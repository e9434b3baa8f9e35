/*
 * Hands an address to the desktop after a strict parse; one without a host is refused with false.
 */
#include "platform/qt/services/qt_browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumesca {

bool QtBrowser::open(const std::string& url, const std::string& /*windowTarget*/) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = address.scheme();
    // QUrl lowercases the scheme, so "HTTPS" passes too.
    if (!address.isValid() || address.host().isEmpty() || (scheme != "http" && scheme != "https")) return false;
    return QDesktopServices::openUrl(address);
}

}  // namespace lumesca
