// The terminal's shell on its sign-in page, over a scripted backend that signs in any PIN and
// hands out a small restaurant, for a screen reader to read from outside (through the
// accessibility bus). Prints one JSON line with the texts the reader should hear, then runs
// until its standard input closes (at most two minutes). A line "type TEXT" on its standard
// input types TEXT on the keyboard into the focused control, as the user does; "enter"
// presses Enter; "offline" takes the backend away with two orders waiting.
// Usage: screen_reader_terminal <language code>
#include "i18n/app_strings.h"
#include "shell_under_test.h"
#include "signed_in_restaurant.h"

#include <QGuiApplication>
#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QString locale = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("fr");
    const AppStrings strings = AppStrings::of(locale);

    ShellUnderTest terminal;
    signedin::answerSignIn(terminal.fixture.api);
    terminal.fixture.controller.update({.phase = AppPhase::Login, .locale = locale});
    QQuickWindow *window = terminal.load();
    if (!window)
        return 1;

    const QJsonObject expected{{"pin", strings.pin()},
                               {"signIn", strings.signIn()},
                               {"tabs", QJsonArray{strings.tables(), strings.orders(), strings.profile()}},
                               {"table", QStringLiteral("Table 7")},
                               {"online", strings.online()},
                               {"offline", QStringLiteral("%1 • 2").arg(strings.offline())}};
    std::printf("%s\n", QJsonDocument(expected).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray line;
    QObject::connect(&input, &QSocketNotifier::activated, &application,
                     [&application, &input, &line, &terminal, window] {
                         char byte = 0;
                         if (::read(STDIN_FILENO, &byte, 1) <= 0) {
                             input.setEnabled(false);
                             application.quit();
                             return;
                         }
                         if (byte != '\n') {
                             line.append(byte);
                             return;
                         }
                         if (line.startsWith("type ")) {
                             for (const char key : line.mid(5))
                                 QTest::keyClick(window, key);
                         } else if (line == "enter") {
                             QTest::keyClick(window, Qt::Key_Return);
                         } else if (line == "offline") {
                             terminal.fixture.controller.update({.online = false, .pendingCount = 2});
                         }
                         line.clear();
                     });
    QTimer::singleShot(120000, &application, &QCoreApplication::quit);

    return QGuiApplication::exec();
}
