#include "printing/printer_channel.h"

MissingChannelHandlerException::MissingChannelHandlerException(const QString &method)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, QLatin1String(PrinterChannel::name))
                             .toStdString())
    , m_method(method)
{
}

QCoro::Task<QVariant> PrinterChannel::invoke(QString method, QVariantMap arguments)
{
    Q_UNUSED(arguments);
    throw MissingChannelHandlerException(method);
    co_return QVariant();
}

PrinterChannel &PrinterChannel::platform()
{
    static PrinterChannel channel;
    return channel;
}
