// The reference backend as a program: serves the demo restaurant (or another data file) on
// 127.0.0.1 until stopped.

#include "reference_backend.h"
#include "restaurant_seed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <exception>

// Parses the options, loads the restaurant data, starts listening and prints what is needed to
// connect, then runs the event loop until the program is stopped.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reference_backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tavelo reference backend (development tool, loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Restaurant data file (default: the built-in demo)."),
                                        QStringLiteral("file"));
    const QCommandLineOption autoConfirmOption(QStringLiteral("auto-confirm-pairing"),
                                               QStringLiteral("Confirm every pairing code at once."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not print one line per request."));
    parser.addOptions({portOption, dataOption, autoConfirmOption, quietOption});
    // Ends the process itself for --help or an unknown option.
    parser.process(application);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    // toUInt also accepts values above 65535, so the range is checked here; 0 is passed on to
    // listen, which the option text describes as any free port.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "reference_backend: invalid port " << parser.value(portOption) << Qt::endl;
        return 1;
    }

    BackendOptions options;
    options.autoConfirmPairing = parser.isSet(autoConfirmOption);
    options.logRequests = !parser.isSet(quietOption);
    // Without --data, the built-in demo data path is used.
    const QString dataPath = parser.isSet(dataOption) ? parser.value(dataOption) : RestaurantSeed::demoPath();
    // Loading the file and building the backend may throw; any std::exception is printed and the
    // program exits with status 1.
    try {
        const RestaurantSeed seed = RestaurantSeed::fromFile(dataPath);
        ReferenceBackend backend(seed, options);
        if (!backend.listen(static_cast<quint16>(port))) {
            err << "reference_backend: " << backend.errorString() << Qt::endl;
            return 1;
        }
        out << "Tavelo reference backend: " << backend.baseUrl() << Qt::endl;
        out << "  Build the terminal with -DTAVELO_BASE_URL=" << backend.baseUrl() << Qt::endl;
        out << "  Restaurant: " << seed.client().value(QLatin1String("name")).toString() << Qt::endl;
        out << "  Staff (PIN, name, role):" << Qt::endl;
        // Each staff member's PIN is printed in clear, with the e-mail only when one is set.
        for (const StaffMember &staff : seed.staff()) {
            out << "    " << staff.pin() << "  " << staff.name() << " (" << staff.role() << ')';
            if (!staff.email().isEmpty())
                out << ", e-mail " << staff.email();
            out << Qt::endl;
        }
        // With --auto-confirm-pairing no manual step is shown; otherwise a curl command that
        // confirms a code is printed.
        if (options.autoConfirmPairing)
            out << "  Pairing codes are confirmed at once." << Qt::endl;
        else
            out << "  Confirm a pairing code: curl -X POST " << backend.baseUrl() << "/admin/pairings/<CODE>/confirm"
                << Qt::endl;
        // The backend lives in this scope, so it serves for as long as exec runs, and exec's
        // status becomes the program's.
        return QCoreApplication::exec();
    } catch (const std::exception &fault) {
        err << "reference_backend: " << fault.what() << Qt::endl;
        return 1;
    }
}
