/*
 * Turns the bytes of one connection into BackendRequest values through a stage machine. readFrom
 * runs the stage handlers in turn while each reports Advanced, and stops at Waiting until it is
 * called again with more bytes. The head is only peeked until its blank line is seen, then skipped
 * whole and parsed by acceptHead, which chooses the body stage and its length. readBody,
 * readChunkSize, readChunkEnd and readTrailer consume only what the current request owns, so bytes
 * of a following request stay in the device. Done and Refused hold until takeRequest resets the
 * per-request state; refuse records the reason in m_refusal.
 */
#include "http_request_reader.h"

#include <QIODevice>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A chunk-size line or a trailer line; real ones are a few bytes.
constexpr qsizetype kMaxLineBytes = 1024;
// What one step moves from the connection into the body.
constexpr qint64 kReadStep = 64 * 1024;
// Lengths of more digits than this exceed every limit; reading them as such avoids overflow.
constexpr qsizetype kMaxDecimalDigits = 18;
// The cap of 15 hex digits gives at most 2^60 - 1, and 18 decimal digits stay below 10^18; both
// fit in qint64, which ends near 9.2 × 10^18.
constexpr qsizetype kMaxHexDigits = 15;
// Read as a length it exceeds any smaller per-path limit; it is also the body limit when no
// maxBodyBytes function is set.
constexpr qint64 kHuge = std::numeric_limits<qint64>::max();

// The refusals the stages share, each with its HTTP status, a text for staff and a code.
BackendRefusal malformed()
{
    return BackendRefusal(400, QStringLiteral("Requête HTTP invalide."), QStringLiteral("invalid_request"));
}

BackendRefusal ambiguousLength()
{
    return BackendRefusal(400, QStringLiteral("Longueur de requête ambiguë."), QStringLiteral("ambiguous_length"));
}

BackendRefusal headTooLarge()
{
    return BackendRefusal(431, QStringLiteral("En-têtes trop volumineux."), QStringLiteral("headers_too_large"));
}

BackendRefusal bodyTooLarge()
{
    return BackendRefusal(413, QStringLiteral("Requête trop volumineuse."), QStringLiteral("body_too_large"));
}

// RFC 9110 token characters (method and header names).
bool isToken(QByteArrayView text)
{
    static constexpr QByteArrayView kSymbols("!#$%&'*+-.^_`|~");
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kSymbols.contains(c);
    });
}

