#pragma once

#include "accessibility_audit.h"

#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QTextStream>

// Lets bindings settle, animations end and a frame render.
inline void settle(int ms = 300)
{
    for (int waited = 0; waited < ms; waited += 15)
        QTest::qWait(15);
}

// Writes pictures of one window as <out-dir>/<name>_<locale>.png and finds its objects. When
// asked, it also lists the controls of each page drawn that a screen reader cannot name.
class PageRenderer
{
public:
    // Every page drawn from now on is checked; what was found is in unnamedControls().
    static void checkAccessibility() { s_checking = true; }
    // "<page>_<locale>: <control>" for each control found without a name.
    static const QStringList &unnamedControls() { return s_unnamed; }
    // "<page>_<locale>: <control> W×H" for each control a finger taps smaller than 44 × 44.
    static const QStringList &smallTapTargets() { return s_small; }

    PageRenderer(QQuickWindow &window, QString outDir) : m_window(window), m_outDir(std::move(outDir)) { }

    bool grab(const QString &name, const QString &locale)
    {
        const QString path = QStringLiteral("%1/%2_%3.png").arg(m_outDir, name, locale);
        if (!m_window.grabWindow().save(path)) {
            QTextStream(stderr) << "render_pages: cannot write " << path << "\n";
            return false;
        }
        ++m_written;
        QTextStream(stdout) << path << "\n";
        if (s_checking) {
            for (const QString &control : accessibilityaudit::unnamedControls(m_window))
                s_unnamed.append(QStringLiteral("%1_%2: %3").arg(name, locale, control));
            for (const QString &control : accessibilityaudit::smallTapTargets(m_window))
                s_small.append(QStringLiteral("%1_%2: %3").arg(name, locale, control));
        }
        return true;
    }
    [[nodiscard]] int written() const { return m_written; }

    template <typename T = QObject>
    T *find(const char *name) const
    {
        return m_window.findChild<T *>(QString::fromLatin1(name));
    }

protected:
    [[nodiscard]] QQuickWindow &window() const { return m_window; }

private:
    QQuickWindow &m_window;
    QString m_outDir;
    int m_written = 0;
    inline static bool s_checking = false;
    inline static QStringList s_unnamed;
    inline static QStringList s_small;
};
