/*
 * Turns each tracked page view into one GET request to the collector. A tracker holds just a
 * property id and a reference to the QtAnalytics that made it, and hands each path to send(),
 * which builds the address, issues the request through the shared network manager and counts it
 * until its reply finishes. Nothing is queued or retried, so a page view that fails is lost.
 */
#include "platform/qt/services/network/qt_analytics.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrl>

#include "platform/http.h"

namespace lumesca {
namespace {

// The page path inside the app's own address space, slashes kept.
std::string appAddress(const std::string& path) {
    return "app://lumesca/" + QUrl::toPercentEncoding(QString::fromStdString(path), "/").toStdString();
}

// The collector address with the page-view parameters; `random` keeps caches out.
std::string pageViewUrl(const std::string& collectorUrl, const std::string& propertyId, const std::string& path,
                        unsigned random) {
    // The form encoding is also a strict query encoding: '+' and '&' in a path stay data.
    const std::string query = encodeForm({{"idsite", propertyId},
                                          {"rec", "1"},
                                          {"apiv", "1"},
                                          {"action_name", path},
                                          {"url", appAddress(path)},
                                          {"rand", std::to_string(random)},
                                          {"send_image", "0"}});
    // A collector address that already carries a query, say one ending in `?site=2`, is extended
    // with '&' instead.
    const char separator = collectorUrl.find('?') == std::string::npos ? '?' : '&';
    return collectorUrl + separator + query;
}

class QtTracker : public AnalyticsTracker {
public:
    QtTracker(QtAnalytics& analytics, std::string propertyId)
        : analytics_(analytics), propertyId_(std::move(propertyId)) {}
    void trackPageView(const std::string& path) override { analytics_.send(propertyId_, path); }

private:
    QtAnalytics& analytics_;
    std::string propertyId_;
};

}  // namespace

QtAnalytics::QtAnalytics(std::string collectorUrl, int timeoutMs)
    : collectorUrl_(std::move(collectorUrl)), timeoutMs_(timeoutMs) {}

std::unique_ptr<AnalyticsTracker> QtAnalytics::createTracker(const std::string& propertyId) {
    return std::make_unique<QtTracker>(*this, propertyId);
}

void QtAnalytics::send(const std::string& propertyId, const std::string& path) {
    if (collectorUrl_.empty()) return;
    const std::string url = pageViewUrl(collectorUrl_, propertyId, path, QRandomGenerator::global()->generate());
    QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(url)));
    request.setTransferTimeout(timeoutMs_);
    QNetworkReply* reply = manager_.get(request);
    ++inFlight_;
    // Qt emits finished after errors and timeouts too, so failed requests also leave the count.
    // The reply is still emitting at this point, hence deleteLater() and not delete.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        --inFlight_;
        reply->deleteLater();
    });
}

}  // namespace lumesca