// Digits in `base` (10 or 16) only; more digits than any limit reads as kHuge.
std::optional<qint64> numberOf(QByteArrayView text, int base)
{
    const auto isDigit = [base](char c) {
        return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    // Signs and an empty text give nothing, so "+5", "-1" and "" are malformed lengths or chunk
    // sizes.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    // Leading zeros are dropped before the digits are counted, so a run of twenty zeros followed
    // by "42" reads as 42, not kHuge; a lone "0" is kept.
    while (text.size() > 1 && text.front() == '0')
        text = text.sliced(1);
    if (text.size() > (base == 10 ? kMaxDecimalDigits : kMaxHexDigits))
        return kHuge;
    // Within the digit cap the conversion cannot overflow; "ff" in base 16 gives 255.
    return QByteArray(text.data(), text.size()).toLongLong(nullptr, base);
}

// One line without its CR LF (a bare LF ends a line too).
QByteArray withoutLineEnd(QByteArray line)
{
    // One LF, then one CR, is removed, so "abc\r\n" and "abc\n" both give "abc".
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Where the head ends (just past its blank line), or -1 while it has not all arrived.
qsizetype headEnd(const QByteArray &window)
{
    // Each LF is tried as the end of the last header line; the head ends when the next bytes are
    // another line end. For "GET / HTTP/1.1\r\n\r\n" the first LF is at 15, the rest starts with
    // CR LF, and 18, the whole text, is returned.
    for (qsizetype i = window.indexOf('\n'); i >= 0; i = window.indexOf('\n', i + 1)) {
        const QByteArrayView rest = QByteArrayView(window).sliced(i + 1);
        if (rest.startsWith('\n'))
            return i + 2;
        if (rest.startsWith("\r\n"))
            return i + 3;
    }
    return -1;
}

// All values of a header (repeated headers and comma-separated lists alike), trimmed.
QList<QByteArray> listValues(const BackendRequest &request, const QByteArray &name)
{
    QList<QByteArray> values;
    // Values are split on every comma, so "Content-Length: 5, 5" yields two entries that
    // acceptHead checks for agreement.
    for (const auto &[key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &part : value.split(','))
            values.append(part.trimmed());
    }
    return values;
}

} // namespace

HttpRequestReader::HttpRequestReader(HttpLimits limits) : m_limits(std::move(limits))
{ }

// Loops until a stage waits or refuses; once Done or Refused it returns at once, reading nothing
// more until takeRequest resets the stage.
HttpRequestReader::Progress HttpRequestReader::readFrom(QIODevice &device)
{
    Step step = Step::Advanced;
    while (step == Step::Advanced) {
        switch (m_stage) {
        case Stage::Head:
            step = readHead(device);
            break;
        case Stage::Body:
            step = readBody(device, Stage::Done);
            break;
        case Stage::ChunkSize:
            step = readChunkSize(device);
            break;
        case Stage::ChunkData:
            step = readBody(device, Stage::ChunkEnd);
            break;
        case Stage::ChunkEnd:
            step = readChunkEnd(device);
            break;
        case Stage::Trailers:
            step = readTrailer(device);
            break;
        case Stage::Done:
            return Progress::Complete;
        case Stage::Refused:
            return Progress::Refused;
        }
    }
    // Reached only when the last step was Waiting or Refused.
    return m_stage == Stage::Refused ? Progress::Refused : Progress::Incomplete;
}

bool HttpRequestReader::takeContinue()
{
    // Cleared as it is read, so the caller sends "100 Continue" once per request.
    return std::exchange(m_continue, false);
}

BackendRequest HttpRequestReader::takeRequest()
{
    // Moves the request out and puts every per-request field back to its start so the next head
    // can be read; acceptHead sets m_bodyLimit again.
    BackendRequest request = std::move(m_request);
    m_request = BackendRequest();
    m_stage = Stage::Head;
    m_started = false;
    m_continue = false;
    m_remaining = 0;
    m_trailerBytes = 0;
    return request;
}

HttpRequestReader::Step HttpRequestReader::readHead(QIODevice &device)
{
    // Blank lines before a request are skipped (some clients send one after a body).
    char first = 0;
    // Peek before skip, so a non-blank byte is never consumed here and stays for the head window.
    while (device.peek(&first, 1) == 1 && (first == '\r' || first == '\n'))
        device.skip(1);
    if (device.bytesAvailable() == 0)
        return Step::Waiting;
    m_started = true;
    // Only peeked: nothing leaves the device until the whole head is seen. With the 16 KiB
    // default, 16384 bytes without a blank line are refused with 431; a shorter window waits for
    // more.
    const QByteArray window = device.peek(m_limits.maxHeadBytes);
    const qsizetype end = headEnd(window);
    if (end < 0)
        return window.size() >= m_limits.maxHeadBytes ? refuse(headTooLarge()) : Step::Waiting;
    // Skips exactly to just past the blank line, so body bytes stay for the body stages.
    device.skip(end);
    return acceptHead(window.first(end));
}

HttpRequestReader::Step HttpRequestReader::acceptHead(const QByteArray &head)
{
    // Splitting on LF leaves a CR at each line end, removed next; the lines after the blank line
    // come out empty.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        line = withoutLineEnd(line);

    // Exactly three parts separated by single spaces: "GET  /x HTTP/1.1" has four parts and is
    // refused, as is a version such as HTTP/2.0.
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts.at(0)) || (parts.at(2) != "HTTP/1.1" && parts.at(2) != "HTTP/1.0"))
        return refuse(malformed());
    m_request.method = parts.at(0);
    QByteArray target = parts.at(1);
    // Any space, control byte or byte of 0x7f or above in the target is refused.
    if (target.isEmpty() || !std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
        return refuse(malformed());
    // The absolute form ("http://host/path") names the same resource as its path.
    if (target.toLower().startsWith("http://")) {
        const qsizetype slash = target.indexOf('/', 7);
        target = slash < 0 ? QByteArray("/") : target.sliced(slash);
    }
    // A fixed host prefix lets QUrl split the path from the query; a target not starting with "/",
    // such as "*", is refused.
    const QUrl url(QStringLiteral("http://localhost") + QString::fromLatin1(target));
    if (!target.startsWith('/') || !url.isValid())
        return refuse(malformed());
    m_request.path = url.path();
    m_request.query = QUrlQuery(url);

    // Header lines run up to the first empty line, the blank line that ended the head.
    for (qsizetype i = 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // No folded lines, no blank before the colon, no control character in a value.
        if (colon <= 0 || !isToken(line.first(colon)))
            return refuse(malformed());
        // Spaces and tabs around the value are trimmed before it is checked and stored.
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (std::any_of(value.begin(), value.end(),
                        [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7f; }))
            return refuse(malformed());
        // Repeated headers are kept as separate entries, in arrival order.
        m_request.headers.append({line.first(colon), value});
    }

    // The body's length: one way of telling it, one value.
    const QList<QByteArray> lengths = listValues(m_request, "Content-Length");
    const QList<QByteArray> codings = listValues(m_request, "Transfer-Encoding");
    std::optional<qint64> length;
    for (const QByteArray &text : lengths) {
        const std::optional<qint64> value = numberOf(text, 10);
        if (!value)
            return refuse(malformed());
        // Equal repeated values pass: "5, 5" is one length of 5, while "5, 6" is ambiguous.
        if (length && *length != *value)
            return refuse(ambiguousLength());
        length = value;
    }
    // A body told both by Content-Length and by Transfer-Encoding is refused rather than read
    // either way.
    if (length && !codings.isEmpty())
        return refuse(ambiguousLength());
    // Only a single "chunked" coding, in any letter case, is accepted; "gzip, chunked" gives two
    // entries and a 501.
    if (!codings.isEmpty() && (codings.size() != 1 || codings.first().compare("chunked", Qt::CaseInsensitive) != 0))
        return refuse(BackendRefusal(501, QStringLiteral("Codage de transfert non pris en charge."),
                                     QStringLiteral("unsupported_transfer_encoding")));

    m_bodyLimit = m_limits.maxBodyBytes ? m_limits.maxBodyBytes(m_request.path) : kHuge;
    // Checked before any body byte is read: with a limit of 1000, "Content-Length: 1001" is
    // refused at once.
    if (length && *length > m_bodyLimit)
        return refuse(bodyTooLarge());
    // Chunked comes first, then a positive length; no length or a length of 0 means the request is
    // complete with its head.
    if (!codings.isEmpty())
        m_stage = Stage::ChunkSize;
    else if (length.value_or(0) > 0)
        m_stage = Stage::Body;
    else
        m_stage = Stage::Done;
    m_remaining = length.value_or(0);
    // Only a request that still awaits body bytes is owed a Continue; a bodiless head with
    // "Expect: 100-continue" is already complete.
    m_continue = m_stage != Stage::Done
        && m_request.header("Expect").trimmed().compare("100-continue", Qt::CaseInsensitive) == 0;
    return Step::Advanced;
}

