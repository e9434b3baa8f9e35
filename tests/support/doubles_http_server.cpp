/*
 * Qt signals drive the whole exchange: each new connection gets a handler that gathers its bytes
 * until complete requests can be cut from the front, records them and, unless silent, answers with
 * an empty response. Nothing arrives unless the event loop of the owning thread runs, which is
 * what waitForRequests does while it polls the recorded list.
 */
#include "tests/support/doubles_http_server.h"

#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace lumesca::test {

LoopbackHttpServer::LoopbackHttpServer(int status, bool silent) : status_(status), silent_(silent) {
    if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen on 127.0.0.1");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            serve(socket);
        }
    });
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, int timeoutMs) const {
    return QTest::qWaitFor([&] { return requests_.size() >= count; }, timeoutMs);
}

void LoopbackHttpServer::serve(QTcpSocket* socket) {
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    // The handler holds the shared buffer, so bytes of an incomplete request stay there between
    // reads, separately for each connection.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        Request request;
        while (takeRequest(*buffer, request)) {
            requests_.push_back(request);
            if (silent_) continue;
            socket->write("HTTP/1.1 " + QByteArray::number(status_) +
                          " Test\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        }
    });
}

// Removes one complete request from the front of `buffer`.
bool LoopbackHttpServer::takeRequest(QByteArray& buffer, Request& request) const {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return false;
    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.front().trimmed().split(' ');
    request = Request{start.value(0).toStdString(), start.value(1).toStdString(), {}, {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower().toStdString()] =
                lines[i].mid(colon + 1).trimmed().toStdString();
    }
    const auto length = request.headers.find("content-length");
    const qsizetype bodyLength = length == request.headers.end() ? 0 : std::stoll(length->second);
    // With headerEnd at 34 and a Content-Length of 3, the request needs 34 + 4 + 3 = 41 bytes.
    // With fewer, the buffer is left untouched for the next read.
    if (buffer.size() < headerEnd + 4 + bodyLength) return false;
    request.body = buffer.mid(headerEnd + 4, bodyLength).toStdString();
    buffer.remove(0, headerEnd + 4 + bodyLength);
    return true;
}

}  // namespace lumesca::test
