#pragma once

#include "printing/escpos_code_page.h"
#include "printing/escpos_decoder.h"
#include "job_file_writer.h"
#include "printing/printed_job.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <chrono>
#include <optional>

class QTcpSocket;

// A network ESC/POS printer on 127.0.0.1: every connection's byte stream is decoded into
// jobs (split at cuts and at the connection's end). It never listens on another address.
//
// Fault modes, for reaching every transport failure; a mode applies to connections made
// after it was set:
// - Accept: decodes what it receives.
// - Refuse: stops listening, so a connect is refused (ConnectionRefusedError); switching
//   to another mode listens again on the same port.
// - CloseAtOnce: accepts, then closes without reading. The client sees the remote close
//   (RemoteHostClosedError; ConnectionResetError when its data had already arrived).
// - Stall: accepts and never reads. The client connects, and its writes go on only while
//   the socket buffers absorb them (on Linux loopback about 4 MB, mostly the client's own
//   send buffer); past that bytesWritten stops coming and bytesToWrite() stays above 0 for
//   good. A smaller job is absorbed whole, and this side's kernel even acknowledges it, so a
//   client that only waits for its bytes to be flushed or acknowledged sees success; one that
//   waits for the printer to close waits in vain, since this side never closes until close().
// - CloseAfterBytes: reads the first setCloseAfterBytes() bytes of each connection (decoding
//   them as a partial job), then drops the connection with the rest unread, which resets it;
//   a job no longer than that is read whole, then the connection is closed in order.
// - StallThenDrop: accepts and never reads, then drops the connection after setDropAfter();
//   with data unread the drop is a reset. The kernel has acknowledged a small job by then, as
//   in Stall.
class VirtualPrinterServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Accept, Refuse, CloseAtOnce, Stall, CloseAfterBytes, StallThenDrop };
    Q_ENUM(Mode)

    explicit VirtualPrinterServer(QObject *parent = nullptr);
    ~VirtualPrinterServer() override;

    // Binds 127.0.0.1 on the port (0 picks a free one). In Refuse mode the port is reserved
    // and released at once, so port() is known.
    [[nodiscard]] bool listen(quint16 port = 0);
    // Stops listening and drops every open connection without decoding more.
    void close();
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QHostAddress address() const { return m_server.serverAddress(); }
    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QString errorString() const { return m_server.errorString(); }

    // Listening again after Refuse can fail if another program took the port meanwhile:
    // isListening() then says false and errorString() why.
    void setMode(Mode mode);
    [[nodiscard]] Mode mode() const { return m_mode; }

    // How much CloseAfterBytes reads, and how long StallThenDrop waits before the drop.
    void setCloseAfterBytes(qint64 bytes) { m_closeAfterBytes = bytes; }
    void setDropAfter(std::chrono::milliseconds delay) { m_dropAfter = delay; }

    // The code page in force at the start of each connection and after ESC @.
    void setDefaultCodePage(int number) { m_defaultCodePage = number; }
    // Writes each later job as NNN.png (dotWidth dots wide), NNN.txt and NNN.bin into the
    // folder; an empty folder name stops writing.
    void setOutputDir(const QString &directory, int dotWidth = 384);

    [[nodiscard]] QList<PrintedJob> jobs() const { return m_jobs; }
    void clearJobs() { m_jobs.clear(); }
    // Connections accepted so far, in every mode.
    [[nodiscard]] int connectionCount() const { return m_connectionCount; }

signals:
    // After the job's files, if any, were written.
    void jobPrinted(const PrintedJob &job);
    void jobSaved(const QString &imagePath, const QString &transcriptPath);
    void outputFailed(const QString &message);

private:
    void acceptConnections();
    void readFrom(QTcpSocket *socket);
    // Starts decoding a connection; `limit` bytes at most (-1: all).
    void decode(QTcpSocket *socket, qint64 limit);
    void finishConnection(QTcpSocket *socket);
    void publish(QTcpSocket *socket);

    QTcpServer m_server;
    Mode m_mode = Mode::Accept;
    quint16 m_port = 0;
    int m_defaultCodePage = EscPosCodePage::Pc437;
    int m_connectionCount = 0;
    qint64 m_closeAfterBytes = 64;
    std::chrono::milliseconds m_dropAfter{500};
    // Bytes each connection may still deliver before CloseAfterBytes drops it.
    QHash<QTcpSocket *, qint64> m_readLimits;
    QHash<QTcpSocket *, EscPosDecoder> m_decoders;
    QList<QPointer<QTcpSocket>> m_connections;
    QList<PrintedJob> m_jobs;
    std::optional<JobFileWriter> m_writer;
};