HttpRequestReader::Step HttpRequestReader::readBody(QIODevice &device, Stage next)
{
    // Each read is capped by what remains, so it never passes the end of this body or chunk, in
    // steps of up to 64 KiB.
    while (m_remaining > 0) {
        const QByteArray part = device.read(std::min(m_remaining, kReadStep));
        // An empty read means nothing more has arrived; m_remaining keeps the count for the next
        // call.
        if (part.isEmpty())
            return Step::Waiting;
        m_request.body += part;
        m_remaining -= part.size();
    }
    // A plain body goes on to Done, a chunk's data to ChunkEnd.
    m_stage = next;
    return Step::Advanced;
}

HttpRequestReader::Step HttpRequestReader::readChunkSize(QIODevice &device)
{
    // A size line of 1024 bytes or more without an LF is refused as malformed.
    const QByteArray window = device.peek(kMaxLineBytes);
    const qsizetype end = window.indexOf('\n');
    if (end < 0)
        return window.size() >= kMaxLineBytes ? refuse(malformed()) : Step::Waiting;
    device.skip(end + 1);
    QByteArray line = withoutLineEnd(window.first(end + 1));
    const qsizetype extension = line.indexOf(';');
    if (extension >= 0)
        line.truncate(extension);
    const std::optional<qint64> size = numberOf(line.trimmed(), 16);
    if (!size)
        return refuse(malformed());
    // Compared with what is left of the limit, so the total never passes it: with a limit of 1000
    // and 900 bytes read, a size of "c8" (200) is refused with 413.
    if (*size > m_bodyLimit - m_request.body.size())
        return refuse(bodyTooLarge());
    m_remaining = *size;
    // A zero-size chunk ends the data; trailers follow.
    m_stage = *size == 0 ? Stage::Trailers : Stage::ChunkData;
    return Step::Advanced;
}

HttpRequestReader::Step HttpRequestReader::readChunkEnd(QIODevice &device)
{
    const QByteArray end = device.peek(2);
    // After a chunk's data only LF or CR LF may follow.
    if (end.startsWith('\n') || end == "\r\n") {
        device.skip(end.startsWith('\n') ? 1 : 2);
        m_stage = Stage::ChunkSize;
        return Step::Advanced;
    }
    // A lone CR waits for its LF; any other byte is malformed.
    return end.isEmpty() || end == "\r" ? Step::Waiting : refuse(malformed());
}

HttpRequestReader::Step HttpRequestReader::readTrailer(QIODevice &device)
{
    const QByteArray window = device.peek(kMaxLineBytes);
    const qsizetype end = window.indexOf('\n');
    // A single trailer line of 1024 bytes or more is refused as an over-large head.
    if (end < 0)
        return window.size() >= kMaxLineBytes ? refuse(headTooLarge()) : Step::Waiting;
    device.skip(end + 1);
    // All trailer lines together share the head limit.
    m_trailerBytes += end + 1;
    if (m_trailerBytes > m_limits.maxHeadBytes)
        return refuse(headTooLarge());
    // Trailer fields are read past, not used.
    if (!withoutLineEnd(window.first(end + 1)).isEmpty())
        return Step::Advanced;
    // The empty line ends the trailers and with them the request.
    m_stage = Stage::Done;
    return Step::Advanced;
}

HttpRequestReader::Step HttpRequestReader::refuse(BackendRefusal refusal)
{
    // m_request keeps what was parsed so far, for the log.
    m_refusal = std::move(refusal);
    m_stage = Stage::Refused;
    return Step::Refused;
}
