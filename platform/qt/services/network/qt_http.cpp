#include "platform/qt/services/network/qt_http.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace lumesca {
namespace {

// Failures below the HTTP answer itself: no connection, cut off, timed out, garbled.
bool isTransportError(QNetworkReply::NetworkError error) {
    // Network (1-99) and proxy (101-199) errors come before the content errors.
    return error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolFailure;
}

HttpResult resultOf(QNetworkReply& reply) {
    HttpResult result;
    result.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply.error();
    // An error status (404, 500) is still a complete answer.
    result.ok = result.status > 0 && (error == QNetworkReply::NoError || !isTransportError(error));
    if (!result.ok) {
        // Only the timeouts abort a request (transfer timeout or the deadline timer).
        result.error = error == QNetworkReply::OperationCanceledError ? "timed out"
                                                                      : reply.errorString().toStdString();
    }
    return result;
}

QNetworkRequest formRequest(const std::string& url, int idleTimeoutMs) {
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setTransferTimeout(idleTimeoutMs);
    // A redirect is an answer like any other: following it would post the form again,
    // the user's address with it, wherever the answer points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

}  // namespace

QtHttpClient::QtHttpClient(int idleTimeoutMs, int totalTimeoutMs)
    : idleTimeoutMs_(idleTimeoutMs), totalTimeoutMs_(totalTimeoutMs) {}

QtHttpClient::~QtHttpClient() {
    for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>()) {
        reply->disconnect();
        reply->abort();
    }
}

void QtHttpClient::postForm(const std::string& url, const FormVariables& vars,
                            std::function<void(const HttpResult&)> done) {
    QNetworkReply* reply = manager_.post(formRequest(url, idleTimeoutMs_), QByteArray::fromStdString(encodeForm(vars)));

    // The deadline lives and dies with the reply.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(totalTimeoutMs_);

    ++inFlight_;
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, done = std::move(done)] {
        reply->disconnect();  // finished is emitted once, but never call back twice
        reply->deleteLater();
        --inFlight_;
        if (done) done(resultOf(*reply));
    });
}

}  // namespace lumesca
