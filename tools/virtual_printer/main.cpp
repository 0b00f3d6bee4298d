// virtual_printer: a network ESC/POS printer on 127.0.0.1 that writes every job as a picture
// and a transcript, or decodes a saved byte stream offline.
//
//   virtual_printer --port 9100 --width 576 --out DIR [--name Cuisine] [--mode stall] [--mode-file F]
//   virtual_printer --decode FILE --width 384 --out DIR
//   virtual_printer --serial LINK --width 384 --out DIR [--name Comptoir]

#include "printing/escpos_decoder.h"
#include "job_file_writer.h"
#include "serial_printer.h"
#include "virtual_printer_server.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QTextStream>

#include <optional>

namespace {

// Exit code for bad arguments, kept apart from 1, which reports a run-time failure such as an
// unreadable file or a port that cannot be bound.
constexpr int kUsageError = 2;

// Each stream is a function-local static: it is created on first use and reused for every later
// line.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Prints the message to stderr and returns the usage exit code, so callers can write return
// usageError(...).
int usageError(const QString &message)
{
    err() << message << Qt::endl;
    return kUsageError;
}

// Writes the job's files when a folder was given, then prints one line for it:
// "[Cuisine] job 3: 1234 bytes, 12 lines, cut partial -> DIR/003.png DIR/003.txt", with
// ", paper limit" after the cut when the decoder stopped decoding the job.
bool handleJob(const PrintedJob &job, int number, std::optional<JobFileWriter> &writer, const QString &name,
               bool withTranscript)
{
    std::optional<JobFileWriter::Files> files;
    if (writer) {
        // A write failure is reported here but does not suppress the summary line below.
        files = writer->write(job);
        if (!files)
            err() << writer->errorString() << Qt::endl;
    }
    out() << '[' << name << "] job " << number << ": " << job.rawBytes().size() << " bytes, " << job.lines().size()
          << " lines, cut " << PrintedJob::cutKindName(job.cut());
    if (job.paperLimitReached())
        out() << ", paper limit";
    if (files)
        out() << " -> " << files->image << ' ' << files->transcript;
    out() << Qt::endl;
    // Without files the transcript is the only record of the job.
    if (withTranscript || !writer)
        out() << job.transcript() << Qt::flush;
    // False only when a folder was given and the job's files could not be written. decodeFile
    // stops on that; the live printer ignores it.
    return files.has_value() || !writer;
}

bool isLoopback(const QString &address)
{
    return address == u"localhost" || QHostAddress(address) == QHostAddress(QHostAddress::LocalHost);
}

int decodeFile(const QString &path, const QString &outDir, int width, int codePage, const QString &name,
               bool withTranscript)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "cannot read " << path << ": " << file.errorString() << Qt::endl;
        return 1;
    }
    // The whole file is read into memory and decoded at once; jobs are numbered from 1 in the
    // order the decoder returns them.
    const QList<PrintedJob> jobs = EscPosDecoder::decode(file.readAll(), codePage);
    std::optional<JobFileWriter> writer;
    // Without --out nothing is written, and handleJob prints each transcript instead.
    if (!outDir.isEmpty())
        writer.emplace(outDir, width);
    int number = 0;
    for (const PrintedJob &job : jobs) {
        // Stops at the first job whose files cannot be written and returns 1; files written for
        // earlier jobs stay on disk.
        if (!handleJob(job, ++number, writer, name, withTranscript))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The printer draws its pictures without a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication rather than QCoreApplication, because JobRenderer needs fonts. The offscreen
    // platform set above lets it start without a display, while a platform already given in the
    // environment is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("virtual_printer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A network ESC/POS printer on 127.0.0.1 that writes each job as NNN.png, NNN.txt and "
                       "NNN.bin; or, with --decode, the same for a saved byte stream."));
    parser.addHelpOption();
    // Port 0 asks the system for a free port; the start-up line reads back the port actually
    // bound.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Paper width in dots: 384 or 576."),
                                         QStringLiteral("dots"), QStringLiteral("576"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the job files."),
                                       QStringLiteral("dir"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Printer name shown in the log."),
                                        QStringLiteral("name"), QStringLiteral("printer"));
    const QCommandLineOption bindOption(QStringLiteral("bind"), QStringLiteral("Listening address: 127.0.0.1 only."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption modeOption(
        QStringLiteral("mode"),
        QStringLiteral("accept, refuse, close, stall, close-after (reads --close-after bytes, then drops the "
                       "connection), stall-drop (never reads, drops after --drop-after ms), keep-open (never "
                       "closes its side first), paper-end, cover-open (answers status as stopped, prints "
                       "nothing), paper-near-end or no-status (prints, never answers status)."),
        QStringLiteral("mode"), QStringLiteral("accept"));
    // The file is read each time connections arrive, so a test can switch behaviour between
    // connections without restarting the printer.
    const QCommandLineOption modeFileOption(
        QStringLiteral("mode-file"),
        QStringLiteral("A file read before each connection: the mode it names (any but refuse) applies."),
        QStringLiteral("file"));
    const QCommandLineOption closeAfterOption(QStringLiteral("close-after"),
                                              QStringLiteral("Bytes read in mode close-after."),
                                              QStringLiteral("bytes"), QStringLiteral("64"));
    const QCommandLineOption dropAfterOption(QStringLiteral("drop-after"),
                                             QStringLiteral("Milliseconds before the drop in mode stall-drop."),
                                             QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption codePageOption(
        QStringLiteral("codepage"),
        QStringLiteral("ESC t number in force at start: 0 PC437, 2 PC850, 16 WPC1252, 19 PC858."), QStringLiteral("n"),
        QStringLiteral("0"));
    const QCommandLineOption decodeOption(
        QStringLiteral("decode"), QStringLiteral("Decode a saved byte stream and exit."), QStringLiteral("file"));
    const QCommandLineOption transcriptOption(QStringLiteral("transcript"),
                                              QStringLiteral("Also print each job's transcript."));
    const QCommandLineOption serialOption(
        QStringLiteral("serial"),
        QStringLiteral("A serial printer (as a Bluetooth printer's serial port) instead of a network one: a "
                       "pseudo-terminal reached through this link; a job ends after 300 ms without bytes."),
        QStringLiteral("link"));
    parser.addOptions({portOption, widthOption, outOption, nameOption, bindOption, modeOption, modeFileOption,
                       closeAfterOption, dropAfterOption, codePageOption, decodeOption, transcriptOption,
                       serialOption});
    // process() handles --help and unknown options itself and exits before the checks below.
    parser.process(app);

    bool ok = false;
    const int width = parser.value(widthOption).toInt(&ok);
    // The 8..2048 range is the same one JobRenderer clamps to, so the width accepted here is the
    // width drawn.
    if (!ok || width < 8 || width > 2048)
        return usageError(QStringLiteral("--width must be a number of dots, 384 or 576"));
    const int codePage = parser.value(codePageOption).toInt(&ok);
    if (!ok || !EscPosCodePage::isKnown(codePage))
        return usageError(QStringLiteral("--codepage must be 0, 2, 16 or 19"));
    const QString outDir = parser.value(outOption);
    const QString name = parser.value(nameOption);
    const bool withTranscript = parser.isSet(transcriptOption);

    // --decode takes precedence: the serial and network options are not checked in that case.
    if (parser.isSet(decodeOption))
        return decodeFile(parser.value(decodeOption), outDir, width, codePage, name, withTranscript);

    // The network and serial printers share one writer and one job counter, so numbering runs on
    // across all connections.
    std::optional<JobFileWriter> writer;
    if (!outDir.isEmpty())
        writer.emplace(outDir, width);
    int jobNumber = 0;
    // The lambda captures by reference; writer and jobNumber outlive it because app.exec() runs
    // inside main.
    const auto printed = [&](const PrintedJob &job) {
        // A job whose files failed is reported; the printer keeps printing.
        handleJob(job, ++jobNumber, writer, name, withTranscript);
    };

    if (parser.isSet(serialOption)) {
        SerialPrinter serial;
        serial.setDefaultCodePage(codePage);
        // The printer is the context object, so the connection goes away together with the
        // printer.
        QObject::connect(&serial, &SerialPrinter::jobPrinted, &serial, printed);
        if (!serial.open(parser.value(serialOption))) {
            err() << serial.errorString() << Qt::endl;
            return 1;
        }
        out() << '[' << name << "] serial printer on " << parser.value(serialOption) << " (" << serial.devicePath()
              << "), " << width << " dots" << Qt::endl;
        // The serial path returns before the bind, port and mode checks, so those options do
        // nothing in this mode.
        return app.exec();
    }

    // A test printer must never be reachable from the network.
    if (!isLoopback(parser.value(bindOption)))
        return usageError(
            QStringLiteral("refusing to listen on %1: only 127.0.0.1 is allowed").arg(parser.value(bindOption)));
    // toUInt fails on negative text, so only the upper bound needs checking; 0 goes to listen() as
    // "any free port".
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        return usageError(QStringLiteral("--port must be 0..65535"));
    // modeNamed trims its input, so a value with surrounding spaces is still accepted.
    const auto mode = VirtualPrinterServer::modeNamed(parser.value(modeOption));
    if (!mode)
        return usageError(QStringLiteral("--mode must be accept, refuse, close, stall, close-after, stall-drop, "
                                         "keep-open, paper-end, cover-open, paper-near-end or no-status"));
    const qint64 closeAfter = parser.value(closeAfterOption).toLongLong(&ok);
    if (!ok || closeAfter < 0)
        return usageError(QStringLiteral("--close-after must be a number of bytes"));
    const int dropAfter = parser.value(dropAfterOption).toInt(&ok);
    if (!ok || dropAfter < 0)
        return usageError(QStringLiteral("--drop-after must be a number of milliseconds"));

    VirtualPrinterServer server;
    server.setDefaultCodePage(codePage);
    server.setMode(*mode);
    server.setCloseAfterBytes(closeAfter);
    server.setDropAfter(std::chrono::milliseconds(dropAfter));
    // An empty --mode-file keeps the mode fixed; otherwise the server reads the file each time new
    // connections arrive.
    server.setModeFile(parser.value(modeFileOption));
    QObject::connect(&server, &VirtualPrinterServer::jobPrinted, &server, printed);
    // In refuse mode listen() binds and then closes straight away, so this branch reports only a
    // failure to bind.
    if (!server.listen(quint16(port))) {
        err() << "cannot listen on 127.0.0.1:" << port << ": " << server.errorString() << Qt::endl;
        return 1;
    }
    // server.port() gives the real port even when 0 was asked for.
    out() << '[' << name << "] listening on 127.0.0.1:" << server.port() << ", " << width << " dots, mode "
          << parser.value(modeOption) << Qt::endl;
    return app.exec();
}
