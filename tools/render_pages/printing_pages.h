#pragma once

#include <QString>

#include <functional>

class MemorySecureStore;
class QQmlEngine;
class ScreenServices;

// Writes PNGs of the printing and settings pages (printer settings with each connection, the
// network scan and its findings, the print queue with its dialogs and a job's picture, the
// ticket numbering, the start-with-Windows switch and the version label) in French and Arabic.
// The pages are pushed on a page stack of their own, as the home screen pushes them. Nothing
// reaches a printer or a network: the services get stand-ins first. Returns the number of
// pictures written, or -1 when one could not be written.
int renderPrintingPages(QQmlEngine &engine, ScreenServices &services, MemorySecureStore &store,
                        const std::function<void(const QString &locale)> &showLanguage, const QString &outDir);
