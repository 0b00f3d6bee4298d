# One precompiled header of the Qt, QML and QCoro headers most sources include, made once
# by the object library `tavelo_pch` and reused (REUSE_FROM) by the application library, the test
# support library, the tests and the tools. g++ takes a precompiled header only when the macros it
# was made with are defined the same way where it is used, so the owner links just the Qt modules
# that every user links; macros a user adds (QT_TESTLIB_LIB, app_EXPORTS, TAVELO_*) must not be
# tested by these headers.
set(TAVELO_PCH_HEADERS
    <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
    <QtCore/QFileInfo> <QtCore/QHash> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonObject>
    <QtCore/QJsonValue> <QtCore/QList> <QtCore/QLocale> <QtCore/QObject> <QtCore/QPointer>
    <QtCore/QRegularExpression> <QtCore/QSet> <QtCore/QString> <QtCore/QStringList>
    <QtCore/QTemporaryDir> <QtCore/QTimer> <QtCore/QUrl> <QtCore/QVariant>
    <QtGui/QGuiApplication> <QtGui/QImage> <QtGui/QPainter>
    <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply> <QtNetwork/QTcpServer>
    <QtNetwork/QTcpSocket>
    <QtQml/QQmlEngine> <QtQml/qqmlregistration.h> <QtQuick/QQuickItem> <QtQuick/QQuickWindow>
    <QCoro/QCoroTask> <QCoro/QCoroNetworkReply> <QCoro/QCoroTimer>
    <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <vector>)

if(TAVELO_PRECOMPILED_HEADERS)
    add_library(tavelo_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled_headers.cpp)
    target_link_libraries(tavelo_pch PRIVATE
        Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network QCoro6::Core QCoro6::Network)
    # Qt Test's headers stay out: their inline functions would reach the program's objects.
    # Every user compiles position-independent code (Qt asks for -fPIC), and so must the owner.
    set_target_properties(tavelo_pch PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
    target_precompile_headers(tavelo_pch PRIVATE ${TAVELO_PCH_HEADERS})
endif()

function(tavelo_use_precompiled_headers target)
    if(TAVELO_PRECOMPILED_HEADERS)
        # CMake adds -Winvalid-pch: a refused header is reported, not silently compiled around.
        target_precompile_headers(${target} REUSE_FROM tavelo_pch)
    endif()
endfunction()
