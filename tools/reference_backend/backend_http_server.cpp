#include "backend_http_server.h"

BackendHttpServer::BackendHttpServer(Handler handler, QObject *parent)
    : QAbstractHttpServer(parent),
      m_handler(std::move(handler))
{
}

bool BackendHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    m_handler(request, socket);
    return true;
}

void BackendHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Never reached: every request is handled.
}
