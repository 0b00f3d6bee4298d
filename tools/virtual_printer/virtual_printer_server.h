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
#include <memory>
#include <optional>
#include <vector>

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
// - KeepOpen: decodes what it receives like Accept, but when the client ends its side it keeps
//   its own side open, as many network printers do until an idle time-out of their own; it
//   closes after setKeepOpenFor() or at close().
// - PaperEnd, CoverOpen: answers the status requests as a printer stopped for that reason
//   does, and reads what it is sent without printing it (the job is lost in the stopped
//   printer, as when nobody asked).
// - PaperNearEnd: answers that the roll is nearly used up, and prints.
// - NoStatus: prints like Accept but never answers a status request, as a printer that does
//   not know them or takes too long.
//
// Every mode that reads answers the real-time status requests (DLE EOT n), one byte each,
// as they arrive: a ready printer answers 0x12, NoStatus nothing.
class VirtualPrinterServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Accept,
        Refuse,
        CloseAtOnce,
        Stall,
        CloseAfterBytes,
        StallThenDrop,
        KeepOpen,
        PaperEnd,
        CoverOpen,
        PaperNearEnd,
        NoStatus,
    };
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
    // How long KeepOpen holds a connection after the client ended its side.
    void setKeepOpenFor(std::chrono::milliseconds duration) { m_keepOpenFor = duration; }
    // A mode by its command-line name ("accept", "keep-open", "paper-end", ...), or nothing.
    [[nodiscard]] static std::optional<Mode> modeNamed(const QString &name);
    // Before each connection, the mode named in this file applies, when the file holds one
    // (a running printer's mode changed from outside; "refuse" is not taken from it). An
    // empty path stops reading it.
    void setModeFile(const QString &path) { m_modeFile = path; }
    // The answer to DLE EOT n in a mode (nothing when it does not answer).
    [[nodiscard]] static QByteArray statusAnswer(Mode mode, int n);

    // The code page in force at the start of each connection and after ESC @.
    void setDefaultCodePage(int number) { m_defaultCodePage = number; }
    // Writes each later job as NNN.png (dotWidth dots wide), NNN.txt and NNN.bin into the
    // folder; an empty folder name stops writing.
    void setOutputDir(const QString &directory, int dotWidth = 384);

    [[nodiscard]] QList<PrintedJob> jobs() const { return m_jobs; }
    void clearJobs() { m_jobs.clear(); }
    // Connections accepted so far, in every mode.
    [[nodiscard]] int connectionCount() const { return m_connectionCount; }
    // Status requests answered so far.
    [[nodiscard]] int statusRequestCount() const { return m_statusRequestCount; }
    // Jobs a stopped printer (PaperEnd, CoverOpen) read and never printed.
    [[nodiscard]] int lostJobCount() const { return m_lostJobCount; }
    // KeepOpen connections whose client has ended its side, still held open.
    [[nodiscard]] int heldOpenCount() const;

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
    // Feeds bytes of one connection to its decoder; returns the answers to its status
    // requests, in this connection's mode.
    QByteArray consume(EscPosDecoder &decoder, QByteArrayView bytes, Mode mode);
    // Prints (or, stopped, loses) the jobs the decoder completed.
    void publishJobs(EscPosDecoder &decoder, Mode mode);
    // KeepOpen: reads the connection itself, so that the client's end of sending does not
    // close it (Qt closes a socket at the first end of stream).
    void keepOpen(QTcpSocket *socket);
    struct KeptConnection;
    void readKept(KeptConnection *connection);
    void dropKept(KeptConnection *connection);

    QTcpServer m_server;
    Mode m_mode = Mode::Accept;
    quint16 m_port = 0;
    int m_defaultCodePage = EscPosCodePage::Pc437;
    int m_connectionCount = 0;
    qint64 m_closeAfterBytes = 64;
    std::chrono::milliseconds m_dropAfter{500};
    std::chrono::milliseconds m_keepOpenFor{30000};
    QString m_modeFile;
    int m_statusRequestCount = 0;
    int m_lostJobCount = 0;
    // The mode each Qt-read connection was accepted in.
    QHash<QTcpSocket *, Mode> m_connectionModes;
    std::vector<std::unique_ptr<KeptConnection>> m_kept;
    // Bytes each connection may still deliver before CloseAfterBytes drops it.
    QHash<QTcpSocket *, qint64> m_readLimits;
    QHash<QTcpSocket *, EscPosDecoder> m_decoders;
    QList<QPointer<QTcpSocket>> m_connections;
    QList<PrintedJob> m_jobs;
    std::optional<JobFileWriter> m_writer;
};
