#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// What an ESC/POS printer says of itself when asked with the real-time status requests
// DLE EOT 1 (printer), DLE EOT 2 (offline cause) and DLE EOT 4 (roll paper sensor), which it
// answers on the same raw connection, one byte each, even while busy.
enum class PrinterCondition {
    Unknown, // no answer, or an answer that is not one (garbage, too long)
    Ready,
    PaperNearEnd, // prints; the roll is to be changed soon
    PaperEnd,     // stopped: no paper
    CoverOpen,    // stopped: cover open
    Offline,      // stopped for another reason (an error)
};

namespace PrinterStatus {

// The three requests, sent before a job: DLE EOT 1, DLE EOT 2, DLE EOT 4.
[[nodiscard]] QByteArray request();
// The answer's length: one byte per request.
constexpr qsizetype kAnswerLength = 3;

// Reads the printer's answer to request(), as much of it as arrived. Every status byte has
// bits 1 and 4 set and bits 0 and 7 clear; an answer with any other byte, or longer than
// kAnswerLength, is no answer (Unknown), and so is an empty one.
[[nodiscard]] PrinterCondition read(QByteArrayView answer);

// Whether a job sent now would print (Ready, PaperNearEnd, or Unknown: a printer that does not
// answer is printed to anyway).
[[nodiscard]] bool printable(PrinterCondition condition);

// The French text of a job refused for this condition ("Plus de papier.", "Capot ouvert.",
// "Imprimante hors ligne."); empty when the condition is printable.
[[nodiscard]] QString failureMessage(PrinterCondition condition);

inline constexpr auto kPaperEndMessage = "Plus de papier.";
inline constexpr auto kCoverOpenMessage = "Capot ouvert.";
inline constexpr auto kOfflineMessage = "Imprimante hors ligne.";

} // namespace PrinterStatus
